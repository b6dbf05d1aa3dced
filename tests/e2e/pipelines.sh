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

# YUV4MPEG2 on both sides: telecined animation with audio, restored and
# denoised; size, rate and aspect travel in the stream, the audio is mapped
# from the source.
ffmpeg -loglevel error -y -f rawvideo -pix_fmt yuv420p -s 320x240 -framerate 30000/1001 -i telecined.yuv \
  -f lavfi -i sine=frequency=440:duration=2 -vf setsar=8/9 -field_order tt -c:v ffv1 -c:a flac -shortest \
  telecined-av.mkv
ffmpeg -loglevel error -i telecined-av.mkv -map 0:v -f yuv4mpegpipe -pix_fmt yuv420p - |
  "$dulm" -i y4m -f vivezave -f dodavorad -o y4m |
  ffmpeg -loglevel error -y -i - -i telecined-av.mkv -map 0:v -map 1:a? -c:v ffv1 -c:a copy ivtc-av.mkv
probe() { ffprobe -v error -select_streams "$1" -count_frames -show_entries "$2" -of csv=p=0 "$3"; }
[ "$(probe v:0 stream=nb_read_frames ivtc-av.mkv)" = 48 ] || fail "y4m ivtc: frame count"
[ "$(probe v:0 stream=r_frame_rate ivtc-av.mkv)" = 24000/1001 ] || fail "y4m ivtc: rate"
[ "$(probe v:0 stream=sample_aspect_ratio ivtc-av.mkv)" = 8:9 ] || fail "y4m ivtc: aspect"
[ "$(probe a:0 stream=codec_type ivtc-av.mkv)" = audio ] || fail "y4m ivtc: no audio"
# The pictures are those of the raw pipeline with the matching settings
# (ffmpeg's header says C420jpeg: the MPEG-1 siting, kept on the way out).
ffmpeg -loglevel error -y -i ivtc-av.mkv -map 0:v -f rawvideo -pix_fmt yuv420p ivtc-av.yuv
ffmpeg -loglevel error -i telecined-av.mkv -map 0:v -f rawvideo -pix_fmt yuv420p - |
  "$dulm" -i 420p:w=320,h=240,fps=30000,fps_div=1001,mpeg1 -f vivezave -f dodavorad -o 420p:mpeg1 > ivtc-raw.yuv
cmp -s ivtc-av.yuv ivtc-raw.yuv || fail "y4m ivtc: frames differ from the raw pipeline's"
echo "ok: y4m ivtc (48 frames at 24000/1001, aspect 8:9, audio kept)"

# The guide's other recipes with Y4M: the same pictures as the raw ones
# with the matching (MPEG-1, as ffmpeg's C420jpeg says) siting.
y4m_recipe() { # name source dulm-y4m-chain raw-import raw-chain frames rate
  ffmpeg -loglevel error -i "$2.mkv" -map 0:v -f yuv4mpegpipe -pix_fmt yuv420p - |
    "$dulm" -i $3 | ffmpeg -loglevel error -y -i - -c:v ffv1 "$1-y4m.mkv"
  [ "$(probe v:0 stream=nb_read_frames "$1-y4m.mkv")" = "$6" ] || fail "$1 y4m: frame count"
  [ "$(probe v:0 stream=r_frame_rate "$1-y4m.mkv")" = "$7" ] || fail "$1 y4m: rate"
  ffmpeg -loglevel error -y -i "$1-y4m.mkv" -f rawvideo -pix_fmt yuv420p "$1-y4m.yuv"
  ffmpeg -loglevel error -i "$2.mkv" -f rawvideo -pix_fmt yuv420p - | "$dulm" -i "$4" $5 > "$1-raw.yuv"
  cmp -s "$1-y4m.yuv" "$1-raw.yuv" || fail "$1 y4m: frames differ from the raw pipeline's"
  echo "ok: $1 y4m ($6 frames at $7)"
}
y4m_recipe deint interlaced "y4m:il=1 -f rodizirer -o y4m:il=0" 420p:w=320,h=240,mpeg1 \
  "-f rodizirer -o 420p:il=0,mpeg1" 60 25/1
y4m_recipe clean noisy "y4m -f dodavorad:denoise=3 -o y4m" 420p:w=320,h=240,il=0,mpeg1 \
  "-f dodavorad:denoise=3 -o 420p:mpeg1" 60 24000/1001
