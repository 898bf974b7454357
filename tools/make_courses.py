#!/usr/bin/env python3
"""Writes assets/courses/courseN.json from short turtle descriptions of each road, and the level
scenes assets/scenes/sceneN.json from tools/level_template.json (the HUD, panels, cameras and
controller every level carries) plus the course's cars.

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
            pieces=[("S", 160, 0), ("A", 160, 60, 2), ("S", 180, 0), ("A", 200, -90, -2),
                    ("S", 220, 0), ("A", 180, 70, 3), ("S", 200, 0), ("A", 220, -40, -3), ("S", 140, 0)],
            kickers=[dict(s=270, length=16, height=2.5, gap=12), dict(s=990, length=16, height=2.8, gap=14)],
            raises=[dict(frm=580, to=700, height=5)], pace=(17, 8, 15), terrain=dict(amplitude=16, scale=150)),
    2: dict(name="Lakeside Loop", theme="grass", width=14, seed=202,
            pieces=[("S", 200, 0), ("A", 180, 120, 0), ("S", 220, 2), ("A", 200, -100, 0),
                    ("S", 200, 0), ("A", 170, 90, -2), ("S", 300, 0), ("A", 240, -50, 0), ("S", 200, 0)],
            kickers=[dict(s=300, length=16, height=2.6, gap=12), dict(s=900, length=16, height=3.0, gap=14),
                     dict(s=1500, length=16, height=2.8, gap=14)],
            raises=[dict(frm=1150, to=1280, height=6)], pace=(17, 8, 15), terrain=dict(amplitude=18, scale=130)),
    3: dict(name="Downtown Dash", theme="city", width=13, seed=303,
            pieces=[("S", 260, 0), ("A", 70, 90, 0), ("S", 240, 0), ("A", 70, -90, 0), ("S", 260, 0),
                    ("A", 80, -90, 0), ("S", 220, 0), ("A", 70, 90, 0), ("S", 280, 0), ("A", 90, 60, 0), ("S", 160, 0)],
            kickers=[dict(s=180, length=16, height=2.6, gap=12), dict(s=800, length=16, height=3.0, gap=15),
                     dict(s=1500, length=16, height=3.0, gap=14)],
            raises=[dict(frm=1050, to=1200, height=7)], pace=(17, 8, 15), terrain=dict(amplitude=6, scale=200)),
    4: dict(name="Harbour Run", theme="city", width=13, seed=404,
            pieces=[("S", 200, 0), ("A", 110, 80, 0), ("S", 160, 0), ("A", 110, -110, 0), ("S", 200, 0),
                    ("A", 120, 120, 0), ("S", 220, 0), ("A", 100, -80, 0), ("S", 260, 0), ("A", 140, 50, 0), ("S", 200, 0)],
            kickers=[dict(s=290, length=16, height=2.8, gap=14), dict(s=980, length=18, height=3.2, gap=16),
                     dict(s=1700, length=16, height=3.0, gap=15)],
            raises=[dict(frm=1250, to=1420, height=8)], pace=(18, 8, 16), terrain=dict(amplitude=8, scale=180)),
    5: dict(name="Ridge Road", theme="mountain", width=12, seed=505,
            pieces=[("S", 180, 4), ("A", 90, 100, 6), ("S", 200, 8), ("A", 80, -140, 6), ("S", 220, -4),
                    ("A", 100, 120, -6), ("S", 240, 0), ("A", 120, -70, 4), ("S", 260, -6), ("A", 140, 40, 0), ("S", 200, 0)],
            kickers=[dict(s=260, length=16, height=3.0, gap=15), dict(s=950, length=18, height=3.2, gap=16),
                     dict(s=1750, length=18, height=3.4, gap=17)],
            raises=[dict(frm=1300, to=1450, height=8)], pace=(18, 8, 16), terrain=dict(amplitude=40, scale=120)),
    6: dict(name="Summit Pass", theme="mountain", width=12, seed=606,
            pieces=[("S", 200, 6), ("A", 85, -120, 8), ("S", 180, 8), ("A", 85, 150, 8), ("S", 200, 4),
                    ("A", 95, -130, -4), ("S", 240, -8), ("A", 110, 90, -6), ("S", 260, 0), ("A", 130, -60, 0), ("S", 200, 0)],
            kickers=[dict(s=280, length=18, height=3.2, gap=16), dict(s=1000, length=18, height=3.4, gap=17),
                     dict(s=1650, length=18, height=3.2, gap=16), dict(s=2020, length=18, height=3.4, gap=17)],
            raises=[dict(frm=1300, to=1460, height=9)], pace=(18, 8, 16), terrain=dict(amplitude=45, scale=110)),
    7: dict(name="Canyon Sprint", theme="desert", width=12, seed=707,
            pieces=[("S", 340, 0), ("A", 150, 70, 0), ("S", 320, 0), ("A", 130, -100, 0), ("S", 300, 2),
                    ("A", 140, 90, -2), ("S", 340, 0), ("A", 160, -60, 0), ("S", 300, 0)],
            kickers=[dict(s=300, length=18, height=3.4, gap=17), dict(s=900, length=18, height=3.6, gap=18),
                     dict(s=1500, length=18, height=3.4, gap=17), dict(s=2150, length=18, height=3.6, gap=18)],
            raises=[dict(frm=1750, to=1950, height=9)], pace=(19, 9, 16), terrain=dict(amplitude=22, scale=160)),
    8: dict(name="Mesa Madness", theme="desert", width=12, seed=808,
            pieces=[("S", 200, 0), ("A", 90, -110, 2), ("S", 200, 0), ("A", 80, 140, 0), ("S", 220, -2),
                    ("A", 90, -120, 0), ("S", 240, 0), ("A", 100, 100, 2), ("S", 240, 0), ("A", 110, -70, -2), ("S", 180, 0)],
            kickers=[dict(s=180, length=18, height=3.4, gap=17), dict(s=660, length=18, height=3.6, gap=18),
                     dict(s=1180, length=18, height=3.6, gap=18), dict(s=1700, length=18, height=3.6, gap=18),
                     dict(s=1980, length=18, height=3.4, gap=17)],
            raises=[dict(frm=1380, to=1560, height=10)], pace=(19, 9, 17), terrain=dict(amplitude=28, scale=140)),
}


def straights(pieces):
    """(start, end) distances of the straight pieces, and the road's length."""
    s, out = 0.0, []
    for p in pieces:
        if p[0] == "S":
            out.append((s, s + p[1]))
            s += p[1]
        else:
            s += abs(math.radians(p[2])) * p[1]
    return out, s


