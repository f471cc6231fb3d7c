#!/usr/bin/python3
"""Benchmarks read_csv_file against pandas read_csv (C engine) on the same files, in the same run.

usage: run_csv_bench.py BUILD_DIR [DATA_DIR] [--mb SIZE]

Writes two files of about SIZE megabytes (default 200) into DATA_DIR (default /tmp/kaldex_csv_bench)
unless they are there already: eight float columns, and a mixed table of int, float, text and
ISO date-time columns. Each reader runs in its own process, three reads each, best time kept;
prints both times, both peak memories and `ratio ours/peer = X` per file.
"""
import argparse
import pathlib
import subprocess
import sys

import numpy as np
import pandas as pd

PANDAS_READER = r"""
import resource, sys, time
import pandas as pd
best = float("inf")
for _ in range(int(sys.argv[2])):
    start = time.perf_counter()
    frame = pd.read_csv(sys.argv[1], engine="c")
    best = min(best, time.perf_counter() - start)
    del frame
print(f"seconds={best:.4f} peak_rss_mb={resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024:.1f}")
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
        "time": times.strftime("%Y-%m-%dT%H:%M:%S.%f"),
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


def run(cmd):
    done = subprocess.run(cmd, check=True, capture_output=True, text=True)
    return dict(item.split("=", 1) for item in done.stdout.split() if "=" in item)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir", type=pathlib.Path)
    parser.add_argument("data_dir", type=pathlib.Path, nargs="?", default=pathlib.Path("/tmp/kaldex_csv_bench"))
    parser.add_argument("--mb", type=int, default=200)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    bench = args.build_dir / "bench" / "csv" / "csv_bench"
    if not bench.exists():
        sys.exit(f"{bench} not found: configure with -DTAVREL_BUILD_BENCHMARKS=ON and build csv_bench")
    args.data_dir.mkdir(parents=True, exist_ok=True)
    target = args.mb * 1024 * 1024
    files = {
        "floats": args.data_dir / f"floats_{args.mb}mb.csv",
        "mixed": args.data_dir / f"mixed_{args.mb}mb.csv",
    }
    write_file(files["floats"], target, lambda rng, start, rows: floats_block(rows, rng))
    write_file(files["mixed"], target, lambda rng, start, rows: mixed_block(rows, rng, start))

    for name, path in files.items():
        ours = run([str(bench), "--repeat", str(args.repeat), str(path)])
        peer = run([sys.executable, "-c", PANDAS_READER, str(path), str(args.repeat)])
        size_mb = path.stat().st_size / 1048576
        print(f"{name}: {size_mb:.0f} MB, {ours['rows']} rows")
        print(f"  ours   read_csv_file : {float(ours['seconds']):.3f} s, peak {float(ours['peak_rss_mb']):.0f} MB "
              f"(file + decoded columns = {size_mb + float(ours['column_mb']):.0f} MB)")
        print(f"  peer   pandas read_csv: {float(peer['seconds']):.3f} s, peak {float(peer['peak_rss_mb']):.0f} MB")
        print(f"  ratio ours/peer = {float(ours['seconds']) / float(peer['seconds']):.3f}")


if __name__ == "__main__":
    main()
