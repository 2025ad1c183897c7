#!/usr/bin/python3
"""Checks the files a run stopped by SIGKILL left in KILLED against the files
the same run left in REF when it ran to its end:

  every model-data file (*.h5) opens whole in h5dump (exit 0) and every
  dataset reads whole in h5py (a compressed one chunk by chunk inflated); in every dataset group with `Times`, `Values`,
  `Maxs` and `Mins` hold as many records as `Times` counts, or one more (a
  kill that falls in the writes which count a record in: the next record,
  whole, that `Times` does not count yet); and each record present equals
  the uninterrupted run's record of that place (no record of zeros, none cut
  short);

  every text file named with --text is the start of the uninterrupted run's
  file, cut at the end of one of its records: after the header of
  --header lines (default 0), records of --record lines each.

Prints one line per fault ("<kind>: <file>: <what>") and a closing count
line; exits 1 when a fault was found.  Model-data files whose records are not
the uninterrupted run's first records (a hot start, replaced whole by each
write) are checked with --whole-only NAME: readable and counts agreeing.
"""
import argparse
import os
import subprocess
import sys

import h5py
import numpy as np


def equal(a, b):
    a = np.asarray(a)
    b = np.asarray(b)
    if a.shape != b.shape:
        return False
    if a.dtype.kind == "f":
        return bool(np.array_equal(a, b, equal_nan=True))
    return bool(np.array_equal(a, b))


def check_h5(path, ref_path, whole_only, faults):
    name = os.path.basename(path)
    r = subprocess.run(["h5dump", "-o", "/dev/null", path], stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        tail = r.stderr.strip().splitlines()[-1:] if r.stderr.strip() else []
        faults.append(("h5dump", name, "exit %d %s" % (r.returncode, " ".join(tail))))
        return
    try:
        f = h5py.File(path, "r")
    except Exception as e:  # noqa: BLE001
        faults.append(("h5py-open", name, str(e)))
        return
    ref = None
    if not whole_only and ref_path and os.path.exists(ref_path):
        ref = h5py.File(ref_path, "r")
    groups = []

    def visit(n, obj):
        if isinstance(obj, h5py.Dataset):
            try:
                obj[...]
            except Exception as e:  # noqa: BLE001
                faults.append(("unreadable", name, "%s: %s" % (n, e)))
        elif "Times" in obj:
            groups.append(n)

    try:
        f.visititems(visit)
    except Exception as e:  # noqa: BLE001
        faults.append(("visit", name, str(e)))
        return
    for g in groups:
        grp = f[g]
        try:
            times = grp["Times"][...]
        except Exception:  # noqa: BLE001
            continue  # named above
        n = len(times)
        for d in ("Values", "Maxs", "Mins"):
            if d in grp and grp[d].shape[0] not in (n, n + 1):
                faults.append(("counts", name, "%s: %d times, %s %d" % (g, n, d, grp[d].shape[0])))
        if ref is None:
            continue
        if g not in ref:
            faults.append(("extra-group", name, g))
            continue
        rg = ref[g]
        rt = rg["Times"][...]
        if n > len(rt) or not equal(times, rt[:n]):
            faults.append(("times", name, "%s: %s not the start of %s" % (g, list(times), list(rt))))
            continue
        for d in ("Values", "Maxs", "Mins"):
            if d not in grp or d not in rg or grp[d].shape[0] not in (n, n + 1):
                continue
            a = grp[d][...]
            b = rg[d][:a.shape[0]]
            if not equal(a, b):
                bad = [k for k in range(a.shape[0]) if k >= b.shape[0] or not equal(a[k], b[k])]
                zeros = [k for k in bad if np.all(np.asarray(a[k]) == 0)]
                kind = "zero-record" if zeros else "values"
                faults.append((kind, name, "%s/%s: records %s differ from the whole run's" % (g, d, bad)))


def check_text(path, ref_path, header, record, faults):
    name = os.path.basename(path)
    with open(path, "rb") as fh:
        got = fh.read()
    with open(ref_path, "rb") as fh:
        want = fh.read()
    if not want.startswith(got):
        faults.append(("text-prefix", name, "not the start of the whole run's file"))
        return
    if got and not got.endswith(b"\n"):
        faults.append(("text-partial", name, "ends inside a line"))
        return
    lines = got.count(b"\n")
    if lines > header and record > 0 and (lines - header) % record != 0:
        faults.append(("text-partial", name, "%d lines: header %d and %.2f records of %d" %
                       (lines, header, (lines - header) / record, record)))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("killed")
    ap.add_argument("ref")
    ap.add_argument("--whole-only", action="append", default=[])
    ap.add_argument("--text", action="append", default=[], help="NAME:HEADER:RECORD")
    ap.add_argument("--equal", action="append", default=[],
                    help="a file written whole or not at all: when present, equal to the whole run's (h5diff)")
    ap.add_argument("--quiet", action="store_true")
    a = ap.parse_args()
    faults = []
    checked = 0
    for fn in sorted(os.listdir(a.killed)):
        p = os.path.join(a.killed, fn)
        if not fn.endswith(".h5") or not os.path.isfile(p):
            continue
        checked += 1
        check_h5(p, os.path.join(a.ref, fn), fn in a.whole_only, faults)
    for fn in a.equal:
        p = os.path.join(a.killed, fn)
        if os.path.exists(p):
            r = subprocess.run(["h5diff", os.path.join(a.ref, fn), p], capture_output=True, text=True)
            if r.returncode != 0:
                faults.append(("part-written", fn, (r.stdout + r.stderr).strip().splitlines()[0][:200]
                               if (r.stdout + r.stderr).strip() else "h5diff exit %d" % r.returncode))
    for spec in a.text:
        fn, header, record = spec.split(":")
        p = os.path.join(a.killed, fn)
        if os.path.exists(p):
            checked += 1
            check_text(p, os.path.join(a.ref, fn), int(header), int(record), faults)
    for kind, fn, what in faults:
        print("%s: %s: %s" % (kind, fn, what))
    if not a.quiet or faults:
        print("checked %d files, %d faults" % (checked, len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
