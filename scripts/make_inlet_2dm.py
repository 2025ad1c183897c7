#!/usr/bin/env python3
"""Writes a small tidal inlet of our own as a 2dm mesh, for the inlet example
when the Shinnecock mesh is not at hand:

    make_inlet_2dm.py out.2dm

3 km x 2.5 km in squares of 100 m, each split into two triangles: the sea
in the south, 10 m deep at the open south edge and 2 m at the beach; a
barrier island 1 m above the still water level across the middle, cut by a
200 m inlet 4 m deep; a bay behind it, 1.5 m deep, with tidal flats 0.2 m
deep along its back. Node string 1 is the open south edge, west to east.
The file is written under a temporary name and renamed.
"""
import os
import sys
import tempfile

NX, NY, H = 30, 25, 100.0


def depth(x, y):
    if y < 1200.0:
        return 10.0 - 8.0 * y / 1200.0  # sea floor rising to the beach
    if y <= 1500.0:
        return 4.0 if 1350.0 <= x <= 1650.0 else -1.0  # barrier and inlet
    if y >= 2300.0:
        return 0.2  # tidal flats
    return 1.5


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: make_inlet_2dm.py out.2dm\n")
        sys.exit(1)
    out = argv[1]
    node = lambda i, j: 1 + i + j * (NX + 1)
    fd, tmp = tempfile.mkstemp(prefix=".tmp_", suffix=".2dm", dir=os.path.dirname(os.path.abspath(out)))
    with os.fdopen(fd, "w") as f:
        f.write("MESH2D\n")
        e = 0
        for j in range(NY):
            for i in range(NX):
                a, b, c, d = node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)
                e += 1
                f.write("E3T %d %d %d %d 1\n" % (e, a, b, c))
                e += 1
                f.write("E3T %d %d %d %d 1\n" % (e, a, c, d))
        for j in range(NY + 1):
            for i in range(NX + 1):
                x, y = H * i, H * j
                f.write("ND %d %.1f %.1f %.3f\n" % (node(i, j), x, y, depth(x, y)))
        ids = [node(i, 0) for i in range(NX + 1)]
        ids[-1] = -ids[-1]
        for k in range(0, len(ids), 10):
            f.write("NS " + " ".join(str(v) for v in ids[k:k + 10]) + "\n")
    os.replace(tmp, out)
    print("%s: %d nodes, %d triangles, 1 node string" % (out, (NX + 1) * (NY + 1), 2 * NX * NY))


if __name__ == "__main__":
    main(sys.argv)
