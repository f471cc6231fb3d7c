#!/usr/bin/python3
"""Writes the example signals, one of each file kind, with independent writers.

  vibration.h5        h5py        three accelerometers on a bearing with an outer-race fault
  ecg.csv             csv module  two ECG leads with ISO-8601 timestamps, 500 Hz
  chirp.sig           numpy       an audio chirp, raw little-endian int16, 16 kHz
  sensors.mat         hdf5storage a MAT v7.3 struct of slow rig sensors, 10 Hz
  machine_log.parquet DuckDB      a machine log with timestamps, states and readings, 100 Hz

Usage: examples/make_examples.py [OUTPUT_FOLDER]   (default: this folder)
The random parts are seeded, so every run writes the same samples.
"""
import csv
import datetime as dt
import os
import subprocess
import sys
import tempfile
from pathlib import Path

import h5py
import hdf5storage
import numpy as np

HERE = Path(__file__).resolve().parent
DUCKDB = HERE.parent / "tests" / "fixtures" / "parquet" / "node_modules" / "@duckdb" / "node-api"
START = dt.datetime(2024, 3, 18, 9, 30, 0)


def vibration(path, rng):
    """Drive-end, fan-end and axial accelerations of a motor at 1797 rpm whose drive-end bearing
    has an outer-race defect: impacts at the ball-pass frequency ring a 3 kHz resonance."""
    fs, seconds = 20000, 2.0
    t = np.arange(int(fs * seconds)) / fs
    shaft = 1797 / 60
    bpfo = 3.585 * shaft  # ball-pass frequency of the outer race, about 107 Hz
    impacts = np.zeros_like(t)
    impacts[(np.arange(0, seconds, 1 / bpfo) * fs).astype(int)] = 1.0
    ring = np.exp(-t[:200] * 1500) * np.sin(2 * np.pi * 3000 * t[:200])
    fault = np.convolve(impacts, ring)[: t.size]
    hum = 0.3 * np.sin(2 * np.pi * shaft * t) + 0.1 * np.sin(2 * np.pi * 2 * shaft * t + 0.4)
    channels = {
        "drive_end": hum + 1.2 * fault + 0.05 * rng.standard_normal(t.size),
        "fan_end": 0.8 * hum + 0.3 * fault + 0.05 * rng.standard_normal(t.size),
        "axial": 0.2 * hum + 0.1 * fault + 0.03 * rng.standard_normal(t.size),
    }
    with h5py.File(path, "w") as f:
        f.attrs["machine"] = "induction motor, 2 hp"
        f.attrs["shaft_speed_rpm"] = 1797.0
        group = f.create_group("accelerometers")
        group.attrs["sample_rate"] = float(fs)
        group.attrs["units"] = "g"
        for name, values in channels.items():
            group.create_dataset(name, data=values.astype(np.float32))
        f.create_dataset("bearing/bpfo_hz", data=bpfo)


def ecg(path, rng):
    """Two leads of a 72 bpm heartbeat built from Gaussian P, Q, R, S and T waves, with baseline
    wander and noise, one ISO-8601 timestamp per row."""
    fs, seconds = 500, 10.0
    t = np.arange(int(fs * seconds)) / fs
    beat = 60 / 72
    phase = (t % beat) / beat
    waves = [(0.12, 0.20, 0.025), (-0.10, 0.36, 0.008), (1.00, 0.39, 0.010), (-0.20, 0.42, 0.010), (0.30, 0.65, 0.050)]
    lead_ii = sum(a * np.exp(-((phase - c) ** 2) / (2 * w**2)) for a, c, w in waves)
    lead_ii += 0.05 * np.sin(2 * np.pi * 0.3 * t) + 0.01 * rng.standard_normal(t.size)
    lead_i = 0.6 * lead_ii + 0.01 * rng.standard_normal(t.size)
    with open(path, "w", newline="", encoding="utf-8") as f:
        out = csv.writer(f)
        out.writerow(["timestamp", "lead_I_mV", "lead_II_mV"])
        for i in range(t.size):
            stamp = (START + dt.timedelta(milliseconds=2 * i)).isoformat(timespec="milliseconds")
            out.writerow([stamp, f"{lead_i[i]:.4f}", f"{lead_ii[i]:.4f}"])


