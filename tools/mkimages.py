#!/usr/bin/env python3
"""Writes Tidora's pictures as SVG into resources/images/.

Icons are single-colour glyphs drawn with "currentColor", which the program replaces with the
palette's text colour when it renders them, so they read on light and dark palettes alike; a
plain SVG renderer draws them in the root's mid slate colour, which reads on both as well. The
coloured squares, the logo and the tutorial pictures carry their own colours.

Run from anywhere: python3 tools/mkimages.py
"""
import math
import os
from xml.sax.saxutils import escape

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


# ---- tutorial pictures -------------------------------------------------------------------------

FONT = 'font-family="DejaVu Sans, Arial, sans-serif"'
INK, MUTED, ACCENT = "#1F2933", "#6B7785", "#1E90FF"


def text(x, y, s, size=14, colour=INK, weight="normal", anchor="start", style="normal", deco=None):
    d = f' text-decoration="{deco}"' if deco else ""
    return (f'<text x="{x}" y="{y}" {FONT} font-size="{size}" fill="{colour}" font-weight="{weight}" '
            f'font-style="{style}" text-anchor="{anchor}"{d}>{escape(s)}</text>')


def rect(x, y, w, h, fill_colour="#FFFFFF", stroke_colour="#C5CCD3", rx=4, sw=1):
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{rx}" fill="{fill_colour}" '
            f'stroke="{stroke_colour}" stroke-width="{sw}"/>')


def glyph(name, x, y, size, colour=INK):
    s = size / 512
    body = "\n".join(GLYPHS[name]).replace("currentColor", colour)
    return f'<g transform="translate({x} {y}) scale({s:.4f})">{body}</g>'


def sq(index, x, y, size):
    colour = SQUARES[index][1]
    return rect(x, y, size, size, colour, darker(colour), rx=size / 8, sw=1.5)


def callout(n, x, y):
    return (f'<circle cx="{x}" cy="{y}" r="13" fill="{ACCENT}"/>'
            + text(x, y + 5, str(n), 14, "#FFFFFF", "bold", "middle"))


def note(n, x, y, lines, width=330):
    out = [callout(n, x + 13, y + 4)]
    for i, line in enumerate(lines):
        out.append(text(x + 36, y + 9 + i * 20, line, 15 if i == 0 else 13,
                        INK if i == 0 else MUTED, "bold" if i == 0 else "normal"))
    return "\n".join(out)


def page(title, subtitle, body):
    return svg(768, 512, "\n".join([
        '<rect x="0" y="0" width="768" height="512" fill="#EEF3F8"/>',
        '<rect x="0" y="0" width="768" height="64" fill="#1E90FF"/>',
        text(24, 40, title, 24, "#FFFFFF", "bold"),
        text(744, 40, subtitle, 14, "#DCEBFF", anchor="end"),
        body]))


ROWS = [  # square, title, due, start, style
    (4, "Deposit the brief", "03/04/2026", "", "overdue"),
    (3, "Hearing Rossi v. Bianchi", "05/04/2026", "", "today"),
    (2, "Call the client", "06/04/2026", "", "today"),
    (1, "Draft the appeal", "20/04/2026", "10/04/2026", "notstarted"),
    (5, "Quarterly VAT return", "16/05/2026", "", "plain"),
    (0, "Send the invoice", "28/03/2026", "", "done"),
]


