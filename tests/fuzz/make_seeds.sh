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
