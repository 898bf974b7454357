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
import struct
import sys
import zlib

# Named kicker sizes, as the game reads them (CourseBuilder::readPath): ramp length, lip
# height, gap, landing ramp height and length. Kickers of 8, 11 and 14 degrees at the lip, and
# the big air ramp of about 25 degrees over a gap onto a landing ramp as high as its lip.
SIZES = {"small": (14, 1.0, 0, 0, 0), "medium": (16, 1.6, 0, 0, 0), "large": (18, 2.3, 0, 0, 0),
         "air": (24, 5.5, 26, 5.5, 45)}


def K(size, **kw):
    return dict(size=size, **kw)


def G(length, height, gap, **kw):
    """A gap jump of its own size onto the road beyond."""
    return dict(length=length, height=height, gap=gap, **kw)


AIR = K("air", speed=24)
def LOOP(at, radius=12, speed=21):
    return dict(kind="loop", at=at, radius=radius, speed=speed)


def CORK(at, length=100, radius=7, speed=17):
    return dict(kind="corkscrew", at=at, length=length, radius=radius, speed=speed)


# Each course: the road as pieces, its jumps in order along the road (placed on straights by
# place_kickers), raised sections (on pillars unless said otherwise), loose obstacles by kind,
# and the pace of the opponents (cruise, corner, jump speeds).
COURSES = {
    1: dict(name="Green Valley", theme="grass", width=14, seed=101,
            pieces=[("S", 160, 0), ("A", 160, 60, 2), ("S", 180, 0), ("A", 200, -90, -2),
                    ("S", 220, 0), ("A", 180, 70, 3), ("S", 200, 0), ("A", 220, -40, -3), ("S", 180, 0)],
            kickers=[K("small"), G(16, 2.5, 12), K("medium"), AIR],
            raises=[dict(frm=580, to=700, height=7)], obstacles=["crate", "crate"],
            pace=(17, 8, 15), terrain=dict(amplitude=16, scale=150)),
    2: dict(name="Lakeside Loop", theme="grass", width=14, seed=202,
            pieces=[("S", 200, 0), ("A", 180, 120, 0), ("S", 220, 2), ("A", 200, -100, 0),
                    ("S", 200, 0), ("A", 170, 90, -2), ("S", 300, 0), ("A", 240, -50, 0), ("S", 200, 0)],
            kickers=[K("medium"), G(16, 2.6, 12, water=True), AIR, K("large"), G(16, 2.8, 14, water=True)],
            raises=[dict(frm=1150, to=1280, height=8)], obstacles=["crate", "cone"],
            tracks=[LOOP(0.4)],
            pace=(17, 8, 15), terrain=dict(amplitude=18, scale=130)),
    3: dict(name="Downtown Dash", theme="city", width=13, seed=303,
            pieces=[("S", 260, 0), ("A", 70, 90, 0), ("S", 240, 0), ("A", 70, -90, 0), ("S", 260, 0),
                    ("A", 80, -90, 0), ("S", 220, 0), ("A", 70, 90, 0), ("S", 280, 0), ("A", 90, 60, 0), ("S", 160, 0)],
            kickers=[G(16, 2.6, 12), K("large"), AIR, K("medium"), G(16, 3.0, 14)],
            raises=[dict(frm=1050, to=1200, height=12, slope=60)], obstacles=["cone", "barrel", "cone"],
            pace=(17, 8, 15), terrain=dict(amplitude=6, scale=200)),
    4: dict(name="Harbour Run", theme="city_harbour", width=13, seed=404,
            pieces=[("S", 200, 0), ("A", 110, 80, 0), ("S", 160, 0), ("A", 110, -110, 0), ("S", 200, 0),
                    ("A", 120, 120, 0), ("S", 220, 0), ("A", 100, -80, 0), ("S", 260, 0), ("A", 140, 50, 0), ("S", 200, 0)],
            kickers=[K("medium"), AIR, G(16, 2.8, 14, water=True), K("large"), G(18, 3.2, 16, water=True)],
            raises=[dict(frm=1250, to=1420, height=14, slope=70)], obstacles=["barrel", "crate"],
            tracks=[LOOP(0.2)],
            pace=(18, 8, 16), terrain=dict(amplitude=8, scale=180)),
    5: dict(name="Ridge Road", theme="mountain", width=12, seed=505,
            pieces=[("S", 180, 4), ("A", 90, 100, 6), ("S", 200, 8), ("A", 80, -140, 6), ("S", 220, -4),
                    ("A", 100, 120, -6), ("S", 240, 0), ("A", 120, -70, 4), ("S", 260, -6), ("A", 140, 40, 0), ("S", 200, 0)],
            kickers=[G(16, 3.0, 15), K("large"), AIR, G(18, 3.2, 16), K("medium"),
                     G(18, 3.4, 17)],
            raises=[dict(frm=1300, to=1450, height=10, slope=60)], obstacles=["crate", "cone"],
            tracks=[LOOP(0.3)],
            pace=(18, 8, 16), terrain=dict(amplitude=40, scale=120)),
    6: dict(name="Summit Pass", theme="mountain", width=12, seed=606,
            pieces=[("S", 200, 6), ("A", 85, -120, 8), ("S", 180, 8), ("A", 85, 150, 8), ("S", 200, 4),
                    ("A", 95, -130, -4), ("S", 240, -8), ("A", 110, 90, -6), ("S", 260, 0), ("A", 130, -60, 0), ("S", 200, 0)],
            kickers=[G(18, 3.2, 16), K("large"), G(18, 3.4, 17), AIR, G(18, 3.2, 16), G(18, 3.4, 17)],
            raises=[dict(frm=1300, to=1460, height=12, slope=60)], obstacles=["crate", "crate", "cone"],
            tracks=[CORK(0.3)],
            pace=(18, 8, 16), terrain=dict(amplitude=45, scale=110)),
    7: dict(name="Canyon Sprint", theme="desert", width=12, seed=707,
            pieces=[("S", 340, 0), ("A", 150, 70, 0), ("S", 320, 0), ("A", 130, -100, 0), ("S", 300, 2),
                    ("A", 140, 90, -2), ("S", 340, 0), ("A", 160, -60, 0), ("S", 300, 0)],
            kickers=[G(18, 3.4, 17), K("large"), AIR, G(18, 3.6, 18), K("medium"), G(18, 3.4, 17), G(18, 3.6, 18)],
            raises=[dict(frm=1750, to=1950, height=12, slope=60)], obstacles=["barrel", "barrel"],
            pace=(19, 9, 16), terrain=dict(amplitude=22, scale=160)),
    8: dict(name="Mesa Madness", theme="desert", width=12, seed=808,
            pieces=[("S", 200, 0), ("A", 90, -110, 2), ("S", 200, 0), ("A", 80, 140, 0), ("S", 220, -2),
                    ("A", 90, -120, 0), ("S", 240, 0), ("A", 100, 100, 2), ("S", 240, 0), ("A", 110, -70, -2), ("S", 180, 0)],
            kickers=[G(18, 3.4, 17), AIR, G(18, 3.6, 18), K("large"), G(18, 3.6, 18), G(18, 3.4, 17)],
            raises=[dict(frm=1380, to=1560, height=14, slope=70)], obstacles=["barrel", "cone", "barrel"],
            tracks=[LOOP(0.45)],
            pace=(19, 9, 17), terrain=dict(amplitude=28, scale=140)),
}


