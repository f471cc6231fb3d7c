#!/usr/bin/python3
"""Reads the MAT files that `kaldex convert --to mat` and `kaldex merge --to mat` write back with
scipy.io and checks values, MATLAB classes and shapes exactly; checks the tool's exit statuses.

usage: mat_readback_test.py KALDEX_TOOL
Exits with 77 (skipped) when numpy or scipy is missing.
"""
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

try:
    import numpy as np
    import scipy.io as sio
except ImportError as missing:
    print(f"skipped: {missing}")
    sys.exit(77)

TOOL = None


def kaldex(*args):
    return subprocess.run([TOOL, *map(str, args)], capture_output=True, text=True)


def classes(path):
    return {name: (shape, cls) for name, shape, cls in sio.whosmat(path)}


def texts(cell):
    """The texts of an N x 1 cell of char rows."""
    return [str(item[0]) if item.size else "" for item in cell.ravel()]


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


class MergeReadBack(Folder):
    def test_structs_names_and_classes(self):
        src = self.dir / "recs"
        (src / "sub").mkdir(parents=True)
        numeric = {
            "i8": np.array([-1, 2], dtype=np.int8), "u16": np.array([7, 65535], dtype=np.uint16),
            "i32": np.array([[1, 2, 3]], dtype=np.int32), "u64": np.array([2**63, 1], dtype=np.uint64),
            "i64": np.array([-2**40, 5], dtype=np.int64), "f32": np.array([0.25, -1.5], dtype=np.float32),
            "z": np.array([1 + 2j, -3j]), "flag": np.array([True, False, True]),
        }
        sio.savemat(src / "a.mat", {"m": np.arange(6.0).reshape(3, 2), "s": {"gain": 2.5, "a-b": "volt"},
                                    "2nd gain": 3.0, "name": "héllo", **numeric})
        cube = np.arange(24, dtype=np.int32).reshape(2, 3, 4)
        grid = np.array([[1.0, "a"], [2.0, "bc"]], dtype=object)
        sio.savemat(src / "b.mat", {"c": np.array([[1.0, "q"]], dtype=object), "cube": cube, "grid": grid})
        sio.savemat(src / "sub" / "a.mat", {"v": np.array([1, 2, 3], dtype=np.int16)})
        out = self.dir / "merged" / "all.MAT"
        done = self.run_ok("merge", "--to", "mat", src, "--recursive", "-o", out)
        self.assertEqual(done.stdout.splitlines(), [
            f"Source MATLAB directory : {src}", "Files to merge          : 3",
            f"  [1/3] a.mat ({len(numeric) + 4} vars, format=classic)", "  [2/3] b.mat (3 vars, format=classic)",
            "  [3/3] a.mat (1 vars, format=classic)", f"Saved combined MATLAB file: {out}"])

        top = classes(out)
        self.assertEqual(list(top), ["a", "b", "a_2", "n_files", "file_names", "source_paths", "source_directory"])
        self.assertEqual(top["a"], ((1, 1), "struct"))
        self.assertEqual(top["n_files"], ((1, 1), "int32"))
        self.assertEqual(top["file_names"], ((3, 1), "cell"))
        got = sio.loadmat(out)
        self.assertEqual(got["n_files"].tolist(), [[3]])
        self.assertEqual(texts(got["file_names"]), ["a", "b", "a_2"])
        self.assertEqual(texts(got["source_paths"]), [str(src / "a.mat"), str(src / "b.mat"), str(src / "sub" / "a.mat")])
        self.assertEqual(str(got["source_directory"][0]), str(src))

        a = got["a"][0, 0]
        self.assertEqual(list(a.dtype.names), ["m", "s", "v_2nd_gain", "name", *numeric, "source_name", "source_path",
                                               "mat_format"])
        np.testing.assert_array_equal(a["m"], np.arange(6.0).reshape(3, 2))
        for name, value in numeric.items():
            want = value.reshape(-1, 1)  # vectors, 1 x N ones too, come back N x 1
            self.assertEqual(a[name].dtype, np.uint8 if value.dtype == bool else value.dtype, name)
            np.testing.assert_array_equal(a[name], want.astype(a[name].dtype), name)
        self.assertEqual(a["v_2nd_gain"].tolist(), [[3.0]])
        self.assertEqual(str(a["name"][0]), "héllo")
        s = a["s"][0, 0]
        self.assertEqual(list(s.dtype.names), ["gain", "a_b"])
        self.assertEqual(s["gain"].tolist(), [[2.5]])
        self.assertEqual(str(s["a_b"][0]), "volt")
        self.assertEqual((str(a["source_name"][0]), str(a["mat_format"][0])), ("a.mat", "classic"))
        b = got["b"][0, 0]
        np.testing.assert_array_equal(b["cube"], cube)  # element (i, j, k) stays (i, j, k)
        self.assertEqual(b["cube"].dtype, np.int32)
        self.assertEqual(b["grid"].shape, (2, 2))
        self.assertEqual([b["grid"][0, 0].tolist(), str(b["grid"][0, 1][0]), b["grid"][1, 0].tolist(),
                          str(b["grid"][1, 1][0])], [[[1.0]], "a", [[2.0]], "bc"])
        cell = b["c"]
        self.assertEqual((cell.dtype, cell.shape), (np.dtype(object), (2, 1)))
        self.assertEqual((cell[0, 0].tolist(), str(cell[1, 0][0])), ([[1.0]], "q"))
        v = got["a_2"][0, 0]["v"]
        self.assertEqual((v.dtype, v.tolist()), (np.dtype(np.int16), [[1], [2], [3]]))

    def test_one_by_one_numbers_keep_their_class(self):
        src = self.dir / "scalars"
        src.mkdir()
        scalars = {  # name: value, the dtype scipy reads the merged field as (a logical comes back as uint8)
            "k16": (np.int16(-7), np.int16), "u8": (np.uint8(200), np.uint8), "i32": (np.int32(5), np.int32),
            "u64": (np.uint64(2**64 - 1), np.uint64), "i64": (np.int64(-2**40), np.int64),
            "g": (np.float32(0.1), np.float32), "d": (np.float64(2.5), np.float64),
            "z64": (np.complex64(1 + 2j), np.complex64), "flag": (np.bool_(True), np.uint8),
        }
        sio.savemat(src / "p.mat", {name: value for name, (value, _) in scalars.items()})
        out = self.dir / "merged.mat"
        self.run_ok("merge", "--to", "mat", src, "--quiet", "-o", out)
        p = sio.loadmat(out)["p"][0, 0]
        for name, (value, dtype) in scalars.items():
            self.assertEqual((p[name].shape, p[name].dtype), ((1, 1), np.dtype(dtype)), name)
            self.assertEqual(p[name].item(), value.item(), name)

    def test_default_output_beside_the_folder_and_uncompressed(self):
        src = self.dir / "data"
        src.mkdir()
        sio.savemat(src / "x.mat", {"t": np.linspace(0, 1, 5)})
        self.run_ok("merge", "--to", "mat", str(src) + "/", "--quiet", "--compression", "none")
        got = sio.loadmat(self.dir / "all_files_data_mat.mat")
        np.testing.assert_array_equal(got["x"][0, 0]["t"], np.linspace(0, 1, 5).reshape(1, 5).reshape(-1, 1))