def chirp(path):
    """A two-second linear chirp from 100 Hz to 4 kHz at 16 kHz, faded in and out."""
    fs, seconds = 16000, 2.0
    t = np.arange(int(fs * seconds)) / fs
    f0, f1 = 100.0, 4000.0
    signal = np.sin(2 * np.pi * (f0 * t + (f1 - f0) / (2 * seconds) * t**2))
    fade = np.minimum(1.0, np.minimum(t, seconds - t) / 0.05)
    (0.7 * 32767 * fade * signal).astype("<i2").tofile(path)


def sensors(path, rng):
    """A test rig's slow sensors as one struct with its own rate: temperature, pressure and
    humidity at 10 Hz over ten minutes."""
    fs, n = 10.0, 6000
    t = np.arange(n) / fs
    rig = {
        "fs": fs,
        "temperature_C": 21.0 + 4.0 * (1 - np.exp(-t / 200)) + 0.05 * rng.standard_normal(n),
        "pressure_kPa": 101.3 + 0.4 * np.sin(2 * np.pi * t / 150) + 0.02 * rng.standard_normal(n),
        "humidity_pct": 45.0 - 3.0 * t / t[-1] + 0.2 * rng.standard_normal(n),
        "site": "bench 3",
    }
    hdf5storage.savemat(str(path), {"rig": rig}, format="7.3", oned_as="column",
                        store_python_metadata=False, matlab_compatible=True)


def machine_log(path, rng, kaldex=None):
    """A machine's log at 100 Hz: timestamp, state text, motor current and spindle speed."""
    n = 3000
    state = np.where(np.arange(n) < 500, "idle", np.where(np.arange(n) < 2600, "run", "fault"))
    speed = np.where(state == "run", 1500, np.where(state == "fault", 300, 0))
    current = 0.5 + speed / 300 + 0.1 * rng.standard_normal(n) + np.where(state == "fault", 4.0, 0.0)
    with tempfile.TemporaryDirectory() as tmp:
        table = Path(tmp) / "machine_log.csv"
        with open(table, "w", newline="", encoding="utf-8") as f:
            out = csv.writer(f)
            out.writerow(["timestamp", "state", "motor_current_A", "spindle_rpm"])
            for i in range(n):
                stamp = (START + dt.timedelta(milliseconds=10 * i)).isoformat(sep=" ", timespec="milliseconds")
                out.writerow([stamp, state[i], f"{current[i]:.3f}", int(speed[i])])
        if DUCKDB.is_dir():
            write_parquet_with_duckdb(table, path)
        elif kaldex:
            subprocess.run([kaldex, "convert", "--to", "parquet", "--quiet", str(table), "-o", str(path)], check=True)
        else:
            sys.exit("machine_log.parquet needs DuckDB (scripts/install-duckdb) or --kaldex PATH")


def write_parquet_with_duckdb(table, path):
    script = f"""
const {{ DuckDBInstance }} = require({str(DUCKDB)!r});
(async () => {{
  const con = await (await DuckDBInstance.create(':memory:')).connect();
  await con.run(`COPY (SELECT * FROM read_csv({str(table)!r}, header = true, columns = {{
      'timestamp': 'TIMESTAMP', 'state': 'VARCHAR', 'motor_current_A': 'DOUBLE', 'spindle_rpm': 'INTEGER'}}))
    TO {str(path)!r} (FORMAT parquet, COMPRESSION zstd)`);
}})();
"""
    subprocess.run(["node", "-e", script], check=True)


def main(argv):
    args = [a for a in argv if not a.startswith("--kaldex=")]
    kaldex = next((a.split("=", 1)[1] for a in argv if a.startswith("--kaldex=")), None)
    out = Path(args[0]) if args else HERE
    out.mkdir(parents=True, exist_ok=True)
    rng = np.random.default_rng(20240318)
    vibration(out / "vibration.h5", rng)
    ecg(out / "ecg.csv", rng)
    chirp(out / "chirp.sig")
    sensors(out / "sensors.mat", rng)
    machine_log(out / "machine_log.parquet", rng, kaldex)
    for name in sorted(os.listdir(out)):
        if Path(name).suffix in {".h5", ".csv", ".sig", ".mat", ".parquet"}:
            print(f"{name:22} {os.path.getsize(out / name):>9} bytes")


if __name__ == "__main__":
    main(sys.argv[1:])