def kicker_span(k):
    """Road a kicker takes, from its foot to where its landing meets the road again."""
    if "size" in k:
        length, _, gap, _, landing_length = SIZES[k["size"]]
    else:
        length, gap, landing_length = k["length"], k["gap"], 0
    return length + gap + landing_length


def pieces_spans(pieces):
    """(kind, start, end, piece) of every piece along the road, and the road's length."""
    s, out = 0.0, []
    for p in pieces:
        n = p[1] if p[0] == "S" else abs(math.radians(p[2])) * p[1]
        out.append((p[0], s, s + n, p))
        s += n
    return out, s


def straights(pieces):
    spans, length = pieces_spans(pieces)
    return [(a, b) for kind, a, b, _ in spans if kind == "S"], length


def raise_spans(c):
    return [(r["frm"] - r.get("slope", 40) - 20, r["to"] + r.get("slope", 40) + 20) for r in c["raises"]]


def place_kickers(c):
    """Puts the kickers in order along the straights, each with its landing and 40 m after it on
    the straight too, away from the raised sections, spread over the road; the last one lands
    well before the finish."""
    spans, length = straights(c["pieces"])
    blocked = raise_spans(c) + track_busy(c.get("placed_tracks", []))
    n = len(c["kickers"])
    cursor, kick = 90.0, []
    for i, k in enumerate(c["kickers"]):
        need = kicker_span(k) + 40
        want = max(cursor, 90 + (length - 250) * i / max(1, n - 1) * 0.85)
        placed = None
        for attempt in (want, cursor):
            for a, b in spans:
                p = max(a + 15, attempt)
                while p + need <= b and p + need <= length - 90:
                    if all(p + need < lo or p > hi for lo, hi in blocked):
                        placed = p
                        break
                    p += 10
                if placed is not None:
                    break
            if placed is not None:
                break
        if placed is None:
            raise SystemExit(f"{c['name']}: no room for kicker {i + 1} ({k})")
        k = dict(k)
        k["s"] = round(placed)
        kick.append(k)
        cursor = placed + need + 30
    return kick


