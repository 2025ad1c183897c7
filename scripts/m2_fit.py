#!/usr/bin/env python3
"""M2 amplitude and phase of the water level at nodes, from QEL model-data files.

    scripts/m2_fit.py REF_wse.h5 [OTHER_wse.h5 ...] [--nodes 1,2,3 | --pick 12]
                      [--from 24] [--to 72] [--label Simulation]

Fits eta(t) = z0 + A cos(w t - phi) by least squares over the output times
from --from to --to hours (default days 1 to 3), w = 28.984104 deg/h (M2),
at each node; samples marked dry (the file's null value) are left out, and a
node with fewer than two thirds of its samples wet is reported as dry.
--nodes takes 1-based node numbers; --pick N takes N nodes wet throughout
in the first file whose level the M2 curve fits to a fifth of A, spread evenly over the range of its M2 phase lag (from
the ocean boundary, through the inlet, into the bay). Prints, per node, A (m)
and phi (deg) of the first file and, for each other file, the differences
from it, then the largest differences. Needs h5py and numpy only.
"""
import argparse
import sys

import h5py
import numpy as np

M2_DEG_PER_HOUR = 28.984104


def read(name, label):
    with h5py.File(name, "r") as f:
        g = f[label + "/Water_Elevation"]
        times = np.asarray(g["Times"][:], dtype=float)
        values = np.asarray(g["Values"][:, :], dtype=float)
        null = float(np.asarray(g["PROPERTIES/nullvalue"][()]).ravel()[0]) if "PROPERTIES/nullvalue" in g else -999.0
    return times, values, null


def fit(times, values, null, t0, t1):
    """Amplitude, phase (deg) and the share of wet samples of every node."""
    sel = (times >= t0 - 1e-6) & (times <= t1 + 1e-6)
    t, v = times[sel], values[sel, :]
    w = np.deg2rad(M2_DEG_PER_HOUR) * t
    basis = np.column_stack([np.ones_like(t), np.cos(w), np.sin(w)])
    n = v.shape[1]
    amp, pha, wet = np.full(n, np.nan), np.full(n, np.nan), np.zeros(n)
    misfit = np.full(n, np.inf)
    for j in range(n):
        ok = np.abs(v[:, j] - null) > 1e-3
        wet[j] = ok.mean() if len(ok) else 0.0
        if wet[j] < 2.0 / 3.0:
            continue
        c, *_ = np.linalg.lstsq(basis[ok], v[ok, j], rcond=None)
        amp[j] = np.hypot(c[1], c[2])
        pha[j] = np.rad2deg(np.arctan2(c[2], c[1])) % 360.0
        misfit[j] = np.sqrt(np.mean((basis[ok] @ c - v[ok, j]) ** 2)) / max(amp[j], 1e-6)
    return amp, pha, wet, misfit


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("files", nargs="+")
    ap.add_argument("--nodes", default="")
    ap.add_argument("--pick", type=int, default=12)
    ap.add_argument("--from", dest="t0", type=float, default=24.0)
    ap.add_argument("--to", dest="t1", type=float, default=72.0)
    ap.add_argument("--label", default="Simulation")
    a = ap.parse_args()

    fits = []
    for name in a.files:
        times, values, null = read(name, a.label)
        fits.append(fit(times, values, null, a.t0, a.t1))
    amp0, pha0, wet0, misfit0 = fits[0]
    if a.nodes:
        nodes = [int(x) for x in a.nodes.split(",") if x.strip()]
    else:
        # Wet throughout and tidal: the M2 curve explains the level to within
        # a fifth of its amplitude (nodes beside drying flats are left out).
        always = np.where((wet0 >= 1.0) & np.isfinite(amp0) & (misfit0 < 0.2))[0]
        if len(always) == 0:
            sys.exit("no node is wet throughout in " + a.files[0])
        # Phase lag from the least, so that 359 and 1 degrees stay close.
        lag = (pha0[always] - np.median(pha0[always]) + 180.0) % 360.0 - 180.0
        picks = []
        for target in np.linspace(lag.min(), lag.max(), a.pick):
            k = int(always[np.argmin(np.abs(lag - target))]) + 1
            if k not in picks:
                picks.append(k)
        nodes = picks

    head = "%6s %9s %8s" % ("node", "A (m)", "phi")
    for name in a.files[1:]:
        head += "   %9s %8s" % ("dA (m)", "dphi")
    print(head)
    worst = [[0.0, 0.0] for _ in a.files[1:]]
    for k in nodes:
        j = k - 1
        line = "%6d %9.4f %8.2f" % (k, amp0[j], pha0[j])
        for f, (amp, pha, _, _) in enumerate(fits[1:]):
            da = amp[j] - amp0[j]
            dp = (pha[j] - pha0[j] + 180.0) % 360.0 - 180.0
            line += "   %9.4f %8.2f" % (da, dp)
            if np.isfinite(da):
                worst[f][0] = max(worst[f][0], abs(da))
                worst[f][1] = max(worst[f][1], abs(dp))
        print(line)
    for name, (da, dp) in zip(a.files[1:], worst):
        print("largest differences of %s: %.4f m, %.2f deg" % (name, da, dp))


if __name__ == "__main__":
    main()
