#!/usr/bin/env python3
"""Writes a large test structure: a bundle of helical chains, like the helices of a
protein, of any number of atoms (carbon, with nitrogen, oxygen and sulphur sprinkled
in). Consecutive atoms of a chain lie 1.77 A apart (bonded); no other pair comes within
bonding distance, so the inferred bonds are exactly (atoms - chains).

Other shapes, for what a bond search or a model costs at its worst:
  fcc    a copper crystal (face-centred cubic, 3.61 A): twelve bonds an atom
  block  carbon atoms 0.3 A apart in a cube, far closer than any bond
  point  every atom at the origin

    make_structure.py --atoms 100000 --format pdb out.pdb
    make_structure.py --atoms 10000 --format xyz --gzip out.xyz.gz
    make_structure.py --atoms 953312 --shape fcc --format xyz fcc.xyz
"""
import argparse
import gzip
import math

CHAIN = 100          # atoms per helix
TURN = math.radians(100)
RISE = 1.0           # along the helix axis per atom
RADIUS = 0.95
SPACING = 6.0        # between helix axes


def atoms(count):
    side = max(1, math.ceil(math.sqrt(math.ceil(count / CHAIN))))
    for i in range(count):
        chain, k = divmod(i, CHAIN)
        gx, gy = divmod(chain, side)
        element = "S" if k % 50 == 49 else "O" if k % 7 == 6 else "N" if k % 4 == 3 else "C"
        yield (element, gx * SPACING + RADIUS * math.cos(k * TURN),
               gy * SPACING + RADIUS * math.sin(k * TURN), k * RISE)


def fcc(count):
    side = 1
    while 4 * side ** 3 < count:
        side += 1
    basis = ((0, 0, 0), (0.5, 0.5, 0), (0.5, 0, 0.5), (0, 0.5, 0.5))
    n = 0
    for x in range(side):
        for y in range(side):
            for z in range(side):
                for bx, by, bz in basis:
                    if n == count:
                        return
                    n += 1
                    yield ("Cu", (x + bx) * 3.61, (y + by) * 3.61, (z + bz) * 3.61)


def block(count):
    side = max(1, math.ceil(count ** (1 / 3)))
    for i in range(count):
        x, rest = divmod(i, side * side)
        y, z = divmod(rest, side)
        yield ("C", x * 0.3, y * 0.3, z * 0.3)


def point(count):
    for _ in range(count):
        yield ("C", 0.0, 0.0, 0.0)


SHAPES = {"helix": atoms, "fcc": fcc, "block": block, "point": point}
TITLES = {atoms: "helix bundle", fcc: "fcc crystal", block: "dense block", point: "point"}


def pdb(count, shape):
    lines = ["HEADER    SYNTHETIC HELIX BUNDLE", "TITLE     HELIX BUNDLE OF %d ATOMS" % count]
    for i, (el, x, y, z) in enumerate(shape(count)):
        serial = (i + 1) % 100000  # five columns, as programs wrap them
        lines.append("ATOM  %5d  %-3s HLX A%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s"
                     % (serial, el, (i // 100) % 10000, x, y, z, el))
    lines.append("END")
    return "\n".join(lines) + "\n"


def xyz(count, shape):
    body = ["%s %.4f %.4f %.4f" % a for a in shape(count)]
    return "%d\n%s of %d atoms\n%s\n" % (count, TITLES[shape], count, "\n".join(body))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--atoms", type=int, required=True)
    parser.add_argument("--format", choices=["pdb", "xyz"], default="pdb")
    parser.add_argument("--shape", choices=sorted(SHAPES), default="helix")
    parser.add_argument("--gzip", action="store_true")
    parser.add_argument("output")
    args = parser.parse_args()
    text = (pdb if args.format == "pdb" else xyz)(args.atoms, SHAPES[args.shape]).encode()
    with (gzip.open if args.gzip else open)(args.output, "wb") as f:
        f.write(text)


if __name__ == "__main__":
    main()
