#!/usr/bin/python3
"""Opening CSV files the way a user does, `kaldex channels FILE` (read, summary, channel listing
with min, max and mean), against pandas read_csv (C engine) taking min, max and mean of every
numeric column, on the same files, in the same run.

usage: run_csv_bench.py KALDEX_TOOL [DATA_DIR] [--mb SIZE] [--runs N]

Writes two files of about SIZE megabytes (default 250) into DATA_DIR (default /tmp/kaldex_csv_bench)
unless they are there already: eight float columns, and a mixed table of int, float, text and
ISO date-time columns (the date-times under the name timestamp, so the listing takes its rate
from them). Every run is a fresh process, ours and the peer in turns, N runs each (default 5),
on all cores, on two and on one (taskset); prints medians, `ratio ours/peer = X` and the peak
memory of both beside the size of the decoded columns. The reader maps the file, whose pages
count as resident.
"""
import argparse
import pathlib
import sys

import numpy as np
import pandas as pd

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
import whole_process  # noqa: E402

PANDAS_PEER = r"""
import sys
import pandas as pd
frame = pd.read_csv(sys.argv[1], engine="c")
numeric = frame.select_dtypes("number")
print(numeric.min().sum(), numeric.max().sum(), numeric.mean().sum(), len(frame))
"""


def floats_block(rows, rng):
    data = {f"ch{k}": rng.standard_normal(rows) * 10 ** k for k in range(8)}
    return pd.DataFrame(data).to_csv(index=False, float_format="%.6g")


def mixed_block(rows, rng, start):
    times = pd.Timestamp("2024-03-01T08:00:00") + pd.to_timedelta(np.arange(start, start + rows) * 1000, unit="us")
    frame = pd.DataFrame({
        "index": np.arange(start, start + rows),
        "counts": rng.integers(-32768, 32767, rows),
        "volts": np.round(rng.standard_normal(rows), 6),
        "amps": np.round(rng.standard_normal(rows) * 1e-3, 9),
        "sensor": np.array(["left_arm", "right_arm", "base", "probe 7"])[rng.integers(0, 4, rows)],
        "timestamp": times.strftime("%Y-%m-%dT%H:%M:%S.%f"),
    })
    return frame.to_csv(index=False)


def write_file(path, target_bytes, make_block):
    """Appends blocks of freshly drawn rows (header once) until the file reaches the target size."""
    if path.exists() and path.stat().st_size >= target_bytes:
        return
    rng = np.random.default_rng(7)
    rows_per_block = 200_000
    written = 0
    with open(path, "w", encoding="utf-8") as out:
        block = 0
        while written < target_bytes:
            text = make_block(rng, block * rows_per_block, rows_per_block)
            if block > 0:
                text = text.split("\n", 1)[1]
            out.write(text)
            written += len(text)
            block += 1


def decoded_mb(path):
    """Bytes of the columns once read: 8 per number, per text its bytes plus offset and validity."""
    frame = pd.read_csv(path, engine="c")
    total = 0
    for name in frame.columns:
        column = frame[name]
        total += len(column) * 8 if column.dtype.kind in "iuf" else int(column.str.len().sum()) + 9 * len(column)
    return total / 1048576


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("data_dir", type=pathlib.Path, nargs="?", default=pathlib.Path("/tmp/kaldex_csv_bench"))
    parser.add_argument("--mb", type=int, default=250)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    args.data_dir.mkdir(parents=True, exist_ok=True)
    target = args.mb * 1024 * 1024
    files = {
        "floats": args.data_dir / f"floats_{args.mb}mb.csv",
        "mixed": args.data_dir / f"mixed_{args.mb}mb.csv",
    }
    write_file(files["floats"], target, lambda rng, start, rows: floats_block(rows, rng))
    write_file(files["mixed"], target, lambda rng, start, rows: mixed_block(rows, rng, start))

    for name, path in files.items():
        results, out = whole_process.compare([args.tool, "channels", str(path)],
                                             [sys.executable, "-c", PANDAS_PEER, str(path)], args.runs, pinned=(2, 1))
        if not out.strip():
            sys.exit(f"{path}: kaldex channels listed nothing")
        print(f"{name}: {path.stat().st_size / 1048576:.0f} MB; median of {args.runs} fresh runs each")
        whole_process.print_results("", results, decoded_mb(path))


if __name__ == "__main__":
    main()
