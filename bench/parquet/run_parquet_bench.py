#!/usr/bin/python3
"""Opening Parquet files the way a user does, `kaldex channels FILE` (read, summary, channel
listing with min, max and mean), against DuckDB (through node) materialising every column and
taking the same statistics.

usage: run_parquet_bench.py KALDEX_TOOL [DATA_DIR] [--rows N] [--big-rows N] [--runs R]

Writes the tables with DuckDB into DATA_DIR (default /tmp/kaldex_parquet_bench) unless they are
there: an int64, a double, a text and a timestamp column, N rows (default 1e7) in snappy and in
zstd and big-rows (default 4e7) in snappy, and 16 double columns of N/4 rows uncompressed. Every
run is a fresh process, ours and the peer in turns, R runs each (default 5), on all cores and on
one core (taskset, DuckDB with threads = 1); prints medians, `ratio ours/peer = X` and the peak
memory of both beside the size of the decoded columns.
"""
import argparse
import pathlib
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
import whole_process  # noqa: E402

HERE = pathlib.Path(__file__).resolve().parent


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("data_dir", type=pathlib.Path, nargs="?", default=pathlib.Path("/tmp/kaldex_parquet_bench"))
    parser.add_argument("--rows", type=int, default=10_000_000)
    parser.add_argument("--big-rows", type=int, default=40_000_000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--only", help="run only the files whose name contains this")
    args = parser.parse_args()
    args.data_dir.mkdir(parents=True, exist_ok=True)
    listing = subprocess.run(["node", str(HERE / "write_tables.mjs"), str(args.data_dir), str(args.rows),
                              str(args.big_rows)], check=True, capture_output=True, text=True).stdout
    for line in listing.split("\n"):
        if not line or (args.only and args.only not in line):
            continue
        file, rows, decoded = line.split()
        peer = ["node", str(HERE / "duckdb_read.mjs"), file]
        results, out = whole_process.compare([args.tool, "channels", file], peer, args.runs,
                                             peer_on=lambda cores: peer + [str(cores)])
        if not out.strip():
            sys.exit(f"{file}: kaldex channels listed nothing")
        size_mb = pathlib.Path(file).stat().st_size / 1048576
        print(f"{pathlib.Path(file).name}: {size_mb:.0f} MB, {rows} rows; median of {args.runs} fresh runs each")
        whole_process.print_results("", results, int(decoded) / 1048576)


if __name__ == "__main__":
    main()
