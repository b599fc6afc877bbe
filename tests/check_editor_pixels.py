#!/usr/bin/env python3
"""Checks the editor as drawn, not as configured: its snapshots against the editor's palette.

  check_editor_pixels.py SNAPSHOT_DIR

SNAPSHOT_DIR holds what tarngloam-snapshot writes: editor-WxH.png and editor-WxH.layout (one line
per component: kind x y width height, in the editor's pixels). Every place looked at is computed
from those bounds and the knob geometry, at the snapshot's scale (its width over 480): the value
boxes filled to their edges with their background and no outline, with their text colour inside;
the captions', title's and maker's text colours; the title band; the panel background; each knob's
unlit track, lit arc and body gradient. The knobs must stand between 3 % and 97 %, as the defaults
do. The colours are written out here on purpose, apart from the code that draws them.
"""
import math
import os
import sys

from png_reader import read_png

BACKGROUND = (0x1A, 0x22, 0x2E)
TITLE_BAND = (0x5F, 0x8B, 0x86)
TITLE_TEXT = (0x16, 0x20, 0x2B)
CAPTION_TEXT = (0xD8, 0xDD, 0xE2)
VALUE_TEXT = (0xCC, 0xD4, 0xDB)
VALUE_BACKGROUND = (0x2B, 0x36, 0x43)
TRACK = (0x38, 0x42, 0x4F)
LIT = (0xE9, 0xE5, 0xD9)
BODY_TOP = (0x3A, 0x46, 0x55)
BODY_BOTTOM = (0x29, 0x32, 0x3F)

PANEL_WIDTH, PANEL_HEIGHT = 480, 482
VALUE_BOX_HEIGHT = 28
START_ANGLE, END_ANGLE = 1.2 * math.pi, 2.8 * math.pi  # the slider's default rotary angles

# Solid fills come out exact; antialiased text and strokes only somewhere near their colour.
FILL_TOLERANCE, TEXT_TOLERANCE, GRADIENT_TOLERANCE = 2, 6, 4


def close(pixel, colour, tolerance):
    return all(abs(p - c) <= tolerance for p, c in zip(pixel, colour))


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


class Snapshot:
    def __init__(self, directory, name):
        self.name = name
        self.width, self.height, self.rows = read_png(os.path.join(directory, name + ".png"))
        self.scale = self.width / PANEL_WIDTH
        self.layout = []
        for line in open(os.path.join(directory, name + ".layout")):
            kind, *box = line.split()
            self.layout.append((kind, tuple(int(v) / self.scale for v in box)))
        self.failures = []

    def pixel(self, x, y):
        """The pixel under the panel point (x, y)."""
        return self.rows[int(y * self.scale)][int(x * self.scale)]

    def expect(self, what, x, y, colour, tolerance):
        found = self.pixel(x, y)
        if not close(found, colour, tolerance):
            self.failures.append("%s at panel (%.1f, %.1f): %s, expected %s" % (what, x, y, found, colour))

    def expect_present(self, what, box, colour, tolerance):
        x, y, w, h = (round(v * self.scale) for v in box)
        if not any(close(p, colour, tolerance) for row in self.rows[y:y + h] for p in row[x:x + w]):
            self.failures.append("%s: no pixel of %s inside %s" % (what, colour, box))

    def expect_filled_edges(self, what, box, colour):
        """The two outermost rings of pixels inside the box are all its background: no outline."""
        x, y, w, h = (round(v * self.scale) for v in box)
        for inset in (0, 1):
            top, bottom, left, right = y + inset, y + h - 1 - inset, x + inset, x + w - 1 - inset
            ring = [(c, top) for c in range(left, right + 1)] + [(c, bottom) for c in range(left, right + 1)]
            ring += [(left, r) for r in range(top, bottom + 1)] + [(right, r) for r in range(top, bottom + 1)]
            wrong = [(c, r, self.rows[r][c]) for c, r in ring if not close(self.rows[r][c], colour, FILL_TOLERANCE)]
            if wrong:
                self.failures.append("%s: %d of %d pixels %d in from its edge are not %s, e.g. %s"
                                     % (what, len(wrong), len(ring), inset, colour, wrong[0]))

    def of_kind(self, kind):
        return [box for k, box in self.layout if k == kind]