def window(x, y, tab="tasks"):
    """The main window at 392 x 512 design units, drawn at 0.78 scale from (x, y)."""
    out = [f'<g transform="translate({x} {y}) scale(0.78)">',
           rect(0, 0, 392, 512, "#FFFFFF", "#9AA5B1", 6, 2)]
    out.append(stroke("M8 14 H40 M8 24 H40 M8 34 H40", 4).replace("currentColor", INK))  # drawer
    if tab == "tasks":
        out += [rect(53, 8, 195, 30), text(60, 28, "Select and click", 12, MUTED),
                rect(252, 8, 96, 30), text(300, 28, "05/04/2026", 12, INK, anchor="middle"),
                glyph("clock", 356, 11, 26),
                rect(0, 50, 392, 32, "#F5F7FA", "#E1E6EB", 0)]
        out += [glyph("plus", 6, 54, 24), glyph("crossed_eye", 42, 54, 24),
                text(126, 71, "Tasks", 12, INK, "bold", "middle"),
                text(222, 71, "Due date ▲", 12, INK, "bold", "middle"),
                text(310, 71, "Start date", 12, INK, "bold", "middle"),
                glyph("undo", 360, 54, 24),
                rect(6, 88, 380, 26, "#FFFFFF", "#C5CCD3", 13), text(20, 106, "Search", 12, MUTED)]
        for i, (colour, title, due, start, style) in enumerate(ROWS):
            ry = 120 + i * 40
            out.append(rect(0, ry, 392, 40, "#FFFFFF" if i % 2 == 0 else "#F4F6F8", "none", 0, 0))
            out.append(sq(colour, 4, ry + 4, 32))
            tcol, weight, fstyle, deco = INK, "normal", "normal", None
            if style == "overdue":
                tcol, weight, fstyle = "#E8471C", "bold", "italic"
            elif style == "today":
                weight = "bold"
            elif style == "notstarted":
                tcol, fstyle = "#8A949E", "italic"
            elif style == "done":
                tcol, deco = "#8A949E", "line-through"
            out.append(text(42, ry + 25, title if len(title) < 20 else title[:18] + "…", 12, tcol, weight,
                            style=fstyle, deco=deco))
            out.append(text(228, ry + 25, due, 11, tcol, weight, "middle", fstyle, deco))
            out.append(text(316, ry + 25, start, 10, "#8A949E", style="italic", anchor="middle"))
            out.append(rect(360, ry + 7, 28, 26, "#EEF1F4", "#C5CCD3", 4))
            out.append(text(374, ry + 24, "...", 12, INK, "bold", "middle"))
            if colour == 5:
                out.append(text(386, ry + 14, "↻", 10, "#2E9E2E", anchor="middle"))
    else:
        rows = [("language", "en"), ("", "☐ show not started"), ("", "☑ show completed"),
                ("server", "ftp.studio.example"), ("dir", "/tidora"), ("user", "anna"),
                ("pass", "••••••••"), ("", "☑ FTP auto-load/save"), ("timeout", "1500")]
        for i, (label, value) in enumerate(rows):
            ry = 20 + i * 44
            lx, bx = (57, 187) if i == 0 else (28, 104)  # the drawer button covers the first corner
            if label:
                out.append(text(lx, ry + 21, label, 13, MUTED))
                out.append(rect(bx, ry, 372 - bx, 30))
                out.append(text(bx + 10, ry + 20, value, 13, INK))
            else:
                out.append(text(28, ry + 20, value, 14, INK))
    tabs = [("checklist", "Tasks"), ("gear", "Options"), ("info", "Info")]
    for i, (g, label) in enumerate(tabs):
        tx = i * 131
        current = (tab == "tasks" and i == 0) or (tab == "options" and i == 1)
        out.append(rect(tx, 463, 131, 49, "#E3F0FF" if current else "#F5F7FA", "#E1E6EB", 0))
        out.append(glyph(g, tx + 53, 467, 24, ACCENT if current else MUTED))
        out.append(text(tx + 65, 505, label, 11, ACCENT if current else MUTED, anchor="middle"))
    out.append("</g>")
    return "\n".join(out)


def popup(x, y):
    out = [f'<g transform="translate({x} {y})">',
           '<defs><linearGradient id="pop" x1="1" y1="0.54" x2="0" y2="0.46">'
           '<stop offset="0" stop-color="#28425C"/><stop offset="1" stop-color="#376482"/>'
           '</linearGradient></defs>',
           '<rect x="0" y="0" width="288" height="235" rx="8" fill="url(#pop)"/>']
    for i, g in enumerate(["cross", "bin", "sheets", "clock", "check"]):
        out.append(glyph(g, 8 + i * 40, 6, 24, "#FFFFFF"))
    out += [rect(225, 4, 58, 30, "#1E90FF", "none", 6), text(254, 24, "save", 13, "#FFFFFF", "bold", "middle"),
            text(36, 60, "Task", 12, "#DCE6F0", anchor="middle"), rect(86, 42, 194, 28),
            text(94, 61, "Hearing Rossi v. Bianchi", 12),
            text(36, 98, "Status", 12, "#DCE6F0", anchor="middle")]
    for i in range(6):
        out.append(sq(i, 88 + i * 32 + (5 if i == 5 else 0), 80, 28))
    out.append(rect(184 - 2, 78, 32, 32, "none", "#FFFFFF", 6, 2.5))
    out += [text(36, 137, "Due date", 12, "#DCE6F0", anchor="middle"), rect(86, 120, 194, 28),
            text(94, 139, "05/04/2026", 12),
            text(36, 177, "Start date", 12, "#DCE6F0", anchor="middle"), rect(86, 160, 194, 28),
            text(36, 217, "Recurs", 12, "#DCE6F0", anchor="middle"),
            rect(86, 200, 59, 28, "#DDE3E9"), text(115, 219, "1", 12, MUTED, anchor="middle"),
            rect(153, 200, 127, 28, "#DDE3E9"), text(161, 219, "months", 12, MUTED), "</g>"]
    return "\n".join(out)


def arrow(x1, y1, x2, y2, colour=ACCENT):
    a = math.atan2(y2 - y1, x2 - x1)
    hx1, hy1 = x2 - 12 * math.cos(a - 0.45), y2 - 12 * math.sin(a - 0.45)
    hx2, hy2 = x2 - 12 * math.cos(a + 0.45), y2 - 12 * math.sin(a + 0.45)
    return (f'<path d="M{x1} {y1} L{x2} {y2}" stroke="{colour}" stroke-width="2.5" fill="none"/>'
            f'<path d="M{x2} {y2} L{hx1:.1f} {hy1:.1f} L{hx2:.1f} {hy2:.1f} Z" fill="{colour}"/>')


