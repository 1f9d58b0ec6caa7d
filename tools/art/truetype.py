"""Glyph outlines from a TrueType font as SVG path data, so the art can carry
words set in the game's own fonts while the SVGs stay free of text elements
(the renderers draw paths alike; they do not lay out text alike).

Reads the few tables an outline needs (head, maxp, cmap format 4, hhea,
hmtx, loca, glyf), Python's standard library only. Kerning is not applied.
"""

import struct

# glyf simple-glyph point flags
ON_CURVE = 0x01
X_SHORT = 0x02
Y_SHORT = 0x04
REPEAT = 0x08
X_SAME_OR_POSITIVE = 0x10
Y_SAME_OR_POSITIVE = 0x20

# glyf composite-glyph flags
ARG_WORDS = 0x0001
ARGS_ARE_XY = 0x0002
HAVE_SCALE = 0x0008
MORE_COMPONENTS = 0x0020
HAVE_XY_SCALE = 0x0040
HAVE_TWO_BY_TWO = 0x0080


class TrueTypeFont:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        num_tables = struct.unpack_from(">H", self.data, 4)[0]
        self.tables = {}
        for i in range(num_tables):
            tag, _, offset, length = struct.unpack_from(">4sIII", self.data, 12 + 16 * i)
            self.tables[tag.decode("latin-1")] = (offset, length)
        head = self.tables["head"][0]
        self.units_per_em = struct.unpack_from(">H", self.data, head + 18)[0]
        long_loca = struct.unpack_from(">h", self.data, head + 50)[0] == 1
        num_glyphs = struct.unpack_from(">H", self.data, self.tables["maxp"][0] + 4)[0]
        self._loca = self._read_loca(num_glyphs, long_loca)
        self._advances = self._read_advances(num_glyphs)
        self._cmap = self._read_cmap()

    def _read_loca(self, num_glyphs, long_loca):
        offset = self.tables["loca"][0]
        if long_loca:
            return list(struct.unpack_from(f">{num_glyphs + 1}I", self.data, offset))
        return [2 * v for v in struct.unpack_from(f">{num_glyphs + 1}H", self.data, offset)]

    def _read_advances(self, num_glyphs):
        metrics = struct.unpack_from(">H", self.data, self.tables["hhea"][0] + 34)[0]
        offset = self.tables["hmtx"][0]
        advances = [struct.unpack_from(">H", self.data, offset + 4 * i)[0] for i in range(metrics)]
        return advances + [advances[-1]] * (num_glyphs - metrics)

    def _read_cmap(self):
        base = self.tables["cmap"][0]
        count = struct.unpack_from(">H", self.data, base + 2)[0]
        for i in range(count):
            platform, encoding, sub = struct.unpack_from(">HHI", self.data, base + 4 + 8 * i)
            if (platform, encoding) in ((3, 1), (0, 3)) and struct.unpack_from(">H", self.data, base + sub)[0] == 4:
                return self._read_cmap4(base + sub)
        raise ValueError("no Unicode cmap of format 4")

    def _read_cmap4(self, at):
        segments = struct.unpack_from(">H", self.data, at + 6)[0] // 2
        ends = struct.unpack_from(f">{segments}H", self.data, at + 14)
        starts_at = at + 16 + 2 * segments
        starts = struct.unpack_from(f">{segments}H", self.data, starts_at)
        deltas = struct.unpack_from(f">{segments}h", self.data, starts_at + 2 * segments)
        ranges_at = starts_at + 4 * segments
        ranges = struct.unpack_from(f">{segments}H", self.data, ranges_at)
        cmap = {}
        for s in range(segments):
            for code in range(starts[s], ends[s] + 1):
                if code == 0xFFFF:
                    continue
                if ranges[s] == 0:
                    glyph = (code + deltas[s]) & 0xFFFF
                else:
                    where = ranges_at + 2 * s + ranges[s] + 2 * (code - starts[s])
                    glyph = struct.unpack_from(">H", self.data, where)[0]
                    if glyph:
                        glyph = (glyph + deltas[s]) & 0xFFFF
                if glyph:
                    cmap[code] = glyph
        return cmap

    def glyph(self, char):
        if ord(char) not in self._cmap:
            raise ValueError(f"the font has no {char!r}")
        return self._cmap[ord(char)]

    def advance(self, glyph):
        return self._advances[glyph]

    def contours(self, glyph):
        """The glyph's contours in font units (y up), each a list of
        (x, y, on_curve) points."""
        start, end = self._loca[glyph], self._loca[glyph + 1]
        if start == end:
            return []
        at = self.tables["glyf"][0] + start
        count = struct.unpack_from(">h", self.data, at)[0]
        if count < 0:
            return self._composite(at + 10)
        return self._simple(at + 10, count)

    def _simple(self, at, count):
        ends = struct.unpack_from(f">{count}H", self.data, at)
        at += 2 * count
        instructions = struct.unpack_from(">H", self.data, at)[0]
        at += 2 + instructions
        total = ends[-1] + 1 if ends else 0
        flags = []
        while len(flags) < total:
            flag = self.data[at]
            at += 1
            flags.append(flag)
            if flag & REPEAT:
                flags.extend([flag] * self.data[at])
                at += 1
        xs, at = self._coordinates(flags, at, X_SHORT, X_SAME_OR_POSITIVE)
        ys, at = self._coordinates(flags, at, Y_SHORT, Y_SAME_OR_POSITIVE)
        contours, first = [], 0
        for last in ends:
            contours.append([(xs[i], ys[i], bool(flags[i] & ON_CURVE)) for i in range(first, last + 1)])
            first = last + 1
        return contours

    def _coordinates(self, flags, at, short, same_or_positive):
        values, v = [], 0
        for flag in flags:
            if flag & short:
                d = self.data[at]
                at += 1
                v += d if flag & same_or_positive else -d
            elif not flag & same_or_positive:
                v += struct.unpack_from(">h", self.data, at)[0]
                at += 2
            values.append(v)
        return values, at

    def _composite(self, at):
        contours = []
        while True:
            flags, glyph = struct.unpack_from(">HH", self.data, at)
            at += 4
            if flags & ARG_WORDS:
                dx, dy = struct.unpack_from(">hh", self.data, at)
                at += 4
            else:
                dx, dy = struct.unpack_from(">bb", self.data, at)
                at += 2
            if not flags & ARGS_ARE_XY or flags & (HAVE_SCALE | HAVE_XY_SCALE | HAVE_TWO_BY_TWO):
                raise ValueError("composite glyphs with anchors or transforms are not supported")
            for contour in self.contours(glyph):
                contours.append([(x + dx, y + dy, on) for x, y, on in contour])
            if not flags & MORE_COMPONENTS:
                return contours