def check_panel(shot):
    for x, y in ((4, 2), (PANEL_WIDTH / 2, 42), (PANEL_WIDTH - 4, 42)):
        shot.expect("title band", x, y, TITLE_BAND, FILL_TOLERANCE)
    for x, y in ((8, 100), (8, 260), (PANEL_WIDTH - 8, 100), (PANEL_WIDTH / 2, 264)):
        shot.expect("panel background", x, y, BACKGROUND, FILL_TOLERANCE)


def check_labels(shot):
    labels = shot.of_kind("caption")
    if len(labels) != 6:
        shot.failures.append("expected the title, the maker and four captions, found %d labels" % len(labels))
        return
    for what, box in zip(("title", "maker"), labels[:2]):
        shot.expect_present(what + " text", box, TITLE_TEXT, TEXT_TOLERANCE)
    for number, box in enumerate(labels[2:], 1):
        shot.expect_present("caption %d text" % number, box, CAPTION_TEXT, TEXT_TOLERANCE)


def check_value_boxes(shot):
    boxes = shot.of_kind("value-box")
    if len(boxes) != 4:
        shot.failures.append("expected four value boxes, found %d" % len(boxes))
    for number, box in enumerate(boxes, 1):
        shot.expect_filled_edges("value box %d" % number, box, VALUE_BACKGROUND)
        shot.expect_present("value box %d text" % number, box, VALUE_TEXT, TEXT_TOLERANCE)


def check_knobs(shot):
    knobs = shot.of_kind("knob")
    if len(knobs) != 4:
        shot.failures.append("expected four knobs, found %d" % len(knobs))
    for number, (x, y, w, h) in enumerate(knobs, 1):
        # The rotary area is the knob less its value box; the body and arcs are centred in it.
        inner_w, inner_h = max(0.0, w - 12), max(0.0, h - VALUE_BOX_HEIGHT - 12)
        r = min(inner_w, inner_h) * 0.5 - 4
        cx, cy, ra = x + 6 + inner_w * 0.5, y + 6 + inner_h * 0.5, r + 6
        on_arc = lambda angle: (cx + ra * math.sin(angle), cy - ra * math.cos(angle))
        span = END_ANGLE - START_ANGLE
        shot.expect("knob %d lit arc" % number, *on_arc(START_ANGLE + 0.03 * span), LIT, TEXT_TOLERANCE)
        shot.expect("knob %d track" % number, *on_arc(END_ANGLE - 0.03 * span), TRACK, TEXT_TOLERANCE)
        # Lighter at the top, darker at the bottom, whatever the value (the pointer never comes
        # within three tenths of the radius of the centre).
        for offset in (-0.2, 0.5):
            shot.expect("knob %d body" % number, cx, cy + offset * r,
                        mix(BODY_TOP, BODY_BOTTOM, (offset + 1) / 2), GRADIENT_TOLERANCE)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    directory = sys.argv[1]
    names = sorted(n[:-len(".layout")] for n in os.listdir(directory) if n.endswith(".layout"))
    if not names:
        print("FAIL: no snapshots in " + directory)
        return 1
    failed = False
    for name in names:
        shot = Snapshot(directory, name)
        if (shot.width, shot.height) != (round(PANEL_WIDTH * shot.scale), round(PANEL_HEIGHT * shot.scale)):
            shot.failures.append("the snapshot is %d x %d, not at the panel's ratio" % (shot.width, shot.height))
        for check in (check_panel, check_labels, check_value_boxes, check_knobs):
            check(shot)
        for failure in shot.failures:
            print("FAIL: %s: %s" % (name, failure))
        if not shot.failures:
            print("%s: value boxes, captions, title band, background and knobs in the palette" % name)
        failed = failed or bool(shot.failures)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
