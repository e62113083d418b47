#!/usr/bin/python3
"""Builds the 28 built-in molecule texts (MDL molfile, V2000 layout).

Usage (Debian's RDKit, so run it with the system interpreter):

    /usr/bin/python3 tools/make_molecules.py           # write and check
    /usr/bin/python3 tools/make_molecules.py --check   # check existing files only

The files go to resources/molecules/<NAME>.mol, NAME being the catalogue
name in upper case.  Coordinates come from RDKit (fixed seed, one thread,
MMFF94 or UFF where MMFF lacks parameters), so reruns give the same bytes.

The texts deliberately differ in layout so the reader sees every variant it
has to cope with: LF and CR LF line ends, with and without "M  END", counts
lines with and without the "V2000" tag, empty or filled header lines, and a
few texts whose last line has no line end.
"""
import math
import os
import sys

import numpy

from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem, rdDepictor

RDLogger.DisableLog("rdApp.*")

SEED = 0x5EED
CONFORMERS = 30
MAX_EXTENT = 12.0          # longest side of a 3D model's bounding box
MELATONIN_BOND = 2.28      # flat drawing: RDKit's 1.5 depiction bond * 1.52
OUT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                       "..", "resources", "molecules")

MORPHINE = "CN1CC[C@]23[C@@H]4[C@H]1CC5=C2C(=C(C=C5)O)O[C@H]3[C@H](C=C4)O"
COCAINE = "CN1[C@H]2CC[C@@H]1[C@H]([C@H](C2)OC(=O)C3=CC=CC=C3)C(=O)OC"

# index order = MoleculeNames; (name, title line, SMILES, atoms, bonds,
# elements, CR LF line ends, closing "M  END")
CATALOGUE = [
    ("2c_b", "2c-b", "COc1cc(CCN)c(OC)cc1Br", 28, 28, "Br C H N O", False, True),
    ("caffeine", "caffeine", "Cn1c(=O)c2c(ncn2C)n(C)c1=O", 24, 25, "C H N O", False, False),
    ("cocaine", "cocaine", COCAINE, 43, 45, "C H N O", False, False),
    ("cocaine_hydrochloride", "cocaine hydrochloride", COCAINE + ".Cl", 45, 46, "C Cl H N O", False, False),
    ("codeine", "codeine", "CN1CC[C@]23[C@@H]4[C@H]1CC5=C2C(=C(C=C5)OC)O[C@H]3[C@H](C=C4)O", 43, 47, "C H N O", False, False),
    ("d_amphetamine", "d-amphetamine", "C[C@@H](CC1=CC=CC=C1)N", 23, 23, "C H N", False, False),
    ("d_amphetamine_ion", "d-amphetamine ion", "C[C@@H](CC1=CC=CC=C1)[NH3+]", 24, 24, "C H N", False, False),
    ("d_methamphetamine", "d-methamphetamine", "C[C@@H](CC1=CC=CC=C1)NC", 26, 26, "C H N", False, False),
    ("d_methamphetamine_ion", "d-methamphetamine ion", "C[C@@H](CC1=CC=CC=C1)[NH2+]C", 27, 27, "C H N", False, False),
    ("ephedrine", "ephedrine", "C[C@@H]([C@@H](C1=CC=CC=C1)O)NC", 27, 27, "C H N O", False, False),
    ("ghb", "ghb", "OCCCC(=O)O[Na]", 15, 14, "C H Na O", False, True),
    ("heroin", "heroin", "CN1CC[C@]23[C@@H]4[C@H]1CC5=C2C(=C(C=C5)OC(C)=O)O[C@H]3[C@H](C=C4)OC(C)=O", 50, 54, "C H N O", False, True),
    ("ketamine", "ketamine", "CNC1(CCCCC1=O)C2=CC=CC=C2Cl", 32, 33, "C Cl H N O", False, True),
    ("LSD", "LSD", "CCN(CC)C(=O)[C@H]1CN([C@@H]2CC3=CNC4=CC=CC(=C34)C2=C1)C", 49, 52, "C H N O", False, False),
    ("mdma", "mdma", "CC(CC1=CC2=C(C=C1)OCO2)NC", 29, 30, "C H N O", False, True),
    ("morphine", "morphine", MORPHINE, 40, 44, "C H N O", False, False),
    ("morphine_hydrochloride", "morphine hydrochloride", MORPHINE + ".Cl", 42, 45, "C Cl H N O", False, False),
    ("nicotine", "nicotine", "CN1CCC[C@H]1C2=CN=CC=C2", 26, 27, "C H N", False, True),
    ("pcp", "pcp", "C1CCC(CC1)(C2=CC=CC=C2)N3CCCCC3", 43, 45, "C H N", False, True),
    ("psilocybin", "psilocybin", "CN(C)CCC1=CNC2=C1C(=CC=C2)OP(=O)([O-])[O-]", 34, 35, "C H N O P", False, False),
    ("alcohol_ethyl", "alcohol ethyl", "CCO", 9, 8, "C H O", True, True),
    ("atropine", "atropine", "CN1[C@@H]2CC[C@H]1C[C@H](C2)OC(=O)C(CO)C3=CC=CC=C3", 44, 46, "C H N O", True, True),
    ("dopamine", "dopamine", "C1=CC(=C(C=C1CCN)O)O", 22, 22, "C H N O", True, True),
    ("melatonin", "melatonin", "CC(=O)NCCC1=CNC2=C1C=C(C=C2)OC", 17, 18, "C N O", True, True),
    ("mescaline", "mescaline", "COC1=CC(=CC(=C1OC)OC)CCN", 32, 32, "C H N O", True, True),
    ("methadone", "methadone", "CCC(=O)C(CC(C)N(C)C)(C1=CC=CC=C1)C2=CC=CC=C2", 50, 51, "C H N O", True, True),
    ("dxm", "DXM", "CN1CC[C@@]23CCCC[C@@H]2[C@@H]1CC4=C3C=C(C=C4)OC", 45, 48, "C H N O", True, True),
    ("theobromine", "theobromine", "CN1C=NC2=C1C(=O)NC(=O)N2C", 21, 22, "C H N O", False, True),
]
FLAT = {"melatonin"}                       # 2D drawing, heavy atoms only

