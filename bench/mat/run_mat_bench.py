#!/usr/bin/python3
"""Benchmarks read_mat_file against scipy.io.loadmat(squeeze_me=True) (classic) and h5py (v7.3).

usage: run_mat_bench.py BUILD_DIR [DATA_DIR] [--mb SIZE]

Writes three files of about SIZE megabytes (default 200) of float64 arrays into DATA_DIR (default
/tmp/kaldex_mat_bench) unless they are there already: classic uncompressed, classic compressed
(scipy.io.savemat) and v7.3 (hdf5storage). Each reader runs in its own process, three reads each,
best time kept; prints both times and `ratio ours/peer = X` per file.
"""
import argparse
import os
import pathlib
import subprocess
import sys

import numpy as np

SCIPY_READER = r"""
import sys, time
import scipy.io as sio
best = float("inf")
for _ in range(int(sys.argv[2])):
    start = time.perf_counter()
    data = sio.loadmat(sys.argv[1], squeeze_me=True)
    best = min(best, time.perf_counter() - start)
    del data
print(f"seconds={best:.4f}")
"""

H5PY_READER = r"""
import sys, time
import h5py
best = float("inf")
for _ in range(int(sys.argv[2])):
    start = time.perf_counter()
    with h5py.File(sys.argv[1], "r") as f:
        data = {name: f[name][()].T for name in f if not name.startswith("#")}
    best = min(best, time.perf_counter() - start)
    del data
print(f"seconds={best:.4f}")
"""


def variables(total_mb):
    rng = np.random.default_rng(7)
    per_array = 8 * 1024 * 1024  # 8 MB each, as separate waveforms
    count = max(1, total_mb * 1024 * 1024 // per_array)
    # Quantised noise compresses the way measured signals do (neither random bits nor zeros).
    return {f"ch{k}": np.round(rng.standard_normal(per_array // 8), 3) for k in range(count)}


def ensure_files(data_dir, total_mb):
    data_dir.mkdir(parents=True, exist_ok=True)
    files = {"classic": data_dir / "classic.mat", "classic_z": data_dir / "classic_z.mat", "v73": data_dir / "v73.mat"}
    if all(p.exists() for p in files.values()):
        return files
    import hdf5storage
    import scipy.io as sio
    arrays = variables(total_mb)
    sio.savemat(files["classic"], arrays, do_compression=False)
    sio.savemat(files["classic_z"], arrays, do_compression=True)
    hdf5storage.savemat(str(files["v73"]), arrays, format="7.3", matlab_compatible=True,
                        store_python_metadata=False, truncate_existing=True)
    return files


def seconds(command):
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    return float(out.split("seconds=")[1].split()[0])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("data_dir", nargs="?", default="/tmp/kaldex_mat_bench")
    parser.add_argument("--mb", type=int, default=200)
    args = parser.parse_args()
    bench = pathlib.Path(args.build_dir) / "bench" / "mat" / "mat_bench"
    for label, path in ensure_files(pathlib.Path(args.data_dir), args.mb).items():
        ours = seconds([str(bench), "3", str(path)])
        peer_code = H5PY_READER if label == "v73" else SCIPY_READER
        peer = seconds([sys.executable, "-c", peer_code, str(path), "3"])
        size_mb = os.path.getsize(path) / 1e6
        print(f"{label}: {size_mb:.0f} MB ours={ours:.4f}s peer={peer:.4f}s ratio ours/peer = {ours / peer:.2f}")


if __name__ == "__main__":
    main()
