#!/usr/bin/env python3
"""Writes assets/courses/courseN.json from short turtle descriptions of each road.

A road is a list of pieces: ("S", length, rise) a straight, ("A", radius, degrees, rise) an arc
(positive degrees turn right). Control points are emitted every 40 m; the game fits a smooth
curve through them. Distances of kickers and raised sections are along the road.
"""
import json
import math
import os
import sys

COURSES = {
    1: dict(name="Green Valley", theme="grass", width=14, seed=101,
            pieces=[("S", 220, 0), ("A", 160, 60, 2), ("S", 180, 0), ("A", 200, -90, -2),
                    ("S", 260, 0), ("A", 180, 70, 3), ("S", 200, 0), ("A", 220, -40, -3), ("S", 240, 0)],
            kickers=[dict(s=330, length=16, height=2.5, gap=12), dict(s=1050, length=16, height=2.8, gap=14)],
            raises=[dict(frm=640, to=760, height=5)], pace=(21, 10, 15), terrain=dict(amplitude=16, scale=150)),
    2: dict(name="Lakeside Loop", theme="grass", width=14, seed=202,
            pieces=[("S", 200, 0), ("A", 180, 120, 0), ("S", 220, 2), ("A", 200, -100, 0),
                    ("S", 200, 0), ("A", 170, 90, -2), ("S", 300, 0), ("A", 240, -50, 0), ("S", 200, 0)],
            kickers=[dict(s=300, length=16, height=2.6, gap=12), dict(s=900, length=16, height=3.0, gap=14),
                     dict(s=1500, length=16, height=2.8, gap=14)],
            raises=[dict(frm=1150, to=1280, height=6)], pace=(22, 10, 15), terrain=dict(amplitude=18, scale=130)),
    3: dict(name="Downtown Dash", theme="city", width=13, seed=303,
            pieces=[("S", 260, 0), ("A", 70, 90, 0), ("S", 240, 0), ("A", 70, -90, 0), ("S", 260, 0),
                    ("A", 80, -90, 0), ("S", 220, 0), ("A", 70, 90, 0), ("S", 280, 0), ("A", 90, 60, 0), ("S", 160, 0)],
            kickers=[dict(s=180, length=16, height=2.6, gap=12), dict(s=800, length=16, height=3.0, gap=15),
                     dict(s=1500, length=16, height=3.0, gap=14)],
            raises=[dict(frm=1050, to=1200, height=7)], pace=(22, 9, 15), terrain=dict(amplitude=6, scale=200)),
    4: dict(name="Harbour Run", theme="city", width=13, seed=404,
            pieces=[("S", 200, 0), ("A", 110, 80, 0), ("S", 160, 0), ("A", 110, -110, 0), ("S", 200, 0),
                    ("A", 120, 120, 0), ("S", 220, 0), ("A", 100, -80, 0), ("S", 260, 0), ("A", 140, 50, 0), ("S", 200, 0)],
            kickers=[dict(s=290, length=16, height=2.8, gap=14), dict(s=980, length=18, height=3.2, gap=16),
                     dict(s=1700, length=16, height=3.0, gap=15)],
            raises=[dict(frm=1250, to=1420, height=8)], pace=(23, 10, 16), terrain=dict(amplitude=8, scale=180)),
    5: dict(name="Ridge Road", theme="mountain", width=12, seed=505,
            pieces=[("S", 180, 4), ("A", 90, 100, 6), ("S", 200, 8), ("A", 80, -140, 6), ("S", 220, -4),
                    ("A", 100, 120, -6), ("S", 240, 0), ("A", 120, -70, 4), ("S", 260, -6), ("A", 140, 40, 0), ("S", 200, 0)],
            kickers=[dict(s=260, length=16, height=3.0, gap=15), dict(s=950, length=18, height=3.2, gap=16),
                     dict(s=1750, length=18, height=3.4, gap=17)],
            raises=[dict(frm=1300, to=1450, height=8)], pace=(23, 10, 16), terrain=dict(amplitude=40, scale=120)),
    6: dict(name="Summit Pass", theme="mountain", width=12, seed=606,
            pieces=[("S", 200, 6), ("A", 85, -120, 8), ("S", 180, 8), ("A", 85, 150, 8), ("S", 200, 4),
                    ("A", 95, -130, -4), ("S", 240, -8), ("A", 110, 90, -6), ("S", 260, 0), ("A", 130, -60, 0), ("S", 200, 0)],
            kickers=[dict(s=280, length=18, height=3.2, gap=16), dict(s=1000, length=18, height=3.4, gap=17),
                     dict(s=1650, length=18, height=3.2, gap=16), dict(s=2150, length=18, height=3.4, gap=17)],
            raises=[dict(frm=1300, to=1460, height=9)], pace=(24, 10, 16), terrain=dict(amplitude=45, scale=110)),
    7: dict(name="Canyon Sprint", theme="desert", width=12, seed=707,
            pieces=[("S", 340, 0), ("A", 150, 70, 0), ("S", 320, 0), ("A", 130, -100, 0), ("S", 300, 2),
                    ("A", 140, 90, -2), ("S", 340, 0), ("A", 160, -60, 0), ("S", 300, 0)],
            kickers=[dict(s=300, length=18, height=3.4, gap=17), dict(s=900, length=18, height=3.6, gap=18),
                     dict(s=1500, length=18, height=3.4, gap=17), dict(s=2150, length=18, height=3.6, gap=18)],
            raises=[dict(frm=1750, to=1950, height=9)], pace=(25, 11, 17), terrain=dict(amplitude=22, scale=160)),
    8: dict(name="Mesa Madness", theme="desert", width=11, seed=808,
            pieces=[("S", 260, 0), ("A", 90, -110, 2), ("S", 260, 0), ("A", 80, 140, 0), ("S", 280, -2),
                    ("A", 90, -120, 0), ("S", 300, 0), ("A", 100, 100, 2), ("S", 300, 0), ("A", 110, -70, -2), ("S", 260, 0)],
            kickers=[dict(s=220, length=18, height=3.4, gap=17), dict(s=760, length=18, height=3.6, gap=18),
                     dict(s=1380, length=18, height=3.6, gap=18), dict(s=1950, length=18, height=3.6, gap=18),
                     dict(s=2500, length=18, height=3.4, gap=17)],
            raises=[dict(frm=1600, to=1800, height=10)], pace=(26, 11, 17), terrain=dict(amplitude=28, scale=140)),
}


