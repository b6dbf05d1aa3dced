#!/usr/bin/env python3
"""Restoration quality on hybrid, edited and field-shifted material.

Makes each clip with ffmpeg (and dulm-sample) from film pictures it keeps as
the truth, runs dulm's chains and ffmpeg's peers on it, and judges every
output with dulm-judge:

  overlay    telecined film with a 60i band (a box moving at field rate)
  crawl      telecined film with a 60i text crawl in a band
  serif      the same with smaller bold serif letters, crawling slower
  edited     shots joined (a held still, a crossfade), telecined once, four
             cuts made after telecine, and a crossfade made after it
  shifted    progressive 25p and 30p with the fields shifted by one, top and
             bottom first
  clean      plain 3:2 telecine

The film comes from several sources (a drawn cartoon, mandelbrot, testsrc2,
a panned still) so that no method is judged on one picture alone.

    python3 bench/hybrid.py [--build build] [--size 720x480] [--kinds overlay,crawl,serif,edited,shifted,clean]
                            [--sources cartoon,mandelbrot,testsrc2,pan] [--keep DIR]

Columns: EXACT (pictures back byte for byte in luma, rows of the band left
out), REP/MISS (repeated and missing pictures), OUT% (output frames whose
rows outside the band equal a picture), COMB (combed pixels per mille of the
band, or of the whole frames), COMBED (frames combed more than their picture
by over 1 per mille).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
SERIF_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"
FILM_RATE = "24000/1001"
VIDEO_RATE = "30000/1001"
FIELD_RATE = "60000/1001"


def run(cmd, **kw):
    result = subprocess.run(cmd, shell=True, stderr=subprocess.PIPE, **kw)
    if result.returncode != 0:
        sys.exit(f"failed: {cmd}\n{result.stderr.decode(errors='replace')}")
    return result


def ffmpeg(args):
    run("ffmpeg -nostdin -v error -y " + args)


def raw_in(size, rate, path):
    return f"-f rawvideo -pix_fmt yuv420p -s {size} -r {rate} -i {path}"


RAW_OUT = "-f rawvideo -pix_fmt yuv420p"


class Clips:
    def __init__(self, build, size, work):
        self.build = build
        self.size = size
        self.w, self.h = map(int, size.split("x"))
        self.work = work
        self.frame = self.w * self.h * 3 // 2

    def path(self, name):
        return os.path.join(self.work, name)

    def film(self, source, pictures, name, rate=FILM_RATE):
        """`pictures` progressive pictures of one source, raw 4:2:0."""
        out = self.path(name)
        s = self.size
        if source == "cartoon":
            run(f"{self.build}/tools/dulm-sample --size {s} --frames {pictures} --rate {rate} > {out}")
            return out
        lavfi = {
            "mandelbrot": f"mandelbrot=s={s}:r={rate}",
            "testsrc2": f"testsrc2=s={s}:r={rate}",
            "cellauto": f"cellauto=s={s}:r={rate}:rule=110",
            # A still picture panned sideways, 3 pixels a picture.
            "pan": f"testsrc2=s={self.w * 2}x{self.h}:r={rate},trim=end_frame=1,loop=-1:1,setpts=N/({rate})/TB,"
                   f"crop=w={self.w}:h={self.h}:x='mod(n*3\\,{self.w})':y=0",
        }[source]
        ffmpeg(f"-f lavfi -i \"{lavfi}\" -frames:v {pictures} {RAW_OUT} {out}")
        return out

    def telecine(self, film, name, first="top"):
        out = self.path(name)
        ffmpeg(f"{raw_in(self.size, FILM_RATE, film)} -vf telecine=first_field={first} {RAW_OUT} {out}")
        return out

    def band_rows(self):
        first = (self.h * 3 // 4) // 4 * 4
        return first, first + 64 - 1

    def overlay(self, film, name, kind):
        """Telecined film with a 60i band: each field shows the band at its own time."""
        first, last = self.band_rows()
        frames = os.path.getsize(film) // self.frame * 5 // 4
        fields = 2 * frames
        if kind == "overlay":
            band = (f"color=c=0x304050:s={self.w}x64:r={FIELD_RATE}[bg];"
                    f"color=c=0xE0C020:s=80x40:r={FIELD_RATE}[box];"
                    f"[bg][box]overlay=x='mod(n*9\\,{self.w - 80})':y=12:eval=frame")
        elif kind == "crawl":
            text = "Directed by Somebody   Animation by Everybody   Music by Nobody   The End"
            band = (f"color=c=black:s={self.w}x64:r={FIELD_RATE},"
                    f"drawtext=fontfile={FONT}:text='{text}':fontsize=36:fontcolor=white:x=w-n*5:y=14")
        else:
            # Smaller bold serif letters, slower: strokes one field row high.
            text = "Produced by Somebody Else   Colour by Another"
            band = (f"color=c=black:s={self.w}x64:r={FIELD_RATE},"
                    f"drawtext=fontfile={SERIF_FONT}:text='{text}':fontsize=30:fontcolor=white:x=w-n*3:y=10")
        out = self.path(name)
        ffmpeg(f"{raw_in(self.size, FILM_RATE, film)} -f lavfi -i \"{band}\" -filter_complex "
               f"\"[0:v]telecine=first_field=top[t];[1:v]trim=end_frame={fields},tinterlace=interleave_top[b];"
               f"[t][b]overlay=0:{first}:shortest=1\" -frames:v {frames} {RAW_OUT} {out}")
        return out, (first, last)

    def shifted(self, source, rate, pictures, name, first):
        """Progressive pictures with the field order off by one: each
        picture spans the second field of one frame and the first of the
        next. Truth: the pictures both of whose fields are in the clip."""
        film = self.film(source, pictures, name + "-film", rate)
        out = self.path(name)
        # phase=t delays the top field (top first), phase=b the bottom one.
        phase = "t" if first == "top" else "b"
        ffmpeg(f"{raw_in(self.size, rate, film)} -vf phase={phase} {RAW_OUT} {out}")
        truth = self.path(name + "-truth")
        with open(film, "rb") as f, open(truth, "wb") as t:
            t.write(f.read()[: (pictures - 1) * self.frame])
        return out, truth

    def cat(self, parts, name):
        out = self.path(name)
        with open(out, "wb") as o:
            for p in parts:
                with open(p, "rb") as f:
                    o.write(f.read())
        return out

    def crossfade(self, a, b, frames, rate, name):
        """a, then a fade over `frames` frames into b, then b."""
        out = self.path(name)
        n = os.path.getsize(a) // self.frame
        num, den = map(int, rate.split("/"))
        offset = (n - frames) * den / num
        duration = frames * den / num
        ffmpeg(f"{raw_in(self.size, rate, a)} {raw_in(self.size, rate, b)} -filter_complex "
               f"\"[0:v][1:v]xfade=transition=fade:duration={duration:.6f}:offset={offset:.6f}\" {RAW_OUT} {out}")
        return out

    def edited(self, name):
        """Shots joined (a held still, a crossfade before telecine),
        telecined once, telecined frames cut out at four places, and a
        crossfade after telecine into a second telecined section."""
        cartoon = self.film("cartoon", 40, "e-cartoon")
        mandel = self.film("mandelbrot", 40, "e-mandel")
        still = self.path("e-still")
        with open(mandel, "rb") as f:
            data = f.read()
        with open(still, "wb") as s:
            s.write(data[-self.frame:] * 24)
        pan = self.film("pan", 40, "e-pan")
        test = self.film("testsrc2", 40, "e-test")
        faded = self.crossfade(pan, test, 12, FILM_RATE, "e-faded")
        first_film = self.cat([cartoon, mandel, still, faded], "e-film1")
        second_film = self.film("cartoon", 40, "e-film2", "30000/1001")
        t1 = self.telecine(first_film, "e-tele1")
        t2 = self.telecine(second_film, "e-tele2")
        # Four cuts after telecine: one frame, two frames, one, three.
        with open(t1, "rb") as f:
            frames = [f.read(self.frame) for _ in range(os.path.getsize(t1) // self.frame)]
        for start, count in ((37, 1), (61, 2), (118, 1), (151, 3)):
            for k in range(count):
                frames[start + k] = None
        cut = self.path("e-cut")
        with open(cut, "wb") as o:
            o.write(b"".join(f for f in frames if f is not None))
        out = self.crossfade(cut, t2, 10, VIDEO_RATE, name)
        truth = self.cat([first_film, second_film], name + "-truth")
        return out, truth


# name: (vivezave's parameters, filters after it)
DULM_CHAINS = {
    "vivezave": ([], ""),
    "vivezave+rodizirer": ([], "-f rodizirer"),
    "vivezave:post": (["post=1"], ""),
    "vivezave:decimate=0": (["decimate=0"], ""),
    "vivezave:decimate=0,post": (["decimate=0", "post=1"], ""),
}
PEERS = {
    "fieldmatch,yadif,decimate": "fieldmatch,yadif=deint=interlaced,decimate",
    "pullup": "pullup",
    "fieldmatch": "fieldmatch",
    "fieldmatch,yadif": "fieldmatch,yadif=deint=interlaced",
}
KIND_CHAINS = {
    "overlay": ["vivezave", "vivezave+rodizirer", "vivezave:post", "fieldmatch,yadif,decimate", "pullup"],
    "crawl": ["vivezave", "vivezave+rodizirer", "vivezave:post", "fieldmatch,yadif,decimate", "pullup"],
    "serif": ["vivezave", "vivezave+rodizirer", "vivezave:post", "fieldmatch,yadif,decimate"],
    "edited": ["vivezave", "vivezave+rodizirer", "vivezave:post", "fieldmatch,yadif,decimate"],
    "shifted": ["vivezave", "vivezave:decimate=0", "vivezave:decimate=0,post", "fieldmatch", "fieldmatch,yadif"],
    "clean": ["vivezave", "vivezave:post", "fieldmatch,yadif,decimate"],
}


def restore(clips, chain, clip, rate, order, name):
    out = clips.path(name)
    if chain in DULM_CHAINS:
        params, after = DULM_CHAINS[chain]
        if order == "bottom":
            params = params + ["field_order=1"]
        vivezave = "vivezave" + (":" + ",".join(params) if params else "")
        run(f"{clips.build}/dulm -i 420p:w={clips.w},h={clips.h} -f {vivezave} {after} -o 420p < {clip} > {out}")
    else:
        graph = PEERS[chain]
        if order == "bottom":
            graph = graph.replace("fieldmatch", "fieldmatch=order=bff")
        ffmpeg(f"{raw_in(clips.size, rate, clip)} -vf {graph} -fps_mode passthrough {RAW_OUT} {out}")
    return out


def judge(clips, truth, out, band=None):
    cmd = f"{clips.build}/tools/dulm-judge --size {clips.size} --truth {truth} --output {out}"
    if band:
        cmd += f" --band {band[0]}-{band[1]}"
    text = run(cmd, stdout=subprocess.PIPE).stdout.decode()
    return dict(line.split("=", 1) for line in text.split())


def row(label, chain, r):
    return (f"| {label} | {chain} | {r['FRAMES']} | {r['EXACT']}/{r['PICTURES']} | {r['REPEATED']}/{r['MISSING']} | "
            f"{r['OUTSIDE_EXACT']} | {r['COMB']} | {r['COMBED_FRAMES']} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--size", default="720x480")
    parser.add_argument("--kinds", default="overlay,crawl,serif,edited,shifted,clean")
    parser.add_argument("--sources", default="cartoon,mandelbrot,testsrc2,pan")
    parser.add_argument("--chains", default="", help="only these chains (comma-separated names)")
    parser.add_argument("--keep", default="", help="keep the clips in this directory")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    if shutil.which("ffmpeg") is None:
        sys.exit("ffmpeg is needed to make the clips (apt-get install ffmpeg)")
    work = args.keep or tempfile.mkdtemp(prefix="dulm-hybrid-")
    os.makedirs(work, exist_ok=True)
    clips = Clips(build, args.size, work)
    only = set(args.chains.split(",")) if args.chains else None
    print("| clip | chain | frames | exact | rep/miss | out% | comb | combed |")
    print("|---|---|---|---|---|---|---|---|")
    for kind in args.kinds.split(","):
        cases = []
        if kind in ("overlay", "crawl", "serif", "clean"):
            for source in args.sources.split(","):
                film = clips.film(source, 160, f"{kind}-{source}-film")
                if kind == "clean":
                    cases.append((f"clean {source}", clips.telecine(film, f"{kind}-{source}"), film, None,
                                  VIDEO_RATE, "top"))
                else:
                    clip, band = clips.overlay(film, f"{kind}-{source}", kind)
                    cases.append((f"{kind} {source}", clip, film, band, VIDEO_RATE, "top"))
        elif kind == "edited":
            clip, truth = clips.edited("edited")
            cases.append(("edited", clip, truth, None, VIDEO_RATE, "top"))
        elif kind == "shifted":
            for source in args.sources.split(","):
                for rate in ("25", "30000/1001"):
                    for first in ("top", "bottom"):
                        label = f"shifted {source} {rate.split('/')[0][:2]}p {first[0]}ff"
                        clip, truth = clips.shifted(source, rate, 100, f"s-{source}-{rate[:2]}-{first}", first)
                        cases.append((label, clip, truth, None, rate, first))
        for label, clip, truth, band, rate, order in cases:
            for chain in KIND_CHAINS[kind]:
                if only and chain not in only:
                    continue
                out = restore(clips, chain, clip, rate, order, "out")
                print(row(label, chain, judge(clips, truth, out, band)), flush=True)
    if not args.keep:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