def banks(c):
    """Every tight bend is banked towards its inside, steeper the tighter it is."""
    spans, _ = pieces_spans(c["pieces"])
    out = []
    for kind, a, b, p in spans:
        if kind != "A" or p[1] > 170 or b - a < 60:
            continue
        v = c["pace"][0]
        angle = min(24.0, max(8.0, math.degrees(math.atan(v * v / (p[1] * 9.81))) * 0.8))
        out.append({"from": round(a + 6), "to": round(b - 6), "angle": round(math.copysign(angle, p[2]), 1)})
    return out


def half_pipes(c, kick, obst, tracks=(), length_of=70):
    """One half-pipe on the longest free stretch of straight, clear of the jumps, raised
    sections, loops, corkscrews and obstacles, its walls to ride."""
    spans, length = straights(c["pieces"])
    busy = ([(k["s"] - 60, k["s"] + kicker_span(k) + 20) for k in kick] + raise_spans(c)
            + [(o["s"] - 30, o["s"] + 30) for o in obst] + track_busy(tracks))
    best = None
    for a, b in spans:
        p = a + 10
        while p + length_of <= b - 10:
            if all(p + length_of < lo or p > hi for lo, hi in busy) and 80 < p < length - 120:
                best = best or p
                # Prefer the middle of the road over its start.
                if abs(p - length / 2) < abs(best - length / 2):
                    best = p
            p += 10
    return [] if best is None else [{"from": round(best), "to": round(best + length_of), "radius": 4}]


def track_span(t):
    """Road a loop or corkscrew stands over, from its foot to where its way out meets the road."""
    return 2 * t["radius"] if t["kind"] == "loop" else t["length"]


def track_busy(tracks):
    """Road the loops and corkscrews keep for themselves: their run-up, foot and way out."""
    out = []
    for kind, t in tracks:
        foot = t["s"] - t["radius"] if kind == "loop" else t["s"]
        span = 2 * t["radius"] if kind == "loop" else t["length"]
        out.append((foot - 50, foot + span + 35))
    return out


