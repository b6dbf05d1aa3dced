#!/bin/bash
# YUV4MPEG2 streams as ffmpeg writes them, through dulm and read back by
# ffmpeg. The conformance table: a stream written with each option dulm
# reads goes through -i y4m -o y4m unchanged, header and frames, and ffmpeg
# reads the same properties and pictures from both. Then telecined film
# made by ffmpeg comes back from -f vivezave -o y4m byte for byte, chroma
# included, with the X tags the rebuilt frames still answer to. Exits 77
# (skipped) without ffmpeg.
#
#   tests/e2e/y4m_streams.sh BUILD_DIR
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

# What ffmpeg reads of a stream: its properties and its pictures.
properties() {
  ffprobe -v error -select_streams v:0 -count_frames -of csv=p=0 -show_entries \
    stream=width,height,pix_fmt,r_frame_rate,sample_aspect_ratio,field_order,chroma_location,color_range,nb_read_frames \
    "$1"
}

conform() { # name header-edit ffmpeg-options...
  local name=$1 edit=$2
  shift 2
  ffmpeg -loglevel error -f lavfi -i testsrc2=size=160x96:rate=25 -frames:v 5 -pix_fmt yuv420p "$@" \
    -f yuv4mpegpipe - | sed "1$edit" > "$name.y4m"
  "$dulm" -i y4m -o y4m < "$name.y4m" > "$name-out.y4m" || fail "$name: dulm failed"
  cmp -s "$name.y4m" "$name-out.y4m" ||
    fail "$name: $(head -n 1 "$name.y4m") came out as $(head -c 200 "$name-out.y4m" | head -n 1)"
  # The same bytes are the same pictures; ffmpeg reads the same properties.
  [ "$(properties "$name-out.y4m")" = "$(properties "$name.y4m")" ] ||
    fail "$name: ffmpeg reads $(properties "$name-out.y4m"), not $(properties "$name.y4m")"
  echo "ok: $name ($(head -n 1 "$name.y4m"))"
}
conform progressive s/x/x/
conform top-first s/x/x/ -field_order tt
conform bottom-first s/x/x/ -field_order bb
conform mpeg2-siting s/x/x/ -chroma_sample_location left
conform paldv-siting s/x/x/ -chroma_sample_location topleft -field_order bb
conform full-range s/x/x/ -color_range pc
conform limited-range s/x/x/ -color_range tv -vf setsar=10/11 -r 30000/1001
conform length 's/$/ XLENGTH=5/'
conform vspipe 's/.*/YUV4MPEG2 W160 H96 F30000:1001 Ip A0:0 C420 XLENGTH=5/'

# Telecined film, either field first, with a colour range and a length:
# vivezave rebuilds the film frames, chroma and all, and the header keeps
# what still holds (XLENGTH counted the telecined frames: dropped).
"$sample" --size 160x96 --frames 24 --rate 24000/1001 > film.yuv
for order in top bottom; do
  ffmpeg -loglevel error -f rawvideo -pix_fmt yuv420p -s 160x96 -framerate 24000/1001 -i film.yuv \
    -vf telecine=first_field=$order -field_order ${order:0:1}${order:0:1} -color_range pc -f yuv4mpegpipe - |
    sed '1s/$/ XLENGTH=30/' | "$dulm" -i y4m -f vivezave -o y4m > "ivtc-$order.y4m"
  header=$(head -c 200 "ivtc-$order.y4m" | head -n 1)
  [ "$header" = "YUV4MPEG2 W160 H96 F24000:1001 Ip A0:0 C420jpeg XYSCSS=420JPEG XCOLORRANGE=FULL" ] ||
    fail "telecine $order first: header $header"
  ffmpeg -loglevel error -i "ivtc-$order.y4m" -f rawvideo -pix_fmt yuv420p "ivtc-$order.yuv"
  cmp -s "ivtc-$order.yuv" film.yuv || fail "telecine $order first: the film frames do not come back byte for byte"
  echo "ok: telecine $order first restored byte for byte ($header)"
done

# x264 reads the stream too, when it is installed.
if command -v x264 >/dev/null; then
  "$dulm" -i y4m -o y4m < vspipe.y4m | x264 --quiet --demuxer y4m --qp 0 -o x264.mkv - 2>/dev/null ||
    fail "x264 refused dulm's stream"
  [ "$(ffprobe -v error -count_frames -show_entries stream=nb_read_frames,r_frame_rate -of csv=p=0 x264.mkv)" = \
    "30000/1001,5" ] || fail "x264: $(ffprobe -v error -count_frames -show_entries stream=nb_read_frames,r_frame_rate \
    -of csv=p=0 x264.mkv)"
  echo "ok: x264 --demuxer y4m"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all passed"
