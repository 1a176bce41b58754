#!/usr/bin/python3
"""Helpers of make_meshes.sh (standard library only).

  mesh_facts.py facts MESH.msh DIMENSION GMSH_VOLUME GMSH_VERSION OUT.facts
      Writes what the gridport tests check a conversion against: the cells
      per kind, every physical group with its elements per kind, and the
      mesh's total volume (area in 2-D) summed over its cells. gmsh's own
      figure (its MeshVolume plugin) is cross-checked and written beside it.
  mesh_facts.py p3d GRID.p3d OUT single|double
      Writes the PLOT3D text grid as a binary multi-block grid of
      length-framed records (4-byte little-endian lengths and integers,
      IEEE reals of the given precision): block count, dimensions, then one
      record of x, y, z per block.
"""
import struct
import sys

KINDS = {1: "line", 2: "tri", 3: "quad", 4: "tet", 5: "hex", 6: "wedge", 7: "pyramid"}
CELL_DIMENSION = {"line": 1, "tri": 2, "quad": 2, "tet": 3, "hex": 3, "wedge": 3, "pyramid": 3}

# Faces of the volume kinds by node positions (gmsh's node order); each face
# is listed so that its right-hand normal points out of a positive cell.
FACES = {
    "tet": [(0, 2, 1), (0, 1, 3), (0, 3, 2), (1, 2, 3)],
    "hex": [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)],
    "wedge": [(0, 2, 1), (3, 4, 5), (0, 1, 4, 3), (1, 2, 5, 4), (2, 0, 3, 5)],
    "pyramid": [(0, 3, 2, 1), (0, 1, 4), (1, 2, 4), (2, 3, 4), (3, 0, 4)],
}


def section(lines, name):
    start = lines.index("$" + name)
    count = int(lines[start + 1])
    return lines[start + 2 : start + 2 + count]


def read_msh2(path):
    """Nodes {tag: (x, y, z)}, elements [(kind, physical, nodes)], names {(dim, id): name}."""
    lines = open(path).read().split("\n")
    if not lines[1].startswith("2.2 0"):
        sys.exit(path + ": not an ASCII mesh file of version 2.2")
    nodes = {}
    for line in section(lines, "Nodes"):
        w = line.split()
        nodes[int(w[0])] = tuple(float(v) for v in w[1:4])
    elements = []
    for line in section(lines, "Elements"):
        w = [int(v) for v in line.split()]
        if w[1] in KINDS:
            elements.append((KINDS[w[1]], w[3], tuple(w[3 + w[2] :])))
        elif w[1] != 15:  # points are not used
            sys.exit(path + ": element type %d is not expected" % w[1])
    names = {}
    for line in section(lines, "PhysicalNames"):
        dim, tag, name = line.split(None, 2)
        names[(int(dim), int(tag))] = name.strip('"')
    return nodes, elements, names


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def area_vector(points):
    """Vector area of a polygon (exact for any polygon, planar or not)."""
    total = (0.0, 0.0, 0.0)
    for k in range(len(points)):
        c = cross(points[k], points[(k + 1) % len(points)])
        total = (total[0] + c[0] / 2, total[1] + c[1] / 2, total[2] + c[2] / 2)
    return total


def measure(kind, points):
    """Volume of a 3-D cell (divergence theorem) or area of a 2-D one."""
    if CELL_DIMENSION[kind] == 2:
        a = area_vector(points)
        return (a[0] ** 2 + a[1] ** 2 + a[2] ** 2) ** 0.5
    total = 0.0
    for face in FACES[kind]:
        q = [points[k] for k in face]
        a = area_vector(q)
        c = [sum(p[d] for p in q) / len(q) for d in range(3)]
        total += (c[0] * a[0] + c[1] * a[1] + c[2] * a[2]) / 3
    return abs(total)