def stunt_tracks(c, kick):
    """The course's loops and corkscrews, each on a straight with a run-up of 45 m (80 m clear
    of other pieces) and 35 m of road after it, clear of the jumps and raised sections, as near as there is room to the
    share of the road's length each asks for."""
    spans, length = straights(c["pieces"])
    busy = [(k["s"] - 60, k["s"] + kicker_span(k) + 20) for k in kick] + raise_spans(c)
    out = []
    for t in c.get("tracks", []):
        span = track_span(t)
        want = t["at"] * length
        best = None
        for a, b in spans:
            # The run-up on the straight itself: a driver braking to the piece's speed in a
            # bend, or on a raised section's open edge, slides off.
            p = a + 45
            while p + span + 35 <= b and p + span + 35 < length - 100:
                if all(p + span + 35 < lo or p - 80 > hi for lo, hi in busy) and p > 150:
                    if best is None or abs(p - want) < abs(best - want):
                        best = p
                p += 5
        if best is None:
            raise SystemExit(f"{c['name']}: no room for {t['kind']}")
        busy.append((best - 50, best + span + 35))
        if t["kind"] == "loop":
            out.append(("loop", {"s": round(best + t["radius"]), "radius": t["radius"], "speed": t["speed"]}))
        else:
            out.append(("corkscrew", {"s": round(best), "length": t["length"], "radius": t["radius"],
                                      "speed": t["speed"]}))
    return out


def place_tracks_and_kickers(c):
    """Sets the course's kickers and returns its loops and corkscrews. The jumps keep the
    places they have without them where the loops and corkscrews fit between (as near their
    share of the road as there is room); otherwise the loops and corkscrews go first and the
    jumps fit round them."""
    import itertools
    wanted = c.get("tracks", [])
    shares = [x / 20 for x in range(2, 19)]
    options = [sorted(shares, key=lambda a, t=t: abs(a - t["at"])) for t in wanted]
    kick = place_kickers(dict(c, placed_tracks=[]))
    for combo in itertools.product(*options) if wanted else [()]:
        try:
            tracks = stunt_tracks(dict(c, tracks=[dict(t, at=a) for t, a in zip(wanted, combo)]), kick)
            c["kickers"] = kick
            return tracks
        except SystemExit:
            continue
    for combo in itertools.product(*options) if wanted else [()]:
        trial = dict(c)
        trial["tracks"] = [dict(t, at=a) for t, a in zip(wanted, combo)]
        try:
            tracks = stunt_tracks(trial, [])
            trial["placed_tracks"] = tracks
            c["kickers"] = place_kickers(trial)
            return tracks
        except SystemExit:
            continue
    raise SystemExit(f"{c['name']}: no room for its loops and corkscrews")


def clear_of(tracks, pieces, elsewhere):
    """The pieces where they are without the loops and corkscrews, those a loop or corkscrew
    stands in the way of where `elsewhere()` puts them."""
    busy = track_busy(tracks)

    def span(p):
        return (p["s"] - 30, p["s"] + 30) if "s" in p else (p["from"] - 20, p["to"] + 20)
    def clear(p):
        return all(span(p)[1] < lo or span(p)[0] > hi for lo, hi in busy)
    if all(clear(p) for p in pieces):
        return pieces
    moved = elsewhere()
    if len(moved) != len(pieces):
        return moved
    # Only the ones in the way move, to where the new layout puts them, if that is clear of
    # the ones that stay.
    out = [p if clear(p) else m for p, m in zip(pieces, moved)]
    if all(abs(span(a)[0] - span(b)[0]) >= 60 for i, a in enumerate(out) for b in out[i + 1:]):
        return out
    return moved


def obstacles(c, kick, tracks=()):
    """Clusters of loose obstacles on straights, clear of the jumps, raised sections, loops and
    corkscrews."""
    spans, length = straights(c["pieces"])
    busy = [(k["s"] - 60, k["s"] + kicker_span(k) + 20) for k in kick] + raise_spans(c) + track_busy(tracks)
    free = []
    for a, b in spans:
        p = a + 20
        while p + 20 <= b:
            if all(p + 20 < lo or p > hi for lo, hi in busy) and 60 < p < length - 80:
                free.append(p)
            p += 10
    out = []
    kinds = c["obstacles"]
    for i, kind in enumerate(kinds):
        if not free:
            break
        j = round((i + 0.5) * (len(free) - 1) / len(kinds))
        s = free[j]
        if any(abs(s - o["s"]) < 60 for o in out):
            continue
        out.append({"s": round(s), "kind": kind, "count": 8 if kind != "cone" else 12})
    return out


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


