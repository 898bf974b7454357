#!/usr/bin/env python3
"""Draws the game's desktop icon: a car flying off a kicker against a sunset sky.

Writes packaging/linux/icons/hicolor/<N>x<N>/apps/<id>.png for the usual hicolor sizes and
packaging/linux/icons/hicolor/scalable/apps/<id>.svg, all from one list of shapes, so the
bitmaps and the vector copy never drift apart. Pure Python (zlib, struct): run it again after
changing the shapes and commit what it writes.

    python3 tools/make_icon.py [output root]
"""
import math
import os
import struct
import sys
import zlib

APP_ID = "games.quorvane.Quorvane"
SIZES = [16, 24, 32, 48, 64, 128, 256, 512]
CANVAS = 512.0  # shapes are given on a 512-unit square
SUBROWS = 4      # vertical supersampling; horizontal coverage is exact per span


def rounded_rect(x0, y0, x1, y1, r, steps=10):
    pts = []
    for cx, cy, a0 in ((x1 - r, y0 + r, -90), (x1 - r, y1 - r, 0), (x0 + r, y1 - r, 90),
                       (x0 + r, y0 + r, 180)):
        for i in range(steps + 1):
            a = math.radians(a0 + 90.0 * i / steps)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def circle(cx, cy, r, steps=48):
    return [(cx + r * math.cos(2 * math.pi * i / steps), cy + r * math.sin(2 * math.pi * i / steps))
            for i in range(steps)]


def rotated(points, cx, cy, degrees):
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    return [(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c) for x, y in points]