class CsvReadBack(Folder):
    def test_header_comments_and_data(self):
        csv = self.write("in/run 1.csv", "# rig A\n# 2024-03-01\ntime,ch 1,ch-1,count\n"
                                         "0.0,1.5,-2.25,3\n0.5,2.5,1e-05,4\n1.0,-0.0,7,5\n")
        done = self.run_ok("convert", "--to", "mat", csv, "-o", self.dir / "out")
        self.assertEqual(done.stdout.splitlines(), [
            f"Source CSV file           : {csv}", f"Destination MATLAB file   : {self.dir / 'out' / 'run 1.mat'}",
            "  variables : 4", "  samples   : 3", "  has_header: True",
            "  header    : ['time', 'ch 1', 'ch-1', 'count']", "  comments  : 2 leading line(s)"])
        out = self.dir / "out" / "run 1.mat"
        top = classes(out)
        self.assertEqual(list(top), ["time", "ch_1", "ch_1_2", "count", "data", "variable_names", "mat_variable_names",
                                     "has_header", "header", "comments", "delimiter", "n_rows", "n_columns",
                                     "source_name", "source_path"])
        self.assertEqual(top["count"], ((3, 1), "int64"))
        self.assertEqual(top["data"], ((3, 4), "double"))
        self.assertEqual(top["has_header"], ((1, 1), "logical"))
        got = sio.loadmat(out)
        np.testing.assert_array_equal(got["data"], [[0.0, 1.5, -2.25, 3], [0.5, 2.5, 1e-05, 4], [1.0, -0.0, 7, 5]])
        np.testing.assert_array_equal(got["ch_1_2"], [[-2.25], [1e-05], [7.0]])
        self.assertEqual(got["count"].tolist(), [[3], [4], [5]])
        self.assertEqual(texts(got["variable_names"]), ["time", "ch 1", "ch-1", "count"])
        self.assertEqual(texts(got["mat_variable_names"]), ["time", "ch_1", "ch_1_2", "count"])
        self.assertEqual(texts(got["comments"]), ["rig A", "2024-03-01"])
        self.assertEqual((got["has_header"].tolist(), got["n_rows"].tolist(), got["n_columns"].tolist()),
                         ([[1]], [[3]], [[4]]))
        self.assertEqual((str(got["delimiter"][0]), str(got["source_name"][0]), str(got["source_path"][0])),
                         (",", "run 1.csv", str(csv)))

    def test_texts_and_no_header(self):
        csv = self.write("t.csv", "1;left\n2;right\n")
        self.run_ok("convert", "--to", "mat", csv, "--quiet", "--header", "off")
        out = self.dir / "t.mat"
        top = classes(out)
        self.assertEqual((top["col_0"], top["col_1"], top["data"], top["header"]),
                         (((2, 1), "int64"), ((2, 1), "cell"), ((2, 2), "cell"), ((0, 1), "cell")))
        got = sio.loadmat(out)
        self.assertEqual(texts(got["col_1"]), ["left", "right"])
        self.assertEqual((got["data"][1, 0].tolist(), str(got["data"][1, 1][0])), ([[2]], "right"))
        self.assertEqual((got["has_header"].tolist(), str(got["delimiter"][0])), ([[0]], ";"))

    def test_skip_invalid_folder(self):
        for name, text in [("a.csv", "x\n1\n"), ("b.csv", "x,y\n1,2,3\n"), ("c.csv", "x\n2\n")]:
            self.write("in/" + name, text)
        skipping = kaldex("convert", "--to", "mat", self.dir / "in", "-o", self.dir / "out", "--skip-invalid", "--jobs", 2)
        self.assertEqual(skipping.returncode, 1, skipping.stderr)
        lines = skipping.stdout.splitlines()
        self.assertTrue(lines[4].startswith("  [2/3] SKIP b.csv (FormatError: Expected 2 fields"), lines)
        self.assertEqual(lines[-2:], [f"Done. Wrote 2 MATLAB file(s) to {self.dir / 'out'}", "Skipped 1 invalid CSV file(s)."])
        self.assertEqual(sio.loadmat(self.dir / "out" / "c.mat")["x"].tolist(), [[2]])
        stopping = kaldex("convert", "--to", "mat", self.dir / "in", "-o", self.dir / "out2", "--jobs", 1)
        self.assertEqual(stopping.returncode, 1)
        self.assertIn("Expected 2 fields in line 2", stopping.stderr)
        self.assertEqual(sorted(os.listdir(self.dir / "out2")), ["a.mat"])


