#!/usr/bin/python3
"""Opens the same HDF5 files in-process and through the reader process, side by side.

Usage: run_isolation_bench.py --bench BUILD/bench/isolation/isolation_bench [--samples N]
       [--variables V] [--runs R] [--dir DIR] [--small FILE]
Writes V float64 variables of N samples (default 8 x 10 million) uncompressed, then opens the file
R times each way, alternating, each open in a fresh process, and prints the medians and
"ratio child/here = X". With --small it does the same for a small file (default the table.h5
fixture), whose difference is the cost of starting the reader.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SMALL = os.path.join(HERE, "..", "..", "tests", "fixtures", "hdf5", "table.h5")


def one_open(bench, mode, path):
    out = subprocess.run([bench, mode, path], check=True, capture_output=True, text=True)
    fields = dict(part.split("=", 1) for part in out.stdout.split()[1:])
    return float(fields["seconds"]), int(fields["samples"])


def compare(bench, path, runs):
    times = {"here": [], "child": []}
    samples = {}
    for r in range(runs):
        # Alternate which mode goes first, so neither always meets the warmer cache.
        for mode in (["here", "child"] if r % 2 == 0 else ["child", "here"]):
            seconds, n = one_open(bench, mode, path)
            times[mode].append(seconds)
            samples[mode] = n
    if samples["here"] != samples["child"]:
        sys.exit("the two modes read different sample counts: %r" % samples)
    here, child = statistics.median(times["here"]), statistics.median(times["child"])
    print("%-10s here %.4f s  child %.4f s  (median of %d)  ratio child/here = %.3f  difference %.1f ms"
          % (os.path.basename(path), here, child, runs, child / here, 1000 * (child - here)))
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", required=True)
    parser.add_argument("--samples", type=int, default=10_000_000)
    parser.add_argument("--variables", type=int, default=8)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--dir")
    parser.add_argument("--small", default=SMALL)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as scratch:
        folder = args.dir or scratch
        subprocess.run([args.bench, "write", folder, str(args.samples), str(args.variables)], check=True)
        compare(args.bench, os.path.join(folder, "wide.h5"), args.runs)
    compare(args.bench, args.small, args.runs * 3)


if __name__ == "__main__":
    main()