def lerp(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


SKY_TOP = (34, 52, 128)
SKY_BOTTOM = (246, 140, 66)


def sky(x, y):
    return lerp(SKY_TOP, SKY_BOTTOM, min(1.0, max(0.0, (y - 40) / 400)))


def shapes(size):
    """(points, colour or colour function, gradient for the SVG or None) in drawing order."""
    frame = rounded_rect(16, 16, 496, 496, 92)
    hills = [(16, 360), (90, 330), (170, 350), (260, 318), (350, 342), (430, 322), (496, 338),
             (496, 496), (16, 496)]
    ramp = [(16, 470), (16, 432), (250, 352), (262, 356), (262, 470)]
    lip = [(16, 432), (250, 352), (262, 356), (262, 370), (16, 450)]
    ground = [(16, 440), (496, 440), (496, 496), (16, 496)]
    # The car, drawn level and then tipped nose-up as it leaves the lip.
    cx, cy, tilt = 372, 236, -14
    body = rotated([(288, 250), (300, 226), (344, 218), (372, 192), (424, 192), (450, 218),
                    (462, 222), (460, 252)], cx, cy, tilt)
    window = rotated([(350, 219), (376, 199), (398, 199), (398, 219)], cx, cy, tilt)
    window2 = rotated([(406, 199), (422, 199), (440, 219), (406, 219)], cx, cy, tilt)
    stripe = rotated([(292, 236), (460, 236), (460, 244), (290, 244)], cx, cy, tilt)
    wheel_a = rotated([(322, 254)], cx, cy, tilt)[0]
    wheel_b = rotated([(430, 254)], cx, cy, tilt)[0]
    out = [(frame, sky, ("sky", SKY_TOP, SKY_BOTTOM)),
           (circle(150, 190, 62), (255, 214, 110), None),
           (hills, (92, 48, 88), None),
           (ground, (52, 30, 64), None),
           (ramp, (44, 44, 52), None),
           (lip, (255, 208, 40), None)]
    if size >= 32:
        for y, length in ((198, 70), (222, 110), (246, 60)):
            bar = rotated(rounded_rect(272 - length, y, 272, y + 12, 6, 4), cx, cy, tilt)
            out.append((bar, (255, 246, 230), None))
    out += [(body, (226, 40, 44), None),
            (stripe, (255, 255, 255), None),
            (window, (160, 214, 240), None),
            (window2, (160, 214, 240), None),
            (circle(*wheel_a, 24), (24, 24, 28), None),
            (circle(*wheel_b, 24), (24, 24, 28), None),
            (circle(*wheel_a, 9), (200, 200, 206), None),
            (circle(*wheel_b, 9), (200, 200, 206), None)]
    return frame, out


def coverage_rows(points, size):
    """Per pixel row, a list of (x0, x1, weight) spans: the polygon's area by even-odd rule."""
    scale = size / CANVAS
    pts = [(x * scale, y * scale) for x, y in points]
    edges = list(zip(pts, pts[1:] + pts[:1]))
    rows = {}
    for py in range(size):
        for sub in range(SUBROWS):
            y = py + (sub + 0.5) / SUBROWS
            xs = []
            for (x0, y0), (x1, y1) in edges:
                if (y0 <= y < y1) or (y1 <= y < y0):
                    xs.append(x0 + (y - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                rows.setdefault(py, []).append((xs[i], xs[i + 1]))
    return rows


def paint(img, size, points, colour):
    for py, spans in coverage_rows(points, size).items():
        row = img[py]
        cover = [0.0] * size
        for a, b in spans:
            a, b = max(0.0, a), min(float(size), b)
            if b <= a:
                continue
            ia, ib = int(a), int(b)
            if ia == ib:
                cover[ia] += (b - a) / SUBROWS
                continue
            cover[ia] += (ia + 1 - a) / SUBROWS
            for px in range(ia + 1, min(ib, size)):
                cover[px] += 1.0 / SUBROWS
            if ib < size:
                cover[ib] += (b - ib) / SUBROWS
        for px, c in enumerate(cover):
            if c <= 0.0:
                continue
            c = min(1.0, c)
            src = colour((px + 0.5) * CANVAS / size, (py + 0.5) * CANVAS / size) if callable(colour) \
                else colour
            r, g, b_, a = row[px]
            out_a = c + a * (1.0 - c)
            mix = c / out_a
            row[px] = (r + (src[0] - r) * mix, g + (src[1] - g) * mix, b_ + (src[2] - b_) * mix,
                       out_a)


def clip_to(img, size, frame):
    """Keeps what lies inside the rounded frame (the shapes run over its corners)."""
    mask = [[0.0] * size for _ in range(size)]
    mask_img = [[(0, 0, 0, 0.0)] * size for _ in range(size)]
    paint(mask_img, size, frame, (0, 0, 0))
    for y in range(size):
        for x in range(size):
            mask[y][x] = mask_img[y][x][3]
    for y in range(size):
        img[y] = [(r, g, b, a * mask[y][x]) for x, (r, g, b, a) in enumerate(img[y])]


def write_png(path, size, img):
    raw = b"".join(b"\0" + bytes(min(255, max(0, int(round(v if i < 3 else v * 255))))
                                 for px in row for i, v in enumerate(px)) for row in img)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xffffffff)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def svg(path):
    frame, items = shapes(512)
    hexc = lambda c: "#%02x%02x%02x" % tuple(int(v) for v in c)
    lines = ['<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512">',
             '<defs><linearGradient id="sky" x1="0" y1="40" x2="0" y2="440" gradientUnits="userSpaceOnUse">'
             f'<stop offset="0" stop-color="{hexc(SKY_TOP)}"/><stop offset="1" stop-color="{hexc(SKY_BOTTOM)}"/>'
             '</linearGradient>',
             '<clipPath id="frame"><polygon points="%s"/></clipPath></defs>'
             % " ".join("%.1f,%.1f" % p for p in frame),
             '<g clip-path="url(#frame)">']
    for points, colour, gradient in items:
        fill = "url(#%s)" % gradient[0] if gradient else hexc(colour)
        lines.append('<polygon fill="%s" points="%s"/>' % (fill, " ".join("%.1f,%.1f" % p for p in points)))
    lines += ["</g>", "</svg>", ""]
    with open(path, "w") as f:
        f.write("\n".join(lines))


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..",
                                                              "packaging", "linux", "icons")
    for size in SIZES:
        frame, items = shapes(size)
        img = [[(0, 0, 0, 0.0)] * size for _ in range(size)]
        for points, colour, _ in items:
            paint(img, size, points, colour)
        clip_to(img, size, frame)
        folder = os.path.join(root, "hicolor", f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        write_png(os.path.join(folder, APP_ID + ".png"), size, img)
    folder = os.path.join(root, "hicolor", "scalable", "apps")
    os.makedirs(folder, exist_ok=True)
    svg(os.path.join(folder, APP_ID + ".svg"))


if __name__ == "__main__":
    main()
