#!/usr/bin/python3
"""Writes committed seeds of the gridport fuzz targets for the layouts that
mesh generators write: double-precision binary PLOT3D blocks (with and
without IBLANK values, planar blocks with z), Open Inventor with its lists
on the keyword lines and numbers joined by commas, and binary STL files of
several solids. Usage: python3 fuzz/make_reader_seeds.py (from anywhere)."""
import os
import struct

corpus = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def write(target, name, data):
    folder = os.path.join(corpus, target)
    os.makedirs(folder, exist_ok=True)
    mode = "wb" if isinstance(data, bytes) else "w"
    with open(os.path.join(folder, name), mode) as f:
        f.write(data)


# ---- PLOT3D binary: length-framed records ----
def record(fmt, items, extra=b""):
    payload = b"".join(struct.pack(fmt, v) for v in items) + extra
    return struct.pack("<i", len(payload)) + payload + struct.pack("<i", len(payload))


def grid(ni, nj, nk, axes):
    values = []
    for axis in range(axes):
        for k in range(nk):
            for j in range(nj):
                for i in range(ni):
                    values.append((0.1 * i, 0.3 * j, 0.7 * k)[axis])
    return values


def iblank(points):
    return b"".join(struct.pack("<i", 1) for _ in range(points))


cube, plane = grid(2, 2, 2, 3), grid(3, 2, 1, 3)
write("gridport_PLOT3DB", "double_cube",
      record("<i", [1]) + record("<i", [2, 2, 2]) + record("<d", cube))
write("gridport_PLOT3DB", "double_blocks_with_iblank",
      record("<i", [2]) + record("<i", [2, 2, 2, 3, 2, 1])
      + record("<d", cube, iblank(8)) + record("<d", plane, iblank(6)))
write("gridport_PLOT3DB", "single_and_double_blocks",
      record("<i", [2]) + record("<i", [2, 2, 2, 3, 2, 1])
      + record("<f", cube, iblank(8)) + record("<d", plane[:12]))

# ---- Open Inventor ----
write("gridport_OIV", "lists_on_keyword_lines.oiv",
      "#Inventor V2.1 ascii\nSeparator {\n"
      "  Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 0 0 1 ] }\n"
      "  IndexedFaceSet { coordIndex [ 0,2,1,-1, 0,1,3,-1 ] } IndexedFaceSet {\n"
      "    coordIndex [ 0,3,2,-1, 1,2,3,-1 ] }\n}\n")
write("gridport_OIV", "commas_as_gmsh_writes.oiv",
      "#VRML V1.0 ascii\nCoordinate3 {\n  point [\n0 0 0,\n1 0 0,\n0 1 0,\n0 0 1,\n  ]\n}\n"
      "DEF Surface1 IndexedFaceSet {\n  coordIndex [\n0,2,1,-1,\n0,1,3,-1,\n  ]\n}\n"
      "DEF Surface2 IndexedFaceSet {\n  coordIndex [\n0,3,2,-1,\n1,2,3,-1,\n  ]\n}\n")


# ---- STL binary: one header-and-count block per solid ----
def solid(name, triangles):
    data = name.encode().ljust(80, b"\0") + struct.pack("<I", len(triangles))
    for t in triangles:
        data += struct.pack("<3f", 0, 0, 0)
        for p in t:
            data += struct.pack("<3f", *p)
        data += b"\0\0"
    return data


def tetra(offset):
    p = [(offset, 0, 0), (offset + 1, 0, 0), (offset, 1, 0), (offset, 0, 1)]
    return [(p[0], p[2], p[1]), (p[0], p[1], p[3]), (p[0], p[3], p[2]), (p[1], p[2], p[3])]


write("gridport_STL", "two_solids.stl", solid("first", tetra(0)) + solid("second", tetra(2)))
write("gridport_STL", "solids_with_an_empty_one.stl",
      solid("solid a", tetra(0)[:1]) + solid("b", []) + solid("c", tetra(3)[1:]))
