#!/usr/bin/python3
"""Reads the HDF5 files that `kaldex convert --to h5` and `kaldex merge --to h5` write back with
h5py and checks dataset names, values, element types and attributes exactly; `kaldex channels`
then shows whether the tool's own reader opens each file as a table (plain names) or as a tree
(full paths).

usage: hdf5_readback_test.py KALDEX_TOOL
Exits with 77 (skipped) when numpy, scipy or h5py is missing.
"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

try:
    import h5py
    import numpy as np
    import scipy.io as sio
except ImportError as missing:
    print(f"skipped: {missing}")
    sys.exit(77)

TOOL = None


def kaldex(*args):
    return subprocess.run([TOOL, *map(str, args)], capture_output=True, text=True)


def texts(dataset):
    return [t.decode() if isinstance(t, bytes) else t for t in np.atleast_1d(dataset[()])]


def attrs(obj):
    return {k: (v.decode() if isinstance(v, bytes) else v) for k, v in obj.attrs.items()}


class Folder(unittest.TestCase):
    def setUp(self):
        self._scratch = tempfile.TemporaryDirectory()
        self.dir = pathlib.Path(self._scratch.name)

    def tearDown(self):
        self._scratch.cleanup()

    def write(self, name, text):
        path = self.dir / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")
        return path

    def run_ok(self, *args):
        done = kaldex(*args)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done

    def channel_names(self, path):
        """The channel names the tool's own reader gives: plain names for tables, paths for trees."""
        return [line.split("\t")[1] for line in self.run_ok("channels", path).stdout.splitlines()]


