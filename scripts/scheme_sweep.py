#!/usr/bin/python3
"""Runs every scheme card of docs/CARDS.md on every flow example, alone and
with TEMPORAL_SCHEME THREE-LEVEL, and reports what each run kept:

    scripts/scheme_sweep.py [--qel build/qel] [--out build/scheme-sweep] [-j 4]
                            [--examples basin,inlet,...] [--only REGEX]
                            [--hours EXAMPLE=H ...] [--keep]
                            [--two-only | --three-only]

Not part of CI: a change that touches the schemes, the time levels, wetting
and drying, rain or salinity runs it before and after (on the reference
build and on the change) and compares the two tables.

Each run takes the example's cards (as scripts/run-example sets the example
up, with the durations below) plus one card, or one card and
TEMPORAL_SCHEME THREE-LEVEL, plus HOT_START_TIME at the run's end and a
HOT_START_FILE of its own, in a scratch folder of its own. Per run the table
gives:
  exit      the exit status (a signal as SIGSEGV, a run stopped after
            --timeout seconds as TIMEOUT);
  water     the water the cells gained, counted from the hot start as docs/numerics.md,
            "Three time levels", counts it, sum A ((1 + b) h - b h1) (for a
            cell whose Restart/iwet equals its Restart/iwet1 when the eighth
            value of Restart/clock is 2, b = w/2 where the last step had the
            length of HYDRO_TIMESTEP, and w where it was shorter, a step
            halved or repeated at half its length: the third value of
            Restart/clock, the last step's length, below the fifteenth, the
            base step; else b = 0), less the water of
            the start (the depths Restart/h1 of a hot start written after
            the first step of the example's default run), against the
            log's water in less water out (the end-of-run table "Water
            balance of the run"): hs-err = gained - (in - out) as a share of
            the larger of in and out (of the water held where nothing came
            in or went out); log-err the table's own error share;
  salt      the same for the salt where the run carries salinity:
            sum A ((1 + b) h S - b h1 S1) against the end-of-run table "Salt
            balance of the run" (shares of the larger of in and out, or of
            the start's salt where no salt crossed a boundary);
  sand      where the run moves sediment with GLOBAL_SEDIMENT_BALANCE ON
            (the inlet-sed examples): the sand the run made, as a share of
            the exchange of the last sediment balance table (its Cumulative
            row: erosion and deposition over the morphologic factor, the
            change of the load and the efflux), counted by the table (d
            log: the Cumulative row's Storage + Net Efflux + (Erosion +
            Deposition) / MORPH_ACCEL_FACTOR, its Balance and the rows after
            Net together) and from the hot start (d hs: the bed against the
            mesh's, sum (1 - porosity) A (zb + zb_low - zb0) over the factor,
            zb0 the mean of the element's node depths in single precision as
            the program forms it, plus the load of the water in each cell's
            form, sum (1 + b) m - b m1, m = A h C / (beta rhos) of a wet
            cell and the kept load L / rhos of a dry one, less that before
            the first step, plus the table's efflux);
  speed     the largest speed of the run's records (m/s) and the largest
            ratio, record by record, of the run's largest speed to that of
            the same record of the example's default run (two levels, no
            card), over the records where either is above 0.01 m/s;
  steps     steps accepted and attempts thrown away (the run's end lines);
  secs      the run's wall time.

The examples and durations (short where the example allows; --hours sets
others): basin (examples/basin with CALC_SALINITY ON and SALINITY_IC_CONSTANT
30 so that the salt is counted; its 6 h), inlet (Shinnecock Inlet on the
mesh converted from ../shared/data/adcirc-shinnecock/fort.14; 3 h, the ramp
of 2 h and the first flood, skipped without that file), small-inlet
(examples/inlet on scripts/make_inlet_2dm.py's mesh; 6 h, its flats wetting
and drying), inlet_sed, inlet_sed3 and inlet_sed_waves (examples/inlet-sed;
3 h each), plane-beach (examples/plane-beach, flow and waves; 1.5 h, the
set-up and longshore current formed). A run that stops with status 1 says
why in its folder's QEL_DIAG.txt (--keep): CBFD refuses a mesh, and
VARIABLE_TIMESTEP OFF stops at a step it would repeat (the small inlet at
2.7 h: its faces carried water its levels do not hold), ICCG and ICCGSTAB
diverge on the plane beach.
examples/wave-beach runs the wave model alone and takes no flow scheme card.

The table goes to OUT/sweep.txt (and the console), one line per run, and
the rows as tab-separated values to OUT/sweep.tsv. Each run's folder is
removed after it was counted unless --keep is given.

    scripts/scheme_sweep.py --compare A/sweep.tsv B/sweep.tsv

prints, for two such tables (the reference build's and a change's), the
largest error shares and speed ratios of each example and time levels, and
the runs whose exit, error shares (by more than a factor of two, above
1e-6) or largest speed (by more than 5 %) differ.
"""
import argparse
import concurrent.futures
import math
import os
import re
import shutil
import signal
import subprocess
import sys
import time

