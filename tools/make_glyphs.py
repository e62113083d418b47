#!/usr/bin/python3
"""Draws the glyph pictures of the two bitmap fonts.

font2.gif: 320 x 90, two colours, 16 x 18 cells, 20 per row; thin white
           pixel capitals on black.
font3.gif: 320 x 320, 16 colours, 32 x 32 cells, 10 per row; bold fiery
           capitals with small arrows, and a smiling face in cells 59 and 80.

Cell g holds code 32 + g for g = 0..58, cells 60..91 the Cyrillic capitals
U+0410..U+042F, cell 92 U+0401. The top-left pixel is the background colour,
which the program makes transparent, so it is plain black in both pictures.
Deterministic: no randomness beyond a fixed seed.

Run:  /usr/bin/python3 tools/make_glyphs.py
"""
from pathlib import Path

import numpy as np
from PIL import Image, ImageDraw, ImageFont

OUT = Path(__file__).resolve().parent.parent / "resources" / "pictures"
DEJAVU = Path("/usr/share/fonts/truetype/dejavu")
MONO = DEJAVU / "DejaVuSansMono.ttf"
BOLD = DEJAVU / "DejaVuSansCondensed-Bold.ttf"


def lzw_codes(data, min_size):
    """GIF flavour of LZW: variable code width, reset when the table is full."""
    clear, eoi = 1 << min_size, (1 << min_size) + 1
    out = bytearray()
    acc = nbits = 0

    def emit(code, width):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    width = min_size + 1
    table = {}
    next_code = eoi + 1
    emit(clear, width)
    prefix = int(data[0])
    for k in data[1:]:
        k = int(k)
        key = (prefix, k)
        code = table.get(key)
        if code is not None:
            prefix = code
            continue
        emit(prefix, width)
        if next_code < 4096:
            table[key] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear, width)
            table = {}
            next_code = eoi + 1
            width = min_size + 1
        prefix = k
    emit(prefix, width)
    emit(eoi, width)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def write_gif(path, index, palette):
    """Plain GIF with a colour table of exactly len(palette) entries.

    Written by hand because the library pads a two-colour table to four
    and interlaces by default; this keeps the files exactly as described.
    """
    n = len(palette)
    bits = max(1, (n - 1).bit_length())
    assert n == 1 << bits, "colour table size must be a power of two"
    h, w = index.shape
    head = bytearray(b"GIF89a")
    head += w.to_bytes(2, "little") + h.to_bytes(2, "little")
    head += bytes([0x80 | ((bits - 1) << 4) | (bits - 1), 0, 0])
    for c in palette:
        head += bytes(c)
    head += b"\x2c" + (0).to_bytes(4, "little") + w.to_bytes(2, "little") + h.to_bytes(2, "little") + b"\x00"
    min_size = max(2, bits)
    data = lzw_codes(index.reshape(-1), min_size)
    head.append(min_size)
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        head.append(len(chunk))
        head += chunk
    head += b"\x00\x3b"
    Path(path).write_bytes(bytes(head))


def cell_chars():
    """The character of each of the 100 cells, or None for a cell no range reaches."""
    chars = [chr(32 + g) for g in range(59)] + [None]
    chars += [chr(0x410 + k) for k in range(32)]
    chars += ["\u0401"]
    chars += [None] * (100 - len(chars))
    return chars


CHARS = cell_chars()


# ------------------------------------------------------------------ font2

F2_W, F2_H, F2_COLS = 16, 18, 20
F2_EMPTY = {" ", "%", "&", "*", "/"}
F2_SIZE = 17


def f2_arrow(draw, x0, y0, left):
    """A thin horizontal arrow; stands in for '<' and '>'."""
    mid = y0 + 8
    a, b = x0 + 2, x0 + 13
    draw.line([(a, mid), (b, mid)], fill=1)
    tip, back = (a, 1) if left else (b, -1)
    for k in range(1, 5):
        draw.point((tip + back * k, mid - k), fill=1)
        draw.point((tip + back * k, mid + k), fill=1)