def place_kickers(c):
    """Puts each kicker on a straight, with the landing and 40 m after it straight too, and the
    last landing well before the finish; a long straight can take two."""
    spans, length = straights(c["pieces"])
    slots = []
    for a, b in spans:
        start = max(a + 15, 90.0)
        while True:
            k = c["kickers"][0]
            need = k["length"] + k["gap"] + 50
            if start + need > b or start + need > length - 90:
                break
            slots.append(start)
            start += need + 60
    kick = []
    # Spread the kickers over the slots, first to last.
    n = len(c["kickers"])
    for i, k in enumerate(c["kickers"]):
        if not slots:
            break
        j = round(i * (len(slots) - 1) / max(1, n - 1)) if len(slots) >= n else min(i, len(slots) - 1)
        k = dict(k)
        k["s"] = round(slots[j])
        if all(abs(k["s"] - o["s"]) > 40 for o in kick):
            kick.append(k)
    return kick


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


CAR_STYLES = ["hatchback", "muscle", "buggy", "pickup", "sports", "monster"]
OPPONENT_PAINTS = ["#707880", "#a0a0a8", "#505860", "#8a7a6a"]
OPPONENT_STYLES = {1: [0, 2, 3, 0], 2: [1, 0, 2, 3], 3: [4, 1, 0, 3], 4: [3, 4, 1, 2],
                   5: [5, 3, 2, 1], 6: [2, 5, 4, 1], 7: [4, 1, 5, 3], 8: [1, 4, 5, 4]}


def zone(name, s, width, component, pad=None, fields=None):
    z = {"name": name, "s": s, "up": 0.05, "size": [width, 3, 2], "center": [0, 1.5, 0],
         "components": [{"type": component, "fields": fields or {}}]}
    if pad:
        z["visual"] = {"shape": "plane", "size": [width, 1, 2.5], "material": pad}
    return z


