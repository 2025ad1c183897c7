#!/usr/bin/env python3
"""Water-level map of a QEL model-data file (Cartesian grid), with h5py only.

    scripts/plot_water_level.py run_wse.h5 NX NY [step] [label]

Values are stored per cell of the full grid, x index fastest; -999 marks dry
or inactive cells. Saves the map as <file>.png.
"""
import sys

import h5py
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

name, nx, ny = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
step = int(sys.argv[4]) if len(sys.argv) > 4 else -1
label = sys.argv[5] if len(sys.argv) > 5 else "Simulation"
with h5py.File(name, "r") as f:
    g = f[label + "/Water_Elevation"]
    eta = np.ma.masked_equal(g["Values"][step, :].reshape(ny, nx), -999.0)
    t = g["Times"][step]
plt.imshow(eta, origin="lower", cmap="viridis")
plt.colorbar(label="water level (m)")
plt.title("Water_Elevation at %g h" % t)
plt.savefig(name + ".png", dpi=120)