class CsvReadBack(Folder):
    def test_numeric_table_with_data_matrix(self):
        csv = self.write("t.csv", "# made by hand\ni,x,f\n1,2.5,True\n-4,5.5,False\n")
        done = self.run_ok("convert", "--to", "h5", csv, "-o", self.dir / "out")
        target = self.dir / "out" / "t.h5"
        self.assertEqual(done.stdout.splitlines(), [
            f"Source CSV file           : {csv}", f"Destination HDF5 file     : {target}",
            "  variables : 3", "  samples   : 2", "  has_header: True", "  header    : ['i', 'x', 'f']",
            "  comments  : 1 leading line(s)"])
        with h5py.File(target) as h:
            self.assertEqual(sorted(h), ["comments", "data", "header", "variable_names", "variables"])
            self.assertEqual(attrs(h), {
                "description": "Data vectors converted from a CSV table", "source_format": "csv",
                "source_path": str(csv), "source_name": "t.csv", "n_samples": 2, "n_variables": 3,
                "has_header": True, "delimiter": ","})
            self.assertEqual(list(h["variables"]), ["i", "x", "f"])  # creation order
            self.assertEqual(h["variables/i"].dtype, np.int64)
            self.assertEqual(h["variables/f"].dtype, np.bool_)
            self.assertEqual((h["variables/x"].compression, h["variables/x"].compression_opts), ("gzip", 4))
            self.assertEqual(attrs(h["variables/x"]),
                             {"original_name": "x", "shape": [2], "dtype_original": "float64"})
            np.testing.assert_array_equal(h["data"][()], [[1.0, 2.5, 1.0], [-4.0, 5.5, 0.0]])
            self.assertEqual(h["data"].dtype, np.float64)
            self.assertEqual(texts(h["header"]), ["i", "x", "f"])
            self.assertEqual(texts(h["comments"]), ["made by hand"])  # the reader keeps comments without their marker
            self.assertEqual(texts(h["variable_names"]), ["i", "x", "f"])
        self.assertEqual(self.channel_names(target), ["i", "x", "f"])

    def test_text_column_leaves_out_the_data_matrix(self):
        csv = self.write("s.csv", "a,name\n1,x\n2,\n")
        self.run_ok("convert", "--to", "h5", csv, "--quiet")
        with h5py.File(self.dir / "s.h5") as h:
            self.assertNotIn("data", h)
            self.assertEqual(texts(h["variables/name"]), ["x", ""])
            self.assertEqual(attrs(h["variables/name"])["kind"], "string")

    def test_many_chunks_read_back_exactly(self):
        # Enough rows for several chunks of the data matrix and of each column, deflated in parallel.
        rng = np.random.default_rng(7)
        values = np.column_stack([np.arange(300_000), rng.standard_normal(300_000).round(6)])
        lines = "\n".join(f"{int(a)},{b!r}" for a, b in values)
        csv = self.write("big.csv", "n,v\n" + lines + "\n")
        self.run_ok("convert", "--to", "h5", csv, "--quiet")
        with h5py.File(self.dir / "big.h5") as h:
            data = h["data"]
            self.assertEqual(data.chunks, (65536, 2))
            np.testing.assert_array_equal(data[()], values)
            np.testing.assert_array_equal(h["variables/n"][()], np.arange(300_000))
            self.assertEqual(h["variables/v"].chunks, (131072,))

    def test_empty_columns_are_compressed_too(self):
        csv = self.write("e.csv", "a,b\n")
        self.run_ok("convert", "--to", "h5", csv, "--quiet", "--compression", "gzip", "--compression-level", "6")
        with h5py.File(self.dir / "e.h5") as h:
            for name in h["variables"]:
                self.assertEqual(h["variables"][name].shape, (0,))
                self.assertEqual((h["variables"][name].compression, h["variables"][name].compression_opts), ("gzip", 6))

    def test_no_overwrite_keeps_the_file(self):
        csv = self.write("k.csv", "a\n1\n")
        (self.dir / "k.h5").write_bytes(b"old bytes")
        done = kaldex("convert", "--to", "h5", csv, "--no-overwrite")
        self.assertEqual(done.returncode, 1)
        self.assertIn(f"Output already exists: {self.dir / 'k.h5'}", done.stderr)
        self.assertEqual((self.dir / "k.h5").read_bytes(), b"old bytes")
        self.assertEqual(sorted(p.name for p in self.dir.iterdir()), ["k.csv", "k.h5"])

    def test_folder_conversion_lines(self):
        src = self.dir / "csvs"
        self.write("csvs/a.csv", "x\n1\n2\n")
        self.write("csvs/b.csv", "y,z\n1,2\n")
        out = self.dir / "h5s"
        done = self.run_ok("convert", "--to", "h5", src, "-o", out, "--jobs", "1")
        self.assertEqual(done.stdout.splitlines(), [
            f"Source CSV directory      : {src}", f"Destination HDF5 directory: {out}",
            "Files to convert          : 2", "  [1/2] a.csv -> a.h5 (1 vars, 2 samples)",
            "  [2/2] b.csv -> b.h5 (2 vars, 1 samples)", f"Done. Wrote 2 HDF5 file(s) to {out}"])


class RawReadBack(Folder):
    def test_rec_sig_gets_its_stem_and_the_rate_twice(self):
        sig = self.dir / "rec.SIG"
        np.array([0, -1, 2, 32767], dtype="<i2").tofile(sig)
        done = self.run_ok("convert", "--to", "h5", sig, "--fs", "250", "-o", self.dir / "x.HDF5")
        self.assertEqual(done.stdout.splitlines()[1], f"Destination HDF5 file     : {self.dir / 'x.HDF5'}")
        with h5py.File(self.dir / "x.HDF5") as h:
            self.assertEqual(list(h["variables"]), ["rec"])
            np.testing.assert_array_equal(h["variables/rec"][()], [0, -1, 2, 32767])
            self.assertEqual(h["variables/rec"].dtype, np.int16)
            self.assertEqual(attrs(h["variables/rec"])["original_name"], "rec")
            a = attrs(h)
            self.assertEqual((a["fs"], a["dt"], a["T"], a["n_samples"], a["dtype"], a["n_variables"]),
                             (250.0, 0.004, 0.016, 4, "int16", 1))
            self.assertEqual((h["fs"][()], h["dt"][()], h["T"][()], h["n_samples"][()]), (250.0, 0.004, 0.016, 4))
            self.assertEqual(h["fs"].shape, ())
            self.assertEqual(h["dtype"][()], b"int16")
            self.assertEqual(a["source_format"], "raw_signal")