class RawReadBack(Folder):
    def test_int16_and_float32(self):
        (self.dir / "rec.SIG").write_bytes(np.array([1, -2, 32767], dtype="<i2").tobytes())
        (self.dir / "7.sig").write_bytes(np.array([0.1, -2.5], dtype="<f4").tobytes())
        self.run_ok("convert", "--to", "mat", self.dir / "rec.SIG", "--fs", 1000, "--quiet")
        self.run_ok("convert", "--to", "mat", self.dir / "7.sig", "--fs", 3, "--dtype", "float32", "-o",
                    self.dir / "f.mat", "--quiet")
        rec = sio.loadmat(self.dir / "rec.mat")
        self.assertEqual(list(classes(self.dir / "rec.mat")), ["rec", "fs", "dt", "T", "n_samples", "dtype",
                                                               "source_name", "source_path"])
        self.assertEqual((rec["rec"].dtype, rec["rec"].tolist()), (np.dtype(np.int16), [[1], [-2], [32767]]))
        self.assertEqual((rec["fs"].tolist(), rec["dt"].tolist(), rec["T"].tolist()), ([[1000.0]], [[0.001]], [[0.003]]))
        self.assertEqual((rec["n_samples"].dtype, rec["n_samples"].tolist()), (np.dtype(np.int64), [[3]]))
        self.assertEqual((str(rec["dtype"][0]), str(rec["source_name"][0])), ("int16", "rec.SIG"))
        f = sio.loadmat(self.dir / "f.mat")
        self.assertEqual(f["v_7"].dtype, np.float32)
        np.testing.assert_array_equal(f["v_7"], np.array([[0.1], [-2.5]], dtype=np.float32))
        self.assertEqual((f["dt"][0, 0], f["T"][0, 0]), (1 / 3, 2 * (1 / 3)))

    def test_long_columns_whole_and_compressed(self):
        # Columns of several megabytes: the compressed elements are deflated in pieces and joined.
        rng = np.random.default_rng(3)
        table = np.column_stack([rng.standard_normal(200_000), np.arange(200_000) * 0.5, rng.integers(-9, 9, 200_000)])
        csv = self.dir / "long.csv"
        with open(csv, "w", encoding="utf-8") as out:
            out.write("a,b,c\n")
            np.savetxt(out, table, delimiter=",", fmt="%r")
        for compression in ("zlib", "none"):
            with self.subTest(compression=compression):
                out = self.dir / f"long_{compression}.mat"
                self.run_ok("convert", "--to", "mat", csv, "-o", out, "--quiet", "--compression", compression)
                got = sio.loadmat(out)
                np.testing.assert_array_equal(got["data"], table)
                for k, name in enumerate("abc"):
                    np.testing.assert_array_equal(got[name], table[:, k:k + 1])
                self.assertEqual(got["n_rows"].tolist(), [[200_000]])


