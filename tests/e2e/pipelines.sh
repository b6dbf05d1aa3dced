#!/bin/bash
# The README's pipelines, run for real: ffmpeg supplies and decodes the
# input, dulm filters, ffmpeg encodes losslessly (FFV1). ffprobe checks the
# frame counts and rates, and the decoded result must equal dulm's own raw
# output byte for byte. Exits 77 (skipped) without ffmpeg.
#
#   tests/e2e/pipelines.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
dulm="$build/dulm"
sample="$build/tools/dulm-sample"
if ! command -v ffmpeg >/dev/null || ! command -v ffprobe >/dev/null; then
  echo "ffmpeg/ffprobe not installed: skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A lossless source file, as a user would have one.
make_source() { # name sample-options rate
  "$sample" --size 320x240 --frames 60 --rate "$3" $2 > "$1.yuv"
  ffmpeg -loglevel error -y -f rawvideo -pix_fmt yuv420p -s 320x240 -framerate "$3" -i "$1.yuv" -c:v ffv1 "$1.mkv"
}

# Checks an encoded result against dulm's raw output: frame count, rate,
# and the decoded bytes.
check() { # name raw mkv frames rate
  local frames rate
  frames=$(ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$3")
  rate=$(ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 "$3")
  [ "$frames" = "$4" ] || fail "$1: $frames frames, expected $4"
  [ "$rate" = "$5" ] || fail "$1: rate $rate, expected $5"
  ffmpeg -loglevel error -y -i "$3" -f rawvideo -pix_fmt yuv420p "$1.decoded.yuv"
  cmp -s "$2" "$1.decoded.yuv" || fail "$1: the encoded result differs from dulm's output"
  [ "$(wc -c < "$2")" -eq $(($4 * 320 * 240 * 3 / 2)) ] || fail "$1: dulm wrote a partial stream"
  echo "ok: $1 ($frames frames at $rate)"
}

# NTSC telecined animation to 24000/1001 progressive.
make_source telecined "--telecine --noise 4" 30000/1001
ffmpeg -loglevel error -i telecined.mkv -f rawvideo -pix_fmt yuv420p - |
  "$dulm" -i 420p:w=320,h=240,fps=30000,fps_div=1001 -f vivezave -f dodavorad -o 420p |
  tee ivtc.yuv |
  ffmpeg -loglevel error -y -f rawvideo -pix_fmt yuv420p -s 320x240 -framerate 24000/1001 -i - -c:v ffv1 ivtc.mkv
check ivtc ivtc.yuv ivtc.mkv 48 24000/1001

# Interlaced animation: repair the combed, moving areas.
make_source interlaced --interlace 25
ffmpeg -loglevel error -i interlaced.mkv -f rawvideo -pix_fmt yuv420p - |
  "$dulm" -i 420p:w=320,h=240 -f rodizirer -o 420p:il=0 |
  tee deint.yuv |
  ffmpeg -loglevel error -y -f rawvideo -pix_fmt yuv420p -s 320x240 -framerate 25 -i - -c:v ffv1 deint.mkv
check deint deint.yuv deint.mkv 60 25/1

# Noisy progressive animation.
make_source noisy "--noise 6" 24000/1001
ffmpeg -loglevel error -i noisy.mkv -f rawvideo -pix_fmt yuv420p - |
  "$dulm" -i 420p:w=320,h=240,il=0,fps=24000,fps_div=1001 -f dodavorad:denoise=3 -o 420p |
  tee clean.yuv |
  ffmpeg -loglevel error -y -f rawvideo -pix_fmt yuv420p -s 320x240 -framerate 24000/1001 -i - -c:v ffv1 clean.mkv
check clean clean.yuv clean.mkv 60 24000/1001

# Frame numbers stamped on frames 10 to 20, denoising only frames 30 to 40.
ffmpeg -loglevel error -i noisy.mkv -f rawvideo -pix_fmt yuv420p - |
  "$dulm" -i 420p:w=320,h=240,il=0 -f timecode@10-20 -f dodavorad@30-40 -o 420p |
  tee stamped.yuv |
  ffmpeg -loglevel error -y -f rawvideo -pix_fmt yuv420p -s 320x240 -framerate 25 -i - -c:v ffv1 stamped.mkv
check stamped stamped.yuv stamped.mkv 60 25/1
# Frames outside both ranges pass unchanged (a progressive round trip is exact here).
ffmpeg -loglevel error -i noisy.mkv -f rawvideo -pix_fmt yuv420p noisy-decoded.yuv
frame=$((320 * 240 * 3 / 2))
cmp -s <(head -c $((9 * frame)) stamped.yuv) <(head -c $((9 * frame)) noisy-decoded.yuv) ||
  fail "stamped: frames before the range changed"
cmp -s <(head -c $((10 * frame)) stamped.yuv) <(head -c $((10 * frame)) noisy-decoded.yuv) &&
  fail "stamped: frame 10 has no timecode"

# Scripting with -o null: the frame count after inverse telecine.
counts=$(ffmpeg -loglevel error -i telecined.mkv -f rawvideo -pix_fmt yuv420p - |
  "$dulm" -i 420p:w=320,h=240,fps=30000,fps_div=1001 -f vivezave -o null)
[ "$counts" = "$(printf 'WIDTH=320\nHEIGHT=240\nFPS=24000\nFPS_DIV=1001\nFRAMES=48')" ] ||
  fail "null: got $counts"
echo "ok: null ($(echo "$counts" | tr '\n' ' '))"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "5 passed, 0 failed"
