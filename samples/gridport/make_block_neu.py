#!/usr/bin/env python3
"""Writes block.neu: a PATRAN neutral file of a 2 x 1 x 1 block of two
hexahedra with boundary quadrilaterals at x = 0 and x = 2, grouped by named
components (inlet, outlet, fluid), with title, summary and end packets.
    python3 make_block_neu.py [OUTPUT]"""
import sys


def header(kind, ident, iv, kc):
    return '%2d%8d%8d%8d%8d%8d%8d%8d%8d\n' % (kind, ident, iv, kc, 0, 0, 0, 0, 0)


nodes = []
for k in range(2):
    for j in range(2):
        for i in range(3):
            nodes.append((len(nodes) + 1, float(i), float(j), float(k)))


def nid(i, j, k):
    return 1 + i + 3 * (j + 2 * k)


hexes = [[nid(i, 0, 0), nid(i + 1, 0, 0), nid(i + 1, 1, 0), nid(i, 1, 0),
          nid(i, 0, 1), nid(i + 1, 0, 1), nid(i + 1, 1, 1), nid(i, 1, 1)] for i in range(2)]
quads = [[nid(0, 0, 0), nid(0, 1, 0), nid(0, 1, 1), nid(0, 0, 1)],
         [nid(2, 0, 0), nid(2, 0, 1), nid(2, 1, 1), nid(2, 1, 0)]]

out = []
out.append(header(25, 0, 0, 1) + 'block of two hexahedra\n')
out.append(header(26, 0, 0, 1) + '%8d%8d%8d%8d%8d\n' % (len(nodes), 4, 0, 0, 0))
for n, x, y, z in nodes:
    out.append(header(1, n, 0, 2) + '%16.9E%16.9E%16.9E\n' % (x, y, z) +
               '1G       6       0       0  000000\n')
elements = [(8, h, 10) for h in hexes] + [(4, q, 1 + k) for k, q in enumerate(quads)]
for e, (shape, ns, pid) in enumerate(elements, 1):
    out.append(header(2, e, shape, 2) + '%8d%8d%8d%8d\n' % (len(ns), 0, pid, 0) +
               ''.join('%8d' % n for n in ns) + '\n')
for gid, name, members in [(1, 'inlet', [3]), (2, 'outlet', [4]), (10, 'fluid', [1, 2])]:
    pairs = ''.join('%8d%8d' % (7, m) for m in members)
    out.append(header(21, gid, 2 * len(members), 2) + name + '\n' + pairs + '\n')
out.append(header(99, 0, 0, 1) + '\n')
with open(sys.argv[1] if len(sys.argv) > 1 else 'block.neu', 'w') as f:
    f.write(''.join(out))