import h5py
import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The scheme cards of CARDS "Numerical methods", each value other than the
# default (and the default's own word where it names a scheme).
ADVECTION = ["NONE", "UPWIND", "HYBRID", "POWERLAW", "HLPA", "GAMMA", "CUBISTA", "ALVSMART", "HOAB",
             "MINMOD", "MUSCL", "CHARM", "HCUS", "HQUICK", "OSPRE", "KOREN", "VAN_ALBADA", "SMART"]
LIMITERS = ["MINMOD", "VAN_LEER", "VAN_ALBADA", "MUSCL", "BJ", "BJV", "LCD", "LCDV"]
DERIVATIVES = ["CBGG", "CBGGCR", "CBGGFR", "CBGGLR", "NBGG", "CBWLSFS", "CBWLSNS", "CBFD"]
SOLVERS = ["ADI", "GAUSS-SEIDEL", "GAUSS-SEIDEL-SOR", "BICGSTAB", "HYBRID", "SIP", "ICCG", "ICCGSTAB"]


def variants():
    """(name, cards) of every variant, the default first."""
    v = [("default", [])]
    v += [("ADVECTION_SCHEME " + a, ["ADVECTION_SCHEME " + a]) for a in ADVECTION]
    v += [("SLOPE_LIMITER " + s, ["SLOPE_LIMITER " + s]) for s in LIMITERS]
    v += [("SPATIAL_DERIVATIVE_METHOD " + d, ["SPATIAL_DERIVATIVE_METHOD " + d]) for d in DERIVATIVES]
    v += [("MATRIX_SOLVER " + s, ["MATRIX_SOLVER " + s]) for s in SOLVERS]
    v += [("SOLUTION_SCHEME " + s, ["SOLUTION_SCHEME " + s]) for s in ("EXPLICIT", "SEMI_IMPLICIT")]
    v += [("RIEMANN_SOLVER ROE", ["RIEMANN_SOLVER ROE"]), ("EXPLICIT_ORDER 2", ["EXPLICIT_ORDER 2"])]
    v += [("SKEWNESS_CORRECTION OFF", ["SKEWNESS_CORRECTION OFF"])]
    v += [("INVERSE_DISTANCE_POWER " + p, ["INVERSE_DISTANCE_POWER " + p]) for p in ("0", "2")]
    v += [("VARIABLE_TIMESTEP OFF", ["VARIABLE_TIMESTEP OFF"])]
    v += [("IMPLICIT_WEIGHTING_FACTOR " + w, ["IMPLICIT_WEIGHTING_FACTOR " + w]) for w in ("0.2", "0.6")]
    # the time step halved and doubled (HYDRO_TIMESTEP, filled in per example)
    v += [("HYDRO_TIMESTEP /2", ["@half"]), ("HYDRO_TIMESTEP x2", ["@double"])]
    return v


# name: (folder, card file, hours, grid file, mesh maker or None)
EXAMPLES = {
    "basin": ("basin", "basin.qecards", 6.0, "basin.cart", None),
    "inlet": ("inlet", "inlet.qecards", 3.0, "inlet.2dm", "fort14"),
    "small-inlet": ("inlet", "inlet.qecards", 6.0, "inlet.2dm", "small"),
    "inlet_sed": ("inlet-sed", "inlet_sed.qecards", 3.0, "inlet.2dm", "small"),
    "inlet_sed3": ("inlet-sed", "inlet_sed3.qecards", 3.0, "inlet.2dm", "small"),
    "inlet_sed_waves": ("inlet-sed", "inlet_sed_waves.qecards", 3.0, "inlet.2dm", "small"),
    "plane-beach": ("plane-beach", "plane_beach.qecards", 1.5, "plane_beach.cart", None),
}
FORT14 = os.path.normpath(os.path.join(ROOT, "..", "shared", "data", "adcirc-shinnecock", "fort.14"))
EXTRA = {"basin": ["CALC_SALINITY ON", "SALINITY_IC_CONSTANT 30"]}


def fail(text):
    sys.stderr.write("scheme_sweep.py: " + text + "\n")
    sys.exit(1)


# ---------------------------------------------------------------- the grids
def cart_cells(path):
    """Centres (x, y) and areas of the active cells of a Cartesian grid file,
    x index fastest, in the grid's own axes."""
    words = open(path).read().split()
    k, dx, dy, act, nx, ny = 0, [], [], [], 0, 0
    while k < len(words):
        w = words[k].upper()
        if w == "GRID_NUMBER_CELLS_X":
            nx = int(words[k + 1])
        elif w == "GRID_NUMBER_CELLS_Y":
            ny = int(words[k + 1])
        elif w in ("GRID_RESOLUTION_X_BEGIN", "GRID_RESOLUTION_Y_BEGIN", "GRID_ACTIVITY_BEGIN"):
            end = w.replace("BEGIN", "END")
            vals = []
            k += 1
            while words[k].upper() != end:
                vals.append(float(words[k]))
                k += 1
            {"GRID_RESOLUTION_X_BEGIN": dx, "GRID_RESOLUTION_Y_BEGIN": dy,
             "GRID_ACTIVITY_BEGIN": act}[w].extend(vals)
        k += 1
    if not dx:
        dx = [float(words[words.index("GRID_RESOLUTION_X") + 1])] * nx if "GRID_RESOLUTION_X" in words else []
    if len(dx) != nx or len(dy) != ny:
        fail(path + ": could not read the cell sizes")
    xc = np.cumsum(dx) - 0.5 * np.array(dx)
    yc = np.cumsum(dy) - 0.5 * np.array(dy)
    X, Y = np.meshgrid(xc, yc)
    A = np.outer(dy, dx)
    keep = np.array(act, dtype=bool) if len(act) == nx * ny else np.ones(nx * ny, dtype=bool)
    return X.ravel()[keep], Y.ravel()[keep], A.ravel()[keep]