def zone(name, s, width, component, pad=None, fields=None, gate=None):
    z = {"name": name, "s": s, "up": 0.05, "size": [width, 3, 2], "center": [0, 1.5, 0],
         "components": [{"type": component, "fields": fields or {}}]}
    if pad:
        z["visual"] = {"shape": "plane", "size": [width, 1, 2.5], "material": pad}
    if gate:
        z["gate"] = gate
    return z


def placements(c, length):
    w = c["width"]
    kick = c["kickers"]
    place = []
    # A boost gate before every jump over a gap.
    jumps = [k for k in kick if "gap" in k or k.get("size") == "air"]
    for i, k in enumerate(jumps):
        place.append(zone("boostZone" if i == 0 else f"boostZone{i + 1}", k["s"] - 45, w,
                          "fastroration", "boost_pad", gate="boost"))

    def size(k):
        length, height, gap = (SIZES[k["size"]][:3] if "size" in k else (k["length"], k["height"], k["gap"]))
        return length, height, gap
    # Slow motion over the two biggest jumps.
    biggest = sorted(range(len(jumps)), key=lambda i: -size(jumps[i])[1] * size(jumps[i])[2])[:2]
    for n, i in enumerate(sorted(biggest)):
        k = jumps[i]
        place.append(zone("slowMotionZone" if n == 0 else f"slowMotionZone{n + 1}",
                          k["s"] + size(k)[0] - 5, w, "slowmotion", "slow_pad", gate="slow"))
    place.append(zone("rearCameraZone", round(length * 0.3), w, "backcameracolider",
                      fields={"comptcam": "@rearView"}))
    s_floor = round(length * 0.22)
    side = w / 2 + 7
    place += [
        {"name": "floorStep1", "s": s_floor, "lateral": side, "up": 0.25, "size": [8, 0.5, 10],
         "trigger": False, "active": False,
         "visual": {"shape": "box", "size": [8, 0.5, 10], "material": "concrete"}},
        # The second step rises out of the first as the player comes up the road, a beacon
        # flashing beside it, after a warning sign on the roadside.
        {"name": "floorBeacon", "s": s_floor - 4, "lateral": side - 3.4, "up": 0.85, "active": False,
         "visual": {"shape": "box", "size": [0.6, 0.7, 0.6], "material": "course_mark", "color": "#ff6a10"}},
        {"name": "floorStep2", "s": s_floor + 2, "lateral": side, "up": 1.0, "size": [6, 1, 5],
         "trigger": False, "active": False,
         "visual": {"shape": "box", "size": [6, 1, 5], "material": "course_mark", "color": "#f0b020"},
         "components": [{"type": "FloorRiser", "fields": {"depth": 0.95, "seconds": 2.0, "beacon": "@floorBeacon"}},
                        {"type": "AudioSource", "fields": {"clip": "rumble", "spatial": True, "minDistance": 15}}]},
        {"name": "floorSignPost", "s": s_floor - 70, "lateral": w / 2 + 2.5, "up": 1.4,
         "visual": {"shape": "box", "size": [0.25, 2.8, 0.25], "material": "concrete"}},
        {"name": "floorSign", "s": s_floor - 70, "lateral": w / 2 + 2.5, "up": 3.2,
         "visual": {"shape": "box", "size": [2.6, 1.4, 0.12], "material": "course_mark", "color": "#f0b020"}},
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
    big = jumps[biggest[0]]["s"]
    views = [(20, 0, 6, [12, 0, 0]), (first + 10, -18, 6, [10, 70, 0]), (raise_s, 20, 12, [15, -60, 0]),
             (big + 12, 18, 6, [10, -70, 0]), (fin + 30, 0, 8, [12, 180, 0]), (length * 0.5, 80, 90, [50, -90, 0])]
    for i, (vs, lat, up, rot) in enumerate(views):
        place.append({"object": f"extraCam{i + 1}", "s": vs, "lateral": lat, "up": up, "rotation": rot})
    return place


THEME_GROUND = {"grass": (96, 150, 78), "city": (150, 150, 156), "city_harbour": (128, 140, 152),
                "mountain": (120, 118, 104), "desert": (214, 184, 128), "snow": (232, 236, 242)}
FEATURE_COLOURS = {"kicker": (255, 216, 26), "gap jump": (255, 140, 0), "air ramp": (230, 30, 30),
                   "elevated road": (150, 80, 200), "banked curve": (40, 200, 230),
                   "obstacles": (140, 90, 40), "half-pipe": (240, 240, 240),
                   "loop": (255, 90, 25), "corkscrew": (155, 75, 215), "boost": (255, 122, 26), "slow": (58, 160, 255)}


def write_png(path, w, h, pixels):
    """pixels: rows of (r, g, b) tuples."""
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xffffffff)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def overview(doc, path, size=256):
    """The course from above: the road, its stunts in their colours, the start (green) and the
    finish (white), for the level selection."""
    pts = doc["points"]
    acc = [0.0]
    for i in range(1, len(pts)):
        acc.append(acc[-1] + math.hypot(pts[i][0] - pts[i - 1][0], pts[i][1] - pts[i - 1][1]))

    def at(s):
        s = max(0.0, min(s, acc[-1]))
        i = max(1, next((k for k in range(1, len(acc)) if acc[k] >= s), len(acc) - 1))
        t = (s - acc[i - 1]) / max(1e-6, acc[i] - acc[i - 1])
        return (pts[i - 1][0] + (pts[i][0] - pts[i - 1][0]) * t, pts[i - 1][1] + (pts[i][1] - pts[i - 1][1]) * t)
    xs, zs = [p[0] for p in pts], [p[1] for p in pts]
    span = max(max(xs) - min(xs), max(zs) - min(zs)) * 1.12 + 1
    cx, cz = (max(xs) + min(xs)) / 2, (max(zs) + min(zs)) / 2
    img = [[THEME_GROUND.get(doc["theme"], (100, 140, 90))] * size for _ in range(size)]

    def px(x, z):
        return (int((x - cx) / span * size + size / 2), int(size / 2 - (z - cz) / span * size))

    def dot(x, z, r, colour):
        u, v = px(x, z)
        for j in range(v - r, v + r + 1):
            for i in range(u - r, u + r + 1):
                if 0 <= i < size and 0 <= j < size and (i - u) ** 2 + (j - v) ** 2 <= r * r:
                    img[j][i] = colour

    def stretch(a, b, r, colour):
        s = a
        while s <= b:
            dot(*at(s), r, colour)
            s += 2.0
    stretch(0, acc[-1], 3, (60, 60, 64))
    kinds = []
    for k in doc["kickers"]:
        length, _, gap, _, landing = SIZES[k["size"]] if "size" in k else (k["length"], 0, k["gap"], 0, 0)
        kinds.append(("air ramp" if k.get("size") == "air" else "gap jump" if gap else "kicker",
                      k["s"], k["s"] + length + gap + landing))
    kinds += [("elevated road", r["from"], r["to"]) for r in doc["raises"]]
    kinds += [("banked curve", b["from"], b["to"]) for b in doc.get("banks", [])]
    kinds += [("half-pipe", h["from"], h["to"]) for h in doc.get("halfPipes", [])]
    kinds += [("loop", t["s"] - t["radius"], t["s"] + t["radius"]) for t in doc.get("loops", [])]
    kinds += [("corkscrew", t["s"], t["s"] + t["length"]) for t in doc.get("corkscrews", [])]
    for kind, a, b in kinds:
        stretch(a, b, 3, FEATURE_COLOURS[kind])
    for o in doc.get("obstacles", []):
        dot(*at(o["s"]), 3, FEATURE_COLOURS["obstacles"])
    for p in doc["place"]:
        if p.get("gate"):
            dot(*at(p["s"]), 4, FEATURE_COLOURS[p["gate"]])
    dot(*at(22), 5, (40, 220, 60))
    dot(*at(acc[-1] - 25), 5, (255, 255, 255))
    write_png(path, size, size, img)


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