def tutorial1():
    legend = [text(430, 332, "Colours", 15, INK, "bold")]
    names = ["completed", "new", "in progress", "nearly done", "urgent", "recurring"]
    for i, name in enumerate(names):
        lx, ly = 430 + (i % 2) * 160, 346 + (i // 2) * 30
        legend += [sq(i, lx, ly, 22), text(lx + 30, ly + 16, name, 13, INK)]
    body = [window(24, 78),
            note(1, 424, 96, ["One list of tasks and deadlines", "Each row: status, title, due date,",
                              "start date and the ... button."]),
            note(2, 424, 176, ["Click a square to move it on", "blue → yellow → orange → red → gray;",
                               "green ones repeat by themselves."]),
            note(3, 424, 256, ["Dates tell you what is pressing", "Overdue in red, today and tomorrow bold,",
                               "not started yet in gray italics."]),
            arrow(420, 110, 340, 110), arrow(420, 190, 46, 194), arrow(420, 270, 238, 225)]
    return page("Your tasks and their colours", "1 of 4", "\n".join(body + legend))


def tutorial2():
    body = [window(24, 78), popup(330, 150),
            note(1, 330, 86, ["+ adds a task for the date above the list"], 400),
            note(2, 330, 400, ["... opens the editor: title, colour, dates"]),
            note(3, 330, 440, ["Green makes it recurring, e.g. every 1 month"]),
            text(24, 500, "The editor's toolbar postpones, duplicates or deletes the task; Ctrl+Z undoes any change.",
                 13, MUTED),
            arrow(326, 96, 40, 126), arrow(326, 410, 303, 235)]
    return page("Adding and editing a task", "2 of 4", "\n".join(body))


def tutorial3():
    out = [rect(32, 84, 704, 48, "#FFFFFF", "#C5CCD3", 8),
           rect(44, 92, 360, 32), text(54, 114, "Comparsa e memorie 171-ter c.p.c.", 14, INK, "bold"),
           text(392, 114, "▾", 14, MUTED, anchor="end"),
           rect(420, 92, 120, 32), text(480, 114, "08/10/2026", 14, INK, anchor="middle"),
           rect(560, 92, 160, 32, "#F5F7FA"), text(570, 114, "Rossi v. Bianchi", 13, INK),
           callout(1, 480, 152), text(500, 157, "the hearing date", 13, MUTED),
           callout(2, 224, 152), text(244, 157, "a procedure", 13, MUTED),
           callout(3, 640, 152), text(660, 157, "a title", 13, MUTED),
           text(48, 196, "Each step becomes a task, counted from the hearing without the days of August", 14, INK),
           text(48, 216, "(the summer suspension), then moved off weekends and public holidays.", 14, INK)]
    # Every date here is what AddDeadlineOffset gives; tests/resources/tst_TutorialDates.cpp
    # checks them, so change that table along with these rows.
    steps = [("Comparsa", "−70", "29/06/2026", "August not counted"),
             ("I memoria", "−40", "29/07/2026", "August not counted"),
             ("II memoria", "−20", "18/09/2026", ""),
             ("III memoria", "−10", "28/09/2026", ""),
             ("Udienza", "0", "08/10/2026", "the hearing itself")]
    for i, (label, offset, due, remark) in enumerate(steps):
        y = 244 + i * 50
        out += [rect(40, y, 688, 42, "#FFFFFF", "#D5DCE3", 6), sq(1, 48, y + 7, 28),
                text(88, y + 27, "Rossi v. Bianchi " + label, 14, INK, "bold"),
                text(352, y + 27, offset + " days", 13, MUTED), text(440, y + 27, due, 14, INK),
                text(548, y + 27, remark, 12, "#E8471C", style="italic")]
    return page("The deadline wizard", "3 of 4", "\n".join(out))


def tutorial4():
    body = [window(24, 78, "options"),
            note(1, 360, 96, ["Share one list between computers", "Fill in your FTP server, folder and user;",
                              "the password stays in the system keyring."]),
            note(2, 360, 176, ["Automatic sync", "FTP auto-load/save loads the list at start",
                               "and saves it back when you quit."]),
            note(3, 360, 256, ["Your choice of rows", "Show or hide tasks not started yet and",
                               "completed ones; Info holds the help and log."]),
            '<g transform="translate(420 330) scale(0.26)">' + "\n".join(WIDE["net_save"]).replace(
                "currentColor", ACCENT) + '</g>',
            text(553, 490, "tasks.tsv ⇄ your FTP server", 13, MUTED, anchor="middle")]
    return page("Options and FTP sync", "4 of 4", "\n".join(body))


def main():
    for name, parts in GLYPHS.items():
        write(f"icons/{name}.svg", svg(512, 512, "\n".join(parts), GLYPH_ROOT))
    for name, parts in WIDE.items():
        write(f"icons/{name}.svg", svg(1024, 512, "\n".join(parts), GLYPH_ROOT))
    for i, (name, colour) in enumerate(SQUARES):
        write(f"squares/{i}_{name}.svg", square(colour))
    write("logo.svg", logo())
    for i, make in enumerate([tutorial1, tutorial2, tutorial3, tutorial4], start=1):
        write(f"tutorial/{i}.svg", make())


if __name__ == "__main__":
    main()