def mesh_cells(path):
    """Centroids and areas of the elements of a 2dm mesh, in file order."""
    nodes, elems = {}, []
    for line in open(path):
        w = line.split()
        if not w:
            continue
        if w[0] == "ND":
            nodes[int(w[1])] = (float(w[2]), float(w[3]))
        elif w[0] in ("E3T", "E4Q"):
            elems.append([int(x) for x in w[2:2 + (3 if w[0] == "E3T" else 4)]])
    X, Y, A = [], [], []
    for e in elems:
        p = np.array([nodes[i] for i in e])
        x, y = p[:, 0], p[:, 1]
        xs, ys = np.roll(x, -1), np.roll(y, -1)
        cr = x * ys - xs * y
        a = 0.5 * cr.sum()
        X.append(((x + xs) * cr).sum() / (6 * a))
        Y.append(((y + ys) * cr).sum() / (6 * a))
        A.append(abs(a))
    return np.array(X), np.array(Y), np.array(A)


def cell_areas(grid, hs):
    """The area of each active cell of the hot start hs, matched by its centre
    (Hot_Start_Grid Cell_X, Cell_Y) to the nearest cell of the grid file."""
    gx, gy, ga = mesh_cells(grid) if grid.endswith(".2dm") else cart_cells(grid)
    with h5py.File(hs, "r") as f:
        g = f["Hot_Start_Grid"]

        def prop(name):
            for path in (name, "PROPERTIES/" + name):
                if path in g:
                    return np.array(g[path][()], dtype=float).ravel()
            if name in g.attrs:
                return np.array(g.attrs[name], dtype=float).ravel()
            fail(hs + ": no " + name)
        cx, cy = prop("Cell_X"), prop("Cell_Y")
    if len(cx) == len(gx) and np.max(np.hypot(cx - gx, cy - gy)) < 1e-2 * np.sqrt(ga.min()):
        return ga
    out = np.empty(len(cx))
    for s in range(0, len(cx), 256):
        d = (cx[s:s + 256, None] - gx[None, :]) ** 2 + (cy[s:s + 256, None] - gy[None, :]) ** 2
        out[s:s + 256] = ga[np.argmin(d, axis=1)]
    return out


# ------------------------------------------------------------- the counts
def restart(hs, name):
    with h5py.File(hs, "r") as f:
        return np.array(f["Restart/" + name][()], dtype=float).ravel() if "Restart/" + name in f else None


def form_weight(weight, clock):
    """b of a cell that keeps its water in the three-level form after the
    hot start's last step: w/2 after a step of HYDRO_TIMESTEP, w after a
    shorter one (clock: the last step's length, its third value, against the
    base step, its fifteenth), w held to a multiple of 2^-21 as the program
    holds it."""
    w = float((np.float32(4.0) + np.float32(weight)) - np.float32(4.0))
    short = clock is not None and len(clock) >= 15 and clock[2] < clock[14] * (1.0 - 1.0e-9)
    return w if short else w / 2.0


def held(hs, area, weight):
    """Water and salt of the hot start hs as docs/numerics.md counts them."""
    h, h1 = restart(hs, "h"), restart(hs, "h1")
    iwet, iwet1, clock = restart(hs, "iwet"), restart(hs, "iwet1"), restart(hs, "clock")
    n = len(area)
    h, h1, iwet, iwet1 = h[:n], h1[:n], iwet[:n], iwet1[:n]
    three = clock is not None and len(clock) >= 8 and clock[7] == 2.0
    b = np.where(three & (iwet == iwet1), form_weight(weight, clock), 0.0)
    water = float(np.sum(area * ((1 + b) * h - b * h1)))
    s, s1 = restart(hs, "sal"), restart(hs, "sal1")
    salt = None
    if s is not None and s1 is not None:
        salt = float(np.sum(area * ((1 + b) * h * s[:n] - b * h1 * s1[:n])))
    return water, salt


def start_held(hs, area):
    """Water and salt of the start: the depths and salinities before the first
    step (the older level of a hot start written after it)."""
    h1, s1 = restart(hs, "h1")[:len(area)], restart(hs, "sal1")
    return float(np.sum(area * h1)), (float(np.sum(area * h1 * s1[:len(area)])) if s1 is not None else None)