def make_font2():
    font = ImageFont.truetype(str(MONO), F2_SIZE)
    img = Image.new("L", (F2_W * F2_COLS, F2_H * 5), 0)
    draw = ImageDraw.Draw(img)
    cap_top = font.getbbox("H", anchor="ls")[1]  # negative: rows above the baseline
    baseline = (F2_H - cap_top) // 2  # centres the capital height in the cell
    for g, ch in enumerate(CHARS):
        if ch is None or ch in F2_EMPTY:
            continue
        x0, y0 = (g % F2_COLS) * F2_W, (g // F2_COLS) * F2_H
        if ch in "<>":
            f2_arrow(draw, x0, y0, ch == "<")
            continue
        # draw crisp (1-bit) into a scratch cell, then centre the ink
        scratch = Image.new("1", (F2_W * 2, F2_H * 2), 0)
        sd = ImageDraw.Draw(scratch)
        sd.fontmode = "1"
        sd.text((F2_W // 2, F2_H // 2 + baseline), ch, font=font, fill=1, anchor="ls")
        box = scratch.getbbox()
        ink = scratch.crop(box)
        w, h = ink.size
        dx = (F2_W - w) // 2
        top = box[1] - F2_H // 2  # keep the common baseline ...
        top = min(max(top, 0), F2_H - h)  # ... unless the ink would leave the cell
        img.paste(1, (x0 + dx, y0 + top), ink)
    return np.asarray(img, np.uint8), [(0, 0, 0), (255, 255, 255)]


# ------------------------------------------------------------------ font3

F3_C, F3_COLS = 32, 10
F3_EMPTY = {" ", "&", "+", "@"}
F3_FACES = {59, 80}
SS = 8  # supersampling factor
HI = F3_C * SS

BLACK = (0, 0, 0)
OUTLINE_DARK = np.array([40, 8, 0], np.float32)
OUTLINE = np.array([104, 18, 2], np.float32)
TOP = np.array([255, 176, 24], np.float32)
MIDDLE = np.array([246, 84, 0], np.float32)
BOTTOM = np.array([196, 10, 0], np.float32)
HIGHLIGHT = np.array([255, 244, 120], np.float32)


def down(a):
    """Area-average a supersampled array back to cell resolution."""
    return a.reshape(F3_C, SS, F3_C, SS).mean(axis=(1, 3))


def shift(a, dx, dy):
    out = np.zeros_like(a)
    h, w = a.shape
    out[max(dy, 0):h + min(dy, 0), max(dx, 0):w + min(dx, 0)] = \
        a[max(-dy, 0):h + min(-dy, 0), max(-dx, 0):w + min(-dx, 0)]
    return out


def dilate(a, r):
    """Disc dilation of a boolean mask by r supersampled pixels."""
    out = a.copy()
    step = max(1, r // 4)
    for dy in range(-r, r + 1, step):
        for dx in range(-r, r + 1, step):
            if dx * dx + dy * dy <= r * r:
                out |= shift(a, dx, dy)
    return out


def glyph_mask(ch, font):
    """Supersampled mask of a letter: capitals on a common baseline, centred."""
    scratch = Image.new("L", (HI * 2, HI * 2), 0)
    d = ImageDraw.Draw(scratch)
    base = HI + 25 * SS
    d.text((HI // 2, base), ch, font=font, fill=255, anchor="ls")
    box = scratch.getbbox()
    ink = scratch.crop(box)
    w, h = ink.size
    max_w, top_lim, bot_lim = 24 * SS, int(2.5 * SS), int(29.5 * SS)
    top = box[1] - (base - 25 * SS)
    baseline = 25 * SS
    sx = min(1.0, max_w / w)
    # tall accents: squeeze towards the baseline so the letters stay in line
    sy = min(1.0, (baseline - top_lim) / (baseline - top))
    if sx < 1.0 or sy < 1.0:
        ink = ink.resize((max(1, round(w * sx)), max(1, round(h * sy))), Image.LANCZOS)
        top = baseline - round((baseline - top) * sy)
        w, h = ink.size
    top = min(top, bot_lim - h)  # long descenders move up instead
    mask = Image.new("L", (HI, HI), 0)
    left = (HI - w) // 2 - SS  # a little left of centre, leaving room for the arrow
    mask.paste(ink, (left, top))
    return np.asarray(mask, np.float32) / 255.0 > 0.5


def arrow_mask():
    """A tiny arrow pointing up and to the right, for the top-right corner."""
    im = Image.new("L", (HI, HI), 0)
    d = ImageDraw.Draw(im)
    w = int(2.0 * SS)
    x0, y0, x1, y1 = 23.5 * SS, 8.5 * SS, 29.5 * SS, 2.5 * SS
    d.line([(x0, y0), (x1, y1)], fill=255, width=w)
    d.polygon([(x1 + 1.2 * SS, y1 - 1.2 * SS), (x1 - 4.2 * SS, y1 - 0.6 * SS),
               (x1 + 0.6 * SS, y1 + 4.2 * SS)], fill=255)
    return np.asarray(im, np.float32) / 255.0 > 0.5


ARROW = arrow_mask()


def fire_cell(mask):
    """Colour a supersampled glyph mask: fiery body, bevel, dark outline, arrow."""
    body = down(mask.astype(np.float32))
    rim = down(dilate(mask, int(1.5 * SS)).astype(np.float32))
    outer = down(dilate(mask, int(2.2 * SS)).astype(np.float32))
    lit = down((mask & ~shift(mask, int(1.5 * SS), int(1.5 * SS))).astype(np.float32))
    shade = down((mask & ~shift(mask, -int(1.5 * SS), -int(1.5 * SS))).astype(np.float32))
    ys = (np.arange(F3_C, dtype=np.float32) + 0.5)[:, None] / F3_C
    t = np.clip((ys - 0.15) / 0.68, 0, 1)
    grad = np.where(t[..., None] < 0.5,
                    TOP + (MIDDLE - TOP) * (t[..., None] * 2),
                    MIDDLE + (BOTTOM - MIDDLE) * (t[..., None] * 2 - 1))
    grad = np.broadcast_to(grad, (F3_C, F3_C, 3))
    col = grad + (HIGHLIGHT - grad) * np.clip(1.4 * lit, 0, 1)[..., None]
    col = col * (1 - 0.35 * np.clip(shade - lit, 0, 1))[..., None]
    edge = OUTLINE + (OUTLINE_DARK - OUTLINE) * np.clip((1 - rim) * 2, 0, 1)[..., None]
    col = edge + (col - edge) * body[..., None]
    solid = outer > 0.5

    # the arrow sits on top, yellow with its own dark rim
    am = ARROW & ~dilate(mask, int(1.0 * SS))
    a_body = down(am.astype(np.float32))
    a_outer = down(dilate(am, int(1.4 * SS)).astype(np.float32)) > 0.5
    acol = HIGHLIGHT + (np.array([255, 200, 40], np.float32) - HIGHLIGHT) * 0.4
    on_arrow = a_outer & ~(body > 0.5)
    col = np.where(on_arrow[..., None], OUTLINE_DARK + (acol - OUTLINE_DARK) * a_body[..., None], col)
    solid = solid | a_outer
    return col, solid


def face_cell():
    """A yellow smiling face drawn in place of a letter."""
    im = Image.new("L", (HI, HI), 0)
    d = ImageDraw.Draw(im)
    c, r = 16 * SS, 13 * SS
    d.ellipse([c - r, c - r, c + r, c + r], fill=255)
    disc = np.asarray(im, np.float32) / 255.0 > 0.5
    feat = Image.new("L", (HI, HI), 0)
    fd = ImageDraw.Draw(feat)
    for ex in (-5, 5):
        fd.ellipse([c + (ex - 1.8) * SS, c - 7 * SS, c + (ex + 1.8) * SS, c - 1.5 * SS], fill=255)
    fd.arc([c - 8.5 * SS, c - 8 * SS, c + 8.5 * SS, c + 8.5 * SS], 25, 155, fill=255, width=int(2.2 * SS))
    feats = np.asarray(feat, np.float32) / 255.0 > 0.5

    body = down(disc.astype(np.float32))
    outer = down(dilate(disc, int(1.8 * SS)).astype(np.float32))
    ys, xs = np.mgrid[0:F3_C, 0:F3_C].astype(np.float32) + 0.5
    # a round yellow ball, lit from the upper left
    lx, ly = (xs - 12) / 13, (ys - 11) / 13
    glow = np.clip(1 - np.sqrt(lx * lx + ly * ly), 0, 1)
    yellow = np.array([255, 204, 20], np.float32)
    deep = np.array([236, 132, 0], np.float32)
    t = np.clip((ys - 4) / 26, 0, 1)
    col = yellow + (deep - yellow) * (t ** 1.5)[..., None]
    col = col + (np.array([255, 250, 170], np.float32) - col) * (glow ** 2 * 0.9)[..., None]
    col = OUTLINE_DARK + (col - OUTLINE_DARK) * body[..., None]
    fm = down(feats.astype(np.float32))
    col = col + (np.array([74, 20, 0], np.float32) - col) * fm[..., None]
    return col, outer > 0.5


def quantise(rgb, solid):
    """Exactly 16 palette entries: black background at 0, 15 glyph colours."""
    pix = rgb[solid].reshape(-1, 1, 3)
    strip = Image.fromarray(np.clip(pix + 0.5, 0, 255).astype(np.uint8), "RGB")
    q = strip.quantize(colors=15, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    pal = np.array(q.getpalette()[:45], np.int32).reshape(-1, 3)
    while len(pal) < 15:
        pal = np.vstack([pal, pal[-1:]])
    # no glyph colour may equal the background
    pal[(pal == 0).all(axis=1)] = OUTLINE_DARK.astype(np.int32)
    flat = rgb.reshape(-1, 3)
    idx = np.zeros(flat.shape[0], np.uint8)
    sel = solid.reshape(-1)
    d = ((flat[sel][:, None, :] - pal[None, :, :]) ** 2).sum(axis=2)
    idx[sel] = 1 + d.argmin(axis=1)
    return idx.reshape(rgb.shape[:2]), [(0, 0, 0)] + [tuple(int(v) for v in c) for c in pal]


def make_font3():
    font = ImageFont.truetype(str(BOLD), 28 * SS)
    size = F3_C * F3_COLS
    rgb = np.zeros((size, size, 3), np.float32)
    solid = np.zeros((size, size), bool)
    for g, ch in enumerate(CHARS):
        if g in F3_FACES:
            col, sol = face_cell()
        elif ch is None or ch in F3_EMPTY:
            continue
        else:
            col, sol = fire_cell(glyph_mask(ch, font))
        y0, x0 = (g // F3_COLS) * F3_C, (g % F3_COLS) * F3_C
        rgb[y0:y0 + F3_C, x0:x0 + F3_C] = np.where(sol[..., None], col, 0)
        solid[y0:y0 + F3_C, x0:x0 + F3_C] = sol
    return quantise(rgb, solid)


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    write_gif(OUT / "font2.gif", *make_font2())
    write_gif(OUT / "font3.gif", *make_font3())
    print("wrote", OUT / "font2.gif", "and", OUT / "font3.gif")


if __name__ == "__main__":
    main()
