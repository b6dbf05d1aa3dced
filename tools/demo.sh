#!/bin/sh
# The main job of dulm on a generated sample: a 3:2 telecined, noisy
# cartoon clip (as NTSC animation often comes) is restored to progressive
# 24000/1001 frames with inverse telecine and denoising. It keeps only what
# it shows: the restored clip and, with ffmpeg, a before/after picture.
#
#   tools/demo.sh [build folder] [output folder]
set -eu

build=${1:-build}
out=${2:-demo-out}
dulm="$build/dulm"
sample="$build/tools/dulm-sample"
for tool in "$dulm" "$sample"; do
  if [ ! -x "$tool" ]; then
    echo "demo: $tool is missing; build first: cmake -S . -B $build && cmake --build $build -j2 --target dulm dulm-sample" >&2
    exit 1
  fi
done
mkdir -p "$out"

w=640 h=480 frames=150
input="$out/telecined.yuv"
restored="$out/restored.y4m"
frame_bytes=$((w * h * 3 / 2))

"$sample" --size ${w}x$h --frames $frames --rate 30000/1001 --telecine --noise 6 --cut 70 > "$input"
"$dulm" -i 420p:w=$w,h=$h,fps=30000,fps_div=1001 -f vivezave -f dodavorad -o y4m < "$input" > "$restored"

# The rate after the chain, as dulm reports it (test mode reads no input).
rate=$("$dulm" -t -i 420p:w=$w,h=$h,fps=30000,fps_div=1001 -f vivezave -f dodavorad -o null |
  awk -F= '/^FPS=/ {n = $2} /^FPS_DIV=/ {d = $2} END {print n "/" d}')
# A YUV4MPEG2 stream: its header line, then each frame after a FRAME line.
header_bytes=$(head -n 1 "$restored" | wc -c)
out_frames=$(( ($(wc -c < "$restored") - header_bytes) / (frame_bytes + 6) ))

echo "Input:  $frames frames of ${w}x$h at 30000/1001 fps, 3:2 telecined with noise and a scene cut."
echo "dulm:   -f vivezave removed the telecine (one frame of every five rebuilt from its fields,"
echo "        one dropped), -f dodavorad removed the noise while keeping the outlines sharp."
echo "Output: $out_frames frames of ${w}x$h at $rate fps in $restored (YUV4MPEG2)."

if command -v ffmpeg >/dev/null 2>&1; then
  # Input frame 7 is a combed one (fields of two pictures); output frame 6
  # is the picture rebuilt from it.
  ffmpeg -loglevel error -y \
    -f rawvideo -pix_fmt yuv420p -s ${w}x$h -i "$input" \
    -i "$restored" \
    -filter_complex "[0]select=eq(n\,7)[a];[1]select=eq(n\,6)[b];[a][b]hstack" \
    -frames:v 1 "$out/before-after.png"
  echo "Picture: $out/before-after.png (left: a combed, noisy input frame; right: the restored frame)."
  echo "Play:   ffplay $restored"
else
  echo "(Install ffmpeg for a before/after picture and to play the output.)"
fi
# The generated input was only needed for the picture.
rm -f "$input"
echo "Left:   $(du -sh "$out" | cut -f 1) in $out/ (delete it when done)."
