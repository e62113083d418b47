#!/usr/bin/python3
"""Paints the eye pictures: the large sliding sprite and the small atom decal.

Everything is procedural and seeded, so a re-run writes identical files.
The eye is described in "eye units" (half the width of the lid opening is
1.0, y grows downwards) and rendered through a view window, so the large
and the small picture come from one and the same painting.

Run:  /usr/bin/python3 tools/make_eye.py
"""
from pathlib import Path

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

OUT = Path(__file__).resolve().parent.parent / "resources" / "pictures"
SEED = 1130709
DOMAIN = 2.0  # noise fields cover [-DOMAIN, DOMAIN] in eye units

IRIS_C = (0.03, -0.035)
IRIS_R = 0.405
PUPIL_R = 0.36  # as a fraction of the iris radius


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def mix(a, b, t):
    t = t[..., None] if np.ndim(t) else t
    return a + (b - a) * t


def rgb(*c):
    return np.array(c, dtype=np.float32) / 255.0


def sample(tex, u, v, wrap_u=False):
    """Smooth bilinear lookup; u runs along columns, v along rows."""
    h, w = tex.shape
    if wrap_u:
        u = np.mod(u, w)
    else:
        u = np.clip(u, 0, w - 1.0001)
    v = np.clip(v, 0, h - 1.0001)
    u0 = np.floor(u).astype(np.int32)
    v0 = np.floor(v).astype(np.int32)
    fu = u - u0
    fv = v - v0
    fu = fu * fu * (3 - 2 * fu)
    fv = fv * fv * (3 - 2 * fv)
    u1 = (u0 + 1) % w if wrap_u else u0 + 1
    v1 = v0 + 1
    a = tex[v0, u0] * (1 - fu) + tex[v0, u1] * fu
    b = tex[v1, u0] * (1 - fu) + tex[v1, u1] * fu
    return a * (1 - fv) + b * fv


class Field:
    """Value-noise octaves fixed in eye units, independent of resolution."""

    def __init__(self, seed, grids, gains):
        rng = np.random.default_rng(seed)
        self.octaves = [(rng.random((n + 1, n + 1)).astype(np.float32) * 2 - 1, n, g)
                        for n, g in zip(grids, gains)]
        self.norm = sum(gains)

    def __call__(self, x, y):
        acc = 0.0
        for tex, n, g in self.octaves:
            u = (x + DOMAIN) / (2 * DOMAIN) * n
            v = (y + DOMAIN) / (2 * DOMAIN) * n
            acc = acc + g * sample(tex, u, v)
        return acc / self.norm


class Polar:
    """Noise in (angle, radius) space: fine across angles, long along radii."""

    def __init__(self, seed, layers):
        rng = np.random.default_rng(seed)
        self.layers = [(rng.random((nr, nt)).astype(np.float32) * 2 - 1, nr, nt, g)
                       for nr, nt, g in layers]
        self.norm = sum(g for *_, g in layers)

    def __call__(self, theta, r):
        acc = 0.0
        for tex, nr, nt, g in self.layers:
            acc = acc + g * sample(tex, theta / (2 * np.pi) * nt, r * (nr - 1), wrap_u=True)
        return acc / self.norm


FIELDS = {
    "blotch": Field(SEED + 1, [3, 6, 12, 24], [1.0, 0.6, 0.35, 0.2]),
    "texture": Field(SEED + 2, [90, 180], [1.0, 0.6]),
    "pores": Field(SEED + 3, [420, 700], [1.0, 0.7]),
    "scl": Field(SEED + 4, [10, 30], [1.0, 0.5]),
}
FIBRES = Polar(SEED + 5, [(5, 180, 0.9), (9, 420, 0.7), (16, 900, 0.5), (30, 1800, 0.35),
                          (50, 3000, 0.2)])
IRIS_LOW = Polar(SEED + 6, [(4, 24, 1.0), (7, 60, 0.6)])
CRYPTS = Polar(SEED + 7, [(10, 70, 1.0), (18, 140, 0.5)])
RUFF = Polar(SEED + 8, [(2, 90, 1.0), (2, 240, 0.5)])


# ---------------------------------------------------------------- geometry

