#!/bin/bash
# The README's "many episodes" recipes, run for real on a few small files:
# one dulm pipeline per file with GNU parallel, on this machine and in the
# form that spreads over machines (--sshloginfile; ":" is this machine).
# Each result must equal the same pipeline run alone. Exits 77 (skipped)
# without ffmpeg or GNU parallel.
#
#   tests/e2e/many_episodes.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
sample="$build/tools/dulm-sample"
if ! command -v ffmpeg >/dev/null || ! command -v ffprobe >/dev/null || ! command -v parallel >/dev/null; then
  echo "ffmpeg, ffprobe or GNU parallel not installed: skipped"
  exit 77
fi
# The recipes call dulm by name, as an installed one is.
export PATH="$build:$PATH"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Two telecined episodes with noise, each its own.
mkdir episodes
for n in 1 2; do
  "$sample" --size 160x96 --frames 30 --rate 30000/1001 --telecine=$n --noise 4 --seed $n |
    ffmpeg -loglevel error -f rawvideo -pix_fmt yuv420p -s 160x96 -framerate 30000/1001 -i - \
      -field_order tt -c:v ffv1 "episodes/ep$n.mkv"
done

# On this machine, two pipelines at a time (the README's command).
mkdir restored
parallel -j 2 'ffmpeg -loglevel error -i {} -map 0:v -f yuv4mpegpipe -pix_fmt yuv420p - |
  dulm -i y4m -f vivezave -f dodavorad -o y4m |
  ffmpeg -loglevel error -i - -c:v ffv1 restored/{/.}.mkv' ::: episodes/*.mkv

# Spread over machines: the nodes file lists them (here only this one).
echo ":" > nodes.txt
mkdir spread
parallel -j 2 --sshloginfile nodes.txt --transferfile {} --return spread/{/.}.mkv --cleanup \
  'mkdir -p spread && ffmpeg -loglevel error -i {} -map 0:v -f yuv4mpegpipe -pix_fmt yuv420p - |
  dulm -i y4m -f vivezave -f dodavorad -o y4m |
  ffmpeg -loglevel error -i - -c:v ffv1 spread/{/.}.mkv' ::: episodes/*.mkv 2> spread.log

for n in 1 2; do
  alone=$(ffmpeg -loglevel error -i "episodes/ep$n.mkv" -map 0:v -f yuv4mpegpipe -pix_fmt yuv420p - |
    dulm -i y4m -f vivezave -f dodavorad -o y4m | ffmpeg -loglevel error -i - -f rawvideo - | md5sum)
  for dir in restored spread; do
    [ -f "$dir/ep$n.mkv" ] || { fail "$dir: no ep$n.mkv"; continue; }
    got=$(ffprobe -v error -count_frames -show_entries stream=nb_read_frames,r_frame_rate -of csv=p=0 "$dir/ep$n.mkv")
    [ "$got" = "24000/1001,24" ] || fail "$dir/ep$n.mkv: $got"
    [ "$(ffmpeg -loglevel error -i "$dir/ep$n.mkv" -f rawvideo - | md5sum)" = "$alone" ] ||
      fail "$dir/ep$n.mkv differs from the pipeline run alone"
  done
  echo "ok: episode $n (24 frames at 24000/1001, as run alone)"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all passed"
