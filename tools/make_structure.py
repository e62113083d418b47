#!/usr/bin/env python3
"""Writes a large test structure: a bundle of helical chains, like the helices of a
protein, of any number of atoms (carbon, with nitrogen, oxygen and sulphur sprinkled
in). Consecutive atoms of a chain lie 1.77 A apart (bonded); no other pair comes within
bonding distance, so the inferred bonds are exactly (atoms - chains).

    make_structure.py --atoms 100000 --format pdb out.pdb
    make_structure.py --atoms 10000 --format xyz --gzip out.xyz.gz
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


def pdb(count):
    lines = ["HEADER    SYNTHETIC HELIX BUNDLE", "TITLE     HELIX BUNDLE OF %d ATOMS" % count]
    for i, (el, x, y, z) in enumerate(atoms(count)):
        serial = (i + 1) % 100000  # five columns, as programs wrap them
        lines.append("ATOM  %5d  %-3s HLX A%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s"
                     % (serial, el, (i // 100) % 10000, x, y, z, el))
    lines.append("END")
    return "\n".join(lines) + "\n"


def xyz(count):
    body = ["%s %.4f %.4f %.4f" % a for a in atoms(count)]
    return "%d\nhelix bundle of %d atoms\n%s\n" % (count, count, "\n".join(body))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--atoms", type=int, required=True)
    parser.add_argument("--format", choices=["pdb", "xyz"], default="pdb")
    parser.add_argument("--gzip", action="store_true")
    parser.add_argument("output")
    args = parser.parse_args()
    text = (pdb if args.format == "pdb" else xyz)(args.atoms).encode()
    with (gzip.open if args.gzip else open)(args.output, "wb") as f:
        f.write(text)


if __name__ == "__main__":
    main()