def sed_table(lines, cards):
    """The last sediment balance table of the log: the sand the table says the
    run made (Storage + Net Efflux + bed / factor of the Cumulative row), its
    efflux and its exchange; with the porosity, sediment density and
    morphologic factor of the run. None where the log has no table."""
    head = [k for k, l in enumerate(lines) if "Sediment Balance Volumes" in l]
    if not head:
        return None
    rows = {}
    for l in lines[head[-1] + 2:]:
        w = l[16:].split()
        if len(l) < 16 or len(w) != 6:
            break
        try:
            rows[l[:16].strip()] = [float(x) for x in w]
        except ValueError:
            break
    if "Cumulative" not in rows:
        return None
    por = rho = None
    for k, l in enumerate(lines):
        if "Porosity:" in l:
            por = float(l.split(":")[1].split()[0])
            dens = [m for m in lines[:k] if "Density:" in m and "kg/m^3" in m]
            rho = float(dens[-1].split(":")[1].split()[0]) if dens else None
            break
    mf = 1.0
    for c in cards:
        w = c.split()
        if len(w) >= 2 and w[0].upper() == "MORPH_ACCEL_FACTOR":
            mf = max(float(w[1]), 1.0)
    s, e, ero, dep, bal, _ = rows["Cumulative"]
    after = sum(rows[k][4] for k in ("Unscaled Load", "Bounded Conc.", "Bed Sorting") if k in rows)
    return {"made": bal + after, "efflux": e, "exchange": (dep - ero) / mf + abs(s) + abs(e),
            "porosity": por, "rhos": rho, "factor": mf}


def mesh_bed(path):
    """The start bed of each element of a 2dm mesh of triangles as the
    program forms it: minus the mean of its node depths, in single
    precision. None for another grid."""
    if not path.endswith(".2dm"):
        return None
    z, elems = {}, []
    for line in open(path):
        w = line.split()
        if w and w[0] == "ND":
            z[int(w[1])] = np.float32(float(w[4]))
        elif w and w[0] == "E3T":
            elems.append([int(x) for x in w[2:5]])
        elif w and w[0] == "E4Q":
            return None
    return np.array([-((z[a] + z[b] + z[c]) / np.float32(3.0)) for a, b, c in elems], dtype=float)


def load_held(hs, area, weight, form=True):
    """The sediment the water of the hot start holds (kg), in each cell's
    form, sum (1 + b) m - b m1 (b as held() takes it), m = A h C / beta
    summed over the classes for a wet cell, the kept load L for a dry one;
    that of the older level (h1, Ctk1, btk1, iwet1) with form=None. None
    without sediment."""
    with h5py.File(hs, "r") as f:
        if "Restart/Ctk" not in f:
            return None
    n = len(area)
    nt = len(restart(hs, "h"))

    def level(h, c, beta, wet):
        nsed = len(c) // nt
        c, beta = c.reshape(nsed, nt)[:, :n], beta.reshape(nsed, nt)[:, :n]
        dry = restart(hs, "dry_load")
        dry = dry.reshape(nsed, nt)[:, :n] if dry is not None else np.zeros((nsed, n))
        m = np.where(wet[None, :n] != 0, area * h[:n] * c / np.where(beta == 0, 1.0, beta), dry)
        return np.sum(m, axis=0)
    iwet, iwet1 = restart(hs, "iwet")[:n], restart(hs, "iwet1")[:n]
    m1 = level(restart(hs, "h1"), restart(hs, "Ctk1"), restart(hs, "btk1"), iwet1)
    if form is None:
        return float(np.sum(m1))
    m = level(restart(hs, "h"), restart(hs, "Ctk"), restart(hs, "btk"), iwet)
    clock = restart(hs, "clock")
    three = clock is not None and len(clock) >= 8 and clock[7] == 2.0
    b = np.where(three & (iwet == iwet1), form_weight(weight, clock), 0.0)
    return float(np.sum((1 + b) * m - b * m1))


def sand_held(hs, grid, area, weight, table):
    """The hot start's part of the sand the run made (m^3 of solid): the bed
    against the mesh's start bed over the morphologic factor, the load in
    the cells' form and the table's efflux (less the load of the start,
    summarise takes it off)."""
    zb0 = mesh_bed(grid)
    if table is None or zb0 is None or len(zb0) != len(area) or table["porosity"] is None or \
            not table["rhos"]:
        return None
    n = len(area)
    zb = restart(hs, "zb")[:n]
    low = restart(hs, "zb_low")
    if low is not None:
        zb = zb + low[:n]
    bed = float(np.sum((1.0 - table["porosity"]) * area * (zb - zb0)))
    load = load_held(hs, area, weight)
    if load is None:
        return None
    return bed / table["factor"] + load / table["rhos"] + table["efflux"]


def table_value(lines, head, label):
    """The number after `label` in the end-of-run table that starts with `head`."""
    inside = False
    for l in lines:
        if l.strip().startswith(head):
            inside = True
            continue
        if inside and l.startswith(label):
            try:
                return float(l[len(label):].split()[0])
            except (ValueError, IndexError):
                return None
    return None