# Medal times per level in seconds of race time, from a clean autodriven run of each level
# (levels 9-20 play the courses again under other themes): gold 1% under it, silver 6% and
# bronze 18% over, so a clean run earns silver.
MEDALS = {"1": [{"level": 1, "gold": 70.0, "silver": 76.0, "bronze": 84.0}], "2": [{"level": 2, "gold": 97.0, "silver": 105.0, "bronze": 117.0}, {"level": 13, "gold": 97.0, "silver": 105.0, "bronze": 117.0}], "3": [{"level": 3, "gold": 84.0, "silver": 91.0, "bronze": 102.0}, {"level": 12, "gold": 92.0, "silver": 100.0, "bronze": 111.0}], "4": [{"level": 4, "gold": 90.0, "silver": 98.0, "bronze": 109.0}, {"level": 11, "gold": 90.0, "silver": 98.0, "bronze": 109.0}], "5": [{"level": 5, "gold": 92.0, "silver": 100.0, "bronze": 111.0}, {"level": 10, "gold": 92.0, "silver": 100.0, "bronze": 111.0}, {"level": 17, "gold": 92.0, "silver": 100.0, "bronze": 111.0}], "6": [{"level": 6, "gold": 98.0, "silver": 106.0, "bronze": 118.0}, {"level": 9, "gold": 98.0, "silver": 106.0, "bronze": 118.0}, {"level": 14, "gold": 98.0, "silver": 106.0, "bronze": 118.0}, {"level": 18, "gold": 98.0, "silver": 106.0, "bronze": 118.0}], "7": [{"level": 7, "gold": 96.0, "silver": 104.0, "bronze": 116.0}, {"level": 15, "gold": 96.0, "silver": 104.0, "bronze": 116.0}, {"level": 19, "gold": 96.0, "silver": 104.0, "bronze": 116.0}], "8": [{"level": 8, "gold": 95.0, "silver": 102.0, "bronze": 114.0}, {"level": 16, "gold": 95.0, "silver": 102.0, "bronze": 114.0}, {"level": 20, "gold": 95.0, "silver": 102.0, "bronze": 114.0}]}


