#!/usr/bin/python3
"""Reads table-layout HDF5 files with read_hdf5_file (hdf5_bench) and with h5py in the same run.

Usage: run_hdf5_bench.py --bench BUILD/bench/hdf5/hdf5_bench [--samples N] [--repeat R] [--dir DIR]
Writes 4 float64 variables of N samples (default 10 million) uncompressed and with gzip 4, reads
each file R times with both readers, and prints the best times and "ratio ours/peer = X" per file.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

import h5py


def h5py_best(path, repeat):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        with h5py.File(path, "r") as f:
            names = [n.decode() if isinstance(n, bytes) else n for n in f["variable_names"][()]]
            group = f["variables"]
            arrays = [group[name][()] for name in names]
        best = min(best, time.perf_counter() - start)
        del arrays
    return best


def ours_best(bench, path, repeat):
    out = subprocess.run([bench, "read", "--repeat", str(repeat), path], check=True, capture_output=True, text=True)
    fields = dict(part.split("=", 1) for part in out.stdout.split()[1:])
    return float(fields["best_s"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", required=True)
    parser.add_argument("--samples", type=int, default=10_000_000)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--dir")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as scratch:
        folder = args.dir or scratch
        subprocess.run([args.bench, "write", folder, str(args.samples)], check=True)
        for name in ["plain.h5", "deflate.h5"]:
            path = os.path.join(folder, name)
            peer = h5py_best(path, args.repeat)
            ours = ours_best(args.bench, path, args.repeat)
            print("%-11s ours %.3f s  h5py %.3f s  ratio ours/peer = %.2f" % (name, ours, peer, ours / peer))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
