#!/usr/bin/env python3
"""Writes Tidora's pictures as SVG into resources/images/.

Icons are single-colour glyphs drawn with "currentColor", which the program replaces with the
palette's text colour when it renders them, so they read on light and dark palettes alike; a
plain SVG renderer draws them in the root's mid slate colour, which reads on both as well. The
coloured squares and the logo carry their own colours. The tutorial's pages are not drawn here:
they are pictures of the real window (scripts/tutorial-pictures.sh).

Run from anywhere: python3 tools/mkimages.py
"""
import math
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "images")

STROKE = ('fill="none" stroke="currentColor" stroke-width="40" stroke-linecap="round" '
          'stroke-linejoin="round"')


def write(rel, text):
    path = os.path.join(OUT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def svg(w, h, body, extra=""):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
            f'width="{w}" height="{h}" viewBox="0 0 {w} {h}"{extra}>\n{body}\n</svg>\n')


def stroke(d, width=40):
    return (f'<path d="{d}" fill="none" stroke="currentColor" stroke-width="{width}" '
            'stroke-linecap="round" stroke-linejoin="round"/>')


def fill(d):
    return f'<path d="{d}" fill="currentColor"/>'


def dot(cx, cy, r):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="currentColor"/>'


def ring(cx, cy, r, width=40):
    return (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="none" stroke="currentColor" '
            f'stroke-width="{width}"/>')


def gear_path():
    teeth, r_out, r_in = 8, 208, 160
    pts = []
    for i in range(teeth * 4):
        a = (i / (teeth * 4)) * 2 * math.pi
        r = r_out if i % 4 in (1, 2) else r_in
        pts.append((256 + r * math.cos(a), 256 + r * math.sin(a)))
    return "M" + " L".join(f"{x:.1f} {y:.1f}" for x, y in pts) + " Z"


def fan():
    blade = "M256 256 C236 176 268 88 340 84 C412 80 404 184 256 256 Z"
    parts = [f'<path d="{blade}" fill="currentColor" transform="rotate({a} 256 256)"/>'
             for a in (0, 120, 240)]
    return "\n".join(parts + [ring(256, 256, 216, 28), dot(256, 256, 36)])


def star(cx, cy, r):
    return fill(f"M{cx} {cy - r} L{cx + r * 0.3} {cy - r * 0.3} L{cx + r} {cy} L{cx + r * 0.3} {cy + r * 0.3} "
                f"L{cx} {cy + r} L{cx - r * 0.3} {cy + r * 0.3} L{cx - r} {cy} L{cx - r * 0.3} {cy - r * 0.3} Z")


CLOUD = "M160 368 H136 A80 80 0 0 1 132 208 A112 112 0 0 1 344 168 A96 96 0 0 1 380 368 H352"
BIN = [stroke("M80 144 H432"), stroke("M208 144 V96 H304 V144"),
       stroke("M128 144 L152 432 H360 L384 144")]

# What "currentColor" means to a renderer that is not told otherwise.
GLYPH_ROOT = ' color="#7A8794"'

