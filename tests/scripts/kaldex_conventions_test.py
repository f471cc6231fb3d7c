#!/usr/bin/python3
"""The kaldex tool's command-line conventions, checked from outside: --version, --help on every
verb, --json output read by Python's strict JSON parser and compared with the text output,
"-o -" for standard output, and the man page made from the help texts.

Usage: kaldex_conventions_test.py KALDEX MAN_PAGE   (exit 77 without h5py: skipped)
"""
import json
import os
import pty
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

try:
    import h5py
    import numpy as np
except ImportError:
    sys.exit(77)

KALDEX, MAN_PAGE = sys.argv[1], sys.argv[2]
EXAMPLES = Path(__file__).resolve().parents[2] / "examples"
VERBS = ["summary", "channels", "ls", "convert", "merge"]


def kaldex(*args, cwd=None):
    return subprocess.run([KALDEX, *map(str, args)], capture_output=True, cwd=cwd)


def strict_json(line):
    """NaN and Infinity are not JSON: the parser must never meet them."""
    def refuse(name):
        raise ValueError(f"not JSON: {name}")
    return json.loads(line, parse_constant=refuse)


def json_lines(stdout):
    text = stdout.decode("utf-8")  # the output must be valid UTF-8
    assert text.endswith("\n"), text
    return [strict_json(line) for line in text.splitlines()]


class Conventions(unittest.TestCase):
    def test_version(self):
        r = kaldex("--version")
        self.assertEqual((r.returncode, r.stdout), (0, b"kaldex 1.00\n"))

    def test_every_verb_has_help(self):
        for verb in VERBS:
            with self.subTest(verb=verb):
                r = kaldex(verb, "--help")
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertTrue(r.stdout.startswith(f"usage: kaldex {verb}".encode()), r.stdout[:80])

    def test_exit_statuses(self):
        cases = [(["summary"], 2), (["channels", "--no-such-option", "x.csv"], 2), (["frobnicate"], 2),
                 (["summary", "/nonexistent/x.csv"], 1), (["ls", str(EXAMPLES / "vibration.h5")], 0)]
        for args, status in cases:
            with self.subTest(args=args):
                self.assertEqual(kaldex(*args).returncode, status)


