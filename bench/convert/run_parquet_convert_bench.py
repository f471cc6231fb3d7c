#!/usr/bin/python3
"""Parquet outputs against DuckDB on the same files, core count and codec (snappy):

1. a CSV table of eight float columns (the file of run_convert_bench.py) converted with
   `kaldex convert --to parquet` and with DuckDB `COPY (SELECT * FROM read_csv(...)) TO ...
   (FORMAT parquet)`;
2. a folder of FILES Parquet files of ROWS rows each (id BIGINT, x DOUBLE, label VARCHAR,
   at TIMESTAMP, written by DuckDB) merged with `kaldex merge --to parquet --no-source-columns`
   and with DuckDB reading them with a glob and writing one file; then with source columns
   against DuckDB's `filename = true`.

usage: run_parquet_convert_bench.py KALDEX_TOOL [DATA_DIR] [--mb SIZE] [--files N] [--rows R] [--runs N]

Every run is a fresh process; ours and the peer take turns, N runs each (default 3), on every core
and on one core (taskset -c 0, DuckDB then told to use one thread). Prints the median times,
`ratio ours/peer = X` per column and the peak resident memory of both.
"""
import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from run_convert_bench import timed, write_csv  # noqa: E402

HERE = pathlib.Path(__file__).resolve().parent
PEER = HERE / "duckdb_parquet.mjs"

def make_parquet_folder(folder, files, rows):
    if folder.exists() and len(list(folder.glob("*.parquet"))) == files:
        return
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    subprocess.run(["node", str(PEER), "make", str(folder), str(files), str(rows)], check=True)


def compare(name, ours, peer, output, runs):
    """Median seconds and peak memory of ours and the peer, on every core and on one core."""
    one_core = ["taskset", "-c", "0"] if shutil.which("taskset") else None
    print(name)
    for column, prefix in {"all cores": [], "one core": one_core}.items():
        if prefix is None:
            continue
        threads = "1" if prefix else str(os.cpu_count())
        times = {"ours": [], "peer": []}
        peaks = {"ours": 0, "peer": 0}
        for _ in range(runs):
            for who, cmd in (("ours", ours), ("peer", peer(threads))):
                seconds, rss, _ = timed(prefix + cmd, output)
                times[who].append(seconds)
                peaks[who] = max(peaks[who], rss)
        m = {k: statistics.median(v) for k, v in times.items()}
        print(f"  {column:9}: ours {m['ours']:.3f} s, peer {m['peer']:.3f} s, ratio ours/peer = "
              f"{m['ours'] / m['peer']:.3f}; peak memory ours {peaks['ours'] / 1024:.0f} MB, "
              f"peer {peaks['peer'] / 1024:.0f} MB")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("data_dir", type=pathlib.Path, nargs="?", default=pathlib.Path("/tmp/kaldex_convert_bench"))
    parser.add_argument("--mb", type=int, default=250)
    parser.add_argument("--files", type=int, default=100)
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--only", choices=["csv", "merge"])
    args = parser.parse_args()
    args.data_dir.mkdir(parents=True, exist_ok=True)
    output = args.data_dir / "out.parquet"
    node = shutil.which("node")

    if args.only != "merge":
        csv = args.data_dir / f"floats_{args.mb}mb.csv"
        write_csv(csv, args.mb * 1024 * 1024)
        compare(f"{csv.name} ({csv.stat().st_size / 1048576:.0f} MB) -> Parquet, snappy",
                [args.tool, "convert", "--to", "parquet", "--quiet", str(csv), "-o", str(output)],
                lambda threads: [node, str(PEER), "csv", str(csv), str(output), threads], output, args.runs)

    if args.only != "csv":
        folder = args.data_dir / f"parquet_{args.files}x{args.rows}"
        make_parquet_folder(folder, args.files, args.rows)
        size = sum(p.stat().st_size for p in folder.glob("*.parquet")) / 1048576
        glob = str(folder / "*.parquet")
        merge = [args.tool, "merge", "--to", "parquet", "--quiet", str(folder), "-o", str(output)]
        compare(f"merge of {args.files} Parquet files x {args.rows} rows ({size:.0f} MB), no source columns",
                merge + ["--no-source-columns"],
                lambda threads: [node, str(PEER), "glob", glob, str(output), threads], output, args.runs)
        compare("  the same with source columns (DuckDB: filename = true)", merge,
                lambda threads: [node, str(PEER), "glob_filename", glob, str(output), threads], output, args.runs)


if __name__ == "__main__":
    main()
