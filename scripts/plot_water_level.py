#!/usr/bin/python3
"""Maps and time series of a QEL model-data file, with h5py and matplotlib.

Map of a dataset at one time (the last one unless --time is given):

    scripts/plot_water_level.py OUTPUT.h5 GRID [--dataset NAME] [--time HOURS]
                                [--box XMIN XMAX YMIN YMAX] [--out PNG]

Time series of a dataset at the node (mesh) or cell (Cartesian grid)
nearest to x, y (metres, in the grid's own coordinates):

    scripts/plot_water_level.py OUTPUT.h5 GRID --series X Y [--dataset NAME] [--out PNG]

The series says which node or cell it plots and how far that lies from the
point asked for, on a line before the picture's name and in its title, and
adds that the point lies outside the grid when it does (beyond the grid's
extent, or on a mesh in no element of it). A --box that holds
no node (no cell centre) stops with a message giving the grid's extent
instead of drawing an empty map.

GRID is the run's grid file: a Cartesian grid in the text form (cells of the
sizes its GRID_RESOLUTION blocks give, from GRID_ORIGIN_X/Y, x index fastest;
the map is drawn in the grid's own axes, unrotated) or a 2dm mesh (values at
the nodes, triangles and quadrilaterals). The dataset (default
Water_Elevation) is looked for under every top group of the file (the
simulation label, "Datasets", ...); a vector dataset is drawn as its
magnitude, and labelled so ("Current_Velocity magnitude"). A signed change
(a dataset whose name holds "Change", such as Morphology_Change, or any
dataset with --diverging) is drawn with a diverging colour map centred on 0,
so that erosion and deposition differ in colour however small they are.
-999 marks a dry or inactive cell or node: such cells, and mesh elements
with a dry node, are left blank, and gaps in a series. The picture is
written beside OUTPUT.h5 as <output>_<dataset>_<time>h.png (map, the time in
hours as stored, e.g. inlet_vel_Current_Velocity_10h.png) or
<output>_<dataset>_series_<X>_<Y>.png (series, named after the point asked
for, so that series at other points do not replace each other) unless --out
names another file.

The first form, OUTPUT.h5 NX NY [step] [label], still maps the water level of
a Cartesian grid over cell numbers into OUTPUT.h5.png.
"""
import argparse
import os
import sys

import h5py
import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import matplotlib.tri as mtri  # noqa: E402
import numpy as np  # noqa: E402

DRY = -999.0


def fail(text):
    sys.stderr.write("plot_water_level.py: " + text + "\n")
    sys.exit(1)


def read_cartesian(name):
    """Cell edges in x and y (m) of a Cartesian grid file in the text form."""
    words = open(name).read().split()
    nx = ny = 0
    x0 = y0 = 0.0
    dx, dy = [], []
    k = 0
    while k < len(words):
        w = words[k]
        if w == "GRID_NUMBER_CELLS_X":
            nx = int(words[k + 1])
        elif w == "GRID_NUMBER_CELLS_Y":
            ny = int(words[k + 1])
        elif w == "GRID_ORIGIN_X":
            x0 = float(words[k + 1])
        elif w == "GRID_ORIGIN_Y":
            y0 = float(words[k + 1])
        elif w in ("GRID_RESOLUTION_X_BEGIN", "GRID_RESOLUTION_Y_BEGIN"):
            end = w.replace("_BEGIN", "_END")
            j = words.index(end, k)
            (dx if "_X_" in w else dy).extend(float(v) for v in words[k + 1:j])
            k = j
        k += 1
    if nx < 1 or ny < 1 or len(dx) != nx or len(dy) != ny:
        fail("%s: not a Cartesian grid file with %d x %d cell sizes" % (name, nx, ny))
    return x0 + np.concatenate(([0.0], np.cumsum(dx))), y0 + np.concatenate(([0.0], np.cumsum(dy)))


def read_2dm(name):
    """Node coordinates and the triangles of a 2dm mesh (quadrilaterals split in two)."""
    ids, xs, ys, tris = [], [], [], []
    for line in open(name):
        p = line.split()
        if not p:
            continue
        if p[0] == "ND":
            ids.append(int(p[1]))
            xs.append(float(p[2]))
            ys.append(float(p[3]))
        elif p[0] == "E3T":
            tris.append([int(v) for v in p[2:5]])
        elif p[0] == "E4Q":
            a, b, c, d = (int(v) for v in p[2:6])
            tris += [[a, b, c], [a, c, d]]
    if not ids or not tris:
        fail("%s: no nodes or elements" % name)
    index = {n: k for k, n in enumerate(ids)}
    try:
        t = np.array([[index[n] for n in tri] for tri in tris])
    except KeyError as e:
        fail("%s: element names node %s, which the file does not hold" % (name, e))
    return np.array(xs), np.array(ys), t