class ToolStatuses(Folder):
    def test_exit_statuses(self):
        csv = self.write("t.csv", "a\n1\n")
        cases = [
            (["convert", csv], 2, "convert needs --to mat|parquet|h5"),
            (["convert", "--to", "parquet", csv, "--quiet"], 0, ""),
            (["merge", "--to", "h5", self.dir], 1, "No HDF5 files matching '*.h5' under"),
            (["convert", "--to", "xls", csv], 2, "option --to takes mat, parquet or h5, got 'xls'"),
            (["convert", "--to", "mat", csv, "--bogus"], 2, "unknown option --bogus"),
            (["convert", "--to", "mat", self.dir / "r.sig"], 2, "needs --fs HZ"),
            (["merge", "--to", "mat", self.dir, "--layout", "nested"], 2, "do not apply to --to mat"),
            (["convert", "--to", "mat", self.dir / "none.csv"], 1, f"Path not found: {self.dir / 'none.csv'}"),
            (["merge", "--to", "mat", self.dir], 1, "No .mat files matching '*.mat' under"),
            (["convert", "--to", "mat", csv, "--quiet"], 0, ""),
            (["convert", "--to", "mat", csv, "--no-overwrite"], 1, f"Output already exists: {self.dir / 't.mat'}"),
        ]
        for args, status, message in cases:
            done = kaldex(*args)
            self.assertEqual(done.returncode, status, (args, done.stderr))
            self.assertIn(message, done.stderr, args)
            if status == 0:
                self.assertEqual(done.stdout, "")
        for verb in ["convert", "merge"]:
            done = kaldex(verb, "--help")
            self.assertEqual(done.returncode, 0)
            self.assertIn(f"usage: kaldex {verb} --to mat|parquet|h5", done.stdout)


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    unittest.main()
