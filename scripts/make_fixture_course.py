#!/usr/bin/env python3
"""Writes assets/scenes/fixture_course.json: the render benchmark's course (terrain, ten
car-like boxes, a road, a ramp, a finish, a HUD). Deterministic; run again after edits."""
import json
import math
import os

N = 129          # heightmap samples per side
SIZE = 400.0     # metres
ORIGIN = (-175.0, 0.0, -100.0)  # patch borders at x = -25 and 25: the road patch is flat


def height(x, z):
    """Rolling hills, flattened along the road corridor at world x = 0."""
    wx, wz = x + ORIGIN[0], z + ORIGIN[2]
    h = (6.0 * math.sin(wx * 0.021) * math.cos(wz * 0.017)
         + 3.0 * math.sin(wx * 0.053 + 1.3) * math.sin(wz * 0.041)
         + 14.0 * max(0.0, math.sin(wz * 0.006 + 0.4)) * min(1.0, abs(wx) / 150.0))
    corridor = min(1.0, max(0.0, (abs(wx) - 26.0) / 30.0))
    return round(h * corridor, 2)


heights = []
for j in range(N):
    for i in range(N):
        heights.append(height(i * SIZE / (N - 1), j * SIZE / (N - 1)))


def obj(id_, name, pos=(0, 0, 0), rot=(0, 0, 0), scale=None, parent=None, components=(),
        tag=None):
    o = {"id": id_, "name": name, "position": list(pos), "rotation": list(rot),
         "components": list(components)}
    if scale:
        o["scale"] = list(scale)
    if parent:
        o["parent"] = parent
    if tag:
        o["tag"] = tag
    return o


def mesh(shape, size, material, color=None, segments=None):
    f = {"shape": shape, "size": list(size)}
    if segments:
        f["segments"] = segments
    r = {"material": material}
    if color:
        r["color"] = color
    return [{"type": "MeshFilter", "fields": f}, {"type": "MeshRenderer", "fields": r}]


objects = [
    obj("sun", "Sun", rot=(50, -30, 0), components=[{"type": "Light", "fields": {"intensity": 1.0}}]),
    obj("cam", "Main Camera", pos=(0, 7, -14), rot=(14, 0, 0), tag="MainCamera",
        components=[{"type": "Camera", "fields": {"fieldOfView": 60, "farClip": 800}}]),
    obj("terrain", "Terrain", pos=ORIGIN, components=[{"type": "Terrain", "fields": {
        "resolution": N, "size": [SIZE, 1, SIZE], "heights": heights,
        "textureLayers": ["grass", "rock", "dirt", "snow"], "heightmapPixelError": 200}}]),
    obj("road", "Road", pos=(0, 0.05, 100), tag="road",
        components=mesh("plane", (12, 0, 300), "road", segments=1)),
    obj("ramp", "Ramp", pos=(0, 1.0, 60), components=mesh("wedge", (8, 2, 10), "ramp")),
    obj("finish", "Finish", pos=(0, 0.08, 200), components=mesh("plane", (12, 0, 4), "finish_checker")),
    obj("arch_l", "ArchLeft", pos=(-7, 3, 200), components=mesh("box", (0.6, 6, 0.6), "concrete")),
    obj("arch_r", "ArchRight", pos=(7, 3, 200), components=mesh("box", (0.6, 6, 0.6), "concrete")),
    obj("arch_t", "ArchTop", pos=(0, 6.2, 200), components=mesh("box", (14.6, 0.8, 0.8), "sign")),
    obj("dust", "Dust", pos=(0, 0.3, 0), components=[{"type": "ParticleSystem", "fields": {
        "rate": 40, "lifetime": 1.5, "startSpeed": 2, "spread": 40, "startSize": 0.5,
        "endSize": 2.0, "startColor": [0.8, 0.7, 0.55, 0.6], "endColor": [0.8, 0.7, 0.55, 0.0],
        "gravity": [0, 0.3, 0]}}]),
]

paints = ["#d8262e", "#2a64d8", "#f2c12e", "#2fa84f", "#f07a1a", "#8e3fd0", "#e8e8e8",
          "#202428", "#1fb5c4", "#c43f8e"]