def points(pieces, step=40.0):
    x, z, y, h = 0.0, 0.0, 0.0, 0.0
    out = [[0.0, 0.0, 0.0]]
    for p in pieces:
        if p[0] == "S":
            length, rise = p[1], p[2]
            n = max(1, int(round(length / step)))
            for i in range(n):
                x += math.sin(math.radians(h)) * length / n
                z += math.cos(math.radians(h)) * length / n
                y += rise / n
                out.append([round(x, 2), round(z, 2), round(y, 2)])
        else:
            radius, degrees, rise = p[1], p[2], p[3]
            arc = abs(math.radians(degrees)) * radius
            n = max(2, int(round(arc / step)))
            for i in range(n):
                h += degrees / n
                x += math.sin(math.radians(h)) * arc / n
                z += math.cos(math.radians(h)) * arc / n
                y += rise / n
                out.append([round(x, 2), round(z, 2), round(y, 2)])
    return out


def main(root):
    os.makedirs(os.path.join(root, "courses"), exist_ok=True)
    for n, c in COURSES.items():
        doc = {
            "name": c["name"], "theme": c["theme"], "seed": c["seed"], "width": c["width"],
            "points": points(c["pieces"]),
            "kickers": c["kickers"],
            "raises": [{"from": r["frm"], "to": r["to"], "height": r["height"]} for r in c["raises"]],
            "terrain": dict(resolution=161, **c["terrain"]),
            "props": {"count": 240},
            "opponents": {"cruise": c["pace"][0], "corner": c["pace"][1], "jump": c["pace"][2]},
        }
        with open(os.path.join(root, "courses", f"course{n}.json"), "w") as f:
            json.dump(doc, f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets"))