def lid_curves(x):
    """Upper and lower edge of the lid opening at x (eye units)."""
    xc = np.clip(x, -1.0, 1.0)
    base = -0.05 * xc
    t = np.clip(1.0 - xc * xc, 0.0, None)
    x2 = xc * xc
    # the inner corner is a rounded pocket; finite slopes keep the outer one sharp
    inner = smoothstep(0.0, -1.0, xc)
    upper = base - 0.395 * t ** (1.0 - 0.35 * inner) * (1.0 + 0.75 * x2 * (1 - inner)) * (1.0 - 0.08 * xc)
    lower = base + 0.33 * t ** (1.0 - 0.45 * inner) * (1.0 + 0.25 * x2 * (1 - inner)) * (1.0 + 0.10 * xc)
    return upper, lower


def crease_curve(x):
    xc = np.clip(x / 1.15, -1.0, 1.0)
    return -0.05 * x - 0.72 * (1.0 - xc * xc) * (1.0 + 0.9 * xc * xc) - 0.02


def brow_curve(x):
    return -1.30 - 0.20 * np.clip(1.0 - ((x - 0.25) / 1.5) ** 2, 0, None)


def height_field(X, Y, lo):
    """Skin relief: the eyeball under the lids, the crease, brow bone, pores."""
    r2 = ((X - 0.02) / 1.6) ** 2 + ((Y + 0.08) / 1.15) ** 2
    h = 0.30 * np.clip(1 - r2, 0, None) ** 2
    cy = crease_curve(X)
    win = 1 - smoothstep(0.8, 1.15, np.abs(X - 0.05))
    h = h - 0.045 * np.exp(-((Y - cy) / 0.07) ** 2) * win
    h = h + 0.012 * smoothstep(cy - 0.02, cy - 0.2, Y) * win  # fold above crease
    # lower lid cushion and the groove beneath it
    ly = lo + 0.09
    h = h + 0.022 * np.exp(-((Y - ly) / 0.06) ** 2) * (1 - smoothstep(0.8, 1.1, np.abs(X)))
    h = h - 0.03 * np.exp(-((Y - (lo + 0.33)) / 0.09) ** 2) * np.exp(-((X + 0.2) / 0.9) ** 2)
    h = h + 0.22 * np.exp(-((Y - brow_curve(X) - 0.05) / 0.38) ** 2)
    h = h + 0.0005 * FIELDS["pores"](X, Y) + 0.0012 * FIELDS["texture"](X, Y)
    return h


# ------------------------------------------------------------- vector bits

def bezier(p0, p1, p2, n):
    s = np.linspace(0, 1, n)[:, None]
    return (1 - s) ** 2 * p0 + 2 * (1 - s) * s * p1 + s ** 2 * p2


def tapered(pts, w0, w1):
    """Polygon of a stroke along pts, w0 wide at the root, w1 at the tip."""
    d = np.gradient(pts, axis=0)
    d /= np.linalg.norm(d, axis=1, keepdims=True) + 1e-9
    nrm = np.stack([-d[:, 1], d[:, 0]], axis=1)
    s = np.linspace(0, 1, len(pts))[:, None]
    w = (w0 * (1 - s) ** 0.9 + w1 * s) / 2
    left = pts + nrm * w
    right = pts - nrm * w
    return np.concatenate([left, right[::-1]])


