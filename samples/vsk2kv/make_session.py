#!/usr/bin/env python3
"""Writes spectral-element session files (.rea) and field files (.fld) of our
own making: structured boxes of quadrilaterals or hexahedra, a quarter ring
with curved walls, optionally in two element groups.

  make_session.py ring2d BASE               quarter ring, 3 x 2 elements, curved walls, field file
  make_session.py box3d NX NY NZ BASE [--groups] [--heat] [--field]
  make_session.py box2d NX NY BASE [--groups] [--heat] [--field]
  make_session.py stack2d N BASE            N identical unit squares, every face a wall
"""
import math
import sys


def header_card(i, group):
    text = "            ELEMENT %5d [%5dA]  GROUP" % (i, i)
    return text[:44].ljust(44) + "%5d" % group


def reals(values):
    return "".join("%14.6e" % v for v in values)


def condition_card(code, element, face, values):
    # Code in columns 2-4, element and face in 5-11, reals from column 12 on.
    return " %-3s%5d%1d " % (code, element % 100000, face % 10) + reals(values)


def write_session(path, dim, elements, curves, fluid, thermal, flow=True, heat=False,
                  order=6, transient=False):
    """elements: [(group, [(x, y, z) per corner])]; curves: [(edge, element, value, type)];
    fluid/thermal: [[(code, [5 reals]) per face] per element]."""
    out = []
    out.append("****** PARAMETERS *****")
    out.append("   2.610000      VESKAR VERSION")
    out.append("   %d DIMENSIONAL RUN" % dim)
    out.append("  20 PARAMETERS FOLLOW")
    for p in range(1, 21):
        value = float(order + 1) if p == 20 else (1.0 if p in (1, 2) else 0.0)
        out.append("  %10.5f     P%03d" % (value, p))
    out.append("   0  Lines of passive scalar data follows")
    switches = [("IFFLOW", flow), ("IFHEAT", heat), ("IFTRAN", transient), ("IFNAV", True),
                ("IFTMSH", False), ("IFAXIS", False), ("IFSTRS", False), ("IFSPLIT", False),
                ("IFMGRID", False), ("IFMODEL", False), ("IFKEPS", False), ("IFMVBD", False),
                ("IFCHAR", False)]
    out.append("  %2d   LOGICAL SWITCHES FOLLOW" % len(switches))
    for name, on in switches:
        out.append(" %s     %s" % ("T" if on else "F", name))
    out.append("   2.00000       2.00000      -1.00000      -1.00000     XFAC,YFAC,XZERO,YZERO")
    out.append(" **MESH DATA** 1st line is X of corner 1,2,3,4. 2nd line is Y.")
    out.append("  %6d %6d %6d           NEL,NDIM,NELV" % (len(elements), dim, len(elements)))
    for i, (group, corners) in enumerate(elements, 1):
        out.append(header_card(i, group))
        if dim == 2:
            out.append(reals([c[0] for c in corners[:4]]))
            out.append(reals([c[1] for c in corners[:4]]))
        else:
            for half in (corners[:4], corners[4:]):
                for axis in range(3):
                    out.append(reals([c[axis] for c in half]))
    out.append("  ***** CURVED SIDE DATA *****")
    out.append("  %5d Curved sides follow IEDGE,IEL,CURVE(I),I=1,5, CCURVE" % len(curves))
    for edge, element, value, kind in curves:
        digit = str(edge) if edge < 10 else "abc"[edge - 10]
        out.append(digit + "%5d" % element + "%14.6f" % value + "%14.6f" % 0 * 4 + " " + kind)
    out.append("  ***** BOUNDARY CONDITIONS *****")
    for title, block, on in (("FLUID", fluid, flow), ("THERMAL", thermal, heat)):
        if not on:
            out.append("  ***** NO %s BOUNDARY CONDITIONS *****" % title)
            continue
        out.append("  ***** %s   BOUNDARY CONDITIONS *****" % title)
        for e, faces in enumerate(block, 1):
            for f, (code, values) in enumerate(faces, 1):
                out.append(condition_card(code, e, f, values))
    out.append("   0 PRESOLVE/RESTART OPTIONS  *****")
    out.append("   7         INITIAL CONDITIONS *****")
    out.append(" ***** END OF SESSION *****")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def field_header(nel, n, dim, time, step, letters):
    text = "%6d %2d %2d %2d %13.6E %6d" % (nel, n, n, n if dim == 3 else 1, time, step)
    text = text.ljust(36)
    columns = {"X": 37, "U": 43, "P": 45, "T": 47, "1": 49}
    chars = [" "] * 13
    for letter in letters:
        chars[columns[letter] - 37] = letter
    return text + "".join(chars)


