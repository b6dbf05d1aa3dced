#!/usr/bin/env python3
"""How well dodavorad's noise levels fit the clip: PSNR-Y against the clean source.

Clean clips of four kinds are made with dulm-sample and ffmpeg, noise is
added with ffmpeg's `noise` filter (Gaussian, new in every frame) at three
strengths and as a blurred grain (noise low-pass filtered before it is
added), and each noisy clip is denoised by:

  auto     dodavorad as it is by default (levels detected per frame)
  best     the best fixed setting of a grid (level 4-31 x depth 1-3; the
           chroma level detected), found by trying every one
  nlmeans  ffmpeg's nlmeans with its strength tuned to the noise (best of a
           few strengths, -threads 1)
  tuned    dodavorad:level=-2 (the tuned automatic mode)

The clean clips themselves go through auto and tuned: the figure then is
PSNR-Y against the input (inf: untouched).

    python3 bench/noise_quality.py [--build build] [--size 720x480] [--frames 30]
                                   [--seed 1] [--kinds cartoon,texture,testsrc2,camera]
                                   [--noises 4,8,16,grain] [--skip-best] [--skip-nlmeans]

--seed changes the noise and the sources' content (the cartoon's shapes
start elsewhere, the textures come from other parts of their patterns), to
check on clips the mode was not tuned on.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

# ffmpeg noise strengths: Gaussian noise of standard deviation about
# 2.1, 4.3 and 8.6 on these clips.
NOISE_STRENGTHS = {"4": 4, "8": 8, "16": 16}
GRAIN_STRENGTH = 24  # before the blur, which leaves about a third of it
GRAIN_BLUR = 1.0

LEVELS = range(4, 32)
DEPTHS = (1, 2, 3)
NLMEANS_STRENGTHS = (1.0, 2.0, 3.0, 4.5, 6.0, 8.0, 11.0)


def run(command, **kwargs):
    result = subprocess.run(command, shell=True, capture_output=True, **kwargs)
    if result.returncode != 0:
        sys.exit(f"failed: {command}\n{result.stderr.decode(errors='replace')}")
    return result


def raw_in(w, h):
    return f"-f rawvideo -pix_fmt yuv420p -s {w}x{h} -r 30000/1001"


def make_clean(kind, path, w, h, frames, seed, sample):
    """Writes a clean clip of one kind as raw 4:2:0."""
    out = f"-frames:v {frames} -pix_fmt yuv420p -f rawvideo -y {path}"
    if kind == "cartoon":
        # Flat colour shapes with dark outlines over a flat background;
        # the seed shifts where the motion starts (skipped frames).
        skip = (seed - 1) * 37
        run(f"{sample} --size {w}x{h} --frames {frames + skip} | "
            f"ffmpeg -v error {raw_in(w, h)} -i - -vf select='gte(n\\,{skip})' {out}")
    elif kind == "texture":
        # A still with detail at every scale, panned slowly (one pixel a
        # frame to the right, a third of one down).
        big_w, big_h = w + frames + 64, h + frames + 64
        x0, y0 = -0.743643887 + 0.002 * (seed - 1), 0.131825904 + 0.001 * (seed - 1)
        run(f"ffmpeg -v error -f lavfi -i mandelbrot=s={big_w}x{big_h}:start_x={x0}:start_y={y0}:"
            f"start_scale=0.02:end_scale=0.02:maxiter=900 -frames:v 1 -f rawvideo -pix_fmt rgb24 -y {path}.rgb")
        run(f"ffmpeg -v error -f rawvideo -pix_fmt rgb24 -s {big_w}x{big_h} -i {path}.rgb "
            f"-vf loop=loop={frames}:size=1,crop={w}:{h}:x=n:y=n/3 {out}")
        os.remove(f"{path}.rgb")
    elif kind == "testsrc2":
        run(f"ffmpeg -v error -f lavfi -i testsrc2=s={w}x{h}:r=30000/1001 -ss {(seed - 1) * 2} {out}")
    elif kind == "camera":
        # Camera-like: a scene with soft detail at every scale, seen through
        # a lens (blurred, lower contrast and colour), the camera moving in.
        x0, y0 = -0.7435 - 0.003 * (seed - 1), 0.1318 + 0.002 * (seed - 1)
        run(f"ffmpeg -v error -f lavfi -i mandelbrot=s={w}x{h}:r=30000/1001:start_x={x0}:start_y={y0}:"
            f"start_scale=0.03:end_scale=0.02:end_pts={frames / 30:.3f}:maxiter=600 "
            f"-vf gblur=sigma=1.2,eq=contrast=0.7:saturation=0.6:brightness=0.05 {out}")
    else:
        sys.exit(f"unknown kind {kind}")


def add_noise(clean, noisy, noise, w, h, frames, seed):
    src = f"ffmpeg -v error {raw_in(w, h)} -i {clean}"
    out = f"-frames:v {frames} -pix_fmt yuv420p -f rawvideo -y {noisy}"
    if noise == "grain":
        run(f"{src} -f lavfi -i color=c=0x808080:s={w}x{h}:r=30000/1001,format=yuv420p -filter_complex "
            f"\"[1]noise=alls={GRAIN_STRENGTH}:allf=t:all_seed={seed},gblur=sigma={GRAIN_BLUR}[g];"
            f"[0][g]blend=all_expr='A+B-128'\" {out}")
    else:
        run(f"{src} -vf noise=alls={NOISE_STRENGTHS[noise]}:allf=t:all_seed={seed} {out}")


def psnr_y(reference, command, w, h):
    """PSNR-Y of what `command` writes (raw 4:2:0) against `reference`."""
    for _ in range(3):  # a busy machine has been seen to lose ffmpeg's summary line
        result = run(f"set -o pipefail; {command} | ffmpeg -v info -nostats {raw_in(w, h)} -i - "
                     f"{raw_in(w, h)} -i {reference} -lavfi psnr -f null -", executable="/bin/bash")
        match = re.search(r"PSNR y:(\S+)", result.stderr.decode())
        if match:
            return float("inf") if match.group(1) == "inf" else float(match.group(1))
    sys.exit(f"no PSNR from: {command}\n{result.stderr.decode(errors='replace')}")


def sigma(clean, noisy, w, h):
    """Standard deviation of the luma noise that was added."""
    p = psnr_y(clean, f"cat {noisy}", w, h)
    return 255.0 / (10 ** (p / 20))


def dulm_cmd(dulm, w, h, path, params):
    return f"{dulm} -i 420p:w={w},h={h},il=0 -f dodavorad{':' + params if params else ''} -o 420p < {path}"


def nlmeans_cmd(w, h, path, s):
    return (f"ffmpeg -v error -threads 1 -filter_threads 1 {raw_in(w, h)} -i {path} "
            f"-vf nlmeans=s={s} -f rawvideo -pix_fmt yuv420p -")


def best_of(jobs, pool):
    """(psnr, label) of the best of (label, reference, command, w, h) jobs."""
    futures = {pool.submit(psnr_y, ref, cmd, w, h): label for label, ref, cmd, w, h in jobs}
    return max((f.result(), futures[f]) for f in futures)


def fmt(v):
    return "inf" if v == float("inf") else f"{v:.2f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--size", default="720x480")
    parser.add_argument("--frames", type=int, default=30)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--kinds", default="cartoon,texture,testsrc2,camera")
    parser.add_argument("--noises", default="4,8,16,grain")
    parser.add_argument("--tuned", default="level=-2", help="dodavorad parameters of the tuned mode")
    parser.add_argument("--skip-best", action="store_true", help="leave out the grid of fixed settings")
    parser.add_argument("--skip-nlmeans", action="store_true")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--keep", help="folder to keep the clips in (default: a temporary one)")
    args = parser.parse_args()

    w, h = (int(v) for v in args.size.split("x"))
    dulm = os.path.abspath(os.path.join(args.build, "dulm"))
    sample = os.path.abspath(os.path.join(args.build, "tools", "dulm-sample"))
    for tool in (dulm, sample):
        if not os.access(tool, os.X_OK):
            sys.exit(f"missing {tool}: build first (cmake --build {args.build})")
    if shutil.which("ffmpeg") is None:
        sys.exit("ffmpeg is needed to make the clips and measure (apt-get install ffmpeg)")

    folder = args.keep or tempfile.mkdtemp(prefix="dulm-noise-")
    os.makedirs(folder, exist_ok=True)
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs)
    columns = ["clip", "noise", "sigma", "auto"]
    columns += [] if args.skip_best else ["best fixed (level, depth)"]
    columns += [] if args.skip_nlmeans else ["nlmeans (s)"]
    columns += ["tuned", "tuned - best", "tuned - auto"]
    print("| " + " | ".join(columns) + " |")
    print("|" + "---|" * len(columns))
    sys.stdout.flush()
    try:
        for kind in args.kinds.split(","):
            clean = os.path.join(folder, f"{kind}-{args.seed}-clean.yuv")
            if not os.path.exists(clean):
                make_clean(kind, clean, w, h, args.frames, args.seed, sample)
            for noise in ["clean"] + args.noises.split(","):
                path = clean
                s = 0.0
                if noise != "clean":
                    path = os.path.join(folder, f"{kind}-{args.seed}-{noise}.yuv")
                    if not os.path.exists(path):
                        add_noise(clean, path, noise, w, h, args.frames, args.seed)
                    s = sigma(clean, path, w, h)
                auto = psnr_y(clean, dulm_cmd(dulm, w, h, path, ""), w, h)
                tuned = psnr_y(clean, dulm_cmd(dulm, w, h, path, args.tuned), w, h)
                row = [kind, noise, f"{s:.1f}", fmt(auto)]
                best = None
                if not args.skip_best:
                    if noise == "clean":
                        row.append("")
                    else:
                        jobs = [(f"{lv}, {d}", clean, dulm_cmd(dulm, w, h, path, f"level={lv},depth={d}"), w, h)
                                for lv in LEVELS for d in DEPTHS]
                        best, label = best_of(jobs, pool)
                        row.append(f"{fmt(best)} ({label})")
                if not args.skip_nlmeans:
                    if noise == "clean":
                        row.append("")
                    else:
                        jobs = [(f"{st:g}", clean, nlmeans_cmd(w, h, path, st), w, h) for st in NLMEANS_STRENGTHS]
                        nl, label = best_of(jobs, pool)
                        row.append(f"{fmt(nl)} ({label})")
                row.append(fmt(tuned))
                row.append("" if best is None else f"{tuned - best:+.2f}")
                row.append("" if auto == float("inf") else f"{tuned - auto:+.2f}")
                print("| " + " | ".join(row) + " |")
                sys.stdout.flush()
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