def lash_strokes():
    """Upper and lower lashes as (polygon-in-eye-units, tone) pairs."""
    rng = np.random.default_rng(SEED + 20)
    strokes = []
    n_up = 170
    clump_tip = prev_root = None
    for i in range(n_up):
        t = 0.015 + 0.97 * (i + rng.random()) / n_up
        x = -1 + 2 * t
        up, _ = lid_curves(np.array(x))
        root = np.array([x, float(up) - 0.008 + rng.normal(0, 0.006)])
        # inner lashes lean towards the nose, outer ones sweep out to the temple
        ang = np.radians(-18 + 88 * t ** 1.5 + rng.normal(0, 11))
        # seen from the front the middle lashes point at the camera and look short
        fore = 0.6 + 0.4 * abs(t - 0.42) / 0.58
        length = (0.14 + 0.30 * np.sin(np.pi * min(1.0, 0.12 + t)) ** 0.7) * fore * rng.uniform(0.6, 1.3)
        tip = root + length * np.array([np.sin(ang), -np.cos(ang)])
        # neighbours share their tips now and then: lashes grow in clumps
        if clump_tip is not None and rng.random() < 0.5:
            tip = 0.5 * tip + 0.5 * (clump_tip + 0.5 * (root - prev_root))
        clump_tip, prev_root = tip, root
        # they leave the lid forwards, so their base dips over the opening
        dip = length * rng.uniform(0.12, 0.26) * smoothstep(0.0, 0.3, t)
        ctrl = root + np.array([0.5 * (tip[0] - root[0]) + rng.normal(0, 0.012), dip])
        pts = bezier(root, ctrl, tip, 20)
        strokes.append((tapered(pts, rng.uniform(0.008, 0.012), 0.0012), rng.random()))
    # the dense dark base of the lashes along the lid margin
    xs = np.linspace(-0.97, 0.99, 60)
    ups, _ = lid_curves(xs)
    line = np.stack([xs, ups - 0.004], axis=1)
    w = 0.013 * np.sin(np.pi * (xs + 0.97) / 1.96) ** 0.5 + 0.003
    d = np.gradient(line, axis=0)
    d /= np.linalg.norm(d, axis=1, keepdims=True)
    nrm = np.stack([-d[:, 1], d[:, 0]], axis=1)
    poly = np.concatenate([line + nrm * w[:, None] / 2, (line - nrm * w[:, None] / 2)[::-1]])
    strokes.append((poly, 0.9))
    n_lo = 48
    for i in range(n_lo):
        t = 0.10 + 0.86 * (i + rng.random()) / n_lo
        x = -1 + 2 * t
        _, lo = lid_curves(np.array(x))
        root = np.array([x, float(lo) + 0.033])
        ang = np.radians(180 - (-20 + 60 * t) + rng.normal(0, 8))
        length = (0.05 + 0.10 * np.sin(np.pi * t)) * rng.uniform(0.6, 1.2)
        tip = root + length * np.array([np.sin(ang), -np.cos(ang)])
        ctrl = root + 0.5 * (tip - root) + np.array([0.01, -0.012])
        pts = bezier(root, ctrl, tip, 10)
        strokes.append((tapered(pts, rng.uniform(0.004, 0.006), 0.001), 0.5 + 0.5 * rng.random()))
    return strokes


def brow_strokes():
    rng = np.random.default_rng(SEED + 21)
    strokes = []
    for _ in range(900):
        x = rng.uniform(-1.2, 1.45)
        s = (x + 1.2) / 2.65
        thick = 0.24 * (1 - s) + 0.07 * s
        y = brow_curve(np.array(x)) + rng.uniform(-0.5, 0.5) * thick
        dy = (brow_curve(np.array(x + 0.01)) - brow_curve(np.array(x - 0.01))) / 0.02
        along = np.arctan2(float(dy), 1.0)
        if s < 0.15:
            ang = np.radians(-80 + 200 * s) + rng.normal(0, 0.2)
        else:
            off = (float(y) - float(brow_curve(np.array(x)))) / thick
            ang = along - 0.35 * off + rng.normal(0, 0.12) - 0.15
        length = rng.uniform(0.10, 0.22)
        root = np.array([x, float(y)])
        tip = root + length * np.array([np.cos(ang), np.sin(ang)])
        ctrl = root + 0.5 * (tip - root) + np.array([0, -0.015])
        strokes.append((tapered(bezier(root, ctrl, tip, 8), 0.009, 0.002), rng.random()))
    return strokes


def vein_paths():
    rng = np.random.default_rng(SEED + 22)
    paths = []
    for side in (-1, 1):
        for _ in range(9):
            p = np.array([side * rng.uniform(0.78, 0.98), rng.uniform(-0.2, 0.15)])
            d = np.array([-side * 1.0, rng.normal(0, 0.4)])
            pts = [p.copy()]
            for _ in range(int(rng.integers(10, 26))):
                d = d / np.linalg.norm(d)
                d = d + rng.normal(0, 0.5, 2)
                d[0] = -side * abs(d[0])
                p = p + 0.022 * d / np.linalg.norm(d)
                pts.append(p.copy())
            paths.append((np.array(pts), rng.uniform(0.002, 0.004)))
    return paths


LASHES = lash_strokes()
BROW = brow_strokes()
VEINS = vein_paths()