# Layout variety (by catalogue name).
SHORT_COUNTS = {"caffeine", "cocaine_hydrochloride", "d_amphetamine_ion", "ephedrine",
                "ketamine", "morphine", "pcp", "alcohol_ethyl", "mescaline", "theobromine"}
EMPTY_HEADER = {"caffeine", "d_methamphetamine", "heroin", "LSD", "nicotine",
                "alcohol_ethyl", "methadone"}
COMMENT_HEADER = {"2c_b", "cocaine", "ghb", "morphine_hydrochloride", "psilocybin",
                  "atropine", "melatonin", "theobromine"}
NO_FINAL_EOL = {"caffeine", "d_methamphetamine_ion", "LSD", "psilocybin", "dxm"}

CHARGE_CODE = {3: 1, 2: 2, 1: 3, -1: 5, -2: 6, -3: 7}


def dist(a, b):
    return math.sqrt(sum((p - q) ** 2 for p, q in zip(a, b)))


def diameter(pts):
    return max((dist(a, b) for i, a in enumerate(pts) for b in pts[i + 1:]), default=0.0)


def box(pts):
    return [max(p[k] for p in pts) - min(p[k] for p in pts) for k in range(3)]


def principal_axes(pts):
    """Centre pts and turn them onto their principal axes (longest along x),
    keeping the handedness so chiral centres stay as they are."""
    x = numpy.array(pts)
    x -= x.mean(axis=0)
    _, vec = numpy.linalg.eigh(x.T @ x)
    a1, a2 = vec[:, 2], vec[:, 1]
    a1, a2 = (a if a[numpy.argmax(abs(a))] > 0 else -a for a in (a1, a2))
    axes = numpy.array([a1, a2, numpy.cross(a1, a2)])
    return [tuple(map(float, p)) for p in x @ axes.T]


def embed(mol):
    """Conformers of mol (with hydrogens), lowest energy first."""
    params = AllChem.ETKDGv3()
    params.randomSeed = SEED
    params.numThreads = 1
    ids = list(AllChem.EmbedMultipleConfs(mol, CONFORMERS, params))
    if AllChem.MMFFHasAllMoleculeParams(mol):
        res = AllChem.MMFFOptimizeMoleculeConfs(mol, numThreads=1, maxIters=5000)
        field = "MMFF94"
    else:
        res = AllChem.UFFOptimizeMoleculeConfs(mol, numThreads=1, maxIters=5000)
        field = "UFF"
    order = sorted(ids, key=lambda i: (round(res[i][1], 6), i))
    return [[tuple(mol.GetConformer(i).GetAtomPosition(k)) for k in range(mol.GetNumAtoms())]
            for i in order], field