def _fmt(v):
    return f"{v:.2f}".rstrip("0").rstrip(".")


def contour_path(points, x0, y0, scale):
    """SVG path data of one closed contour; a run of off-curve points has an
    implied on-curve point halfway between each pair."""
    def at(p):
        return x0 + p[0] * scale, y0 - p[1] * scale

    n = len(points)
    start = next((i for i, p in enumerate(points) if p[2]), None)
    if start is None:  # all off-curve: begin between the first two
        a, b = points[0], points[1 % n]
        first = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, True)
        points = [first] + points[1:] + [points[0]]
        start, n = 0, len(points)
    ordered = points[start:] + points[:start]
    x, y = at(ordered[0])
    out = [f"M{_fmt(x)},{_fmt(y)}"]
    control = None
    for p in ordered[1:] + [ordered[0]]:
        if p[2]:
            px, py = at(p)
            if control is None:
                out.append(f"L{_fmt(px)},{_fmt(py)}")
            else:
                out.append(f"Q{_fmt(control[0])},{_fmt(control[1])} {_fmt(px)},{_fmt(py)}")
            control = None
        else:
            cx, cy = at(p)
            if control is not None:
                mx, my = (control[0] + cx) / 2, (control[1] + cy) / 2
                out.append(f"Q{_fmt(control[0])},{_fmt(control[1])} {_fmt(mx)},{_fmt(my)}")
            control = (cx, cy)
    out.append("Z")
    return "".join(out)


def text_width(font, text, size):
    return sum(font.advance(font.glyph(ch)) for ch in text) * size / font.units_per_em


def text_path(font, text, x, baseline, size):
    """Path data of `text` set at `size` px, starting at `x` on `baseline`."""
    scale = size / font.units_per_em
    parts = []
    for ch in text:
        glyph = font.glyph(ch)
        parts.extend(contour_path(c, x, baseline, scale) for c in font.contours(glyph))
        x += font.advance(glyph) * scale
    return "".join(parts)
