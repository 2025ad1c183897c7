#!/usr/bin/env python3
"""Converts an ADCIRC mesh (fort.14: nodes in longitude/latitude degrees,
depths in metres positive down, triangles, open boundaries) into a 2dm mesh
in local metres for QEL.

    fort14_to_2dm.py fort.14 out.2dm

Coordinates are projected on a plane tangent at the mean of the nodes
(equirectangular: x = R cos(lat0) (lon - lon0), y = R (lat - lat0)). Every
open boundary of the file becomes a node string (NS), in the file's order.
The 2dm file is written under a temporary name and renamed.
"""
import math
import os
import sys
import tempfile

EARTH_RADIUS = 6371000.0


def fail(msg):
    sys.stderr.write("fort14_to_2dm: " + msg + "\n")
    sys.exit(1)


def read_fort14(path):
    with open(path) as f:
        lines = f.read().splitlines()
    try:
        ne, nn = (int(v) for v in lines[1].split()[:2])
        nodes = {}
        for k in range(nn):
            v = lines[2 + k].split()
            nodes[int(v[0])] = (float(v[1]), float(v[2]), float(v[3]))
        elems = []
        base = 2 + nn
        for k in range(ne):
            v = lines[base + k].split()
            if int(v[1]) != 3:
                fail("%s: element %s is not a triangle" % (path, v[0]))
            elems.append((int(v[0]), int(v[2]), int(v[3]), int(v[4])))
        pos = base + ne
        nope = int(lines[pos].split()[0])
        pos += 2  # the count of open boundaries and the total of their nodes
        strings = []
        for _ in range(nope):
            n = int(lines[pos].split()[0])
            pos += 1
            strings.append([int(lines[pos + j].split()[0]) for j in range(n)])
            pos += n
    except (IndexError, ValueError) as e:
        fail("%s: not a readable fort.14 mesh (%s)" % (path, e))
    for e in elems:
        for n in e[1:]:
            if n not in nodes:
                fail("%s: element %d names node %d, which is not in the file" % (path, e[0], n))
    for s in strings:
        for n in s:
            if n not in nodes:
                fail("%s: open boundary node %d is not in the file" % (path, n))
    return nodes, elems, strings


def write_2dm(path, nodes, elems, strings):
    lon0 = sum(v[0] for v in nodes.values()) / len(nodes)
    lat0 = sum(v[1] for v in nodes.values()) / len(nodes)
    kx = EARTH_RADIUS * math.cos(math.radians(lat0)) * math.pi / 180.0
    ky = EARTH_RADIUS * math.pi / 180.0
    folder = os.path.dirname(os.path.abspath(path))
    fd, tmp = tempfile.mkstemp(prefix=".tmp_", suffix=".2dm", dir=folder)
    with os.fdopen(fd, "w") as f:
        f.write("MESH2D\n")
        for e in elems:
            f.write("E3T %d %d %d %d 1\n" % e)
        for n in sorted(nodes):
            lon, lat, depth = nodes[n]
            f.write("ND %d %.3f %.3f %.4f\n" % (n, (lon - lon0) * kx, (lat - lat0) * ky, depth))
        for s in strings:
            ids = s[:-1] + [-s[-1]]
            for j in range(0, len(ids), 10):
                f.write("NS " + " ".join(str(i) for i in ids[j:j + 10]) + "\n")
    os.replace(tmp, path)


def main(argv):
    if len(argv) != 3:
        fail("usage: fort14_to_2dm.py fort.14 out.2dm")
    nodes, elems, strings = read_fort14(argv[1])
    if not strings:
        fail("%s has no open boundary" % argv[1])
    write_2dm(argv[2], nodes, elems, strings)
    print("%s: %d nodes, %d triangles, %d node string(s)" % (argv[2], len(nodes), len(elems), len(strings)))


if __name__ == "__main__":
    main(sys.argv)
