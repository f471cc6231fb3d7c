"""Whole-process timing shared by the reader benchmarks: what a user waits for is a fresh process
that opens the file, so every run starts one, ours and the peer take turns (a drift of the
machine's speed then touches both alike), and medians are reported with each run's peak memory.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def timed(cmd, env=None):
    """Runs cmd in a fresh process: wall seconds, peak resident MB and its standard output. The peak
    comes from GNU time, which starts the command from its own small process: a child forked from
    this Python would carry the runner's own resident size into its peak."""
    with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err, \
            tempfile.NamedTemporaryFile("r") as peak:
        start = time.perf_counter()
        proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak.name] + cmd, stdout=out, stderr=err, env=env)
        seconds = time.perf_counter() - start
        out.seek(0)
        err.seek(0)
        if proc.returncode != 0:
            sys.exit(f"{' '.join(cmd)} failed: {err.read()}")
        return seconds, int(peak.read().split()[-1]) / 1024, out.read()


def pinned_prefix(cores):
    """taskset onto the last `cores` processors this process may use, or None without taskset."""
    allowed = sorted(os.sched_getaffinity(0))
    if not shutil.which("taskset") or len(allowed) < cores:
        return None
    return ["taskset", "-c", ",".join(str(c) for c in allowed[-cores:])]


def compare(ours, peer, runs, pinned=(1,), peer_on=None):
    """Alternating fresh runs of ours and the peer on all cores, then pinned to each count of
    cores in pinned (the peer given its own thread setting by peer_on(cores) when it has one).
    Returns, per column, the median seconds and the largest peak MB of each side, and the output
    of our last run."""
    columns = {"all cores": ([], peer)}
    for cores in pinned:
        prefix = pinned_prefix(cores)
        if prefix:
            columns[f"{cores} core{'s' if cores > 1 else ''}"] = (prefix, peer_on(cores) if peer_on else peer)
    results, output = {}, ""
    for column, (pre, b) in columns.items():
        seconds = {"ours": [], "peer": []}
        peak = {"ours": 0.0, "peer": 0.0}
        timed(pre + ours)  # page cache warmed for both, so neither pays for the first read from disk
        for run in range(runs):
            # The order alternates too, so neither side always meets the cache the other warmed.
            order = (("ours", ours), ("peer", b)) if run % 2 == 0 else (("peer", b), ("ours", ours))
            for side, cmd in order:
                s, mb, out = timed(pre + cmd)
                seconds[side].append(s)
                peak[side] = max(peak[side], mb)
                if side == "ours":
                    output = out
        results[column] = {side: (statistics.median(v), peak[side]) for side, v in seconds.items()}
    return results, output


def print_results(name, results, decoded_mb):
    """One line per column: medians, ratio, and both peaks beside the decoded data's size."""
    for column, r in results.items():
        (ours_s, ours_mb), (peer_s, peer_mb) = r["ours"], r["peer"]
        print(f"  {name} {column:9}: ours {ours_s:.3f} s, peer {peer_s:.3f} s, ratio ours/peer = {ours_s / peer_s:.2f}; "
              f"peak ours {ours_mb:.0f} MB, peer {peer_mb:.0f} MB, decoded data {decoded_mb:.0f} MB "
              f"(ours {ours_mb / decoded_mb:.2f} x)")


def report(name, ours, peer, runs, decoded_mb):
    """compare() on all cores and on one core, printed."""
    results, _ = compare(ours, peer, runs)
    print_results(name, results, decoded_mb)
    sys.stdout.flush()