def extent_text(xs, ys):
    return "x %.1f to %.1f, y %.1f to %.1f m" % (np.min(xs), np.max(xs), np.min(ys), np.max(ys))


def check_box(box, xs, ys, what, grid):
    """Stops when no point (xs, ys) lies in the box XMIN XMAX YMIN YMAX."""
    x0, x1, y0, y1 = box
    inside = (xs >= min(x0, x1)) & (xs <= max(x0, x1)) & (ys >= min(y0, y1)) & (ys <= max(y0, y1))
    if not np.any(inside):
        fail("no %s of %s lies in the box x %g to %g, y %g to %g m; its %ss span %s" %
             (what, grid, x0, x1, y0, y1, what, extent_text(xs, ys)))


def in_some_element(x, y, xs, ys, tri):
    """Whether (x, y) lies in one of the triangles tri of the nodes xs, ys
    (on an edge counts as in)."""
    ax, ay = xs[tri[:, 0]], ys[tri[:, 0]]
    bx, by = xs[tri[:, 1]], ys[tri[:, 1]]
    cx, cy = xs[tri[:, 2]], ys[tri[:, 2]]
    d1 = (bx - ax) * (y - ay) - (by - ay) * (x - ax)
    d2 = (cx - bx) * (y - by) - (cy - by) * (x - bx)
    d3 = (ax - cx) * (y - cy) - (ay - cy) * (x - cx)
    tol = 1e-9 * max(np.ptp(xs), np.ptp(ys), 1.0) ** 2
    neg = (d1 < -tol) | (d2 < -tol) | (d3 < -tol)
    pos = (d1 > tol) | (d2 > tol) | (d3 > tol)
    return bool(np.any(~(neg & pos)))


def point_distance_text(x, y, px, py, xs, ys, tri=None):
    """How far the plotted point (px, py) lies from (x, y), and whether (x, y)
    lies outside the extent of the points xs, ys or, on a mesh of the
    triangles tri, in none of its elements."""
    text = "%.1f m from the point asked for (%g, %g)" % (np.hypot(px - x, py - y), x, y)
    if x < np.min(xs) or x > np.max(xs) or y < np.min(ys) or y > np.max(ys):
        text += ", which lies outside the grid (%s)" % extent_text(xs, ys)
    elif tri is not None and not in_some_element(x, y, xs, ys, tri):
        text += ", which lies outside the grid (in no element of it)"
    return text


def find_dataset(f, name):
    if name in f and isinstance(f[name], h5py.Group) and "Values" in f[name]:
        return f[name]
    for top in f:
        g = f[top]
        if isinstance(g, h5py.Group) and name in g and "Values" in g[name]:
            return g[name]
    fail("no dataset %s in %s" % (name, f.filename))


def is_vector(vals):
    return len(vals.shape) == 3


def drawn_name(dataset, vector):
    """What a map or series shows: a vector dataset's magnitude, or the dataset."""
    return dataset + " magnitude" if vector else dataset


def map_colours(dataset, v, dry, diverging=False):
    """Colour map and range of a map of the values v (dry ones left out): a
    signed change (a name holding "change", or diverging) takes a diverging
    map with equal reach either side of 0, so that 0 takes its middle colour
    and erosion and deposition differ however small they are."""
    if not (diverging or "change" in dataset.lower()):
        return {"cmap": "viridis"}
    reach = float(np.max(np.abs(v[~dry]))) if np.any(~dry) else 0.0
    reach = reach if reach > 0.0 else 1.0
    return {"cmap": "RdBu_r", "vmin": -reach, "vmax": reach}


def scalar_of(values):
    """Values of one time: a vector dataset becomes its magnitude; -999 stays."""
    v = np.asarray(values, dtype=float)
    if v.ndim == 2:
        dry = np.any(v <= DRY + 1.0, axis=1)
        v = np.hypot(v[:, 0], v[:, 1])
        v[dry] = DRY
    return v


def old_form(argv):
    """The first form of the script: OUTPUT NX NY [step] [label], a map of the
    water level over cell numbers, written as OUTPUT.png."""
    name, nx, ny = argv[0], int(argv[1]), int(argv[2])
    step = int(argv[3]) if len(argv) > 3 else -1
    label = argv[4] if len(argv) > 4 else "Simulation"
    with h5py.File(name, "r") as f:
        g = f[label + "/Water_Elevation"]
        eta = np.ma.masked_equal(g["Values"][step, :].reshape(ny, nx), DRY)
        t = g["Times"][step]
    plt.imshow(eta, origin="lower", cmap="viridis")
    plt.colorbar(label="water level (m)")
    plt.title("Water_Elevation at %g h" % t)
    plt.savefig(name + ".png", dpi=120)
    print(name + ".png")


