#!/usr/bin/env bash
# Writes the fuzz targets' seed corpora: short texts for the parsers, and
# for the pipeline a choice of size and chain followed by clips made with
# dulm-sample.
#   make_seeds.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1
out=$2
sample="$build/tools/dulm-sample"
mkdir -p "$out/params" "$out/pipeline"

n=0
for text in 'a=5,b=-3,long_name' 'a,b,d=2147483648' 'a=0x10,b=' 'long_name=-2147483649,a=1,a=2'; do
  printf '\x00%s' "$text" > "$out/params/seed$((n += 1))"
done
for text in '1-5,7,10-20' '5,2147483647' '3-1' '1-2,2-3,,4' '0-9:x=1'; do
  printf '\x01%s' "$text" > "$out/params/seed$((n += 1))"
done
for text in 'YUV4MPEG2 W720 H480 F30000:1001 It A10:11 C420mpeg2 XYSCSS=420MPEG2' 'YUV4MPEG2 W64 H48 F25:1 C444'; do
  printf '\x02%s' "$text" > "$out/params/seed$((n += 1))"
done

# The choice bytes: width 16 (6), height 16 (3), raw import (1), interlaced,
# MPEG-2 siting, then the number of filters, each filter's bytes, and the
# export (3: 420p, then its siting).
seed() {
  local name=$1 header=$2 clip=$3
  { printf "$header"; "$sample" --size 16x16 $clip; } > "$out/pipeline/$name"
}
seed passthrough '\x06\x03\x01\x01\x00\x00\x03\x00' '--frames 6'
seed vivezave '\x06\x03\x01\x01\x00\x01\x00\x00\x02\x03\x00\x01' '--frames 20 --telecine'
seed dodavorad '\x06\x03\x01\x00\x00\x01\x01\x02\x00\x00\x01\x00\x00\x00\x01' '--frames 8 --noise 8'
seed rodizirer '\x06\x03\x01\x01\x00\x01\x02\x01\x06\x02\x00\x00\x02\x00\x01' '--frames 8 --interlace'
seed chain '\x06\x03\x01\x01\x00\x03\x00\x00\x02\x03\x00\x03\x01\x01\x04\x00\x02\x01' '--frames 12 --telecine --noise 4'
# A YUV4MPEG2 stream (import choice 0), probed (export 1).
{ printf '\x06\x03\x00\x00\x00\x01'; printf 'YUV4MPEG2 W16 H16 F30000:1001 It A1:1 C420mpeg2\n';
  "$sample" --size 16x16 --frames 10 --telecine | python3 -c "
import sys
data = sys.stdin.buffer.read()
frame = 16 * 16 * 3 // 2
sys.stdout.buffer.write(b''.join(b'FRAME\\n' + data[i:i + frame] for i in range(0, len(data), frame)))
"; } > "$out/pipeline/y4m-probe"

# The YUV4MPEG2 reader: the streams ffmpeg writes for every option dulm
# reads (progressive, It, Ib, each 4:2:0 siting, XYSCSS, XCOLORRANGE),
# with XLENGTH as vspipe adds it, and FRAME lines with parameters (I? and
# Im, whose frames say their own interlacing). Without ffmpeg, streams of
# dulm-sample frames with the same headers.
mkdir -p "$out/y4m"
y4m_seed() { # name header frame-parameters...
  local name=$1 header=$2
  shift 2
  "$sample" --size 32x32 --frames $# | python3 -c "
import sys
data = sys.stdin.buffer.read()
frame = 32 * 32 * 3 // 2
params = sys.argv[2:]
out = (sys.argv[1] + '\n').encode()
for i, p in enumerate(params):
    out += b'FRAME' + (b' ' + p.encode() if p != '-' else b'') + b'\n' + data[i * frame:(i + 1) * frame]
sys.stdout.buffer.write(out)
" "$header" "$@" > "$out/y4m/$name"
}
if command -v ffmpeg >/dev/null; then
  ffmpeg_seed() { # name ffmpeg-options...
    local name=$1
    shift
    ffmpeg -loglevel error -f lavfi -i testsrc2=size=32x32:rate=30000/1001 -frames:v 3 -pix_fmt yuv420p "$@" \
      -f yuv4mpegpipe - > "$out/y4m/$name"
  }
  ffmpeg_seed progressive
  ffmpeg_seed top-first -field_order tt
  ffmpeg_seed bottom-first -field_order bb -vf setsar=10/11
  ffmpeg_seed mpeg2-siting -chroma_sample_location left
  ffmpeg_seed paldv-siting -chroma_sample_location topleft -field_order bb
  ffmpeg_seed full-range -color_range pc
  ffmpeg_seed limited-range -color_range tv -field_order tt
  sed '1s/$/ XLENGTH=3/' "$out/y4m/progressive" > "$out/y4m/length"
else
  y4m_seed progressive 'YUV4MPEG2 W32 H32 F30000:1001 Ip A1:1 C420jpeg XYSCSS=420JPEG' - - -
  y4m_seed top-first 'YUV4MPEG2 W32 H32 F30000:1001 It A1:1 C420jpeg XYSCSS=420JPEG' - - -
  y4m_seed paldv-siting 'YUV4MPEG2 W32 H32 F25:1 Ib A10:11 C420paldv XYSCSS=420PALDV' - - -
  y4m_seed full-range 'YUV4MPEG2 W32 H32 F25:1 Ip A1:1 C420mpeg2 XYSCSS=420MPEG2 XCOLORRANGE=FULL' - - -
fi
y4m_seed vspipe 'YUV4MPEG2 W32 H32 F30000:1001 Ip A0:0 C420 XLENGTH=3' - - -
y4m_seed unknown 'YUV4MPEG2 W32 H32 F24:1 I? C420mpeg2' - - -
y4m_seed mixed 'YUV4MPEG2 W32 H32 F25:1 Im A1:1 C420jpeg' Ittp Ibii 'I1pp XA=1'
y4m_seed frame-parameters 'YUV4MPEG2 W32 H32 F25:1 It C420jpeg' 'XA=1 XB=2' - "X$(head -c 200 /dev/zero | tr '\0' 0)"

# The pipeline fed YUV4MPEG2 (import choice 0): a size (ignored), the
# import's il, no filter or vivezave, then the export.
for name in top-first mixed; do
  { printf '\x06\x03\x00\x02\x00\x03\x00'; cat "$out/y4m/$name"; } > "$out/pipeline/y4m-$name"
done
{ printf '\x06\x03\x00\x00\x01\x00\x00\x02\x03\x00\x01'; cat "$out/y4m/vspipe"; } > "$out/pipeline/y4m-vivezave"