def placements(c, length):
    w = c["width"]
    kick = c["kickers"]
    place = []
    for i, k in enumerate(kick):
        place.append(zone("boostZone" if i == 0 else f"boostZone{i + 1}", k["s"] - 45, w,
                          "fastroration", "boost_pad"))
    # Slow motion over the two biggest jumps.
    biggest = sorted(range(len(kick)), key=lambda i: -kick[i]["height"] * kick[i]["gap"])[:2]
    for n, i in enumerate(sorted(biggest)):
        k = kick[i]
        place.append(zone("slowMotionZone" if n == 0 else f"slowMotionZone{n + 1}",
                          k["s"] + k["length"] - 5, w, "slowmotion", "slow_pad"))
    place.append(zone("rearCameraZone", round(length * 0.3), w, "backcameracolider",
                      fields={"comptcam": "@rearView"}))
    s_floor = round(length * 0.22)
    side = w / 2 + 7
    place += [
        {"name": "floorStep1", "s": s_floor, "lateral": side, "up": 0.25, "size": [8, 0.5, 10],
         "trigger": False, "active": False,
         "visual": {"shape": "box", "size": [8, 0.5, 10], "material": "concrete"}},
        {"name": "floorStep2", "s": s_floor + 2, "lateral": side, "up": 1.0, "size": [6, 1, 5],
         "trigger": False, "active": False,
         "visual": {"shape": "box", "size": [6, 1, 5], "material": "concrete", "color": "#c8b070"}},
        {"name": "risingFloor", "s": s_floor, "lateral": side,
         "components": [{"type": "floorup", "fields": {"floor": "@floorStep1", "flooorup": "@floorStep2"}}]},
        {"name": "conveyor", "s": round(length * 0.15), "lateral": -(w / 2 + 4), "up": 0.3,
         "visual": {"shape": "plane", "size": [4, 1, 60], "material": "finish_checker"},
         "components": [{"type": "Rotator", "fields": {"scrollSpeed": -0.5}}]},
    ]
    fin = length - 25
    for i, (ds, lat, up) in enumerate([(-25, -22, 14), (-25, 22, 14), (25, 22, 18), (25, -22, 18)]):
        place.append({"name": f"droneWp{i + 1}", "s": fin + ds, "lateral": lat, "up": up})
    place += [
        {"name": "dronePath", "s": fin,
         "components": [{"type": "AIWayPoints", "fields": {"check": False, "waypoints": [
             "@droneWp1", "@droneWp2", "@droneWp3", "@droneWp4"]}}]},
        {"name": "drone", "s": fin - 25, "up": 16,
         "visual": {"shape": "box", "size": [1.2, 0.4, 2.2], "material": "car_paint", "color": "#30a0e0"},
         "components": [{"type": "CarScript", "fields": {"waypointscontainer": "@dronePath",
                                                         "speed": 10, "tangentLengths": 8}}]},
    ]
    # The six extra views: the start, the first jump from the side, the raised section, the
    # biggest jump, the finish from ahead, and the whole course from high up.
    first = kick[0]["s"]
    raise_s = c["raises"][0]["frm"] if c["raises"] else length * 0.5
    big = kick[biggest[0]]["s"]
    views = [(20, 0, 6, [12, 0, 0]), (first + 10, -18, 6, [10, 70, 0]), (raise_s, 20, 12, [15, -60, 0]),
             (big + 12, 18, 6, [10, -70, 0]), (fin + 30, 0, 8, [12, 180, 0]), (length * 0.5, 80, 90, [50, -90, 0])]
    for i, (vs, lat, up, rot) in enumerate(views):
        place.append({"object": f"extraCam{i + 1}", "s": vs, "lateral": lat, "up": up, "rotation": rot})
    return place


def scene(n, c, template):
    objs = [dict(o) for o in template["objects"]]
    body = [
        {"id": "terrain", "name": "Terrain", "components": [{"type": "Terrain"}, {"type": "TerrainCollider"}]},
    ]
    for k in range(1, 7):
        body.append({"id": f"car{k}", "name": f"car{k}", "prefab": "course_car",
                     "overrides": {".": {"components": {"CarBody": {"style": CAR_STYLES[k - 1]}}}}})
    for k in range(1, 5):
        style = CAR_STYLES[OPPONENT_STYLES[n][k - 1]]
        body.append({"id": f"ai{k}", "name": f"ai{k}", "prefab": "course_opponent",
                     "overrides": {".": {"components": {"CarBody": {"style": style, "paint": OPPONENT_PAINTS[k - 1]}}}}})
    body.append({"id": "course", "name": "Course", "components": [{"type": "CourseBuilder", "fields": {
        "course": f"course{n}",
        "playerCars": [f"@car{k}" for k in range(1, 7)],
        "opponents": [f"@ai{k}" for k in range(1, 5)],
        "finish": "@controller", "terrain": "@terrain", "overhead": "@helicamera"}}]})
    # The course goes after the cars it places and before the controller that holds them.
    at = next(i for i, o in enumerate(objs) if o["id"] == "rig")
    return {"objects": objs[:at] + body + objs[at:]}


def main(root):
    os.makedirs(os.path.join(root, "courses"), exist_ok=True)
    for n, c in COURSES.items():
        c = dict(c)
        c["kickers"] = place_kickers(c)
        doc = {
            "name": c["name"], "theme": c["theme"], "seed": c["seed"], "width": c["width"],
            "points": points(c["pieces"]),
            "kickers": c["kickers"],
            "raises": [{"from": r["frm"], "to": r["to"], "height": r["height"]} for r in c["raises"]],
            "terrain": dict(resolution=161, **c["terrain"]),
            "props": {"count": 240},
            "opponents": {"cruise": c["pace"][0], "corner": c["pace"][1], "jump": c["pace"][2]},
        }
        import math as _m
        pts = doc["points"]
        length = sum(_m.hypot(pts[i][0] - pts[i - 1][0], pts[i][1] - pts[i - 1][1]) for i in range(1, len(pts)))
        doc["place"] = placements(c, length)
        with open(os.path.join(os.path.dirname(__file__), "level_template.json")) as f:
            template = json.load(f)
        with open(os.path.join(root, "scenes", f"scene{n}.json"), "w") as f:
            json.dump(scene(n, c, template), f, indent=1)
            f.write("\n")
        with open(os.path.join(root, "courses", f"course{n}.json"), "w") as f:
            json.dump(doc, f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets"))