def balance(lines, head):
    """in, out, stored, error of an end-of-run balance table (None where absent)."""
    if not any(l.strip().startswith(head) for l in lines):
        return None
    vals = {}
    for key, label in (("in", "   In ("), ("out", "   Out ("), ("stored", "   Stored ("), ("error", "   Error ("),
                       ("bed", "   Bed change ("), ("floor", "   Drying depth kept (")):
        vals[key] = None
        inside = False
        for l in lines:
            if l.strip().startswith(head):
                inside = True
                continue
            if inside and l.startswith(label):
                vals[key] = float(l.split(":", 1)[1].split()[0])
                break
    # the water (salt) the bed's change gave the cells counts with what came in
    vals["net"] = None if vals["in"] is None or vals["out"] is None else \
        vals["in"] - vals["out"] + (vals["bed"] or 0.0) + (vals["floor"] or 0.0)
    return vals


def weight_of(cards):
    w = 1.0
    for c in cards:
        m = re.match(r"\s*IMPLICIT_WEIGHTING_FACTOR\s+([-0-9.eE+]+)", c)
        if m:
            w = min(max(float(m.group(1)), 0.0), 1.0)
    return w


def speeds(folder):
    """Times and largest speed of each record of the run's velocity datasets."""
    best = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".h5") or "sweep_" in name:
            continue
        try:
            f = h5py.File(os.path.join(folder, name), "r")
        except OSError:
            continue
        with f:
            found = []

            def visit(path, obj):
                if isinstance(obj, h5py.Group) and path.split("/")[-1] in ("Current_Velocity", "Current_Magnitude") \
                        and "Times" in obj and "Values" in obj:
                    found.append(path)
            f.visititems(visit)
            for path in found:
                t = np.array(f[path + "/Times"][()], dtype=float)
                v = np.array(f[path + "/Values"][()], dtype=float)
                if v.ndim == 3:
                    v = np.sqrt(np.sum(np.where(np.abs(v) > 900, 0.0, v) ** 2, axis=2))
                v = np.where((np.abs(v) > 900) | ~np.isfinite(v), 0.0, np.abs(v))
                for k, tk in enumerate(t):
                    key = round(float(tk), 4)
                    best[key] = max(best.get(key, 0.0), float(v[k].max()) if v[k].size else 0.0)
            if best:
                return best
    return best


# -------------------------------------------------------------- the runs
def example_cards(ex, hours, cards_text, dt):
    """The example's card lines for a run of `hours`."""
    out = []
    for line in cards_text.splitlines():
        w = line.split()
        if w and w[0].upper() in ("DURATION_RUN", "SIMULATION_DURATION"):
            line = "DURATION_RUN %r hrs" % hours
        out.append(line)
    return out


def time_step(lines):
    for l in lines:
        w = l.split()
        if w and w[0].upper() == "HYDRO_TIMESTEP":
            return float(w[1])
    fail("no HYDRO_TIMESTEP")


def set_up(ex, prepared):
    """A folder holding the example's inputs (the mesh made once)."""
    folder, cards, hours, grid, mesh = EXAMPLES[ex]
    dst = os.path.join(prepared, ex)
    if os.path.isdir(dst):
        return dst
    shutil.copytree(os.path.join(ROOT, "examples", folder), dst)
    if mesh == "fort14":
        subprocess.run(["python3", os.path.join(ROOT, "scripts", "fort14_to_2dm.py"), FORT14,
                        os.path.join(dst, grid)], check=True, stdout=subprocess.DEVNULL)
    elif mesh == "small":
        subprocess.run(["python3", os.path.join(ROOT, "scripts", "make_inlet_2dm.py"), os.path.join(dst, grid)],
                       check=True, stdout=subprocess.DEVNULL)
    return dst


