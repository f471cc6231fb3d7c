#!/usr/bin/python3
"""Opens MAT files the way a user does, `kaldex channels FILE` (the reader process, the header
summary, the channel listing with min/max/mean), against scipy.io.loadmat (classic) or h5py (v7.3)
reading every variable and taking numpy's min, max and mean of each. loadmat keeps every variable,
as our route does; v7.3 has two h5py peers (see bench/hdf5/run_hdf5_bench.py): h5py-drop reads one
variable at a time and drops it, h5py-keep keeps every array it read.

usage: run_mat_bench.py BUILD_DIR [DATA_DIR] [--mb SIZE] [--runs R]

Writes three files of about SIZE megabytes (default 200) of float64 vectors into DATA_DIR (default
/tmp/kaldex_mat_bench) unless they are there already: classic uncompressed, classic compressed
(scipy.io.savemat) and v7.3 (hdf5storage: gzip, shuffle and checksum, (N,1) datasets). Every run is
a fresh process; see bench/whole_process.py for the columns printed.
"""
import argparse
import os
import pathlib
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import whole_process  # noqa: E402
from hdf5.run_hdf5_bench import H5PY_PEERS_NOTE, h5py_peers  # noqa: E402

SCIPY_PEER = r"""
import sys
import scipy.io as sio
data = sio.loadmat(sys.argv[1])
for name, v in data.items():
    if not name.startswith("__"):
        v.min(), v.max(), v.mean()
"""

H5PY_PEER = r"""
import sys
import h5py
keep = sys.argv[2] == "keep"
kept = []
with h5py.File(sys.argv[1], "r") as f:
    for name in f:
        if not name.startswith("#"):
            v = f[name][()].T
            v.min(), v.max(), v.mean()
            if keep:
                kept.append(v)
"""


PER_ARRAY = 8 * 1024 * 1024  # 8 MiB each, as separate waveforms


def array_count(total_mb):
    return max(1, total_mb * 1024 * 1024 // PER_ARRAY)


def variables(total_mb):
    rng = np.random.default_rng(7)
    # Quantised noise compresses the way measured signals do (neither random bits nor zeros).
    return {f"ch{k}": np.round(rng.standard_normal(PER_ARRAY // 8), 3) for k in range(array_count(total_mb))}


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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("data_dir", nargs="?", default="/tmp/kaldex_mat_bench")
    parser.add_argument("--mb", type=int, default=200)
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    kaldex = str(pathlib.Path(args.build_dir) / "tools" / "kaldex" / "kaldex")
    print("v73 " + H5PY_PEERS_NOTE)
    for label, path in ensure_files(pathlib.Path(args.data_dir), args.mb).items():
        peers = h5py_peers(H5PY_PEER, str(path)) if label == "v73" else [sys.executable, "-c", SCIPY_PEER, str(path)]
        decoded_mb = array_count(args.mb) * PER_ARRAY / 1048576  # MiB, as the peaks are
        whole_process.report("%s (%.0f MB)" % (label, os.path.getsize(path) / 1e6), [kaldex, "channels", str(path)],
                              peers, args.runs, decoded_mb)


if __name__ == "__main__":
    main()
