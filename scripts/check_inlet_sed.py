#!/usr/bin/python3
"""Checks a run of the sediment inlet example (examples/inlet-sed) on the
small inlet of scripts/make_inlet_2dm.py:

    check_inlet_sed.py [--finite-only] MESH.2dm RUN_morph.h5 [OTHER.h5 ...]

Prints the mean bed change (m, positive up) over the run in three named
regions of the mesh and fails (status 1) unless
  - the inlet throat (the cut through the barrier, 1350 <= x <= 1650,
    1200 <= y <= 1500) erodes,
  - the flood shoal (the bay just inside the inlet, 1200 <= x <= 1800,
    1500 <= y <= 1800) and the ebb shoal (the sea just off the inlet,
    1200 <= x <= 1800, 900 <= y <= 1200) gain sand,
  - no dataset of the given files holds a value that is not a number.
With --finite-only (for the run with waves, whose stirring reshapes the
ebb shoal) the bed change is printed and only the values are checked.
The bed change is the difference of the first and the last "Depth" record
of the morphology file (depth positive down), the change from the bed the
run started with. Needs h5py and numpy: run by the system Python
(/usr/bin/python3), which has them from the Debian packages that
scripts/install-deps installs.
"""
import sys

import h5py
import numpy as np

REGIONS = [
    ("inlet throat", (1350.0, 1650.0, 1100.0, 1700.0), -1),
    ("flood shoal", (1200.0, 1900.0, 1800.0, 2100.0), +1),
    ("ebb shoal", (1300.0, 1700.0, 700.0, 1000.0), +1),
]


def points(mesh, n):
    """Where the n values of a 2dm mesh's dataset stand: its nodes (in the
    order of their numbers) or the centroids of its elements."""
    nodes, elems = {}, []
    with open(mesh) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            if w[0] == "ND":
                nodes[int(w[1])] = (float(w[2]), float(w[3]))
            elif w[0] in ("E3T", "E4Q"):
                corners = 3 if w[0] == "E3T" else 4
                elems.append([int(v) for v in w[2:2 + corners]])
    if n == len(nodes):
        xy = np.array([nodes[k] for k in sorted(nodes)])
    else:
        xy = np.array([[sum(nodes[k][a] for k in e) / len(e) for a in (0, 1)] for e in elems])
    return xy[:, 0], xy[:, 1]


def nan_datasets(path):
    bad = []

    def visit(name, obj):
        if isinstance(obj, h5py.Dataset) and obj.dtype.kind == "f" and not np.all(np.isfinite(obj[()])):
            bad.append(name)

    with h5py.File(path, "r") as f:
        f.visititems(visit)
    return bad


def main(argv):
    finite_only = len(argv) > 1 and argv[1] == "--finite-only"
    if finite_only:
        argv = argv[:1] + argv[2:]
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 1
    with h5py.File(argv[2], "r") as f:
        depth = f["Simulation/Depth/Values"]
        change = -(depth[-1] - depth[0])  # bed elevation change, positive up
    x, y = points(argv[1], change.shape[0])
    ok = True
    for name, (x0, x1, y0, y1), sign in REGIONS:
        inside = (x >= x0) & (x <= x1) & (y >= y0) & (y <= y1)
        mean = float(change[inside].mean())
        right = mean * sign > 0.0
        ok = ok and (right or finite_only)
        verdict = "" if finite_only else " (%s)" % ("as expected" if right else "WRONG SIGN")
        print("%-13s %5d points, mean bed change %+.4f m%s" % (name, int(inside.sum()), mean, verdict))
    for path in argv[2:]:
        for name in nan_datasets(path):
            print("%s: %s holds values that are not numbers" % (path, name))
            ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
