#!/usr/bin/env python3
"""Side-by-side speed of dulm and its ffmpeg peers on the same raw input.

Every command reads the same raw 4:2:0 file on standard input (cmd < file)
and writes to /dev/null; ffmpeg runs single-threaded (-threads 1
-filter_threads 1). Commands of one suite run in turns, several rounds, and
each is reported as frames per second (median wall time) and as the median
over the rounds of its time divided by the reference peer's time in the
same round (lower is faster). Machines are shared and noisy: read the
ratios, not the absolute numbers.

    python3 bench/compare.py [--build build] [--suite passthrough] [--sizes 720x480,1920x1080]
                             [--frames 200] [--rounds 5]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

FFMPEG_IN = "ffmpeg -loglevel error -threads 1 -filter_threads 1 -f rawvideo -pix_fmt yuv420p -s {w}x{h} -i -"
FFMPEG_OUT = "-threads 1 -f rawvideo -"

# suite: (sample options, reference peer, [(name, command template)])
SUITES = {
    "passthrough": ("", "ffmpeg copy", [
        ("dulm 420p -> 420p", "{dulm} -i 420p:w={w},h={h} -o 420p"),
        ("dulm 420p:il=0 -> 420p", "{dulm} -i 420p:w={w},h={h},il=0 -o 420p"),
        ("ffmpeg copy", FFMPEG_IN + " " + FFMPEG_OUT),
    ]),
    "vivezave": ("--telecine", "ffmpeg fieldmatch,decimate", [
        ("dulm vivezave", "{dulm} -i 420p:w={w},h={h} -f vivezave -o 420p"),
        ("dulm vivezave:post", "{dulm} -i 420p:w={w},h={h} -f vivezave:post -o 420p"),
        ("ffmpeg fieldmatch,decimate", FFMPEG_IN + " -vf fieldmatch,decimate " + FFMPEG_OUT),
        ("ffmpeg pullup", FFMPEG_IN + " -vf pullup " + FFMPEG_OUT),
    ]),
    "shifted": ("--shift --rate 25", "ffmpeg fieldmatch", [
        ("dulm vivezave:decimate=0", "{dulm} -i 420p:w={w},h={h} -f vivezave:decimate=0 -o 420p"),
        ("dulm vivezave:decimate=0,post", "{dulm} -i 420p:w={w},h={h} -f vivezave:decimate=0,post -o 420p"),
        ("ffmpeg fieldmatch", FFMPEG_IN + " -vf fieldmatch " + FFMPEG_OUT),
    ]),
    "dodavorad": ("--noise 6", "ffmpeg hqdn3d", [
        ("dulm dodavorad", "{dulm} -i 420p:w={w},h={h},il=0 -f dodavorad -o 420p"),
        ("dulm dodavorad:denoise=4,depth=2", "{dulm} -i 420p:w={w},h={h},il=0 -f dodavorad:denoise=4,depth=2 -o 420p"),
        ("ffmpeg hqdn3d", FFMPEG_IN + " -vf hqdn3d " + FFMPEG_OUT),
        ("ffmpeg atadenoise", FFMPEG_IN + " -vf atadenoise " + FFMPEG_OUT),
    ]),
    "rodizirer": ("--interlace", "ffmpeg yadif=0", [
        ("dulm rodizirer:mode=1", "{dulm} -i 420p:w={w},h={h} -f rodizirer:mode=1 -o 420p"),
        ("dulm rodizirer:mode=3", "{dulm} -i 420p:w={w},h={h} -f rodizirer:mode=3 -o 420p"),
        ("ffmpeg yadif=0", FFMPEG_IN + " -vf yadif=0 " + FFMPEG_OUT),
        ("ffmpeg bwdif=0", FFMPEG_IN + " -vf bwdif=0 " + FFMPEG_OUT),
    ]),
    "rodizirer4": ("--interlace", "ffmpeg bwdif=0", [
        ("dulm rodizirer:mode=4", "{dulm} -i 420p:w={w},h={h} -f rodizirer:mode=4 -o 420p"),
        ("ffmpeg bwdif=0", FFMPEG_IN + " -vf bwdif=0 " + FFMPEG_OUT),
    ]),
}


def run_once(command, path):
    start = time.perf_counter()
    result = subprocess.run(f"{command} < {path} > /dev/null", shell=True, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"failed: {command}\n{result.stderr.decode(errors='replace')}")
    return elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--suite", default="all", help="one of: all, " + ", ".join(SUITES))
    parser.add_argument("--sizes", default="720x480,1920x1080")
    parser.add_argument("--frames", type=int, default=200)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()

    dulm = os.path.abspath(os.path.join(args.build, "dulm"))
    sample = os.path.abspath(os.path.join(args.build, "tools", "dulm-sample"))
    for tool in (dulm, sample):
        if not os.access(tool, os.X_OK):
            sys.exit(f"missing {tool}: build first (cmake --build {args.build})")
    if shutil.which("ffmpeg") is None:
        sys.exit("ffmpeg is needed as the peer (apt-get install ffmpeg)")
    suites = list(SUITES) if args.suite == "all" else args.suite.split(",")

    with tempfile.TemporaryDirectory() as tmp:
        for suite in suites:
            sample_options, reference, commands = SUITES[suite]
            for size in args.sizes.split(","):
                w, h = (int(v) for v in size.split("x"))
                path = os.path.join(tmp, f"{suite}-{size}.yuv")
                with open(path, "wb") as out:
                    subprocess.run(f"{sample} --size {w}x{h} --frames {args.frames} {sample_options}",
                                   shell=True, stdout=out, check=True)
                times = {name: [] for name, _ in commands}
                for _ in range(args.rounds):
                    for name, template in commands:
                        times[name].append(run_once(template.format(dulm=dulm, w=w, h=h), path))
                print(f"== {suite} {w}x{h}, {args.frames} frames, median of {args.rounds} rounds")
                for name, _ in commands:
                    t = statistics.median(times[name])
                    ratio = statistics.median(a / b for a, b in zip(times[name], times[reference]))
                    print(f"  {name:40s} {args.frames / t:9.1f} fps   time / {reference}: {ratio:5.2f}")
                sys.stdout.flush()


if __name__ == "__main__":
    main()