def write_field(path, dim, elements, n, dumps, letters="XUP"):
    """Values of a smooth made-up flow at n points per direction per element."""
    lines = []
    for d, time in enumerate(dumps):
        lines.append(field_header(len(elements), n, dim, time, 10 * (d + 1), letters))
        for _ in range((len(elements) - 1) // 6 + 1):
            lines.append("  0.000000E+00  0.000000E+00  0.000000E+00")
        for group, corners in elements:
            for k in range(n if dim == 3 else 1):
                for j in range(n):
                    for i in range(n):
                        u, v = i / (n - 1), j / (n - 1)
                        w = k / (n - 1) if dim == 3 else 0.0
                        p = [0.0, 0.0, 0.0]
                        # Bilinear (trilinear) map of the element's corners.
                        if dim == 2:
                            ws = [(1 - u) * (1 - v), u * (1 - v), u * v, (1 - u) * v]
                        else:
                            b = [(1 - u) * (1 - v), u * (1 - v), u * v, (1 - u) * v]
                            ws = [x * (1 - w) for x in b] + [x * w for x in b]
                        for c, weight in zip(corners, ws):
                            for a in range(3):
                                p[a] += weight * c[a]
                        x, y, z = p
                        vals = []
                        if "X" in letters:
                            vals += [x, y] + ([z] if dim == 3 else [])
                        if "U" in letters:
                            vals += [-y * (1 + time), x * (1 + time)] + ([0.5 * z] if dim == 3 else [])
                        if "P" in letters:
                            vals.append(100.0 * (x * x + y * y) + time)
                        if "T" in letters:
                            vals.append(300.0 + 10 * x)
                        if "1" in letters:
                            vals.append(0.25 * y)
                        lines.append(" ".join("%13.6E" % v for v in vals))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def ring2d(base):
    """A quarter ring between radius 1 and 2: 3 elements round, 2 across,
    curved inner and outer walls, inflow at angle 0, outflow at 90 degrees."""
    na, nr = 3, 2
    elements, curves, fluid = [], [], []
    index = {}
    for a in range(na):
        for r in range(nr):
            index[(a, r)] = len(elements) + 1
            t0, t1 = a * math.pi / 2 / na, (a + 1) * math.pi / 2 / na
            r0, r1 = 1 + r / nr, 1 + (r + 1) / nr
            corners = [(r0 * math.cos(t0), r0 * math.sin(t0), 0.0),
                       (r1 * math.cos(t0), r1 * math.sin(t0), 0.0),
                       (r1 * math.cos(t1), r1 * math.sin(t1), 0.0),
                       (r0 * math.cos(t1), r0 * math.sin(t1), 0.0)]
            elements.append((0, corners))
    for a in range(na):
        for r in range(nr):
            e = index[(a, r)]
            faces = []
            # face 1: angle t0 side; face 2: outer arc; face 3: angle t1 side; face 4: inner arc
            faces.append(("E", [index[(a - 1, r)], 3, 0, 0, 0]) if a > 0 else ("V", [1.0, 0, 0, 0, 0]))
            if r < nr - 1:
                faces.append(("E", [index[(a, r + 1)], 4, 0, 0, 0]))
            else:
                faces.append(("W", [0, 0, 0, 0, 0]))
                curves.append((2, e, 2.0, "C"))
            faces.append(("E", [index[(a + 1, r)], 1, 0, 0, 0]) if a < na - 1 else ("O", [0, 0, 0, 0, 0]))
            if r > 0:
                faces.append(("E", [index[(a, r - 1)], 2, 0, 0, 0]))
            else:
                faces.append(("W", [0, 0, 0, 0, 0]))
                curves.append((4, e, -1.0, "C"))
            fluid.append(faces)
    write_session(base + ".rea", 2, elements, curves, fluid, None, flow=True, heat=False, order=4)
    write_field(base + ".fld", 2, elements, 3, [0.5, 1.0])


def box(base, dim, nx, ny, nz, groups, heat, field):
    """nx x ny (x nz) unit elements; with groups the half x >= nx/2 is group 1."""
    nz = nz if dim == 3 else 1
    elements, fluid, thermal = [], [], []
    def number(i, j, k):
        return 1 + i + nx * (j + ny * k)
    for k in range(nz):
        for j in range(ny):
            for i in range(nx):
                group = 1 if groups and i >= nx // 2 else 0
                q = [(i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)]
                if dim == 2:
                    corners = [(float(x), float(y), 0.0) for x, y in q]
                else:
                    corners = [(float(x), float(y), float(k)) for x, y in q] + \
                              [(float(x), float(y), float(k + 1)) for x, y in q]
                elements.append((group, corners))
    # Neighbours per face: 2-D faces 1 (y-), 2 (x+), 3 (y+), 4 (x-); 3-D adds 5 (z-), 6 (z+).
    steps = [(0, -1, 0, 3), (1, 0, 0, 4), (0, 1, 0, 1), (-1, 0, 0, 2)]
    if dim == 3:
        steps += [(0, 0, -1, 6), (0, 0, 1, 5)]
    walls = {0: ("W", []), 1: ("O", []), 2: ("W", []), 3: ("V", [1.0]), 4: ("SYM", []), 5: ("W", [])}
    for k in range(nz):
        for j in range(ny):
            for i in range(nx):
                ff, tf = [], []
                for f, (di, dj, dk, back) in enumerate(steps):
                    a, b, c = i + di, j + dj, k + dk
                    if 0 <= a < nx and 0 <= b < ny and 0 <= c < nz:
                        cond = ("E", [number(a, b, c), back, 0, 0, 0])
                        ff.append(cond)
                        tf.append(cond)
                    else:
                        code, vals = walls[f]
                        ff.append((code, (vals + [0, 0, 0, 0, 0])[:5]))
                        tf.append(("I" if f != 3 else "T", [0, 0, 0, 0, 0] if f != 3 else [300.0, 0, 0, 0, 0]))
                fluid.append(ff)
                thermal.append(tf)
    write_session(base + ".rea", dim, elements, [], fluid, thermal, flow=True, heat=heat, order=5)
    if field:
        write_field(base + ".fld", dim, elements, 3, [0.25], "XUPT" if heat else "XUP")


def stack2d(base, n):
    """n copies of one unit square: every corner coincides with n - 1 others."""
    corners = [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (1.0, 1.0, 0.0), (0.0, 1.0, 0.0)]
    elements = [(0, corners) for _ in range(n)]
    walls = [[("W", [0, 0, 0, 0, 0]) for _ in range(4)] for _ in range(n)]
    write_session(base + ".rea", 2, elements, [], walls, walls, flow=True, heat=False, order=5)


def main(argv):
    if len(argv) >= 2 and argv[0] == "ring2d":
        ring2d(argv[1])
        return 0
    flags = [a for a in argv if a.startswith("--")]
    args = [a for a in argv if not a.startswith("--")]
    if len(args) == 5 and args[0] == "box3d":
        box(args[4], 3, int(args[1]), int(args[2]), int(args[3]), "--groups" in flags,
            "--heat" in flags, "--field" in flags)
        return 0
    if len(args) == 3 and args[0] == "stack2d":
        stack2d(args[2], int(args[1]))
        return 0
    if len(args) == 4 and args[0] == "box2d":
        box(args[3], 2, int(args[1]), int(args[2]), 1, "--groups" in flags, "--heat" in flags,
            "--field" in flags)
        return 0
    sys.stderr.write(__doc__)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
