#!/usr/bin/env python3
"""Largest differences of water level and velocities between two state dumps
of the flow-step benchmark (QEL_BENCH_DUMP): compare_states.py a.bin b.bin"""
import struct
import sys
from array import array


def read(path):
    with open(path, "rb") as f:
        (n,) = struct.unpack("<i", f.read(4))
        vals = array("f")
        vals.frombytes(f.read(12 * n))
    return n, vals[:n], vals[n:2 * n], vals[2 * n:]


def main():
    na, *a = read(sys.argv[1])
    nb, *b = read(sys.argv[2])
    if na != nb:
        sys.exit("cell counts differ: %d and %d" % (na, nb))
    out = []
    for name, x, y in zip(("eta", "u", "v"), a, b):
        d = max(abs(p - q) for p, q in zip(x, y) if p > -900.0 and q > -900.0)
        out.append("max|d%s|=%.3g" % (name, d))
    print(" ".join(out))


if __name__ == "__main__":
    main()