def pyramid_hole(cells):
    """Faces of the pyramids that another kind of cell shares; exits when a
    pyramid face lies on the boundary (no other cell), which the tests of a
    form without pyramids do not expect."""
    uses = {}
    for kind, _, nodes in cells:
        for face in FACES[kind]:
            key = frozenset(nodes[k] for k in face)
            uses.setdefault(key, []).append(kind)
    shared = 0
    for kinds in uses.values():
        if "pyramid" in kinds:
            if len(kinds) == 1:
                sys.exit("a pyramid face lies on the boundary")
            shared += kinds.count("pyramid") == 1
    return shared


def write_facts(msh, dimension, gmsh_volume, version, out):
    nodes, elements, names = read_msh2(msh)
    cells = [e for e in elements if CELL_DIMENSION[e[0]] == dimension]
    volume = sum(measure(k, [nodes[n] for n in ns]) for k, _, ns in cells)
    pyramids = sum(measure(k, [nodes[n] for n in ns]) for k, _, ns in cells if k == "pyramid")
    # gmsh 4.8's MeshVolume plugin counts every pyramid 4/3 of its volume
    # (a single pyramid of volume 1/3 gives 0.444): compare with that in mind.
    expected_gmsh = volume + pyramids / 3
    if abs(gmsh_volume - expected_gmsh) > 1e-6 * volume:
        sys.exit("%s: gmsh's volume %.12g, the cells' %.12g" % (msh, gmsh_volume, volume))
    groups = {}
    for kind, physical, _ in elements:
        key = (CELL_DIMENSION[kind], physical)
        groups.setdefault(key, {}).setdefault(kind, 0)
        groups[key][kind] += 1
    with open(out, "w") as f:
        f.write("# Made by make_meshes.sh (gmsh %s) from %s; read by the gridport tests.\n"
                % (version, msh.replace(".msh", ".geo").split("/")[-1]))
        f.write("dimension %d\n" % dimension)
        counts = {}
        for kind, _, _ in cells:
            counts[kind] = counts.get(kind, 0) + 1
        f.write("cells" + "".join(" %s %d" % kc for kc in sorted(counts.items())) + "\n")
        for (dim, tag), kinds in sorted(groups.items()):
            f.write("group %d %d %s" % (dim, tag, names[(dim, tag)]))
            f.write("".join(" %s %d" % kc for kc in sorted(kinds.items())) + "\n")
        f.write("# total %s of the cells\n" % ("volume" if dimension == 3 else "area"))
        f.write("volume %.15g\n" % volume)
        if pyramids:
            f.write("# and of the cells but the pyramids\n")
            f.write("volume_without_pyramids %.15g\n" % (volume - pyramids))
            f.write("# faces between a pyramid and a cell of another kind\n")
            f.write("pyramid_faces %d\n" % pyramid_hole(cells))
        f.write("# gmsh's MeshVolume plugin (it counts a pyramid 4/3 of its volume)\n")
        f.write("gmsh_volume %.15g\n" % gmsh_volume)


def write_binary_p3d(text, out, precision):
    words = open(text).read().split()
    blocks = int(words[0])
    dims = [int(w) for w in words[1 : 1 + 3 * blocks]]
    values = [float(w) for w in words[1 + 3 * blocks :]]
    real = "<f" if precision == "single" else "<d"

    def record(fmt, items):
        payload = b"".join(struct.pack(fmt, v) for v in items)
        return struct.pack("<i", len(payload)) + payload + struct.pack("<i", len(payload))

    data = record("<i", [blocks]) + record("<i", dims)
    at = 0
    for b in range(blocks):
        n = 3 * dims[3 * b] * dims[3 * b + 1] * dims[3 * b + 2]
        data += record(real, values[at : at + n])
        at += n
    if at != len(values):
        sys.exit(text + ": values left after the last block")
    open(out, "wb").write(data)


if __name__ == "__main__":
    if len(sys.argv) == 7 and sys.argv[1] == "facts":
        write_facts(sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), sys.argv[5], sys.argv[6])
    elif len(sys.argv) == 5 and sys.argv[1] == "p3d" and sys.argv[4] in ("single", "double"):
        write_binary_p3d(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit(__doc__)
