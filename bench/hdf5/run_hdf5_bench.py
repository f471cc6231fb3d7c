#!/usr/bin/python3
"""Opens HDF5 files the way a user does, `kaldex channels FILE` (the reader process, the header
summary, the channel listing with min/max/mean), against h5py reading every numeric dataset and
taking numpy's min, max and mean of each, as two peers: h5py-drop reads one dataset at a time and
drops it before the next, h5py-keep keeps every array it read. Our route keeps every channel, as
the program holds the whole signal for analysis (and as DuckDB and pandas keep every column), so
h5py-keep is the peer for memory; h5py-drop shows what reading alone costs.

Usage: run_hdf5_bench.py --build BUILD [--samples N] [--variables V] [--runs R] [--dir DIR]
Writes, unless DIR holds them already, V float64 variables of N samples (default 8 x 10 million)
three ways: contiguous datasets in the root (h5py), (N,1) datasets in 4096-sample chunks with
shuffle and gzip (h5py, the layout MAT v7.3 vectors have), and the table layout with gzip 4
(hdf5_bench write, 4 variables). Every run is a fresh process; see
bench/whole_process.py for the columns printed.
"""
import argparse
import os
import subprocess
import sys
import tempfile

import h5py
import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import whole_process  # noqa: E402

H5PY_PEER = r"""
import sys
import h5py
keep = sys.argv[2] == "keep"
kept = []
def visit(name, node):
    if isinstance(node, h5py.Dataset) and node.dtype.kind in "fciub":
        v = node[()]
        v.min(), v.max(), v.mean()
        if keep:
            kept.append(v)
with h5py.File(sys.argv[1], "r") as f:
    f.visititems(visit)
"""


H5PY_PEERS_NOTE = ("peers: h5py-drop reads one dataset at a time and drops it; h5py-keep keeps every array it read, "
                   "as our route (and DuckDB, pandas) keeps every channel")


def h5py_peers(code, path):
    """The two h5py peers of a file, by name (see the module's docstring)."""
    return {f"h5py-{how}": [sys.executable, "-c", code, path, how] for how in ("drop", "keep")}


def signals(n, count):
    rng = np.random.default_rng(11)
    # Quantised noise compresses the way measured signals do (neither random bits nor zeros).
    return [np.round(rng.standard_normal(n), 3) for _ in range(count)]


def ensure_files(build, folder, n, count):
    files = {"contiguous": os.path.join(folder, "contiguous.h5"), "gzip_column": os.path.join(folder, "gzip_column.h5"),
             "table_gzip": os.path.join(folder, "deflate.h5")}
    if all(os.path.exists(p) for p in files.values()):
        return files
    arrays = signals(n, count)
    with h5py.File(files["contiguous"], "w") as f:
        for k, a in enumerate(arrays):
            f.create_dataset("ch%d" % k, data=a)
    with h5py.File(files["gzip_column"], "w") as f:
        for k, a in enumerate(arrays):
            f.create_dataset("ch%d" % k, data=a.reshape(-1, 1), chunks=(4096, 1), shuffle=True, compression="gzip")
    subprocess.run([os.path.join(build, "bench", "hdf5", "hdf5_bench"), "write", folder, str(n)], check=True)
    return files


def decoded_mb(path):
    total = 0
    def add(_, node):
        nonlocal total
        if isinstance(node, h5py.Dataset) and node.dtype.kind in "fciub":
            total += node.size * node.dtype.itemsize
    with h5py.File(path, "r") as f:
        f.visititems(add)
    return total / 1048576  # MiB, as the peaks are


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--samples", type=int, default=10_000_000)
    parser.add_argument("--variables", type=int, default=8)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--dir")
    args = parser.parse_args()
    kaldex = os.path.join(args.build, "tools", "kaldex", "kaldex")
    print(H5PY_PEERS_NOTE)
    with tempfile.TemporaryDirectory() as scratch:
        folder = args.dir or scratch
        os.makedirs(folder, exist_ok=True)
        for label, path in ensure_files(args.build, folder, args.samples, args.variables).items():
            whole_process.report("%s (%.0f MB)" % (label, os.path.getsize(path) / 1e6), [kaldex, "channels", path],
                                  h5py_peers(H5PY_PEER, path), args.runs, decoded_mb(path))


if __name__ == "__main__":
    main()