def main(root):
    os.makedirs(os.path.join(root, "courses"), exist_ok=True)
    for n, c in COURSES.items():
        c = dict(c)
        tracks = place_tracks_and_kickers(c)
        doc = {
            "name": c["name"], "theme": c["theme"], "seed": c["seed"], "width": c["width"],
            "points": points(c["pieces"]),
            "kickers": c["kickers"],
            "raises": [{"from": r["frm"], "to": r["to"], "height": r["height"], "slope": r.get("slope", 40),
                        "pillars": r.get("pillars", True)} for r in c["raises"]],
            "banks": banks(c),
            "obstacles": clear_of(tracks, obstacles(c, c["kickers"]), lambda: obstacles(c, c["kickers"], tracks)),
        }
        doc["halfPipes"] = clear_of(tracks, half_pipes(c, c["kickers"], doc["obstacles"]),
                                    lambda: half_pipes(c, c["kickers"], doc["obstacles"], tracks))
        for kind in ("loop", "corkscrew"):
            if any(k == kind for k, _ in tracks):
                doc[kind + "s"] = [t for k, t in tracks if k == kind]
        doc.update({
            "terrain": dict(resolution=161, **c["terrain"]),
            "props": {"count": 240},
            "opponents": {"cruise": c["pace"][0], "corner": c["pace"][1], "jump": c["pace"][2]},
        })
        import math as _m
        pts = doc["points"]
        length = sum(_m.hypot(pts[i][0] - pts[i - 1][0], pts[i][1] - pts[i - 1][1]) for i in range(1, len(pts)))
        doc["place"] = placements(c, length)
        doc["medals"] = MEDALS[str(n)]
        with open(os.path.join(os.path.dirname(__file__), "level_template.json")) as f:
            template = json.load(f)
        with open(os.path.join(root, "scenes", f"scene{n}.json"), "w") as f:
            json.dump(scene(n, c, template), f, indent=1)
            f.write("\n")
        with open(os.path.join(root, "courses", f"course{n}.json"), "w") as f:
            json.dump(doc, f, indent=1)
            f.write("\n")
        overview(doc, os.path.join(root, "courses", f"course{n}_overview.png"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets"))