# Single-colour glyphs on a 512 grid, by name.
GLYPHS = {
    "plus": [stroke("M256 96 V416 M96 256 H416", 48)],
    "fan": [fan()],
    "refresh": [stroke("M400 192 A160 160 0 0 0 104 208"), stroke("M408 96 V192 H312"),
                stroke("M112 320 A160 160 0 0 0 408 304"), stroke("M104 416 V320 H200")],
    "disk": [stroke("M112 80 H352 L432 160 V400 A32 32 0 0 1 400 432 H112 A32 32 0 0 1 80 400 V112 "
                    "A32 32 0 0 1 112 80 Z"), stroke("M176 80 V176 H320 V80"),
             stroke("M160 432 V304 H352 V432")],
    "cloud_download": [stroke(CLOUD), stroke("M256 240 V448 M192 384 L256 448 L320 384")],
    "upload": [stroke("M96 320 V416 H416 V320"), stroke("M256 336 V80 M168 168 L256 80 L344 168")],
    "wizard_hat": [stroke("M160 384 L232 104 C240 72 272 72 288 96 L352 384"),
                   stroke("M72 400 C168 452 344 452 440 400"), stroke("M172 336 H340", 28),
                   star(400, 136, 52), star(112, 176, 32)],
    "crossed_eye": [stroke("M48 256 C128 128 384 128 464 256 C384 384 128 384 48 256 Z"),
                    ring(256, 256, 64), stroke("M96 80 L416 432")],
    "eye": [stroke("M48 256 C128 128 384 128 464 256 C384 384 128 384 48 256 Z"), ring(256, 256, 64)],
    "lock": [stroke("M160 232 V168 A96 96 0 0 1 352 168 V232"),
             stroke("M112 232 H400 V448 H112 Z"), dot(256, 340, 30)],
    "bin": BIN + [stroke("M216 208 V368 M296 208 V368", 32)],
    "undo": [stroke("M176 112 L80 208 L176 304"), stroke("M80 208 H312 A120 120 0 0 1 312 448 H216")],
    "clock": [ring(256, 256, 184), stroke("M256 152 V256 L328 320")],
    "question": [ring(256, 256, 200), stroke("M184 200 A72 72 0 1 1 280 268 C260 280 256 292 256 312"),
                 dot(256, 380, 26)],
    "checklist": [stroke("M64 128 L96 160 L152 96 M64 256 L96 288 L152 224 M64 384 L96 416 L152 352", 32),
                  stroke("M216 128 H448 M216 256 H448 M216 384 H448", 36)],
    "gear": [stroke(gear_path(), 32), ring(256, 256, 64, 32)],
    "info": [stroke("M112 80 H400 A48 48 0 0 1 448 128 V336 A48 48 0 0 1 400 384 H232 L136 456 V384 H112 "
                    "A48 48 0 0 1 64 336 V128 A48 48 0 0 1 112 80 Z"),
             dot(256, 160, 28), stroke("M256 232 V320", 44)],
    "delete_completed": BIN + [stroke("M192 288 L240 336 L328 232", 36)],
    "reload": [stroke("M420 272 A168 168 0 1 1 360 120"), stroke("M376 40 L368 128 L280 120")],
    "crossed_bell": [stroke("M128 368 H384 L352 320 V224 A96 96 0 0 0 160 224 V320 Z"),
                     stroke("M224 424 A32 32 0 0 0 288 424", 32), stroke("M96 80 L416 432")],
    "power": [stroke("M168 136 A168 168 0 1 0 344 136"), stroke("M256 64 V248")],
    "maximise": [stroke("M120 96 H392 A24 24 0 0 1 416 120 V392 A24 24 0 0 1 392 416 H120 "
                        "A24 24 0 0 1 96 392 V120 A24 24 0 0 1 120 96 Z"), stroke("M96 176 H416")],
    "check": [stroke("M88 272 L208 392 L424 136", 48)],
    "cross": [stroke("M128 128 L384 384 M384 128 L128 384", 48)],
    "sheets": [stroke("M192 128 V104 A24 24 0 0 1 216 80 H376 A24 24 0 0 1 400 104 V344 "
                      "A24 24 0 0 1 376 368 H352", 32),
               stroke("M136 144 H296 A24 24 0 0 1 320 168 V408 A24 24 0 0 1 296 432 H136 "
                      "A24 24 0 0 1 112 408 V168 A24 24 0 0 1 136 144 Z", 32)],
}

# Wide glyphs (1024 x 512): a document moving between the list and the server.
DOC = [stroke("M632 96 H824 L888 160 V416 H632 Z", 32), stroke("M688 240 H832 M688 304 H832 M688 368 H776", 28)]


def wide(arrow_right):
    arrow = ("M432 256 H576 M520 200 L576 256 L520 312" if arrow_right else
             "M576 256 H432 M488 200 L432 256 L488 312")
    return ['<g transform="translate(-16 0)">' + stroke(CLOUD) + '</g>', stroke(arrow)] + DOC


WIDE = {"net_load": wide(True), "net_save": wide(False)}

SQUARES = [("gray", "#808080"), ("blue", "#1E90FF"), ("yellow", "#FFFF00"), ("orange", "#FFA500"),
           ("red", "#FF0000"), ("green", "#32CD32")]


def darker(hex_colour, f=0.62):
    r, g, b = (int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))
    return "#%02X%02X%02X" % (int(r * f), int(g * f), int(b * f))


def square(colour):
    # A darker rim keeps yellow visible on white and every square visible on black.
    return svg(64, 64, f'<rect x="4" y="4" width="56" height="56" rx="8" fill="{colour}" '
                       f'stroke="{darker(colour)}" stroke-width="4"/>\n'
                       '<rect x="10" y="10" width="44" height="14" rx="5" fill="#FFFFFF" fill-opacity="0.25"/>')


def logo():
    return svg(512, 512, """<defs>
<linearGradient id="bg" x1="0" y1="0" x2="0" y2="1">
<stop offset="0" stop-color="#2B9BFF"/><stop offset="1" stop-color="#1565C0"/>
</linearGradient>
</defs>
<rect x="16" y="16" width="480" height="480" rx="96" fill="url(#bg)"/>
<rect x="104" y="120" width="304" height="288" rx="32" fill="#FFFFFF"/>
<path d="M104 152 A32 32 0 0 1 136 120 H376 A32 32 0 0 1 408 152 V200 H104 Z" fill="#FF5A36"/>
<rect x="168" y="88" width="28" height="72" rx="14" fill="#0D47A1"/>
<rect x="316" y="88" width="28" height="72" rx="14" fill="#0D47A1"/>
<path d="M176 300 L236 356 L344 244" fill="none" stroke="#32CD32" stroke-width="40" stroke-linecap="round" stroke-linejoin="round"/>""")


def main():
    for name, parts in GLYPHS.items():
        write(f"icons/{name}.svg", svg(512, 512, "\n".join(parts), GLYPH_ROOT))
    for name, parts in WIDE.items():
        write(f"icons/{name}.svg", svg(1024, 512, "\n".join(parts), GLYPH_ROOT))
    for i, (name, colour) in enumerate(SQUARES):
        write(f"squares/{i}_{name}.svg", square(colour))
    write("logo.svg", logo())


if __name__ == "__main__":
    main()