class MatReadBack(Folder):
    def test_struct_becomes_a_group_and_the_file_a_tree(self):
        mat = self.dir / "m.mat"
        sio.savemat(mat, {"x": np.arange(3, dtype=np.int32), "s": {"gain": 2.5, "unit": "V"}, "note": "hé",
                          "k": 3.0, "c": np.array([[1.0, "q"]], dtype=object)})
        done = self.run_ok("convert", "--to", "h5", mat)
        self.assertEqual(done.stdout.splitlines()[2:], [
            "  format    : classic", "  variables : 5", "  names     : ['x', 's', 'note', 'k', 'c']"])
        with h5py.File(self.dir / "m.h5") as h:
            self.assertEqual(attrs(h), {"description": "Variables converted from a MATLAB .mat file",
                                        "source_format": "mat", "mat_format": "classic", "source_path": str(mat),
                                        "source_name": "m.mat", "n_variables": 5})
            self.assertEqual(attrs(h["variables/s"]), {"kind": "struct", "original_name": "s"})
            self.assertEqual(h["variables/s/gain"][()], 2.5)
            self.assertEqual(h["variables/s/gain"].shape, ())
            self.assertIsNone(h["variables/s/gain"].compression)
            self.assertEqual(h["variables/note"][()].decode(), "hé")
            self.assertEqual(attrs(h["variables/note"]), {"original_name": "note", "kind": "string"})
            self.assertEqual(h["variables/x"].dtype, np.int32)
            self.assertEqual(texts(h["variables/c"]), ["1.0", "q"])
        self.assertEqual(self.channel_names(self.dir / "m.h5")[0], "variables/x")

    def test_folder_merge_stacks_one_signal(self):
        src = self.dir / "recs"
        src.mkdir()
        sio.savemat(src / "a.mat", {"x": np.array([1.0, 2.0]), "fs": 10.0})
        sio.savemat(src / "b.mat", {"y": np.array([3.0, 4.0]), "fs": 20.0})
        done = self.run_ok("merge", "--to", "h5", src, "--pattern", "*.mat")
        out = self.dir / "all_files_recs_mat.h5"
        self.assertEqual(done.stdout.splitlines(), [
            f"Source MATLAB directory : {src}", f"Destination HDF5 file   : {out}", "Merge layout            : table",
            "Files to merge          : 2", "  [1/2] a.mat (2 vars, format=classic)",
            "  [2/2] b.mat (2 vars, format=classic)", f"Saved combined HDF5 file: {out}"])
        with h5py.File(out) as h:
            self.assertEqual(texts(h["variable_names"]),
                             ["source_name", "source_path", "signal_variable", "signal", "fs"])
            np.testing.assert_array_equal(h["variables/signal"][()], [1.0, 2.0, 3.0, 4.0])
            self.assertEqual(texts(h["variables/signal_variable"]), ["x", "x", "y", "y"])
            self.assertEqual(texts(h["variables/source_name"]), ["a.mat", "a.mat", "b.mat", "b.mat"])
            np.testing.assert_array_equal(h["variables/fs"][()], [10.0, 10.0, 20.0, 20.0])
            self.assertEqual(texts(h["file_names"]), ["a.mat", "b.mat"])
            self.assertEqual(attrs(h)["source_name"], out.name)
            self.assertEqual((attrs(h)["n_files"], attrs(h)["source_format"]), (2, "mat"))
        self.assertEqual(self.channel_names(out), ["signal", "fs"])  # the texts are no channels