def main(argv):
    if len(argv) >= 3 and argv[1].isdigit() and argv[2].isdigit():
        return old_form(argv)
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("output")
    ap.add_argument("grid")
    ap.add_argument("--dataset", default="Water_Elevation")
    ap.add_argument("--time", type=float, help="hours (the nearest stored time); default the last")
    ap.add_argument("--series", nargs=2, type=float, metavar=("X", "Y"))
    ap.add_argument("--box", nargs=4, type=float, metavar=("XMIN", "XMAX", "YMIN", "YMAX"),
                    help="draw the map of this part of the grid only (m)")
    ap.add_argument("--diverging", action="store_true",
                    help="a signed field: a diverging colour map centred on 0 (the default for a change)")
    ap.add_argument("--out")
    a = ap.parse_args(argv)

    mesh = a.grid.lower().endswith(".2dm")
    if mesh:
        nx_, ny_, tri = read_2dm(a.grid)
        npoints = len(nx_)
    else:
        xe, ye = read_cartesian(a.grid)
        npoints = (len(xe) - 1) * (len(ye) - 1)

    with h5py.File(a.output, "r") as f:
        g = find_dataset(f, a.dataset)
        times = np.asarray(g["Times"][:], dtype=float)
        vals = g["Values"]
        if vals.shape[1] != npoints:
            fail("%s holds %d values per time; the grid %s has %d %s" %
                 (a.dataset, vals.shape[1], a.grid, npoints, "nodes" if mesh else "cells"))
        unit = g.attrs.get("DatasetUnits", b"")
        if isinstance(unit, np.ndarray):
            unit = unit.flat[0] if unit.size else b""
        unit = unit.decode() if isinstance(unit, bytes) else str(unit)

        stem = os.path.splitext(a.output)[0] + "_" + a.dataset
        what = drawn_name(a.dataset, is_vector(vals))
        label = "%s (%s)" % (what, unit) if unit else what
        if a.series:
            x, y = a.series
            if mesh:
                k = int(np.argmin((nx_ - x) ** 2 + (ny_ - y) ** 2))
                where = "node %d at %.1f, %.1f m" % (k + 1, nx_[k], ny_[k])
                far = point_distance_text(x, y, nx_[k], ny_[k], nx_, ny_, tri)
            else:
                xc, yc = 0.5 * (xe[1:] + xe[:-1]), 0.5 * (ye[1:] + ye[:-1])
                i, j = int(np.argmin(abs(xc - x))), int(np.argmin(abs(yc - y)))
                k = i + j * len(xc)
                where = "cell %d (column %d, row %d) at %.1f, %.1f m" % (k + 1, i + 1, j + 1, xc[i], yc[j])
                far = point_distance_text(x, y, xc[i], yc[j], xe, ye)
            print("Series at %s, %s" % (where, far))
            series = np.array([scalar_of(vals[s, k:k + 1])[0] for s in range(len(times))])
            series[series <= DRY + 1.0] = np.nan
            plt.figure(figsize=(8, 4))
            plt.plot(times, series, ".-")
            plt.xlabel("time (h)")
            plt.ylabel(label)
            plt.title("%s, %s\n%s" % (what, where, far), fontsize=9)
            plt.grid(True)
            out = a.out or "%s_series_%g_%g.png" % (stem, x, y)
        else:
            if a.box:
                if mesh:
                    check_box(a.box, nx_, ny_, "node", a.grid)
                else:
                    xc, yc = np.meshgrid(0.5 * (xe[1:] + xe[:-1]), 0.5 * (ye[1:] + ye[:-1]))
                    check_box(a.box, xc.ravel(), yc.ravel(), "cell centre", a.grid)
            s = len(times) - 1 if a.time is None else int(np.argmin(abs(times - a.time)))
            v = scalar_of(vals[s])
            dry = v <= DRY + 1.0
            plt.figure(figsize=(9, 7))
            colours = map_colours(a.dataset, v, dry, a.diverging)
            if mesh:
                t = mtri.Triangulation(nx_, ny_, tri)
                t.set_mask(np.any(dry[tri], axis=1))
                if np.all(dry):
                    fail("every node is dry at %g h" % times[s])
                # the values of dry nodes fall only in masked elements
                pc = plt.tripcolor(t, np.where(dry, v[~dry].mean(), v), shading="gouraud", **colours)
            else:
                z = np.ma.masked_where(dry, v).reshape(len(ye) - 1, len(xe) - 1)
                pc = plt.pcolormesh(xe, ye, z, shading="flat", **colours)
            plt.colorbar(pc, label=label)
            plt.gca().set_aspect("equal")
            if a.box:
                plt.xlim(a.box[0], a.box[1])
                plt.ylim(a.box[2], a.box[3])
            plt.xlabel("x (m)")
            plt.ylabel("y (m)")
            plt.title("%s at %g h (blank: dry)" % (what, times[s]))
            out = a.out or "%s_%gh.png" % (stem, times[s])
    plt.savefig(out, dpi=120)
    print(out)


if __name__ == "__main__":
    main(sys.argv[1:])
