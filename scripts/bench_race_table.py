#!/usr/bin/env python3
"""Races every level scene with `quorvane --bench-race` offscreen at 1280x720 and 1920x1080
(and at 1280x720 with the six extra views on), and writes the table into README.md between
its two marker lines, so the figures there are always the ones this script last measured.

    python3 scripts/bench_race_table.py                # every level scene, 3 runs each
    python3 scripts/bench_race_table.py --runs 5 --frames 900 --binary build/quorvane
    python3 scripts/bench_race_table.py --print-only   # the table on stdout, README untouched

Each figure is the median over the runs (the machine may be shared: the load average before
and after is written under the table).
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BEGIN = "<!-- race benchmark table: written by scripts/bench_race_table.py -->"
END = "<!-- end of the race benchmark table -->"
VIEWS_SCRIPT = '{"step": "call", "object": "hud/cameraButton", "method": "buttonPress"}\n'
CONFIGS = [("1280x720", False), ("1920x1080", False), ("1280x720", True)]

FIGURES = {
    "fps": r"fps: ([\d.]+)",
    "median": r"median ([\d.]+)",
    "p95": r"95th ([\d.]+)",
    "p99": r"99th ([\d.]+)",
    "worst": r"worst ([\d.]+)",
    "first": r"first ([\d.]+)",
    "cpu": r"all threads: ([\d.]+)",
    "draws": r"draw calls: ([\d.]+)",
    "tris": r"triangles: ([\d.]+)",
    "rss": r"peak resident memory: ([\d.]+)",
}


def cores_note():
    """The cores the runs could use: all of the machine's, or those taskset left them."""
    usable, total = len(os.sched_getaffinity(0)), os.cpu_count()
    return f"`nproc` {total}" if usable == total else f"{usable} of the machine's {total} cores"


def level_scenes():
    names = [f[:-5] for f in os.listdir(os.path.join(ROOT, "assets", "scenes"))
             if re.fullmatch(r"scene\d+\.json", f)]
    return sorted(names, key=lambda n: int(n[5:]))


def run_once(binary, scene, size, views, frames):
    with tempfile.TemporaryDirectory(prefix="quorvane-bench-") as tmp:
        args = [binary, "--bench-race", scene, "--offscreen", "--size", size,
                "--frames", str(frames), "--data-dir", os.path.join(tmp, "data")]
        if views:
            script = os.path.join(tmp, "views.jsonl")
            with open(script, "w") as f:
                f.write(VIEWS_SCRIPT)
            args += ["--script", script]
        out = subprocess.run(args, capture_output=True, text=True, check=True).stdout
    figures = {}
    for key, pattern in FIGURES.items():
        m = re.search(pattern, out)
        if not m:
            sys.exit(f"no '{key}' in the output of {' '.join(args)}:\n{out}")
        figures[key] = float(m.group(1))
    renderer = re.search(r"renderer ([^,]+)", out)
    return figures, renderer.group(1) if renderer else "?"


def load_average():
    return "{:.1f}".format(os.getloadavg()[0])


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--binary", default=os.path.join(ROOT, "build", "quorvane"))
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--frames", type=int, default=600)
    p.add_argument("--scenes", nargs="*", default=None)
    p.add_argument("--print-only", action="store_true")
    a = p.parse_args()
    scenes = a.scenes or level_scenes()
    load_before = load_average()
    rows = ["| scene | size | fps | median ms | 95th ms | 99th ms | worst ms | first ms "
            "| CPU ms | draw calls | triangles | peak MiB |",
            "|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for scene in scenes:
        for size, views in CONFIGS:
            runs = [run_once(a.binary, scene, size, views, a.frames)[0] for _ in range(a.runs)]
            med = {k: statistics.median(r[k] for r in runs) for k in FIGURES}
            label = size.replace("x", "×") + (", six extra views" if views else "")
            rows.append(f"| {scene} | {label} | {med['fps']:.0f} | {med['median']:.2f} "
                        f"| {med['p95']:.2f} | {med['p99']:.2f} | {med['worst']:.1f} "
                        f"| {med['first']:.1f} | {med['cpu']:.1f} | {med['draws']:.0f} "
                        f"| {med['tris']:,.0f} "
                        f"| {med['rss']:.0f} |")
            print(rows[-1], flush=True)
    note = (f"{a.frames} frames a run from the first frame after the load, median of {a.runs} "
            f"runs, offscreen on Mesa llvmpipe, {cores_note()}, load average "
            f"{load_before} before and {load_average()} after.")
    table = "\n".join(rows) + "\n\n" + note + "\n"
    if a.print_only:
        print(table)
        return
    readme = os.path.join(ROOT, "README.md")
    text = open(readme, encoding="utf-8").read()
    if BEGIN not in text or END not in text:
        sys.exit(f"README.md has no '{BEGIN}' ... '{END}' lines")
    head, rest = text.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    with open(readme, "w", encoding="utf-8") as f:
        f.write(head + BEGIN + "\n" + table + END + tail)


if __name__ == "__main__":
    main()