def run_one(job):
    """Runs one case; returns its row."""
    qel, src, work, ex, vname, vcards, three, hours, timeout, keep = job
    folder, cardfile, _, grid, _ = EXAMPLES[ex]
    tag = re.sub(r"[^A-Za-z0-9]+", "_", vname) + ("_3L" if three else "")
    run_dir = os.path.join(work, ex, tag)
    if os.path.isdir(run_dir):
        shutil.rmtree(run_dir)
    shutil.copytree(src, run_dir)
    base = open(os.path.join(src, cardfile)).read()
    lines = example_cards(ex, hours, base, None)
    dt = time_step(lines)
    extra = list(EXTRA.get(ex, []))
    for c in vcards:
        if c == "@half":
            extra.append("HYDRO_TIMESTEP %r sec" % (dt / 2))
        elif c == "@double":
            extra.append("HYDRO_TIMESTEP %r sec" % (dt * 2))
        else:
            extra.append(c)
    if three:
        extra.append("TEMPORAL_SCHEME THREE-LEVEL")
    extra += ["HOT_START_TIME %r" % hours, "HOT_START_FILE sweep_end.h5"]
    # the added cards go before END_PARAMETERS (the last given wins)
    out, placed = [], False
    for l in lines:
        if not placed and l.strip().upper().startswith("END_PARAMETERS"):
            out += extra
            placed = True
        out.append(l)
    if not placed:
        out += extra
    with open(os.path.join(run_dir, cardfile), "w") as f:
        f.write("\n".join(out) + "\n")
    t0 = time.time()
    try:
        p = subprocess.run([qel, cardfile], cwd=run_dir, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=timeout)
        code = p.returncode
        status = "0" if code == 0 else ("SIG" + signal.Signals(-code).name[3:] if code < 0 else str(code))
    except subprocess.TimeoutExpired:
        status = "TIMEOUT"
    secs = time.time() - t0
    row = {"example": ex, "variant": vname, "levels": 3 if three else 2, "exit": status, "secs": secs}
    log = os.path.join(run_dir, "QEL_DIAG.txt")
    loglines = open(log, errors="replace").read().splitlines() if os.path.exists(log) else []
    row["water_log"] = balance(loglines, "Water balance of the run")
    row["salt_log"] = balance(loglines, "Salt balance of the run")
    row["sand_log"] = sed_table(loglines, out)
    m = [l for l in loglines if "flow steps were accepted over" in l]
    row["steps"] = m[-1].split()[0] if m else ""
    m = [l for l in loglines if "attempts at a flow step were thrown away" in l]
    row["thrown"] = m[-1].split()[0] if m else "0"
    hs = os.path.join(run_dir, "sweep_end.h5")
    row["hs"] = row["sand_hs"] = None
    if os.path.exists(hs):
        try:
            area = cell_areas(os.path.join(run_dir, grid), hs)
            weight = weight_of(extra) if three or any(
                c.startswith("IMPLICIT_WEIGHTING_FACTOR") for c in extra) else 1.0
            row["hs"] = held(hs, area, weight)
            row["area"] = area
            row["sand_hs"] = sand_held(hs, os.path.join(run_dir, grid), area, weight, row["sand_log"])
        except (OSError, KeyError) as e:
            row["hs_error"] = str(e)
    row["speeds"] = speeds(run_dir)
    if not keep:
        shutil.rmtree(run_dir, ignore_errors=True)
    return row


