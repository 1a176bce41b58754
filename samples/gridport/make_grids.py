#!/usr/bin/env python3
"""Writes the small structured and binary samples of gridport's demo:
  glued.geo        CFX-4 grid: two blocks glued on one face, inlet, outlet, walls
  coupled.16       STAR16 file: one hexahedron coupled to two smaller ones
  blocks_b.unf     PLOT3D binary grid of two blocks
  blocks_f.unf     its text twin (the same single-precision values, 17 digits)
Usage: make_grids.py [FOLDER]   (default: the folder of this script)"""
import os
import struct
import sys

here = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))


def cfx():
    blocks = [("LEFT", 2, 1, 1, 0.0), ("RIGHT", 1, 1, 1, 2.0)]
    patches = [  # type, name, i/j/k start and end, direction, block
        ("BLKBDY", "LEFT-SIDE", (2, 2, 1, 1, 1, 1), 1, 1),
        ("BLKBDY", "RIGHT-SIDE", (1, 1, 1, 1, 1, 1), 4, 2),
        ("INLET", "IN", (1, 1, 1, 1, 1, 1), 4, 1),
        ("OUTLET", "OUT", (1, 1, 1, 1, 1, 1), 1, 2),
        ("WALL", "FLOOR", (1, 2, 1, 1, 1, 1), 5, 1),
        ("WALL", "FLOOR", (1, 1, 1, 1, 1, 1), 5, 2),
    ]
    out = ["/* GRID FILE written by make_grids.py */",
           " %d %d %d %d 0" % (len(blocks), len(patches), 1, sum(b[1] * b[2] * b[3] for b in blocks)),
           "/* BLOCK NAMES AND SIZE */"]
    out += ["%-32s %d %d %d" % (n, ni, nj, nk) for n, ni, nj, nk, _ in blocks]
    out.append("/* PATCH TYPE, NAME, NUMBER, START AND END, DIRECTION, BLOCK */")
    for p, (t, n, r, d, b) in enumerate(patches):
        out.append("%-8s %-32s %d %d %d %d %d %d %d %d %d 0" % ((t, n, p + 1) + r + (d, b)))
    out += ["/* BLOCK TO BLOCK GLUEING INFORMATION */", " 1 2 1 2 3 0"]
    for n, ni, nj, nk, x0 in blocks:
        out.append("/* VERTEX CO-ORDS OF BLOCK %s */" % n)
        for k in range(nk + 1):
            for j in range(nj + 1):
                for i in range(ni + 1):
                    out.append("%e %e %e" % (x0 + i, j, 0.5 * k))
    open(os.path.join(here, "glued.geo"), "w").write("\n".join(out) + "\n")


def record(values, fmt="i"):
    body = b"".join(struct.pack("<" + fmt, v) for v in values)
    return struct.pack("<i", len(body)) + body + struct.pack("<i", len(body))


def star16():
    # One hexahedron [0,1]x[0,2]x[0,1] whose +x face is coupled to the -x
    # faces of two hexahedra [1,2]x[0,1]x[0,1] and [1,2]x[1,2]x[0,1].
    pts = [(0, 0, 0), (1, 0, 0), (1, 2, 0), (0, 2, 0), (0, 0, 1), (1, 0, 1), (1, 2, 1), (0, 2, 1),
           (1, 0, 0), (2, 0, 0), (2, 1, 0), (1, 1, 0), (1, 0, 1), (2, 0, 1), (2, 1, 1), (1, 1, 1),
           (2, 2, 0), (1, 2, 0), (2, 2, 1), (1, 2, 1)]
    cells = [[1, 2, 3, 4, 5, 6, 7, 8, 1], [9, 10, 11, 12, 13, 14, 15, 16, 1],
             [12, 11, 17, 18, 16, 15, 19, 20, 1]]
    # boundary faces: inlet on -x of cell 1 (region 1), outlet on +x of cells 2, 3 (region 2)
    bounds = [[1, 5, 8, 4, 1, 0], [10, 11, 15, 14, 2, 0], [11, 17, 19, 15, 2, 0]]
    header = [0] * 23
    header[0], header[1], header[5], header[11], header[14] = len(pts), len(cells), 2300, len(bounds), 2
    data = record(header)
    data += struct.pack("<i", 80) + b"coupled sample".ljust(80) + struct.pack("<i", 80)
    data += b"".join(record([0]) for _ in range(9))
    data += record([v for c in cells for v in c])
    data += record([c for p in pts for c in p], "f")
    data += record([v for b in bounds for v in b])
    data += record([0])                      # region record (skipped)
    data += record([0, 1, 2])                # region types: wall, inlet, outflow
    data += record([0])                      # step 9
    data += record([0] * 133)                # step 10, flag 0
    data += record([0] * 100)                # step 12: K = 0
    data += record([0]) + record([0])        # step 14
    data += record([0] * 6)                  # step 15: M = 0
    data += record([0]) + record([0])        # step 17
    data += b"".join(record([0]) for _ in range(3))  # step 18: one record each for NC, NV, NB
    data += record([1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0])  # NCT 1, NCP 1
    data += record([1] + [0] * 9)            # cell table 1: type fluid
    data += record([struct.unpack("<i", b"FLUI")[0]])
    data += record([0])                      # step 23
    data += record([16, 25, 35] + [0] * 48)  # parent face 6 of cell 1, children 5 of cells 2, 3
    open(os.path.join(here, "coupled.16"), "wb").write(data)


def plot3d():
    import array
    blocks = []
    for b, (ni, nj, nk) in enumerate([(3, 2, 2), (2, 3, 2)]):
        xs, ys, zs = [], [], []
        for k in range(nk):
            for j in range(nj):
                for i in range(ni):
                    xs.append(0.3 * i + 0.1 * j + 2.0 * b)
                    ys.append(0.7 * j / 3.0)
                    zs.append(0.45 * k + 0.01 * i)
        # the single-precision values both files hold
        xs, ys, zs = (list(array.array("f", v)) for v in (xs, ys, zs))
        blocks.append(((ni, nj, nk), xs, ys, zs))
    data = record([len(blocks)]) + record([d for b in blocks for d in b[0]])
    for _, xs, ys, zs in blocks:
        data += record(xs + ys + zs, "f")
    open(os.path.join(here, "blocks_b.unf"), "wb").write(data)
    text = ["%d" % len(blocks), " ".join("%d %d %d" % b[0] for b in blocks)]
    for _, xs, ys, zs in blocks:
        for values in (xs, ys, zs):
            text.append(" ".join("%.17g" % v for v in values))
    open(os.path.join(here, "blocks_f.unf"), "w").write("\n".join(text) + "\n")


cfx()
star16()
plot3d()