def sphere_dirs(n=600):
    """Evenly spread unit vectors (Fibonacci sphere), fixed order."""
    out = []
    for i in range(n):
        z = 1 - 2 * (i + 0.5) / n
        r, t = math.sqrt(1 - z * z), i * math.pi * (3 - math.sqrt(5))
        out.append((r * math.cos(t), r * math.sin(t), z))
    return out


def hcl_spots(mol, pts):
    """Places for H-Cl next to the amine nitrogen, best first: Cl 3.2 from N
    and at least 2.8 from every atom, H on the N-Cl line 1.28 from Cl (so it
    points at N) and at least 2.2 from every atom but N.  Directions closer
    to the N lone pair come first."""
    n = next(a.GetIdx() for a in mol.GetAtoms() if a.GetSymbol() == "N")
    pn = pts[n]
    lone = [0.0, 0.0, 0.0]
    for nb in mol.GetAtomWithIdx(n).GetNeighbors():
        for k in range(3):
            lone[k] += pn[k] - pts[nb.GetIdx()][k]
    ln = math.sqrt(sum(v * v for v in lone))
    lone = [v / ln for v in lone]
    for d in sorted(sphere_dirs(), key=lambda d: -sum(p * q for p, q in zip(d, lone))):
        cl = tuple(pn[k] + 3.2 * d[k] for k in range(3))
        h = tuple(pn[k] + (3.2 - 1.28) * d[k] for k in range(3))
        if all(dist(p, cl) >= 2.8 and (i == n or dist(p, h) >= 2.2) for i, p in enumerate(pts)):
            yield [h, cl]


def build_3d(smiles):
    """-> (atoms [(symbol, charge)], positions, bonds [(a, b, order)], field)"""
    base_smiles, hcl = (smiles[:-3], True) if smiles.endswith(".Cl") else (smiles, False)
    mol = Chem.AddHs(Chem.MolFromSmiles(base_smiles))
    confs, field = embed(mol)
    chosen = None
    for pts in confs:                      # lowest energy that fits the extent
        for extra in (hcl_spots(mol, pts) if hcl else [[]]):
            full = principal_axes(pts + extra)
            if max(box(full)) <= MAX_EXTENT:
                chosen = full
                break
        if chosen:
            break
    if chosen is None:
        raise SystemExit("no conformer of %s fits in %.1f units" % (smiles, MAX_EXTENT))
    atoms, bonds = table(mol)
    if hcl:
        n = len(atoms)
        atoms += [("H", 0), ("Cl", 0)]
        bonds.append((n + 1, n + 2, 1))
    return atoms, chosen, bonds, field


def table(mol):
    kek = Chem.Mol(mol)
    Chem.Kekulize(kek, clearAromaticFlags=True)
    atoms = [(a.GetSymbol(), a.GetFormalCharge()) for a in kek.GetAtoms()]
    bonds = [(b.GetBeginAtomIdx() + 1, b.GetEndAtomIdx() + 1, int(b.GetBondTypeAsDouble()))
             for b in kek.GetBonds()]
    return atoms, bonds