class Hdf5MergeReadBack(Folder):
    def table(self, path, columns):
        path.parent.mkdir(parents=True, exist_ok=True)
        with h5py.File(path, "w") as h:
            h.attrs["origin"] = "bench"
            g = h.create_group("variables")
            for name, values in columns.items():
                g[name] = values
            h["variable_names"] = list(columns)

    def test_own_source_name_and_the_output_in_the_folder(self):
        src = self.dir / "runs"
        self.table(src / "a.h5", {"source_name": np.array([b"p", b"q"]), "v": np.array([1, 2])})
        self.table(src / "b.hdf5", {"v": np.array([3]), "w": np.array([0.5])})
        for _ in range(2):  # the second run must not take the first one's output for a source
            done = self.run_ok("merge", "--to", "h5", src, "-o", src)
            self.assertIn("Files to merge          : 2", done.stdout)
        with h5py.File(src / "all_files_runs_hdf5.h5") as h:
            self.assertEqual(texts(h["variable_names"]),
                             ["_merge_source_name", "source_path", "source_name", "v", "w"])
            # Only the source with its own column gives way; the other names itself in "source_name".
            self.assertEqual(texts(h["variables/_merge_source_name"]), ["a.h5", "a.h5", ""])
            self.assertEqual(texts(h["variables/source_name"]), ["p", "q", "b.hdf5"])
            self.assertEqual(h["variables/v"].dtype, np.int64)
            np.testing.assert_array_equal(h["variables/w"][()], [np.nan, np.nan, 0.5])
            self.assertEqual(texts(h["file_names"]), ["a.h5", "b.hdf5"])

    def test_nested_groups_copy_attributes_and_members(self):
        src = self.dir / "runs"
        self.table(src / "run.h5", {"v": np.array([1, 2])})
        self.table(src / "sub" / "run.h5", {"v": np.array([3])})
        out = self.dir / "nested.h5"
        done = self.run_ok("merge", "--to", "h5", src, "--recursive", "--layout", " Nested ", "-o", out)
        self.assertIn("Merge layout            :  Nested ", done.stdout)
        self.assertIn("  [1/2] run.h5 (2 datasets)", done.stdout)
        with h5py.File(out) as h:
            self.assertEqual(attrs(h), {"description": "Multiple HDF5 (.h5) files nested into one HDF5 file",
                                        "source_format": "hdf5", "layout": "nested", "n_files": 2,
                                        "source_directory": str(src)})
            self.assertEqual(texts(h["file_names"]), ["run", "run_2"])
            self.assertEqual(attrs(h["files/run_2"]), {"origin": "bench", "source_path": str(src / "sub" / "run.h5"),
                                                       "source_name": "run.h5", "n_top_items": 2})
            np.testing.assert_array_equal(h["files/run_2/variables/v"][()], [3])
        self.assertEqual(self.channel_names(out)[0], "files/run/variables/v")

    def test_flat_layout_is_refused(self):
        src = self.dir / "runs"
        self.table(src / "a.h5", {"v": np.array([1])})
        done = kaldex("merge", "--to", "h5", src, "--layout", "flat")
        self.assertEqual(done.returncode, 1)
        self.assertIn("layout must be 'table' or 'nested', got 'flat'", done.stderr)
        self.assertEqual(list(self.dir.iterdir()), [src])


class ToolStatuses(Folder):
    def test_usage_mistakes_and_failures(self):
        a, b = self.write("a.csv", "x\n1\n"), self.write("b.csv", "x\n2\n")
        cases = [
            (["convert", "--to", "h5", a, "--compression", "zlib"], 2,
             "option --compression takes gzip, szip or none for HDF5 files, got 'zlib'"),
            (["convert", "--to", "h5", a, b, "-o", self.dir / "one.h5"], 2, "-o names one HDF5 file"),
            (["convert", "--to", "h5", a, "--compression", "gzip", "--compression-level", "12"], 1,
             "GZIP setting must be an integer from 0-9, not 12"),
            (["convert", "--to", "h5", self.dir / "r.sig"], 2, "needs --fs HZ"),
            (["convert", "--to", "h5", self.write("n.mat", "")], 1, ""),
            (["merge", "--to", "h5", a], 1, f"source_directory must be a directory: {a}"),
        ]
        for args, status, message in cases:
            done = kaldex(*args)
            self.assertEqual(done.returncode, status, (args, done.stderr))
            self.assertIn(message, done.stderr, args)
        self.assertEqual(sorted(p.name for p in self.dir.iterdir()), ["a.csv", "b.csv", "n.mat"])


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    unittest.main()
