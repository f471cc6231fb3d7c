"""Times whole processes the way a user meets them: each run a fresh process, ours and the peer in
turn, under taskset on every core of this process's mask and on one core, with the peak memory
(largest resident set of the process and the children it waited for) beside each time.

Used by bench/mat/run_mat_bench.py and bench/hdf5/run_hdf5_bench.py.
"""
import os
import statistics
import subprocess
import sys
import time


def core_sets():
    """(label, taskset list) for all cores of this process's mask and for one of them."""
    cores = sorted(os.sched_getaffinity(0))
    return [("%d cores" % len(cores), ",".join(map(str, cores))), ("1 core", str(cores[-1]))]


def run_once(command, cpus):
    """Wall seconds of one fresh process, from its start to its exit."""
    start = time.perf_counter()
    child = subprocess.run(["taskset", "-c", cpus] + command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    if child.returncode != 0:
        sys.exit("%s failed (%d): %s" % (" ".join(command), child.returncode, child.stderr.decode(errors="replace")))
    return wall


def peak_mb(command, cpus):
    """Peak resident megabytes of one run, read by /usr/bin/time -v (the process and what it waited for)."""
    child = subprocess.run(["/usr/bin/time", "-v", "taskset", "-c", cpus] + command, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True, check=True)
    for line in child.stderr.splitlines():
        if "Maximum resident set size" in line:
            return int(line.split(":")[1]) / 1024
    return float("nan")


def compare(label, ours, peer, runs, decoded_mb):
    """Prints one line per core set: medians, the median of the pairwise ratios, and peak memory."""
    for cores, cpus in core_sets():
        times = {"ours": [], "peer": []}
        ratios = []
        for r in range(runs):
            # Alternate which goes first, so neither always meets the warmer cache.
            order = [("ours", ours), ("peer", peer)] if r % 2 == 0 else [("peer", peer), ("ours", ours)]
            pair = {}
            for name, command in order:
                pair[name] = run_once(command, cpus)
                times[name].append(pair[name])
            ratios.append(pair["ours"] / pair["peer"])
        ours_mb, peer_mb = peak_mb(ours, cpus), peak_mb(peer, cpus)
        print("%-22s %-9s ours %.3f s  peer %.3f s  ratio ours/peer = %.2f  peak ours %.0f MB / peer %.0f MB"
              "  (decoded %.0f MB, %.2fx)  [median of %d]"
              % (label, cores, statistics.median(times["ours"]), statistics.median(times["peer"]),
                 statistics.median(ratios), ours_mb, peer_mb, decoded_mb, ours_mb / decoded_mb, runs))
        sys.stdout.flush()
