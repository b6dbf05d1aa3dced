#!/usr/bin/env python3
"""Picture quality of single-rate deinterlacing: dulm's rodizirer modes
against ffmpeg's yadif and bwdif.

Every clip is woven from a progressive master at twice the frame rate: the
first field of interlaced frame k comes from master frame 2k, the second
from master frame 2k+1, top field first or bottom field first. Four kinds
of master, made with ffmpeg and dulm-sample:

  cartoon   flat drawn animation with outlines (dulm-sample)
  pan       a textured still image panned slowly, each position held for
            two fields, and a pause in the middle
  testsrc2  ffmpeg's testsrc2
  camera    a slow zoom into mandelbrot with temporal noise

`--unseen` measures other members of each kind instead (anti-aliased
cartoon drawn on twos, another texture and speed, testsrc, a noisy panned
photo-like texture), so that a method tuned on the first set is checked on
material it was not tuned on.

Two figures per method and clip:
  PSNR-Y   against the master frame of the field the method keeps (the
           first field for yadif, bwdif and rodizirer mode 4, the top field
           for modes 1 to 3), from the mean squared error over the clip;
  comb     combed pixels per mille: pixels whose upper and lower
           neighbours both differ from them by more than 12 in the same
           direction. The master's own count is the floor.

Needs ffmpeg and numpy (Debian: apt-get install ffmpeg python3-numpy).

    python3 bench/deinterlace_quality.py [--build build] [--size 720x480] [--frames 48]
                                         [--clips cartoon,pan,testsrc2,camera] [--orders tff,bff]
                                         [--methods weave,mode1,yadif,bwdif,mode4] [--unseen]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

try:
    import numpy as np
except ImportError:
    sys.exit("numpy is needed for the figures (Debian: apt-get install python3-numpy)")

FFMPEG = ["ffmpeg", "-nostdin", "-loglevel", "error", "-threads", "1", "-filter_threads", "1"]


def lavfi(spec, w, h, frames, path, extra=""):
    """Renders a lavfi source (and optional filters) to raw 4:2:0."""
    chain = spec + ("," + extra if extra else "")
    subprocess.run(FFMPEG + ["-f", "lavfi", "-i", chain, "-frames:v", str(frames), "-vf", f"scale={w}:{h}:flags=area",
                             "-pix_fmt", "yuv420p", "-f", "rawvideo", "-y", path], check=True)


def panned(still, w, h, frames, path, step, hold, pause, noise=0, scale=1, offset=0):
    """A still image panned left to right: position changes by `step`
    pixels of the still every `hold` frames (the first after
    `hold - offset`), and stops during the frames in `pause` (a range). The
    still is `scale` times the output size, so steps below `scale` are
    sub-pixel motion."""
    positions = []
    x = 0
    drawings = held(frames, hold, offset)
    for n, drawing in enumerate(drawings):
        if n > 0 and drawing != drawings[n - 1] and n not in pause:
            x += step
        positions.append(x)
    sel = "+".join(f"{p}*eq(n,{n})" for n, p in enumerate(positions))
    filters = f"loop=loop={frames}:size=1,crop={w * scale}:{h * scale}:x='{sel}':y=0,scale={w}:{h}:flags=area"
    if noise:
        filters += f",noise=alls={noise}:allf=t"
    subprocess.run(FFMPEG + ["-i", still, "-vf", filters, "-frames:v", str(frames), "-pix_fmt", "yuv420p",
                             "-f", "rawvideo", "-y", path], check=True)


def still_image(spec, w, h, path):
    subprocess.run(FFMPEG + ["-f", "lavfi", "-i", spec, "-frames:v", "1", "-vf", f"scale={w}:{h}:flags=bicubic",
                             "-pix_fmt", "yuv420p", "-y", path], check=True)


def held(frames, hold, offset):
    """Picture indices of `frames` fields when each picture is held for
    `hold` fields, the first for `hold - offset`."""
    return [(n + offset) // hold for n in range(frames)]


def cartoon(sample, w, h, frames, path, scale=1, hold=1, offset=0, skip=0):
    """dulm-sample's cartoon, one drawing every 1/48 s of its motion (5
    pixels for the body), each drawing held `hold` fields; drawn `scale`
    times larger and shrunk for anti-aliased outlines; the first `skip`
    drawings left out."""
    order = [i + skip for i in held(frames, hold, offset)]
    raw = path + ".big"
    subprocess.run(f"{sample} --size {w * scale}x{h * scale} --rate 48 --frames {max(order) + 1} > {raw}",
                   shell=True, check=True)
    small = raw
    if scale != 1:
        small = path + ".small"
        subprocess.run(FFMPEG + ["-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", f"{w * scale}x{h * scale}", "-i", raw,
                                 "-vf", f"scale={w}:{h}:flags=area", "-pix_fmt", "yuv420p", "-f", "rawvideo", "-y",
                                 small], check=True)
    drawings = read_frames(small, w, h)
    drawings[order].tofile(path)
    for f in {raw, small}:
        os.remove(f)


def make_master(kind, unseen, sample, w, h, frames, work):
    path = os.path.join(work, f"{kind}{'-unseen' if unseen else ''}.yuv")
    if os.path.exists(path):
        return path
    pause = range(frames // 3, frames // 2)
    if kind == "cartoon":
        if unseen:
            cartoon(sample, w, h, frames, path, scale=2, hold=2, offset=1, skip=7)
        else:
            cartoon(sample, w, h, frames, path, hold=3)
    elif kind == "pan":
        still = os.path.join(work, f"still-{kind}{unseen}.png")
        if unseen:
            still_image(f"cellauto=s={2 * w}x{h}:rule=110:random_fill_ratio=0.5:scroll=0,"
                        f"scale={4 * w}x{2 * h}:flags=bicubic,gblur=sigma=1.2", 4 * w, 2 * h, still)
            panned(still, w, h, frames, path, step=3, hold=2, offset=1, pause=pause, scale=2)
        else:
            still_image("mandelbrot=s=1280x720:start_scale=1.2:maxiter=400,gblur=sigma=0.8", 2 * w, h, still)
            panned(still, w, h, frames, path, step=2, hold=3, pause=pause)
    elif kind == "testsrc2":
        lavfi(f"{'testsrc' if unseen else 'testsrc2'}=s={w}x{h}:r=48", w, h, frames, path)
    elif kind == "camera":
        if unseen:
            still = os.path.join(work, "still-camera.png")
            still_image(f"mandelbrot=s={4 * w}x{4 * h}:start_x=-0.75:start_y=0.1:start_scale=0.4:maxiter=250,"
                        "gblur=sigma=2", 6 * w, 4 * h, still)
            panned(still, w, h, frames, path, step=3, hold=1, pause=range(0), noise=6, scale=4)
        else:
            lavfi("mandelbrot=s=1440x960:r=48:maxiter=300:end_pts=60", w, h, frames, path,
                  extra="noise=alls=6:allf=t")
    else:
        sys.exit(f"unknown clip kind: {kind}")
    return path


def read_frames(path, w, h):
    """The luma planes (and the whole frames) of a raw 4:2:0 file."""
    size = w * h * 3 // 2
    data = np.fromfile(path, dtype=np.uint8)
    n = data.size // size
    return data[: n * size].reshape(n, size)


def weave(master, w, h, bottom_first):
    """Interlaced frames: rows of the first field from master 2k, of the
    second from master 2k+1; chroma rows likewise (interlaced siting)."""
    n = master.shape[0] // 2
    out = master[0: 2 * n: 2].copy()
    second = master[1: 2 * n: 2]
    cw, ch = w // 2, h // 2
    first_parity = 1 if bottom_first else 0
    luma = out[:, : w * h].reshape(n, h, w)
    luma[:, 1 - first_parity:: 2] = second[:, : w * h].reshape(n, h, w)[:, 1 - first_parity:: 2]
    for off in (w * h, w * h + cw * ch):
        chroma = out[:, off: off + cw * ch].reshape(n, ch, cw)
        chroma[:, 1 - first_parity:: 2] = second[:, off: off + cw * ch].reshape(n, ch, cw)[:, 1 - first_parity:: 2]
    return out


def methods(dulm, w, h, bottom_first):
    """name -> (shell command reading raw frames on stdin, kept field:
    'first' in time or 'top')."""
    parity = 1 if bottom_first else 0
    ff_in = " ".join(FFMPEG) + f" -f rawvideo -pix_fmt yuv420p -s {w}x{h} -i -"
    ff_out = "-pix_fmt yuv420p -f rawvideo -"
    dulm_in = f"{dulm} -i 420p:w={w},h={h}"
    return {
        "weave": ("cat", "top"),
        "mode1": (f"{dulm_in} -f rodizirer:mode=1 -o 420p", "top"),
        "mode4": (f"{dulm_in} -f rodizirer:mode=4,field_order={parity} -o 420p", "first"),
        "yadif": (f"{ff_in} -vf yadif=mode=send_frame:parity={parity}:deint=all {ff_out}", "first"),
        "bwdif": (f"{ff_in} -vf bwdif=mode=send_frame:parity={parity}:deint=all {ff_out}", "first"),
    }


def combed_per_mille(luma):
    """Pixels whose upper and lower neighbours both differ by more than 12
    in the same direction, per mille of the picture area."""
    m = luma[:, 1:-1].astype(np.int16)
    up = luma[:, :-2].astype(np.int16) - m
    down = luma[:, 2:].astype(np.int16) - m
    combed = ((up > 12) & (down > 12)) | ((up < -12) & (down < -12))
    return 1000.0 * combed.sum() / luma.size


def psnr(a, b):
    mse = np.mean((a.astype(np.float64) - b.astype(np.float64)) ** 2)
    return float("inf") if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--size", default="720x480")
    parser.add_argument("--frames", type=int, default=48, help="interlaced frames per clip")
    parser.add_argument("--clips", default="cartoon,pan,testsrc2,camera")
    parser.add_argument("--orders", default="tff,bff")
    parser.add_argument("--methods", default="weave,mode1,yadif,bwdif,mode4")
    parser.add_argument("--unseen", action="store_true", help="the other members of each kind")
    parser.add_argument("--keep", help="directory for the clips, reused between runs")
    args = parser.parse_args()

    w, h = (int(v) for v in args.size.split("x"))
    dulm = os.path.abspath(os.path.join(args.build, "dulm"))
    sample = os.path.abspath(os.path.join(args.build, "tools", "dulm-sample"))
    for tool in (dulm, sample):
        if not os.access(tool, os.X_OK):
            sys.exit(f"missing {tool}: build first (cmake --build {args.build})")
    if shutil.which("ffmpeg") is None:
        sys.exit("ffmpeg is needed for the clips and the peers (apt-get install ffmpeg)")
    work = args.keep or tempfile.mkdtemp(prefix="dulm-deint-")
    os.makedirs(work, exist_ok=True)
    names = args.methods.split(",")

    print(f"{w}x{h}, {args.frames} frames per clip{', unseen clips' if args.unseen else ''}")
    print("clip / order | " + " | ".join(f"{n:>14}" for n in names) + " | master comb")
    for kind in args.clips.split(","):
        master_path = make_master(kind, args.unseen, sample, w, h, 2 * args.frames, work)
        master = read_frames(master_path, w, h)
        master_luma = master[:, : w * h].reshape(-1, h, w)
        for order in args.orders.split(","):
            bottom_first = order == "bff"
            interlaced = weave(master, w, h, bottom_first)
            src = os.path.join(work, f"{kind}-{order}.yuv")
            interlaced.tofile(src)
            n = interlaced.shape[0]
            cells = []
            for name in names:
                command, kept = methods(dulm, w, h, bottom_first)[name]
                out = os.path.join(work, f"{kind}-{order}-{name}.yuv")
                result = subprocess.run(f"{command} < {src} > {out}", shell=True, stderr=subprocess.PIPE)
                if result.returncode != 0:
                    sys.exit(f"failed: {command}\n{result.stderr.decode(errors='replace')}")
                luma = read_frames(out, w, h)[:, : w * h].reshape(-1, h, w)
                if luma.shape[0] != n:
                    sys.exit(f"{name}: {luma.shape[0]} frames out of {n}")
                # The master frame of the kept field: the first field is
                # 2k; the top field is 2k+1 when the bottom field is first.
                shift = 1 if kept == "top" and bottom_first else 0
                truth = master_luma[shift: 2 * n: 2]
                cells.append(f"{psnr(luma, truth):6.2f} {combed_per_mille(luma):6.2f}")
                os.remove(out)
            floor = combed_per_mille(master_luma[0: 2 * n: 2])
            print(f"{kind + ' ' + order:12} | " + " | ".join(f"{c:>14}" for c in cells) + f" | {floor:6.2f}")
            os.remove(src)
    if not args.keep:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