def build_flat(smiles):
    """Flat heavy-atom drawing, side chains flipped to the widest layout,
    long axis along x, every bond MELATONIN_BOND after rounding."""
    mol = Chem.MolFromSmiles(smiles)
    rdDepictor.SetPreferCoordGen(False)
    rdDepictor.Compute2DCoords(mol)
    conf = mol.GetConformer()
    base = [(conf.GetAtomPosition(i).x * MELATONIN_BOND / 1.5,
             conf.GetAtomPosition(i).y * MELATONIN_BOND / 1.5) for i in range(mol.GetNumAtoms())]
    hinges = []                            # acyclic bonds with something on both ends
    for b in mol.GetBonds():
        a, c = b.GetBeginAtom(), b.GetEndAtom()
        if not b.IsInRing() and a.GetDegree() > 1 and c.GetDegree() > 1:
            side = Chem.GetMolFrags(Chem.FragmentOnBonds(mol, [b.GetIdx()], addDummies=False),
                                    asMols=False)
            hinges.append((a.GetIdx(), c.GetIdx(),
                           next(f for f in side if c.GetIdx() in f)))
    best = None
    for mask in range(1 << len(hinges)):
        pts = list(base)
        for k, (i, j, side) in enumerate(hinges):
            if mask >> k & 1:              # mirror one side across the bond line
                (x1, y1), (x2, y2) = pts[i], pts[j]
                dx, dy = x2 - x1, y2 - y1
                l2 = dx * dx + dy * dy
                for s in side:
                    px, py = pts[s][0] - x1, pts[s][1] - y1
                    t = (px * dx + py * dy) / l2
                    pts[s] = (x1 + 2 * t * dx - px, y1 + 2 * t * dy - py)
        bonded = {frozenset((b.GetBeginAtomIdx(), b.GetEndAtomIdx())) for b in mol.GetBonds()}
        if any(dist(p, q) < 2.0 for i, p in enumerate(pts) for j, q in enumerate(pts)
               if i < j and frozenset((i, j)) not in bonded):
            continue
        w = diameter(pts)
        if best is None or w > best[0] + 1e-6:
            best = (w, pts)
    pts = best[1]
    i, j = max(((i, j) for i in range(len(pts)) for j in range(i + 1, len(pts))),
               key=lambda ij: dist(pts[ij[0]], pts[ij[1]]))
    angle0 = math.atan2(pts[j][1] - pts[i][1], pts[j][0] - pts[i][0])
    atoms, bonds = table(mol)
    for step in range(2000):               # tiny turns until rounding keeps 2.28
        a = -angle0 + (step // 2) * 1e-4 * (1 if step % 2 else -1)
        ca, sa = math.cos(a), math.sin(a)
        rot = [(x * ca - y * sa, x * sa + y * ca) for x, y in pts]
        mx, my = min(p[0] for p in rot), min(p[1] for p in rot)
        out = [(round(x - mx + 0.5, 4), round(y - my + 0.5, 4), 0.0) for x, y in rot]
        if all(round(dist(out[b - 1], out[c - 1]), 4) == MELATONIN_BOND for b, c, _ in bonds):
            return atoms, out, bonds, "2D"
    raise SystemExit("no rotation keeps the melatonin bonds at %.2f" % MELATONIN_BOND)


def num(v):
    return "%10.4f" % (round(v, 4) + 0.0)  # + 0.0 turns -0.0 into 0.0


def mol_text(entry, atoms, pts, bonds, field):
    name, title, _, _, _, _, crlf, mend = entry
    short = name in SHORT_COUNTS
    dim = "2D" if field == "2D" else "3D"
    if name in EMPTY_HEADER:
        header = ["", ""]
    elif name in COMMENT_HEADER:
        header = ["  RDKit          " + dim,
                  "%s geometry, tools/make_molecules.py" % ("depiction" if dim == "2D" else field)]
    else:
        header = ["  RDKit          " + dim, ""]
    lines = [title] + header
    if short:
        lines.append("%3d%3d  0  0  0" % (len(atoms), len(bonds)))
    else:
        lines.append("%3d%3d  0  0  0  0  0  0  0  0999 V2000" % (len(atoms), len(bonds)))
    for (sym, charge), p in zip(atoms, pts):
        tail = "  0  0  0" if short else "  0  0  0  0  0  0  0  0  0  0"
        lines.append("%s%s%s %-3s 0%3d%s" % (num(p[0]), num(p[1]), num(p[2]), sym,
                                            CHARGE_CODE.get(charge, 0), tail))
    for a, b, order in bonds:
        lines.append("%3d%3d%3d  0" % (a, b, order) + ("  0  0" if short else ""))
    if mend:
        lines.append("M  END")
    eol = "\r\n" if crlf else "\n"
    return eol.join(lines) + ("" if name in NO_FINAL_EOL else eol)


def path_of(name):
    return os.path.join(OUT_DIR, name.upper() + ".mol")


# ---- check: read every file the way the saver does (words split at spaces)

def reader_lines(text):
    lines, cur, i = [], "", 0
    while i < len(text):
        ch = text[i]
        if ch in "\r\n":
            lines.append(cur)
            cur = ""
            i += 2 if text[i:i + 2] == "\r\n" else 1
        else:
            cur += ch
            i += 1
    if cur:
        lines.append(cur)
    return lines


def words(line):
    return [w for w in line.lstrip(" ").split(" ") if w]


def check(entry):
    name, title, smiles, n_atoms, n_bonds, elements, crlf, mend = entry
    raw = open(path_of(name), "rb").read()
    assert raw.isascii(), name
    text = raw.decode("ascii")
    body = text.replace("\r\n", "")
    assert ("\r" not in body and "\n" not in body) if crlf else ("\r" not in text), name + ": line ends"
    lines = reader_lines(text)
    assert lines[0].lstrip(" ") == title, name + ": title"
    na, nb = int(words(lines[3])[0]), int(words(lines[3])[1])
    assert (na, nb) == (n_atoms, n_bonds), name + ": counts"
    assert len(lines) == 4 + na + nb + (1 if mend else 0), name + ": line count"
    assert (lines[-1] == "M  END") == mend, name + ": M  END"
    pts, syms = [], []
    for line in lines[4:4 + na]:
        w = words(line)
        pts.append(tuple(float(v) for v in w[:3]))
        syms.append(w[3])
    assert sorted(set(syms)) == elements.split(), name + ": elements"
    assert all(abs(v) < 24 for p in pts for v in p), name + ": coordinate range"
    bonds = []
    for line in lines[4 + na:4 + na + nb]:
        w = words(line)
        a, b = int(w[0]) - 1, int(w[1]) - 1
        assert 0 <= a < na and 0 <= b < na and a != b, name + ": bond atoms"
        bonds.append((a, b))
    lengths = [dist(pts[a], pts[b]) for a, b in bonds]
    if name in FLAT:
        assert all(p[2] == 0 for p in pts), name + ": flat"
        assert all(round(l, 4) == MELATONIN_BOND for l in lengths), name + ": bond length"
    else:
        assert all(0.8 <= l <= 2.3 for l in lengths), name + ": bond length %.3f..%.3f" % (
            min(lengths), max(lengths))
    # connectivity: one piece, or two for the hydrochlorides (the H-Cl pair)
    parent = list(range(na))

    def root(i):
        while parent[i] != i:
            i = parent[i]
        return i
    for a, b in bonds:
        parent[root(a)] = root(b)
    pieces = len({root(i) for i in range(na)})
    assert pieces == (2 if smiles.endswith(".Cl") else 1), name + ": %d pieces" % pieces
    linked = set(map(frozenset, bonds))
    close = min(dist(pts[i], pts[j]) for i in range(na) for j in range(i + 1, na)
                if frozenset((i, j)) not in linked)
    assert close >= 0.7, name + ": non-bonded atoms %.2f apart" % close
    size = box(pts)
    extent = max(size)
    if name in FLAT:
        assert 18.0 <= size[0] <= 19.0, name + ": width"
    else:
        assert extent <= MAX_EXTENT + 0.001, name + ": extent %.2f" % extent
    # the text still describes the molecule (RDKit reads it back, stereo included)
    block = "\n".join(lines) + ("" if mend else "\nM  END") + "\n"
    back = Chem.MolFromMolBlock(block, removeHs=False)
    if name not in FLAT:
        Chem.AssignStereochemistryFrom3D(back)
    back, src = Chem.RemoveHs(back), Chem.MolFromSmiles(smiles)
    for atom in src.GetAtoms():            # centres the SMILES leaves open stay open
        if not atom.GetChiralTag():
            back.GetAtomWithIdx(atom.GetIdx()).SetChiralTag(atom.GetChiralTag())
    assert Chem.MolToSmiles(back) == Chem.MolToSmiles(src), name + ": read-back differs"
    print("%2d %-22s atoms %2d bonds %2d  lengths %.3f..%.3f  box %5.2f x %5.2f x %5.2f  %s%s%s" % (
        CATALOGUE.index(entry), name, na, nb, min(lengths), max(lengths), *size,
        "CRLF" if crlf else "LF  ", "  M END" if mend else "       ",
        "" if text.endswith(("\n", "\r")) else "  (no final line end)"))


def main():
    if "--check" not in sys.argv[1:]:
        os.makedirs(OUT_DIR, exist_ok=True)
        for entry in CATALOGUE:
            build = build_flat if entry[0] in FLAT else build_3d
            text = mol_text(entry, *build(entry[2]))
            with open(path_of(entry[0]), "wb") as f:
                f.write(text.encode("ascii"))
    for entry in CATALOGUE:
        check(entry)
    print("all %d molecule texts check out" % len(CATALOGUE))


if __name__ == "__main__":
    main()
