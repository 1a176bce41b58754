#!/usr/bin/env python3
"""Writes the PELVAN and VEDRA samples of this folder (run it here to remake them).

coupled.neu: a coarse brick (2 x 2 x 2) beside four fine bricks (1 x 1 x 1)
whose faces cover the coarse brick's +x face (a non-conformal interface),
with boundary-condition sets (inlet, outlet, walls), a periodic set pairing
the bottom faces with the top faces, and two element groups.

mixed.VDNEUT: a hexahedron, a wedge on top of it and two pyramids below it,
one written with its apex repeated as a tetrahedron, with a wall group of
quadrilaterals and a symmetry group of triangles.
"""


def pelvan():
    nodes = {}

    def node(x, y, z):
        key = (x, y, z)
        if key not in nodes:
            nodes[key] = len(nodes) + 1
        return nodes[key]

    # A brick in the file's order: the four bottom corners in x then y order,
    # then the four top corners.
    def brick(x, y, z, h):
        return [node(x + dx, y + dy, z + dz) for dz in (0, h) for dy in (0, h) for dx in (0, h)]

    elements = [brick(0, 0, 0, 2)]
    for z in (0, 1):
        for y in (0, 1):
            elements.append(brick(2, y, z, 1))
    # File faces of a brick: 1 -y, 2 +x, 3 +y, 4 -x, 5 -z, 6 +z.
    fine = [2, 3, 4, 5]  # (y, z) = (0, 0), (1, 0), (0, 1), (1, 1)
    sets = [
        ("inlet", 13, [(1, 4)]),
        ("outlet", 36, [(e, 2) for e in fine]),
        ("side walls", 6, [(1, 1), (1, 3), (2, 1), (4, 1), (3, 3), (5, 3)]),
        ("per", 28, [(1, 5), (2, 5), (3, 5), (1, 6), (4, 6), (5, 6)]),
    ]
    out = []
    out.append("        CONTROL INFO 2.4.6")
    out.append("** PELVAN NEUTRAL FILE")
    out.append("coarse brick beside four fine bricks")
    out.append("PROGRAM:  sample        VERSION:  2.4.6")
    out.append(" 22 Dec 2026    10:00:00")
    out.append("     NUMNP     NELEM     NGRPS    NBSETS     NDP     NDFVL")
    out.append("%10d%10d%10d%10d%10d%10d" % (len(nodes), len(elements), 2, len(sets), 3, 3))
    out.append("ENDOFSECTION")
    out.append("   NODAL COORDINATES 2.4.6")
    for (x, y, z), i in sorted(nodes.items(), key=lambda kv: kv[1]):
        out.append("%10d%20.11e%20.11e%20.11e" % (i, x, y, z))
    out.append("ENDOFSECTION")
    out.append("      ELEMENTS/CELLS 2.4.6")
    for i, e in enumerate(elements, 1):
        out.append("%8d%3d%3d %s" % (i, 4, 8, "".join("%8d" % n for n in e[:7])))
        out.append(" " * 15 + "%8d" % e[7])
    out.append("ENDOFSECTION")
    for gid, name, material, members in ((1, "coarse", 2, [1]), (2, "fine", 3, fine)):
        out.append("       ELEMENT GROUP 2.4.6")
        out.append("GROUP:%11d ELEMENTS:%11d MATERIAL:%11d NFLAGS:%11d" % (gid, len(members), material, 1))
        out.append("%32s" % name)
        out.append("%8d" % 0)
        for k in range(0, len(members), 10):
            out.append("".join("%8d" % m for m in members[k:k + 10]))
        out.append("ENDOFSECTION")
    for name, code, entries in sets:
        out.append(" BOUNDARY CONDITIONS 2.4.6")
        out.append("%32s%8d%8d%8d%8d" % (name, 1, len(entries), 0, code))
        for e, f in entries:
            out.append("%10d%5d%5d" % (e, 4, f))
        out.append("ENDOFSECTION")
    out.append(" FACE CONNECTIVITY 2.4.6")
    out.append("%10d" % 1)
    out.append("%10d%2d%3d" % (1, 2, len(fine)) + "".join("%10d%2d" % (e, 4) for e in fine))
    out.append("ENDOFSECTION")
    return "\n".join(out) + "\n"


def vedra():
    coords = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0),
              (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1),
              (0.5, 0, 1.5), (0.5, 1, 1.5), (0.5, 0.5, -0.5), (0.5, 0.5, -1.5)]
    out = ["** VEDRA NEUTRAL FILE", "sample: hexahedron, wedge, pyramids", "VERSION    7.00",
           "22-Dec-26    10:00:00",
           "   NO. OF NODES   NO. ELEMENTS NO. ELT GROUPS          NDFCD          NDFVL"]
    groups = [
        # id, elements, nodes per element, geometry, type, name, element node lists (file order)
        (1, 3, 8, 3, 3, "block", [[1, 2, 5, 6, 4, 3, 8, 7]]),
        (2, 4, 6, 4, 4, "roof", [[5, 9, 6, 8, 10, 7]]),
        (3, 5, 5, 6, 6, "base", [[1, 2, 4, 3, 11]]),
        (4, 6, 5, 6, 6, "spike", [[12, 2, 3, 11, 12]]),
        (5, 7, 4, 1, 15, "side wall", [[1, 2, 6, 5], [2, 3, 7, 6]]),
        (6, 8, 3, 2, 13, "sym ends", [[5, 6, 9], [8, 7, 10]]),
    ]
    count = sum(len(g[6]) for g in groups)
    out.append("%15d%15d%15d%15d%15d" % (len(coords), count, len(groups), 3, 3))
    out += ["   STEADY/TRANS     TURB. FLAG FREE SURF FLAG    COMPR. FLAG   RESULTS ONLY",
            "%15d%15d%15d%15d%15d" % (0, 0, 0, 0, 0), "TEMPERATURE/SPECIES FLAGS",
            " 0" * 16, "PRESSURE FLAGS - IDCTS, IPENY MPDF", "%10d%10d%10d" % (1, 1, 0),
            "NODAL COORDINATES"]
    for i, (x, y, z) in enumerate(coords, 1):
        out.append("%10d%20.10e%20.10e%20.10e" % (i, x, y, z))
    out += ["BOUNDARY CONDITIONS", "         0         0         0     0.0", "ELEMENT GROUPS"]
    number = 0
    for gid, _, npe, geometry, gtype, name, elements in groups:
        out.append("GROUP:%9d ELEMENTS:%10d NODES:   %10d GEOMETRY:%5d TYPE:%4d"
                   % (gid, len(elements), npe, geometry, gtype))
        out.append("ENTITY NAME:   %s" % name)
        for e in elements:
            number += 1
            out.append("%8d" % number + "".join("%8d" % n for n in e))
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    with open("coupled.neu", "w") as f:
        f.write(pelvan())
    with open("mixed.VDNEUT", "w") as f:
        f.write(vedra())