def start_of(qel, src, work, ex):
    """Water, salt and the water's sediment (kg) before the first step: a run
    of one step of the example's default cards with a hot start after it."""
    folder, cardfile, _, grid, _ = EXAMPLES[ex]
    run_dir = os.path.join(work, ex, "start")
    if os.path.isdir(run_dir):
        shutil.rmtree(run_dir)
    shutil.copytree(src, run_dir)
    lines = open(os.path.join(src, cardfile)).read().splitlines()
    dt = time_step(lines)
    hours = dt / 3600.0
    lines = example_cards(ex, hours, "\n".join(lines), dt)
    extra = list(EXTRA.get(ex, [])) + ["HOT_START_TIME %r" % hours, "HOT_START_FILE sweep_start.h5"]
    out = []
    for l in lines:
        if l.strip().upper().startswith("END_PARAMETERS"):
            out += extra
        out.append(l)
    open(os.path.join(run_dir, cardfile), "w").write("\n".join(out) + "\n")
    subprocess.run([qel, cardfile], cwd=run_dir, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    hs = os.path.join(run_dir, "sweep_start.h5")
    if not os.path.exists(hs):
        return None
    area = cell_areas(os.path.join(run_dir, grid), hs)
    return start_held(hs, area) + (load_held(hs, area, 1.0, form=None),)


def share(err, scale):
    if err is None or scale is None or not scale:
        return None
    return err / scale


def fmt(x, spec="%.1e"):
    return "-" if x is None else spec % x


def summarise(row, start, ref):
    """The columns of one row."""
    wl, sl = row["water_log"], row["salt_log"]
    cols = {}
    net = exch = None
    if wl and wl["net"] is not None:
        net, exch = wl["net"], max(wl["in"], wl["out"])
    if row.get("hs") and start and net is not None:
        gained = row["hs"][0] - start[0]
        cols["water_gain"] = gained
        cols["water_hs"] = share(gained - net, exch if exch else start[0])
    else:
        cols["water_gain"] = cols["water_hs"] = None
    cols["water_log"] = share(wl["error"], exch if exch else (start[0] if start else None)) if wl and \
        wl["error"] is not None else None
    if sl and sl["in"] is not None:
        snet, sexch = sl["net"], max(sl["in"], sl["out"])
        scale = sexch if sexch else (start[1] if start and start[1] else None)
        if row.get("hs") and row["hs"][1] is not None and start and start[1] is not None:
            cols["salt_hs"] = share(row["hs"][1] - start[1] - snet, scale)
        else:
            cols["salt_hs"] = None
        cols["salt_log"] = share(sl["error"], scale) if sl["error"] is not None else None
    else:
        cols["salt_hs"] = cols["salt_log"] = None
    sd = row.get("sand_log")
    cols["sand_log"] = cols["sand_hs"] = None
    if sd is not None and sd["exchange"] > 0.0:
        cols["sand_log"] = sd["made"] / sd["exchange"]
        if row.get("sand_hs") is not None and start and len(start) > 2 and start[2] is not None:
            cols["sand_hs"] = (row["sand_hs"] - start[2] / sd["rhos"]) / sd["exchange"]
    sp = row["speeds"]
    cols["vmax"] = max(sp.values()) if sp else None
    ratio = None
    if sp and ref:
        for t, v in sp.items():
            r = ref.get(t)
            if r is None or max(v, r) <= 0.01:
                continue
            q = v / max(r, 1e-6)
            ratio = q if ratio is None else max(ratio, q)
    cols["ratio"] = ratio
    return cols


HEAD = "%-16s %-34s %2s %-8s %11s %9s %9s %9s %9s %9s %9s %7s %7s %7s %6s %6s" % (
    "example", "cards", "L", "exit", "water m3", "w hs", "w log", "s hs", "s log", "d hs", "d log", "vmax",
    "x dflt", "steps", "thrown", "secs")


def line_of(row, cols):
    return "%-16s %-34s %2d %-8s %11s %9s %9s %9s %9s %9s %9s %7s %7s %7s %6s %6.0f" % (
        row["example"], row["variant"][:34], row["levels"], row["exit"], fmt(cols["water_gain"], "%.1f"),
        fmt(cols["water_hs"]), fmt(cols["water_log"]), fmt(cols["salt_hs"]), fmt(cols["salt_log"]),
        fmt(cols["sand_hs"]), fmt(cols["sand_log"]), fmt(cols["vmax"], "%.3f"), fmt(cols["ratio"], "%.2f"), row["steps"], row["thrown"], row["secs"])


def read_tsv(path):
    rows = {}
    lines = open(path).read().splitlines()
    head = lines[0].split("\t")
    for l in lines[1:]:
        r = dict(zip(head, l.split("\t")))
        rows[(r["example"], r["cards"], r["levels"])] = r
    return rows


def num(x):
    try:
        return float(x)
    except (TypeError, ValueError):
        return None


def summary(rows, title):
    """Per example and time levels: runs, runs not ending with status 0, the
    largest size of each error share and of the speed ratio."""
    out = [title, "%-16s %2s %5s %5s %9s %9s %9s %9s %9s %9s %7s" % (
        "example", "L", "runs", "fail", "|w hs|", "|w log|", "|s hs|", "|s log|", "|d hs|", "|d log|", "x dflt")]
    keys = sorted({(r["example"], r["levels"]) for r in rows.values()},
                  key=lambda k: (list(EXAMPLES).index(k[0]) if k[0] in EXAMPLES else 99, k[1]))
    for ex, lv in keys:
        rs = [r for r in rows.values() if r["example"] == ex and r["levels"] == lv]

        def top(col):
            v = [abs(num(r.get(col))) for r in rs if num(r.get(col)) is not None]
            return max(v) if v else None
        out.append("%-16s %2s %5d %5d %9s %9s %9s %9s %9s %9s %7s" % (
            ex, lv, len(rs), sum(r["exit"] != "0" for r in rs), fmt(top("water_err_hotstart")),
            fmt(top("water_err_log")), fmt(top("salt_err_hotstart")), fmt(top("salt_err_log")),
            fmt(top("sand_err_hotstart")), fmt(top("sand_err_log")), fmt(top("vmax_over_default"), "%.2f")))
    return out


def compare(a, b):
    """The summaries of two tables and the runs whose exit, counts or speeds
    differ between them."""
    ra, rb = read_tsv(a), read_tsv(b)
    out = summary(ra, "A: " + a) + [""] + summary(rb, "B: " + b) + ["", "runs that differ (A -> B):"]
    for k in ra:
        if k not in rb:
            continue
        x, y = ra[k], rb[k]
        why = []
        if x["exit"] != y["exit"]:
            why.append("exit %s -> %s" % (x["exit"], y["exit"]))
        for col, name in (("water_err_hotstart", "w hs"), ("water_err_log", "w log"),
                          ("salt_err_hotstart", "s hs"), ("salt_err_log", "s log"),
                          ("sand_err_hotstart", "d hs"), ("sand_err_log", "d log")):
            p, q = num(x.get(col)), num(y.get(col))
            if p is not None and q is not None and max(abs(p), abs(q)) > 1e-6 and \
                    not (0.5 < (abs(q) + 1e-12) / (abs(p) + 1e-12) < 2.0):
                why.append("%s %s -> %s" % (name, fmt(p), fmt(q)))
        p, q = num(x["vmax"]), num(y["vmax"])
        if p is not None and q is not None and abs(p - q) > 0.05 * max(p, q, 0.01):
            why.append("vmax %.3f -> %.3f" % (p, q))
        if why:
            out.append("  %-16s %-34s %sL: %s" % (k[0], k[1], k[2], "; ".join(why)))
    return out


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--compare":
        print("\n".join(compare(sys.argv[2], sys.argv[3])))
        return
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--qel", default=os.path.join(ROOT, "build", "qel"))
    ap.add_argument("--out", default=os.path.join(ROOT, "build", "scheme-sweep"))
    ap.add_argument("-j", type=int, default=4, help="runs at once")
    ap.add_argument("--examples", default=",".join(EXAMPLES))
    ap.add_argument("--only", default=None, help="only the variants whose name matches this regex")
    ap.add_argument("--two-only", action="store_true", help="no THREE-LEVEL runs")
    ap.add_argument("--three-only", action="store_true",
                    help="THREE-LEVEL runs only (and the default two-level run, the speeds' reference)")
    ap.add_argument("--hours", nargs="*", default=[], help="EXAMPLE=HOURS, another duration")
    ap.add_argument("--timeout", type=float, default=900.0, help="seconds a run may take")
    ap.add_argument("--keep", action="store_true", help="keep each run's folder")
    a = ap.parse_args()
    qel = os.path.abspath(a.qel)
    if not os.access(qel, os.X_OK):
        fail("no program " + qel)
    hours = {k: v[2] for k, v in EXAMPLES.items()}
    for h in a.hours:
        k, _, v = h.partition("=")
        if k not in EXAMPLES:
            fail("no example " + k)
        hours[k] = float(v)
    exs = [e for e in a.examples.split(",") if e]
    for e in exs:
        if e not in EXAMPLES:
            fail("no example %s (the examples: %s)" % (e, ", ".join(EXAMPLES)))
    skipped = []
    if "inlet" in exs and not os.path.exists(FORT14):
        exs.remove("inlet")
        skipped.append("inlet (no " + FORT14 + ")")
    out = os.path.abspath(a.out)
    os.makedirs(out, exist_ok=True)
    prepared = os.path.join(out, "inputs")
    if os.path.isdir(prepared):
        shutil.rmtree(prepared)
    os.makedirs(prepared)
    work = os.path.join(out, "runs")
    os.makedirs(work, exist_ok=True)
    src = {e: set_up(e, prepared) for e in exs}
    vs = [v for v in variants() if a.only is None or v[0] == "default" or re.search(a.only, v[0])]
    jobs = []
    for e in exs:
        for name, cards in vs:
            levels = (False,) if a.two_only else (True,) if a.three_only and name != "default" else (False, True)
            for three in levels:
                jobs.append((qel, src[e], work, e, name, cards, three, hours[e], a.timeout, a.keep))
    t0 = time.time()
    print("scheme_sweep: %d runs of %s with -j %d in %s" % (len(jobs), qel, a.j, work), flush=True)
    rows, starts = [], {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.j) as pool:
        fstart = {e: pool.submit(start_of, qel, src[e], work, e) for e in exs}
        futs = [pool.submit(run_one, j) for j in jobs]
        for k, f in enumerate(concurrent.futures.as_completed(futs)):
            r = f.result()
            rows.append(r)
            print("  %d/%d %s %s %s levels: exit %s, %.0f s" % (k + 1, len(jobs), r["example"], r["variant"],
                                                                  r["levels"], r["exit"], r["secs"]), flush=True)
        starts = {e: fstart[e].result() for e in exs}
    order = {(n, t): k for k, (n, t) in enumerate((n, t) for n, _ in vs for t in (2, 3))}
    rows.sort(key=lambda r: (exs.index(r["example"]), order[(r["variant"], r["levels"])]))
    ref = {e: next((r["speeds"] for r in rows if r["example"] == e and r["variant"] == "default" and
                    r["levels"] == 2), None) for e in exs}
    text = ["Scheme sweep of %s, %s" % (qel, time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())),
            "durations: " + ", ".join("%s %g h" % (e, hours[e]) for e in exs) +
            (" (skipped: " + "; ".join(skipped) + ")" if skipped else ""),
            "water m3: gained by the hot start's count; w hs / w log: hot start's and log's error, share of the "
            "exchange; s hs / s log the salt's; d hs / d log the sand's, share of the sediment table's "
            "exchange; vmax the largest speed of a record (m/s), x dflt its largest "
            "ratio to the default run's record", HEAD]
    tsv = ["\t".join(["example", "cards", "levels", "exit", "water_gain_m3", "water_err_hotstart",
                      "water_err_log", "salt_err_hotstart", "salt_err_log", "sand_err_hotstart",
                      "sand_err_log", "vmax", "vmax_over_default",
                      "steps", "thrown", "secs"])]
    for r in rows:
        c = summarise(r, starts.get(r["example"]), ref.get(r["example"]))
        text.append(line_of(r, c))
        tsv.append("\t".join(str(x) for x in (
            r["example"], r["variant"], r["levels"], r["exit"], c["water_gain"], c["water_hs"], c["water_log"],
            c["salt_hs"], c["salt_log"], c["sand_hs"], c["sand_log"], c["vmax"], c["ratio"], r["steps"], r["thrown"], "%.1f" % r["secs"])))
    bad = [r for r in rows if r["exit"] != "0"]
    text.append("%d runs in %.0f s; %d did not end with status 0%s" % (
        len(rows), time.time() - t0, len(bad),
        (": " + ", ".join("%s %s %dL (%s)" % (r["example"], r["variant"], r["levels"], r["exit"])
                          for r in bad)) if bad else ""))
    open(os.path.join(out, "sweep.txt"), "w").write("\n".join(text) + "\n")
    open(os.path.join(out, "sweep.tsv"), "w").write("\n".join(tsv) + "\n")
    print("\n".join(text))
    print("table: " + os.path.join(out, "sweep.txt"))


if __name__ == "__main__":
    main()