def stroke_mask(size, strokes, to_px, tone_cut=None):
    """Draw strokes (eye units) into an 'L' coverage mask."""
    img = Image.new("L", size, 0)
    dr = ImageDraw.Draw(img)
    for poly, tone in strokes:
        if tone_cut is not None and not tone_cut(tone):
            continue
        pp = to_px(poly)
        dr.polygon([tuple(p) for p in pp], fill=255)
    return img


# ---------------------------------------------------------------- painting

def paint(width, height, cx, cy, scale):
    """Render the eye; (cx, cy) is the eye centre in pixels, scale px per unit."""
    px = 1.0 / scale
    xs = (np.arange(width, dtype=np.float32) + 0.5 - cx) / scale
    ys = (np.arange(height, dtype=np.float32) + 0.5 - cy) / scale
    X, Y = np.meshgrid(xs, ys)

    def to_px(p):
        return np.stack([p[:, 0] * scale + cx, p[:, 1] * scale + cy], axis=1)

    up, lo = lid_curves(X)

    # --- skin with relief lighting
    H = height_field(X, Y, lo)
    gy, gx = np.gradient(H, px)
    n = np.stack([-gx, -gy, np.ones_like(gx)], axis=-1)
    n /= np.linalg.norm(n, axis=-1, keepdims=True)
    L = np.array([-0.30, -0.55, 0.78])
    L /= np.linalg.norm(L)
    ndl = np.clip(n @ L, 0, 1)
    Hh = np.array([-0.15, -0.27, 1.78])
    Hh /= np.linalg.norm(Hh)
    sheen = np.clip(n @ Hh, 0, 1) ** 40

    blotch = FIELDS["blotch"](X, Y)
    skin = mix(rgb(242, 212, 194), rgb(232, 196, 178), 0.5 + 0.5 * blotch)
    e = np.sqrt((X / 1.15) ** 2 + ((Y + 0.1) / 0.62) ** 2)
    redness = np.exp(-(np.clip(e - 0.85, 0, None) / 0.35) ** 2) * (0.40 + 0.2 * blotch)
    skin = mix(skin, rgb(226, 168, 158), redness)
    under = np.exp(-((Y - (lo + 0.28)) / 0.16) ** 2) * np.exp(-((X + 0.15) / 0.9) ** 2) * (Y > lo)
    skin = mix(skin, rgb(196, 150, 150), 0.45 * under)
    shade = 0.42 + 0.68 * ndl
    warm = mix(rgb(150, 70, 60), rgb(255, 255, 255), smoothstep(0.3, 0.9, shade))
    skin = skin * shade[..., None] * warm
    skin = skin + (0.10 * sheen)[..., None]

    # lash line on the upper margin and the wet rim of the lower lid
    du = up - Y
    inside_x = 1 - smoothstep(0.96, 1.02, np.abs(X))
    skin = skin * (1 - 0.55 * np.exp(-(np.clip(du, 0, None) / 0.02) ** 2) * (du > -px) * inside_x)[..., None]
    # the fold running out of the outer corner
    fold = np.exp(-((Y - up + 0.004) / 0.012) ** 2) * smoothstep(0.97, 1.0, X) * (1 - smoothstep(1.0, 1.14, X))
    skin = skin * (1 - 0.35 * fold)[..., None]
    dl = Y - lo
    rim = smoothstep(-px, px, dl) * (1 - smoothstep(0.030, 0.042, dl)) * (1 - smoothstep(0.9, 1.02, np.abs(X)))
    rim_col = mix(rgb(214, 138, 132), rgb(246, 210, 204), np.exp(-((dl - 0.010) / 0.0045) ** 2))
    skin = mix(skin, rim_col, rim * 0.9)
    skin = skin * (1 - 0.3 * np.exp(-((dl - 0.036) / 0.008) ** 2) * inside_x)[..., None]

    # --- eyeball
    ix, iy = IRIS_C
    dx, dy = X - ix, Y - iy
    d = np.sqrt(dx * dx + dy * dy)
    rn = d / IRIS_R
    theta = np.arctan2(dy, dx)

    sn = FIELDS["scl"](X, Y)
    sclera = mix(rgb(248, 246, 242), rgb(236, 232, 230), 0.5 + 0.5 * sn)
    corner = smoothstep(0.5, 1.0, np.abs(X))
    sclera = mix(sclera, rgb(226, 184, 176), 0.5 * corner ** 1.5)
    sph = np.sqrt(np.clip(1 - ((X - ix) / 1.3) ** 2 - ((Y - iy) / 1.1) ** 2, 0, None))
    sclera = sclera * (0.70 + 0.30 * sph ** 0.8)[..., None]
    # red veins on the white, strongest near the corners
    vm = Image.new("L", (width, height), 0)
    vd = ImageDraw.Draw(vm)
    for pts, w in VEINS:
        pp = to_px(pts)
        vd.line([tuple(p) for p in pp], fill=255, width=max(1, int(round(w * scale))), joint="curve")
    vm = vm.filter(ImageFilter.GaussianBlur(max(0.5, 0.004 * scale)))
    veins = np.asarray(vm, dtype=np.float32) / 255.0 * smoothstep(0.3, 0.95, np.abs(X - ix))
    sclera = mix(sclera, rgb(200, 96, 92), 0.32 * veins)

    # iris: radial fibres, amber collarette, green periphery, dark limbus
    wob = 0.035 * np.sin(7 * theta + 11 * rn) + 0.02 * np.sin(13 * theta - 7 * rn)
    fib = FIBRES(theta + wob, rn)
    low = IRIS_LOW(theta, rn)
    coll_r = 0.60 + 0.07 * RUFF(theta, 0.5 + 0 * rn) + 0.02 * np.sin(24 * theta)
    amber = 1 - smoothstep(coll_r - 0.08, coll_r + 0.10, rn + 0.08 * fib)
    green = mix(rgb(102, 118, 72), rgb(80, 98, 64), 0.5 + 0.5 * low)
    gold = rgb(132, 118, 66)
    green = mix(green, gold, 0.5 * smoothstep(0.9, 0.6, rn))
    brown = mix(rgb(128, 90, 48), rgb(96, 64, 34), 0.5 + 0.5 * low)
    iris = mix(green, brown, amber)
    iris = iris * (1 + 0.6 * fib)[..., None]
    bright = smoothstep(0.3, 0.8, fib)
    iris = mix(iris, rgb(196, 186, 146), 0.35 * bright * (1 - amber) + 0.2 * bright * amber)
    crypt = smoothstep(0.35, 0.6, CRYPTS(theta, rn)) * smoothstep(0.5, 0.65, rn) * (1 - smoothstep(0.8, 0.9, rn))
    iris = iris * (1 - 0.45 * crypt)[..., None]
    furrow = sum(np.exp(-((rn - r0) / 0.012) ** 2) for r0 in (0.74, 0.82, 0.9))
    iris = iris * (1 - 0.25 * furrow * (0.5 + 0.5 * low))[..., None]
    limbus = smoothstep(0.78, 1.0, rn)
    iris = mix(iris, rgb(40, 50, 40), 0.75 * limbus ** 1.5)
    pr = PUPIL_R * (1 + 0.02 * RUFF(theta, 0.2 + 0 * rn))
    ruff = np.exp(-((rn - pr - 0.03) / 0.025) ** 2)
    iris = mix(iris, rgb(60, 34, 18), 0.7 * ruff)
    pupil = 1 - smoothstep(pr - 0.01, pr + 0.015, rn)
    iris = mix(iris, rgb(10, 9, 11) * (1 + 0.5 * rn[..., None]), pupil)
    # soft gloss of the cornea over the upper left
    gl = np.exp(-(((X - ix + 0.18) / 0.35) ** 2 + ((Y - iy + 0.2) / 0.25) ** 2))
    iris = iris + (0.06 * gl)[..., None]

    iris_a = 1 - smoothstep(0.985 - 1.5 * px / IRIS_R, 1.015 + 1.5 * px / IRIS_R, rn)
    ball = mix(sclera, iris, iris_a)
    # the upper lid and its lashes shade the top of the ball
    lid_sh = np.exp(-np.clip(Y - up, 0, None) / 0.07)
    ball = ball * (1 - 0.6 * lid_sh)[..., None]
    ball = ball * (1 - 0.12 * smoothstep(0.1, -0.35, Y - iy))[..., None]
    low_sh = np.exp(-np.clip(lo - Y, 0, None) / 0.03)
    ball = ball * (1 - 0.15 * low_sh)[..., None]
    # wet line along the lower lid
    ball = ball + (0.25 * np.exp(-((lo - Y - 0.012) / 0.006) ** 2) * (np.abs(X) < 0.95))[..., None]
    # the caruncle in the inner corner
    car = np.exp(-(((X + 0.95) / 0.085) ** 2 + ((Y - 0.055) / 0.075) ** 4))
    ball = mix(ball, rgb(212, 134, 128), np.clip(1.4 * car, 0, 1))
    plica = np.exp(-((X + 0.80 + 0.1 * (Y - 0.05) ** 2) / 0.03) ** 2)
    ball = mix(ball, rgb(228, 176, 170), 0.35 * plica)
    carh = np.exp(-(((X + 0.94) / 0.018) ** 2 + ((Y - 0.025) / 0.010) ** 2))
    ball = ball + (0.22 * carh)[..., None]
    # reflections of a bright window
    hx, hy = ix - 0.27 * IRIS_R, iy - 0.30 * IRIS_R
    hr = ((np.abs(X - hx) / 0.050) ** 4 + (np.abs(Y - hy) / 0.042) ** 4) ** 0.25
    hl = 1 - smoothstep(0.55, 1.0, hr)
    ball = mix(ball, rgb(252, 252, 250), 0.92 * hl)
    hl2 = np.exp(-(((X - (ix + 0.22 * IRIS_R)) / 0.025) ** 2 + ((Y - (iy + 0.30 * IRIS_R)) / 0.02) ** 2))
    ball = ball + (0.35 * hl2)[..., None]

    open_a = smoothstep(-px, px, Y - up) * smoothstep(-px, px, lo - Y) * smoothstep(0, 2 * px, lo - up)
    img = mix(skin, ball, open_a)

    # --- hair: brow, then lashes (brown ones first, darker on top)
    size = (width, height)
    for strokes, cols in ((BROW, (rgb(112, 82, 60), rgb(58, 40, 30))),
                          (LASHES, (rgb(70, 48, 38), rgb(22, 16, 15)))):
        for cut, col in zip(((lambda t: t < 0.35), (lambda t: t >= 0.35)), cols):
            m = stroke_mask(size, strokes, to_px, cut)
            m = m.filter(ImageFilter.GaussianBlur(max(0.35, 0.0012 * scale)))
            a = np.asarray(m, dtype=np.float32) / 255.0 * (0.85 if strokes is BROW else 0.95)
            img = mix(img, col, a)

    return np.clip(img, 0, 1)