class JsonOutput(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.tmp = Path(self.dir.name)

    def tearDown(self):
        self.dir.cleanup()

    def test_channels_agree_with_the_text_output_exactly(self):
        files = [EXAMPLES / n for n in ("vibration.h5", "ecg.csv", "sensors.mat", "machine_log.parquet")]
        text = kaldex("channels", *files)
        objects = json_lines(kaldex("channels", "--json", *files).stdout)
        self.assertEqual([o["file"] for o in objects], [str(f) for f in files])
        rows = [line.split("\t") for line in text.stdout.decode().splitlines()]
        channels = [c for o in objects for c in o["channels"]]
        self.assertEqual(len(rows), len(channels))
        for row, c in zip(rows, channels):
            self.assertEqual(list(c), ["name", "samples", "dtype", "fs", "min", "max", "mean"])
            self.assertEqual([c["name"], str(c["samples"]), c["dtype"]], row[1:4])
            # The same shortest form: the JSON number is the double the text names.
            for key, field in zip(("fs", "min", "max", "mean"), row[4:]):
                self.assertEqual(c[key], float(field), key)

    def test_names_are_escaped_and_non_finite_numbers_are_null(self):
        csv = self.tmp / "odd.csv"
        csv.write_text('"quote "" and \\ back",µV,empty\n1.5,2,\n-inf,3,\n', encoding="utf-8")
        (obj,) = json_lines(kaldex("channels", "--json", csv).stdout)
        by_name = {c["name"]: c for c in obj["channels"]}
        self.assertIn('quote " and \\ back', by_name)
        self.assertIn("µV", by_name)
        self.assertIsNone(by_name['quote " and \\ back']["min"])  # -inf
        self.assertIsNone(by_name["empty"]["mean"])  # no sample that is not NaN
        self.assertIsNone(by_name["µV"]["fs"])

    def test_ls_of_names_that_are_not_utf8(self):
        path = self.tmp / "bytes.h5"
        with h5py.File(path, "w") as f:
            d = f.create_dataset(b"caf\xe9\n", data=np.arange(3, dtype=np.int64))
            d.attrs["gain"] = 2.5
            d.attrs["label"] = "tab\there"
            d.attrs["big"] = np.int64(2**62 + 1)
            d.attrs["levels"] = np.array([[1, 2], [3, 4]], dtype=np.int32)
        (obj,) = json_lines(kaldex("ls", "--json", path).stdout)
        (ds,) = obj["datasets"]
        self.assertEqual(ds["path"], "caf\ufffd\n")
        self.assertEqual((ds["shape"], ds["dtype"]), ([3], "int64"))
        self.assertEqual(ds["attrs"], {"big": 2**62 + 1, "gain": 2.5, "label": "tab\there", "levels": [1, 2, 3, 4]})

    def test_summary_carries_the_text(self):
        files = [EXAMPLES / "ecg.csv", Path("/nonexistent/x.csv"), EXAMPLES / "vibration.h5"]
        r = kaldex("summary", "--json", *files)
        self.assertEqual(r.returncode, 1)  # the missing file fails, the others are still printed
        objects = json_lines(r.stdout)
        self.assertEqual([list(o) for o in objects], [["file", "format", "summary"]] * 2)
        self.assertEqual([o["format"] for o in objects], ["csv", "hdf5"])
        self.assertEqual(objects[0]["summary"], kaldex("summary", files[0]).stdout.decode())


class StandardOutput(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.tmp = Path(self.dir.name)

    def tearDown(self):
        self.dir.cleanup()

    def read_back(self, data, suffix):
        path = self.tmp / f"from_stdout{suffix}"
        path.write_bytes(data)
        r = kaldex("channels", path)
        self.assertEqual(r.returncode, 0, r.stderr)
        return [line.split("\t")[1:] for line in r.stdout.decode().splitlines()]

    def test_convert_and_merge_to_standard_output(self):
        ecg = EXAMPLES / "ecg.csv"
        expected = [line.split("\t")[1:] for line in kaldex("channels", ecg).stdout.decode().splitlines()]
        for target, suffix in (("parquet", ".parquet"), ("mat", ".mat"), ("h5", ".h5")):
            for destination in (["-o", "-"], ["--output=-"]):
                with self.subTest(target=target, destination=destination):
                    r = kaldex("convert", "--to", target, ecg, *destination)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertIn(b"Source CSV file", r.stderr)  # progress on standard error
                    self.assertEqual(self.read_back(r.stdout, suffix), expected)
        logs = self.tmp / "logs"
        logs.mkdir()
        for day in ("monday", "tuesday"):
            (logs / f"{day}.parquet").write_bytes((EXAMPLES / "machine_log.parquet").read_bytes())
        r = kaldex("merge", "--to", "parquet", logs, "-o", "-")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual([row[1] for row in self.read_back(r.stdout, ".parquet")], ["6000", "6000"])
        self.assertEqual(sorted(p.name for p in logs.iterdir()), ["monday.parquet", "tuesday.parquet"])

    def test_nothing_reaches_standard_output_when_the_run_fails(self):
        other = self.tmp / "other.csv"
        other.write_text("a,b\n1,2\n3,4\n")
        cases = [(["convert", "--to", "mat", "/nonexistent/x.csv", "-o", "-"], 1),
                 (["convert", "--to", "mat", EXAMPLES / "ecg.csv", EXAMPLES / "machine_log.parquet", "-o", "-"], 1),
                 (["convert", "--to", "parquet", EXAMPLES / "ecg.csv", other, "-o", "-"], 2)]
        for args, status in cases:
            with self.subTest(args=args):
                r = kaldex(*args)
                self.assertEqual((r.returncode, r.stdout), (status, b""), r.stderr)

    def test_a_terminal_never_gets_the_bytes(self):
        leader, follower = pty.openpty()
        try:
            r = subprocess.run([KALDEX, "convert", "--to", "parquet", str(EXAMPLES / "ecg.csv"), "-o", "-"],
                               stdout=follower, stderr=subprocess.PIPE)
        finally:
            os.close(follower)
            os.close(leader)
        self.assertEqual(r.returncode, 2, r.stderr)


class ManPage(unittest.TestCase):
    def test_every_option_of_every_verb_is_in_the_man_page(self):
        page = Path(MAN_PAGE).read_text(encoding="utf-8").replace("\\-", "-").replace("\\e", "\\")
        self.assertIn(".SH NAME\nkaldex - ", page)
        for verb in VERBS:
            for line in kaldex(verb, "--help").stdout.decode().splitlines():
                if line.lstrip().startswith("-"):
                    with self.subTest(verb=verb, option=line.strip()):
                        self.assertIn(line, page)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
