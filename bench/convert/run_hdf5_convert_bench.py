#!/usr/bin/python3
"""Converts a CSV table of eight float columns to HDF5 with `kaldex convert --to h5` and with
pandas.read_csv + h5py (the same datasets: one gzip-compressed vector per column under
"variables" and the "data" matrix, gzip at the same level, h5py choosing its chunks), on the same
file, in the same run.

usage: run_hdf5_convert_bench.py KALDEX_TOOL [DATA_DIR] [--mb SIZE] [--runs N] [--level L]

The CSV (about SIZE megabytes, default 250) is the one run_convert_bench.py writes into DATA_DIR
(default /tmp/kaldex_convert_bench). Every conversion runs in a fresh process; ours and the peer
take turns, N runs each (default 5), on every core and on one core (taskset -c 0). Prints the
median times, `ratio ours/peer = X` per column, and the output sizes.
"""
import argparse
import pathlib
import shutil
import statistics
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from run_convert_bench import timed, write_csv  # noqa: E402  the same table, the same timing

PEER = r"""
import sys
import h5py
import pandas as pd
frame = pd.read_csv(sys.argv[1])
level = int(sys.argv[3])
with h5py.File(sys.argv[2], "w") as h:
    group = h.create_group("variables")
    for name in frame.columns:
        group.create_dataset(name, data=frame[name].to_numpy(), compression="gzip", compression_opts=level)
    h.create_dataset("data", data=frame.to_numpy(), compression="gzip", compression_opts=level)
    h["variable_names"] = list(frame.columns)
"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("data_dir", type=pathlib.Path, nargs="?", default=pathlib.Path("/tmp/kaldex_convert_bench"))
    parser.add_argument("--mb", type=int, default=250)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--level", type=int, default=4)
    args = parser.parse_args()
    args.data_dir.mkdir(parents=True, exist_ok=True)
    csv = args.data_dir / f"floats_{args.mb}mb.csv"
    write_csv(csv, args.mb * 1024 * 1024)
    ours_out, peer_out = args.data_dir / "ours.h5", args.data_dir / "peer.h5"
    one_core = ["taskset", "-c", "0"] if shutil.which("taskset") else None

    ours = [args.tool, "convert", "--to", "h5", str(csv), "-o", str(ours_out), "--compression", "gzip",
            "--compression-level", str(args.level)]
    peer = [sys.executable, "-c", PEER, str(csv), str(peer_out), str(args.level)]
    columns = {"all cores": []} | ({"one core": one_core} if one_core else {})
    rows = None
    results = {}
    for column, prefix in columns.items():
        prefix = prefix or []
        times = {"ours": [], "peer": []}
        for _ in range(args.runs):
            seconds, _, out = timed(prefix + ours, ours_out)
            times["ours"].append(seconds)
            rows = rows or int(next(l for l in out.splitlines() if l.startswith("  samples")).split(":")[1])
            times["peer"].append(timed(prefix + peer, peer_out)[0])
        results[column] = {k: statistics.median(v) for k, v in times.items()}

    file_mb = csv.stat().st_size / 1048576
    print(f"{csv.name}: {file_mb:.0f} MB, {rows} rows x 8 float64 columns; gzip {args.level}; "
          f"median of {args.runs} fresh runs each")
    for column, median in results.items():
        print(f"  {column:9}: ours {median['ours']:.3f} s, peer {median['peer']:.3f} s, "
              f"ratio ours/peer = {median['ours'] / median['peer']:.3f}")
    print(f"  output: ours {ours_out.stat().st_size / 1048576:.0f} MB, peer {peer_out.stat().st_size / 1048576:.0f} MB")


if __name__ == "__main__":
    main()
