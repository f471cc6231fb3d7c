"""Whole-process timing shared by the reader benchmarks: what a user waits for is a fresh process
that opens the file, so every run starts one, ours and the peers take turns (a drift of the
machine's speed then touches all alike), and medians are reported with each run's peak memory.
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


def named(peers):
    """The peers as {name: command}: a single command is the one peer called "peer"."""
    return peers if isinstance(peers, dict) else {"peer": peers}


def compare(ours, peer, runs, pinned=(1,), peer_on=None):
    """Alternating fresh runs of ours and the peer on all cores, then pinned to each count of
    cores in pinned (the peer given its own thread setting by peer_on(cores) when it has one).
    peer is one command or {name: command} for several peers, which all take part in every run.
    Returns, per column, the median seconds and the largest peak MB of each side ("ours" and each
    peer's name), and the output of our last run."""
    columns = {"all cores": ([], named(peer))}
    for cores in pinned:
        prefix = pinned_prefix(cores)
        if prefix:
            columns[f"{cores} core{'s' if cores > 1 else ''}"] = (prefix, named(peer_on(cores) if peer_on else peer))
    results, output = {}, ""
    for column, (pre, peers) in columns.items():
        sides = [("ours", ours)] + list(peers.items())
        seconds = {side: [] for side, _ in sides}
        peak = {side: 0.0 for side, _ in sides}
        timed(pre + ours)  # page cache warmed for all, so none pays for the first read from disk
        for run in range(runs):
            # The order rotates too, so no side always meets the cache another warmed.
            shift = run % len(sides)
            for side, cmd in sides[shift:] + sides[:shift]:
                s, mb, out = timed(pre + cmd)
                seconds[side].append(s)
                peak[side] = max(peak[side], mb)
                if side == "ours":
                    output = out
        results[column] = {side: (statistics.median(v), peak[side]) for side, v in seconds.items()}
    return results, output


def print_results(name, results, decoded_mb):
    """One line per column: medians, ratio to each peer, and all peaks beside the decoded data's
    size (MiB, as the peaks are)."""
    for column, r in results.items():
        ours_s, ours_mb = r["ours"]
        peers = [(side, v) for side, v in r.items() if side != "ours"]
        times = ", ".join(f"{side} {s:.3f} s" for side, (s, _) in peers)
        ratios = "; ".join(f"ratio ours/{side} = {ours_s / s:.2f}" for side, (s, _) in peers)
        peaks = ", ".join(f"{side} {mb:.0f} MB" for side, (_, mb) in peers)
        print(f"  {name} {column:9}: ours {ours_s:.3f} s, {times}, {ratios}; "
              f"peak ours {ours_mb:.0f} MB, {peaks}, decoded data {decoded_mb:.0f} MB "
              f"(ours {ours_mb / decoded_mb:.2f} x)")


def report(name, ours, peer, runs, decoded_mb):
    """compare() on all cores and on one core, printed."""
    results, _ = compare(ours, peer, runs)
    print_results(name, results, decoded_mb)
    sys.stdout.flush()