for k in range(10):
    x = -3.5 + 7.0 * (k % 2)
    z = 4.0 + 9.0 * (k // 2)
    cid = f"car{k + 1}"
    objects.append(obj(cid, f"Car{k + 1}", pos=(x, 0.55, z), rot=(0, (k * 7) % 11 - 5, 0),
                       tag="Player" if k == 0 else "Aicar",
                       components=mesh("box", (1.9, 0.7, 4.2), "car_paint", color=paints[k])))
    objects.append(obj(f"{cid}_cabin", "Cabin", pos=(0, 0.6, -0.3), parent=cid,
                       components=mesh("box", (1.6, 0.55, 2.0), "glass")))
    for w, (wx, wz) in enumerate([(-0.95, 1.35), (0.95, 1.35), (-0.95, -1.35), (0.95, -1.35)]):
        objects.append(obj(f"{cid}_w{w}", f"Wheel{w}", pos=(wx, -0.2, wz), rot=(0, 0, 90),
                           parent=cid,
                           components=mesh("cylinder", (0.7, 0.35, 0.7), "car_paint",
                                           color="#1a1a1a", segments=10)))


def ui(id_, name, parent, amin, amax, pos, size, comps, pivot=None):
    rt = {"anchorMin": list(amin), "anchorMax": list(amax), "anchoredPosition": list(pos),
          "sizeDelta": list(size)}
    if pivot:
        rt["pivot"] = list(pivot)
    return obj(id_, name, parent=parent, components=[{"type": "RectTransform", "fields": rt}] + comps)


def image(color, radius=0):
    return {"type": "Image", "fields": {"color": color, "cornerRadius": radius}}


def text(s, size, color="#ffffff", align="middleCenter"):
    return {"type": "Text", "fields": {"text": s, "fontSize": size, "color": color,
                                       "alignment": align}}


objects += [
    obj("hud", "HUD", components=[{"type": "RectTransform", "fields": {}},
                                  {"type": "Canvas", "fields": {"referenceResolution": [1280, 720]}}]),
    ui("timer_bg", "TimerPanel", "hud", (0.5, 0), (0.5, 0), (0, 50), (260, 64),
       [image([0, 0, 0, 0.45], 18)]),
    ui("timer", "Timer", "timer_bg", (0, 0), (1, 1), (0, 0), (0, 0), [text("0:12.34", 40)]),
    ui("stunt_bg", "StuntPanel", "hud", (0, 0), (0, 0), (150, 50), (260, 64),
       [image([0, 0, 0, 0.45], 18)]),
    ui("stunt", "Stunt", "stunt_bg", (0, 0), (1, 1), (0, 0), (0, 0), [text("STUNT 128", 34, "#ffd23c")]),
    ui("pause", "Pause", "hud", (1, 0), (1, 0), (-60, 50), (72, 72),
       [image([1, 1, 1, 0.85], 36), {"type": "Button", "fields": {}}]),
    ui("pause_label", "Label", "pause", (0, 0), (1, 1), (0, 0), (0, 0), [text("II", 34, "#202020")]),
]
for k, (name, label, x) in enumerate([("Left", "<", 100), ("Right", ">", 250)]):
    objects.append(ui(f"steer_{k}", name, "hud", (0, 1), (0, 1), (x, -100), (120, 120),
                      [image([1, 1, 1, 0.35], 60),
                       {"type": "DriveButton", "fields": {"action": "steerLeft" if k == 0 else "steerRight"}}]))
    objects.append(ui(f"steer_{k}_l", "Label", f"steer_{k}", (0, 0), (1, 1), (0, 0), (0, 0),
                      [text(label, 60)]))
for k, (name, label, x, action) in enumerate([("Brake", "B", -250, "brake"),
                                               ("Accelerate", "A", -100, "accelerate")]):
    objects.append(ui(f"pedal_{k}", name, "hud", (1, 1), (1, 1), (x, -100), (120, 120),
                      [image([1, 1, 1, 0.35], 24), {"type": "DriveButton", "fields": {"action": action}}]))
    objects.append(ui(f"pedal_{k}_l", "Label", f"pedal_{k}", (0, 0), (1, 1), (0, 0), (0, 0),
                      [text(label, 54)]))

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "scenes")
with open(os.path.join(root, "fixture_course.json"), "w") as f:
    json.dump({"objects": objects}, f, separators=(",", ":"))
    f.write("\n")
print(f"{len(objects)} objects, {len(heights)} heights")
