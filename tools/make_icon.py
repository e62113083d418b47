#!/usr/bin/python3
"""Paints the program's icon: a small ball-and-stick molecule, lit from the top left.

Writes resources/windows/glimmerdrift.ico with every size Windows asks an icon for
(16 to 256 px), and the same paintings as the freedesktop hicolor theme's PNG sizes under
resources/linux/icons/<size>x<size>/glimmerdrift.png. Each size is painted on its own, four times larger and scaled down, so the
small ones stay crisp; below 32 px the molecule keeps only its three heavy atoms.
The painting has no randomness, so a re-run writes the same file.

Run:  /usr/bin/python3 tools/make_icon.py
"""
from pathlib import Path

from PIL import Image, ImageDraw

OUT = Path(__file__).resolve().parent.parent / "resources" / "windows" / "glimmerdrift.ico"
SIZES = [16, 20, 24, 32, 40, 48, 64, 96, 128, 256]
HICOLOR = Path(__file__).resolve().parent.parent / "resources" / "linux" / "icons"
HICOLOR_SIZES = [16, 24, 32, 48, 64, 128, 256]
SUPERSAMPLE = 4

# Atoms in a unit square (x, y from the top left), radius, base colour; drawn back to
# front in this order.
ATOMS = [
    ((0.30, 0.66), 0.215, (64, 72, 84)),     # carbon
    ((0.72, 0.30), 0.180, (214, 40, 40)),    # oxygen
    ((0.74, 0.76), 0.160, (48, 92, 224)),    # nitrogen
    ((0.22, 0.22), 0.100, (232, 232, 232)),  # hydrogen
    ((0.08, 0.88), 0.085, (232, 232, 232)),  # hydrogen
]
# Below 32 px: the three heavy atoms, larger and filling the square.
SMALL_ATOMS = [
    ((0.29, 0.60), 0.265, (64, 72, 84)),
    ((0.74, 0.26), 0.225, (214, 40, 40)),
    ((0.75, 0.76), 0.215, (48, 92, 224)),
]
BONDS = [(0, 1), (0, 2), (0, 3), (0, 4)]
STICK = (150, 156, 166)


def shade(colour, t):
    """The colour at depth t (0 at the rim, 1 at the highlight)."""
    dark = tuple(int(c * 0.35) for c in colour)
    light = tuple(min(255, int(c + (255 - c) * 0.75)) for c in colour)
    if t < 0.8:
        u = t / 0.8
        return tuple(int(d + (c - d) * u) for d, c in zip(dark, colour))
    u = (t - 0.8) / 0.2
    return tuple(int(c + (l - c) * u) for c, l in zip(colour, light))


def paint_atom(draw, cx, cy, r, colour):
    # Shrinking discs that move towards the light give a sphere's shading.
    steps = max(8, int(r))
    for i in range(steps):
        t = i / (steps - 1)
        rr = r * (1.0 - 0.92 * t)
        ox = cx - (r - rr) * 0.45
        oy = cy - (r - rr) * 0.45
        draw.ellipse([ox - rr, oy - rr, ox + rr, oy + rr], fill=shade(colour, t) + (255,))


def paint(size):
    big = size * SUPERSAMPLE
    image = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    small = size < 32
    atoms = SMALL_ATOMS if small else ATOMS
    width = big * (0.11 if small else 0.07)
    for a, b in BONDS:
        if b >= len(atoms):
            continue
        (x1, y1), (x2, y2) = atoms[a][0], atoms[b][0]
        line = [(x1 * big, y1 * big), (x2 * big, y2 * big)]
        draw.line(line, fill=tuple(int(c * 0.55) for c in STICK) + (255,), width=int(width))
        draw.line(line, fill=STICK + (255,), width=int(width * 0.55))
    for (x, y), r, colour in atoms:
        paint_atom(draw, x * big, y * big, r * big, colour)
    return image.resize((size, size), Image.LANCZOS)


def main():
    OUT.parent.mkdir(parents=True, exist_ok=True)
    images = [paint(s) for s in SIZES]
    largest = images[-1]
    largest.save(OUT, format="ICO", sizes=[(s, s) for s in SIZES], append_images=images[:-1])
    print(f"{OUT}: {', '.join(str(s) for s in SIZES)} px")
    for size in HICOLOR_SIZES:
        png = HICOLOR / f"{size}x{size}" / "glimmerdrift.png"
        png.parent.mkdir(parents=True, exist_ok=True)
        images[SIZES.index(size)].save(png, format="PNG", optimize=True)
    print(f"{HICOLOR}: {', '.join(str(s) for s in HICOLOR_SIZES)} px")


if __name__ == "__main__":
    main()