y4m_recipe stamped noisy "y4m -f timecode@10-20 -f dodavorad@30-40 -o y4m" 420p:w=320,h=240,il=0,mpeg1 \
  "-f timecode@10-20 -f dodavorad@30-40 -o 420p:mpeg1" 60 24000/1001

# A Y4M stream read back: the header describes what left the chain.
ffmpeg -loglevel error -i telecined-av.mkv -map 0:v -f yuv4mpegpipe -pix_fmt yuv420p - |
  "$dulm" -i y4m -f vivezave -o y4m > ivtc.y4m
header=$(head -c 100 ivtc.y4m | head -n 1)
[ "$header" = "YUV4MPEG2 W320 H240 F24000:1001 Ip A8:9 C420jpeg XYSCSS=420JPEG" ] || fail "y4m header: $header"
[ "$(ffprobe -v error -count_frames -show_entries stream=nb_read_frames,field_order -of csv=p=0 ivtc.y4m)" = \
  "progressive,48" ] || fail "y4m: ffprobe reads back another stream"
echo "ok: y4m header ($header)"

# Bottom-first telecine made by ffmpeg comes back to the film frames (luma
# exact); the header's Ib sets the field order.
"$sample" --size 320x240 --frames 48 --rate 24000/1001 > film.yuv
ffmpeg -loglevel error -y -f rawvideo -pix_fmt yuv420p -s 320x240 -framerate 24000/1001 -i film.yuv \
  -vf telecine=first_field=bottom -field_order bb -f yuv4mpegpipe -pix_fmt yuv420p - |
  "$dulm" -i y4m -f vivezave -o 420p > film-back.yuv
luma=$((320 * 240))
[ "$(wc -c < film-back.yuv)" -eq $((48 * frame)) ] || fail "bottom first: $(($(wc -c < film-back.yuv) / frame)) frames"
for j in $(seq 0 47); do
  cmp -s <(tail -c +$((j * frame + 1)) film-back.yuv | head -c $luma) \
    <(tail -c +$((j * frame + 1)) film.yuv | head -c $luma) || { fail "bottom first: frame $j differs"; break; }
done
echo "ok: bottom-first telecine restored (48 film frames)"

# -o probe on drawn animation made progressive, telecined and interlaced by
# ffmpeg (either field first; interlaced from a double-rate source), clean
# and with noise: the kind, the field order and the suggested chain.
"$sample" --size 320x240 --frames 120 --rate 24000/1001 > film24.yuv
"$sample" --size 320x240 --frames 120 --rate 60000/1001 > film60.yuv
probe_case() { # source rate filters scan order suggest
  local got
  got=$(ffmpeg -loglevel error -f rawvideo -pix_fmt yuv420p -s 320x240 -framerate "$2" -i "$1" -frames:v 60 \
    -vf "$3" -f yuv4mpegpipe -pix_fmt yuv420p - | "$dulm" -i y4m -o probe | grep -E '^(SCAN|FIELD_ORDER|SUGGEST)=')
  [ "$got" = "$(printf 'SCAN=%s\nFIELD_ORDER=%s\nSUGGEST=%s' "$4" "$5" "$6")" ] ||
    fail "probe $3: $(echo "$got" | tr '\n' ' ')"
}
for noise in "" ",noise=alls=8:allf=t"; do
  denoise=${noise:+ -f dodavorad:tune,depth=3}
  probe_case film24.yuv 24000/1001 "null$noise" progressive none "${denoise# }"
  probe_case film24.yuv 24000/1001 "telecine=first_field=top$noise" telecined tff "-f vivezave$denoise"
  probe_case film24.yuv 24000/1001 "telecine=first_field=bottom$noise" telecined bff \
    "-f vivezave:field_order=1$denoise"
  probe_case film60.yuv 60000/1001 "tinterlace=mode=interleave_top$noise" interlaced tff "-f rodizirer:mode=4$denoise"
  probe_case film60.yuv 60000/1001 "tinterlace=mode=interleave_bottom$noise" interlaced bff \
    "-f rodizirer:mode=4,field_order=1$denoise"
done
echo "ok: probe (10 clips made with ffmpeg)"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "12 passed, 0 failed"