def to_image(a):
    return Image.fromarray((np.clip(a, 0, 1) * 255 + 0.5).astype(np.uint8), "RGB")


def grain(a, seed, amount):
    rng = np.random.default_rng(seed)
    return a + rng.normal(0, amount, a.shape[:2]).astype(np.float32)[..., None]


def make_large():
    ss = 2
    w, h = 1130, 709
    scale = 335.0
    a = paint(w * ss, h * ss, 560 * ss, 392 * ss, scale * ss)
    img = to_image(a).resize((w, h), Image.LANCZOS)
    a = np.asarray(img, dtype=np.float32) / 255.0
    a = grain(a, SEED + 30, 0.008)
    # fade into white in a soft oval
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    dd = np.sqrt(((xx + 0.5 - 562) / 555) ** 2 + ((yy + 0.5 - 362) / 350) ** 2)
    wgt = 1 - smoothstep(0.55, 1.0, dd)
    a = mix(np.ones_like(a), a, wgt)
    return to_image(a)


def make_small():
    # a wider window of the same painting: eye, brow and the skin around it
    w, h = 65, 51
    ss = 8
    x0, x1 = -1.60, 1.62
    scale = w * ss / (x1 - x0)
    y_top = -1.72
    a = paint(w * ss, h * ss, -x0 * scale, -y_top * scale, scale)
    return to_image(a).resize((w, h), Image.LANCZOS)


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    make_large().save(OUT / "eye.jpg", quality=92)
    make_small().save(OUT / "eye_small.jpg", quality=95)
    print("wrote", OUT / "eye.jpg", "and", OUT / "eye_small.jpg")


if __name__ == "__main__":
    main()
