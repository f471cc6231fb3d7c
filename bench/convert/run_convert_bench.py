#!/usr/bin/python3
"""Converts a CSV table of eight float columns to MAT with `kaldex convert --to mat` and with
pandas.read_csv + scipy.io.savemat (the same variables: one column vector per column and the
"data" matrix), on the same file, in the same run.

usage: run_convert_bench.py KALDEX_TOOL [DATA_DIR] [--mb SIZE] [--runs N] [--compression zlib|none]

Writes the CSV (about SIZE megabytes, default 250) into DATA_DIR (default /tmp/kaldex_convert_bench)
unless it is there already. Every conversion runs in a fresh process; ours and the peer take turns,
N runs each (default 5), on every core and on one core (taskset -c 0). Prints the median times,
`ratio ours/peer = X` per column, and the peak resident memory of our conversion beside that of
reading the file alone (`kaldex summary`) and the size of the table in memory. The reader maps the
CSV file, whose pages count as resident, so the memory the conversion holds is its peak less
the file's size.
"""
import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
import pandas as pd

PEER = r"""
import sys
import pandas as pd
import scipy.io
frame = pd.read_csv(sys.argv[1])
variables = {name: frame[name].to_numpy() for name in frame.columns}
variables["data"] = frame.to_numpy()
scipy.io.savemat(sys.argv[2], variables, oned_as="column", do_compression=sys.argv[3] == "zlib")
"""


def write_csv(path, target_bytes):
    """Eight float columns of freshly drawn values, as the CSV reader benchmark makes them."""
    if path.exists() and path.stat().st_size >= target_bytes:
        return
    rng = np.random.default_rng(7)
    rows = 200_000
    written = 0
    with open(path, "w", encoding="utf-8") as out:
        first = True
        while written < target_bytes:
            frame = pd.DataFrame({f"ch{k}": rng.standard_normal(rows) * 10 ** k for k in range(8)})
            text = frame.to_csv(index=False, float_format="%.6g")
            if not first:
                text = text.split("\n", 1)[1]
            out.write(text)
            written += len(text)
            first = False


def timed(cmd, output=None):
    """Runs cmd in a fresh process: seconds, peak resident KB and its standard output."""
    if output and output.exists():
        output.unlink()  # every run writes a new file
    # The peer leaves its output to be written back later, we flush ours before renaming it: no
    # run may pay for the disk writes of the one before.
    os.sync()
    with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
        start = time.perf_counter()
        proc = subprocess.Popen(cmd, stdout=out, stderr=err)
        _, status, usage = os.wait4(proc.pid, 0)
        seconds = time.perf_counter() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        if proc.returncode != 0:
            sys.exit(f"{' '.join(cmd)} failed: {err.read()}")
        return seconds, usage.ru_maxrss, out.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("data_dir", type=pathlib.Path, nargs="?", default=pathlib.Path("/tmp/kaldex_convert_bench"))
    parser.add_argument("--mb", type=int, default=250)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--compression", choices=["zlib", "none"], default="none")
    args = parser.parse_args()
    args.data_dir.mkdir(parents=True, exist_ok=True)
    csv = args.data_dir / f"floats_{args.mb}mb.csv"
    write_csv(csv, args.mb * 1024 * 1024)
    ours_out, peer_out = args.data_dir / "ours.mat", args.data_dir / "peer.mat"
    one_core = ["taskset", "-c", "0"] if shutil.which("taskset") else None

    ours = [args.tool, "convert", "--to", "mat", str(csv), "-o", str(ours_out), "--compression", args.compression]
    peer = [sys.executable, "-c", PEER, str(csv), str(peer_out), args.compression]
    columns = {"all cores": []} | ({"one core": one_core} if one_core else {})
    rows = None
    peak_kb = 0
    results = {}
    for column, prefix in columns.items():
        prefix = prefix or []
        times = {"ours": [], "peer": []}
        for _ in range(args.runs):
            seconds, rss, out = timed(prefix + ours, ours_out)
            times["ours"].append(seconds)
            peak_kb = max(peak_kb, rss)
            rows = rows or int(next(l for l in out.splitlines() if l.startswith("  samples")).split(":")[1])
            times["peer"].append(timed(prefix + peer, peer_out)[0])
        results[column] = {k: statistics.median(v) for k, v in times.items()}
    read_kb = timed([args.tool, "summary", str(csv)])[1]

    table_mb = rows * 8 * 8 / 1048576
    file_mb = csv.stat().st_size / 1048576
    print(f"{csv.name}: {file_mb:.0f} MB, {rows} rows x 8 float64 columns "
          f"= {table_mb:.0f} MB in memory; compression {args.compression}; median of {args.runs} fresh runs each")
    for column, median in results.items():
        print(f"  {column:9}: ours {median['ours']:.3f} s, peer {median['peer']:.3f} s, "
              f"ratio ours/peer = {median['ours'] / median['peer']:.3f}")
    held_mb = peak_kb / 1024 - file_mb
    print(f"  memory of ours: peak resident {peak_kb / 1024:.0f} MB (reading alone {read_kb / 1024:.0f} MB); "
          f"less the mapped file {held_mb:.0f} MB = {held_mb / table_mb:.2f} x the table")


if __name__ == "__main__":
    main()
