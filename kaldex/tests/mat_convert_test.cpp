// Conversions to MAT: names, destinations, folder scans and runs, and what failures leave on disk.
// The values and classes of the files written are checked by scipy in tests/mat_readback.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "kaldex/convert.h"
#include "kaldex/errors.h"
#include "kaldex/mat.h"
#include "output_test_support.h"
#include "test_support.h"

namespace kaldex {
namespace {

namespace fs = std::filesystem;
using testing::folder_names;
using testing::holds;
using testing::TempDir;

// Turns the outcome of a call into text, so one comparison checks both that it failed and with
// which message. Only kaldex's Error is caught; an exception of another type leaves this helper
// and fails the test. A call that returns normally gives "(no failure)", which then shows up in
// the mismatch instead of an empty string.
std::string failure(const std::function<void()>& call) {
    try {
        call();
    } catch (const Error& e) {
        return e.what();
    }
    return "(no failure)";
}

// Copies the two bytes of each value as they lie in memory, so the samples are in the byte order
// of the machine running the test. On a little-endian machine {1, 2} becomes the four bytes 01 00
// 02 00.
std::string int16_samples(std::initializer_list<std::int16_t> values) {
    std::string bytes;
    for (std::int16_t v : values) bytes.append(reinterpret_cast<const char*>(&v), 2);
    return bytes;
}

TEST(SafeMatName, ReplacesWhatMatlabNamesCannotHold) {
    // Replacement goes by character, not by byte: "€" is three bytes in UTF-8 yet gives one
    // underscore, and in "温度 (°C)" the space, "(" and "°" give three. Letters outside ASCII stay.
    // A leading digit gets the prefix "v_" rather than being replaced. The last literal is split
    // because "\xffa" would read the "a" as another hex digit; its lone 0xFF is not valid UTF-8
    // and becomes one underscore.
    const std::pair<const char*, const char*> cases[] = {
        {"ch 1", "ch_1"},
        {"1st", "v_1st"},
        {"", "unnamed"},
        {"2nd gain", "v_2nd_gain"},
        {"a-b", "a_b"},
        {"a.b", "a_b"},
        {"größe", "größe"},
        {"温度 (°C)", "温度___C_"},
        {"_x", "_x"},
        {"€", "_"},
        {"\xff"
         "a",
         "_a"},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(_safe_mat_name(name), safe) << name;
}

// The four spellings differ in case, leading dot and surrounding blanks, and must all end as
// ".sig". Blanks are trimmed before the emptiness check, so a text of spaces alone is refused like
// an empty one.
TEST(NormalizeRawExtension, TrimsDotsAndLowerCases) {
    for (const char* text : {"sig", ".SIG", "  Sig \t", ".sig"})
        EXPECT_EQ(_normalize_raw_extension(text), ".sig") << text;
    for (const char* blank : {"", "   "})
        EXPECT_EQ(failure([&] { _normalize_raw_extension(blank); }),
                  "Raw-signal extension must be non-empty (e.g. 'sig').");
}

TEST(MatDestinations, AMatNameIsTheFileAnythingElseAFolder) {
    const TempDir dir;
    // The suffix is compared without regard to case, and the path comes back as spelled, with
    // ".MAT" kept. The default name "combined.mat" plays no part here.
    EXPECT_EQ(_resolve_mat_output_path(dir / "new/out.MAT", "combined.mat"), dir / "new/out.MAT");
    // Resolving a path already touches the disk: it creates the parent folder of a file
    // destination, or the folder itself for a folder destination, but not the MAT file.
    EXPECT_TRUE(fs::is_directory(dir / "new"));
    EXPECT_FALSE(fs::exists(dir / "new/out.MAT"));
    // A dot in the name is not enough to make it a file: ".d" is not ".mat", so this is a folder
    // and receives the default name.
    EXPECT_EQ(_resolve_mat_output_path(dir / "folder.d", "combined.mat"), dir / "folder.d/combined.mat");
    EXPECT_TRUE(fs::is_directory(dir / "folder.d"));
    // Only the last extension is exchanged, so "run.2.csv" keeps its ".2". The input paths here do
    // not exist, as the destination is worked out from the name alone.
    EXPECT_EQ(_resolve_csv_mat_destination("in/run.2.csv", dir / "csv_out"), dir / "csv_out/run.2.mat");
    EXPECT_EQ(_resolve_raw_signal_mat_destination("in/rec.SIG", dir / "x.mat"), dir / "x.mat");
}

TEST(MatDestinations, WithoutAnOutputTheSourceGetsMat) {
    const TempDir dir;
    RawSignalFile raw = read_raw_signal_file(dir.write("rec.v1.sig", int16_samples({1, 2})), {.fs = 100.0}, false);
    EXPECT_EQ(write_raw_signal_to_mat(raw), dir / "rec.v1.mat");
    CsvDataFile csv = read_csv_file(dir.write("t.csv", "a\n1\n"), {}, std::nullopt, false);
    EXPECT_EQ(write_csv_to_mat(csv), dir / "t.mat");
    // The exact listing also shows that writing leaves no temporary file beside the results.
    EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"rec.v1.mat", "rec.v1.sig", "t.csv", "t.mat"}));
}

// "Either case" means all lower or all upper: "mixed.Sig" is left out of both results. So is the
// file named plainly "sig", which has no extension. The results are compared as ordered lists,
// with "A.SIG" ahead of "b.sig".
TEST(FolderScans, RawSignalsByExtensionInEitherCase) {
    const TempDir dir;
    for (const char* name : {"b.sig", "A.SIG", "mixed.Sig", "note.txt", "sig", "sub/c.sig"}) dir.write(name, "");
    EXPECT_EQ(_iter_raw_signal_paths(dir.path(), "sig"), (std::vector<fs::path>{dir / "A.SIG", dir / "b.sig"}));
    // The final true makes the scan descend into subfolders, which adds "sub/c.sig".
    EXPECT_EQ(_iter_raw_signal_paths(dir.path(), ".SIG", true),
              (std::vector<fs::path>{dir / "A.SIG", dir / "b.sig", dir / "sub/c.sig"}));
    // A path to a regular file is returned as the only result, whatever its extension; the
    // extension filters folder entries only.
    EXPECT_EQ(_iter_raw_signal_paths(dir / "note.txt", "sig"), (std::vector<fs::path>{dir / "note.txt"}));
    // A named pipe exists but is neither a regular file nor a folder, so it reaches the folder
    // check and fails there instead of being taken as a single input.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(failure([&] { _iter_raw_signal_paths(dir / "pipe", "sig"); }),
              "Not a directory: " + (dir / "pipe").string());
}

TEST(FolderScans, MatFilesAndTheirMessages) {
    const TempDir dir;
    // This one file serves twice: as a path that is no folder, and as the sole entry that "*.mat"
    // must not match, so the folder scans below come up empty.
    const fs::path file = dir.write("a.txt", "");
    EXPECT_EQ(failure([&] { find_mat_files(file); }), "Not a folder: " + file.string());
    EXPECT_EQ(failure([&] { load_mat_files(dir.path()); }), "No files matching '*.mat' under " + dir.path().string());
    EXPECT_EQ(failure([&] { load_mat_files(dir / "none"); }), "Path not found: " + (dir / "none").string());
    EXPECT_EQ(failure([&] { write_combined_mat_file({}, dir / "out.mat"); }), "No .mat files to combine (empty list).");
    EXPECT_EQ(failure([&] { merge_mat_directory_to_mat(file, dir.path()); }),
              "source_directory must be a directory: " + file.string());
    EXPECT_EQ(failure([&] { merge_mat_directory_to_mat(dir.path(), dir.path(), "*.mat", false, {}, false); }),
              "No .mat files matching '*.mat' under " + dir.path().string());
}

/// A folder of three CSV files, the middle one damaged.
struct CsvFolder {
    // Must stay the first member: members are initialised in the order of declaration, and both
    // paths below are built from it.
    TempDir dir;
    fs::path in = dir / "in";
    fs::path out = dir / "out";
    CsvFolder() {
        dir.write("in/a.csv", "x,y\n1,2\n3,4\n");
        dir.write("in/b.csv", "x,y\n1,2,3\n");
        dir.write("in/c.csv", "t\n0.5\n");
    }
    // Runs the conversion without descending into subfolders, and sends the progress text to log
    // so that tests can compare it word for word.
    std::vector<fs::path> convert(bool skip_invalid, std::size_t jobs, std::ostream& log) {
        FolderRun run;
        run.skip_invalid = skip_invalid;
        run.jobs = jobs;
        run.out = &log;
        return convert_csv_directory_to_mat(in, out, "*.csv", false, {}, {}, run);
    }
};

TEST(CsvFolderToMat, SkipsTheDamagedFileAndSaysSo) {
    for (std::size_t jobs : {1, 3}) {
        // A fresh folder for each number of jobs, so outputs of the first run cannot stand in for
        // missing ones in the second.
        CsvFolder f;
        std::ostringstream log;
        EXPECT_EQ(f.convert(true, jobs, log), (std::vector<fs::path>{f.out / "a.mat", f.out / "c.mat"}));
        // The counter follows the position among the inputs, not the files written: c.csv stays 3
        // of 3 although b.csv produced nothing. A skip line puts the error's class name before its
        // message.
        EXPECT_EQ(log.str(), "Source CSV directory      : " + f.in.string() +
                                 "\n"
                                 "Destination MATLAB directory: " +
                                 f.out.string() +
                                 "\n"
                                 "Files to convert          : 3\n"
                                 "  [1/3] a.csv -> a.mat (2 vars, 2 samples)\n"
                                 "  [2/3] SKIP b.csv (FormatError: Expected 2 fields in line 2 of " +
                                 (f.in / "b.csv").string() +
                                 ", saw 3)\n"
                                 "  [3/3] c.csv -> c.mat (1 vars, 1 samples)\n"
                                 "Done. Wrote 2 MATLAB file(s) to " +
                                 f.out.string() +
                                 "\n"
                                 "Skipped 1 invalid CSV file(s).\n")
            << "jobs " << jobs;
        EXPECT_EQ(folder_names(f.out), (std::vector<std::string>{"a.mat", "c.mat"}));
    }
}

TEST(CsvFolderToMat, WithoutSkippingStopsAtTheDamagedFile) {
    CsvFolder f;
    std::ostringstream log;
    // With one job the files are taken in order: a.mat is already written when b.csv fails and it
    // stays, while c.csv is not reached. The message lacks the "FormatError: " prefix that the
    // skip line adds.
    EXPECT_EQ(failure([&] { f.convert(false, 1, log); }),
              "Expected 2 fields in line 2 of " + (f.in / "b.csv").string() + ", saw 3");
    EXPECT_EQ(folder_names(f.out), std::vector<std::string>{"a.mat"});
}

TEST(CsvFolderToMat, ParallelRunsKeepInputOrder) {
    const TempDir dir;
    std::vector<fs::path> expected;
    for (int i = 0; i < 12; ++i) {
        // Counting from 10 keeps every stem at two digits, f10 to f21, so order by name equals
        // order by number; "f9" would sort after "f10".
        const std::string stem = "f" + std::to_string(10 + i);
        std::string rows = "v\n";
        // File i gets i * 500 + 1 rows, from 1 row in the first to 5501 in the last.
        for (int k = 0; k <= i * 500; ++k) rows += std::to_string(k) + "\n";  // later files take longer
        dir.write("in/" + stem + ".csv", rows);
        expected.push_back(dir / "out" / (stem + ".mat"));
    }
    std::string logs[2];
    for (std::size_t jobs : {1, 6}) {
        std::ostringstream log;
        FolderRun run;
        run.jobs = jobs;
        run.out = &log;
        EXPECT_EQ(convert_csv_directory_to_mat(dir / "in", dir / "out", "*.csv", false, {}, {}, run), expected);
        // The comparison serves as the index: the run with one job goes to logs[0], the run with
        // six to logs[1]. Both runs use the same folders, so the paths in the two logs can be
        // equal.
        logs[jobs == 6] = log.str();
    }
    EXPECT_EQ(logs[1], logs[0]);
}

TEST(CsvFolderToMat, EqualStemsWriteOneOutputLastOneWinning) {
    const TempDir dir;
    dir.write("in/a/x.csv", "v\n1\n");
    dir.write("in/b/x.csv", "v\n1\n2\n");
    FolderRun run;
    run.verbose = false;
    run.jobs = 4;
    // The scan descends into a and b, but the output folder is flat, so both inputs map to x.mat.
    // The result still has one entry per input. The inputs differ in length, so n_rows tells which
    // one was kept: 2 means b/x.csv, the later one, even with four jobs.
    EXPECT_EQ(convert_csv_directory_to_mat(dir / "in", dir / "out", "*.csv", true, {}, {}, run),
              (std::vector<fs::path>{dir / "out/x.mat", dir / "out/x.mat"}));
    EXPECT_EQ(read_mat_file(dir / "out/x.mat", false).get("n_rows"), Value(std::int64_t{2}));
}

TEST(RawFolderToMat, PrintsTheHeaderAndOneLinePerFile) {
    const TempDir dir;
    dir.write("in/r1.sig", int16_samples({1, 2, 3}));
    dir.write("in/r2.SIG", int16_samples({4}));
    std::ostringstream log;
    FolderRun run;
    run.out = &log;
    // The extension is passed as "SIG" and printed in its normalised form ".sig"; files of either
    // case match it. Sample counts follow from the size: r1.sig has 6 bytes, which is 3 int16
    // values.
    convert_raw_signal_directory_to_mat(dir / "in", dir / "out", 250.0, std::string("int16"), "SIG", false, {}, run);
    EXPECT_EQ(log.str(), "Source raw-signal directory : " + (dir / "in").string() +
                             "\n"
                             "Destination MATLAB directory: " +
                             (dir / "out").string() +
                             "\n"
                             "Extension / dtype / fs      : .sig / int16 / 250.0\n"
                             "Files to convert            : 2\n"
                             "  [1/2] r1.sig -> r1.mat (3 samples, dtype=int16)\n"
                             "  [2/2] r2.SIG -> r2.mat (1 samples, dtype=int16)\n"
                             "Done. Wrote 2 MATLAB file(s) to " +
                             (dir / "out").string() + "\n");
}

TEST(SingleFileToMat, VerboseLinesAndMissingInputs) {
    const TempDir dir;
    // Two comment lines, a header and one data row: hence 2 comments and 1 sample in the log. The
    // header is printed with the name as read, 'ch 1', not in a form made safe for MATLAB.
    const fs::path csv = dir.write("t.csv", "# made by hand\n# second\nch 1,b\n1,2\n");
    std::ostringstream log;
    convert_csv_file_to_mat(csv, dir / "o", {}, {}, true, false, log);
    EXPECT_EQ(log.str(), "Source CSV file           : " + csv.string() +
                             "\n"
                             "Destination MATLAB file   : " +
                             (dir / "o/t.mat").string() +
                             "\n"
                             "  variables : 2\n"
                             "  samples   : 1\n"
                             "  has_header: True\n"
                             "  header    : ['ch 1', 'b']\n"
                             "  comments  : 2 leading line(s)\n");
    // Eight bytes are two float32 samples. At 4 Hz dt is 1 / 4 = 0.25 s, and T is 2 * 0.25 = 0.5
    // s, the sample count times dt rather than the time of the last sample.
    const fs::path sig = dir.write("r.sig", std::string(8, '\0'));
    // Empties the log, so the next comparison sees the raw-signal conversion alone.
    log.str("");
    convert_raw_signal_file_to_mat(sig, dir / "o", 4.0, std::string("float32"), std::nullopt, {}, true, false, log);
    EXPECT_EQ(log.str(), "Source raw signal file    : " + sig.string() +
                             "\n"
                             "Destination MATLAB file   : " +
                             (dir / "o/r.mat").string() +
                             "\n"
                             "  dtype     : float32\n"
                             "  samples   : 2\n"
                             "  fs        : 4.0 Hz\n"
                             "  dt        : 0.25 s\n"
                             "  T         : 0.5 s\n");
    // The folder "o" exists by now, created by the conversions above, so it gives "file not found"
    // for a path that is no file, unlike the "Path not found" of a path that does not exist.
    EXPECT_EQ(failure([&] { convert_csv_file_to_mat(dir / "o", dir.path()); }),
              "CSV file not found: " + (dir / "o").string());
    EXPECT_EQ(failure([&] { convert_raw_signal_file_to_mat(dir / "o", dir.path(), 1.0); }),
              "Raw signal file not found: " + (dir / "o").string());
    EXPECT_EQ(failure([&] { convert_raw_signal_file_to_mat(dir / "nothing.sig", dir.path(), 1.0); }),
              "Path not found: " + (dir / "nothing.sig").string());
}

TEST(CsvToMat, DataIsLeftOutWhenColumnsDifferInLength) {
    const TempDir dir;
    CsvDataFile item;
    // No CSV file is written here; the record is built by hand, and its path only decides where
    // the MAT file goes. All three writes below go to the same t.mat, each replacing the one
    // before.
    item.path = dir / "t.csv";
    item.variable_names = {"a", "b"};
    item.variables.insert_or_assign("a", Array::from_doubles({1, 2, 3}));
    item.variables.insert_or_assign("b", Array::from_doubles({1, 2}));
    const MatFile uneven = read_mat_file(write_csv_to_mat(item), false);
    EXPECT_FALSE(uneven.variables.contains("data"));
    item.variables.insert_or_assign("b", Array::from_vector(DType::Int16, std::vector<std::int16_t>{7, 8, 9}));
    const MatFile even = read_mat_file(write_csv_to_mat(item), false);
    // The columns are joined row by row: row 0 is (1, 7), row 1 is (2, 8). Mixing float64 with
    // int16 gives a float64 matrix, while "b" on its own keeps int16.
    EXPECT_EQ(even.get("data"), Value(Array::from_doubles({1, 7, 2, 8, 3, 9}, Shape{3, 2})));
    EXPECT_EQ(even.get("b"), Value(Array::from_vector(DType::Int16, std::vector<std::int16_t>{7, 8, 9})));
    item.variables.clear();
    item.variable_names.clear();
    // With no columns at all there is nothing to join, so "data" is absent here too.
    EXPECT_FALSE(read_mat_file(write_csv_to_mat(item), false).variables.contains("data"));
}

/// A folder of MAT files and an older merge output that failures must leave alone.
struct MergeFolder {
    TempDir dir;
    fs::path in = dir / "in";
    fs::path output = dir / "out/merged.mat";
    // Plain text rather than a MAT file, so any change to the output shows as a difference in
    // bytes.
    std::string old_bytes = "older merge output";
    MergeFolder() {
        for (const char* name : {"a", "b", "c"}) {
            CsvDataFile item;
            item.path = in / (std::string(name) + ".csv");
            item.variable_names = {"v"};
            // 20000 doubles are 160000 bytes per file. The size matters to the test that limits
            // file size to 100000 bytes: a smaller merge could fit under the limit and succeed.
            item.variables.insert_or_assign("v", Array::from_doubles(std::vector<double>(20000, 1.5)));
            fs::create_directories(in);
            write_csv_to_mat(item, item.path.parent_path(), MatWriting{true, false});
        }
        dir.write("out/merged.mat", old_bytes);
    }
    fs::path merge(bool overwrite = true) {
        return merge_mat_directory_to_mat(in, output, "*.mat", false, MatWriting{overwrite, false}, false);
    }
};

TEST(MatMerge, AnUnreadableSourceLeavesTheOlderOutput) {
    MergeFolder f;
    fs::resize_file(f.in / "b.mat", 200);  // cut short in the middle of its first variable
    // Only the fact of failure is checked, not its wording; what matters are the two checks after
    // it, that the old bytes remain and that no partial file lies beside them.
    EXPECT_NE(failure([&] { f.merge(); }), "(no failure)");
    EXPECT_TRUE(holds(f.output, f.old_bytes));
    EXPECT_EQ(folder_names(f.dir / "out"), std::vector<std::string>{"merged.mat"});
}

TEST(MatMerge, AWriteThatFailsPartWayLeavesTheOlderOutput) {
    MergeFolder f;
    std::string message;
    {
        const testing::FileSizeLimit limit(100000);  // a full disk, even for root
        message = failure([&] { f.merge(); });
    }
    // Compares only the start of the message, since the reason after the colon is left open.
    EXPECT_EQ(message.rfind("Cannot write " + f.output.string() + ": ", 0), 0u) << message;
    EXPECT_TRUE(holds(f.output, f.old_bytes));
    EXPECT_EQ(folder_names(f.dir / "out"), std::vector<std::string>{"merged.mat"});
    EXPECT_EQ(f.merge(), f.output);  // and it works without the limit
    EXPECT_EQ(read_mat_file(f.output, false).get("n_files"), Value(std::int64_t{3}));
}

TEST(MatMerge, NoOverwriteFailsBeforeWriting) {
    MergeFolder f;
    // The message names the existing output, and its bytes must be unchanged afterwards.
    EXPECT_EQ(failure([&] { f.merge(false); }), "Output already exists: " + f.output.string());
    EXPECT_TRUE(holds(f.output, f.old_bytes));
    const fs::path raw = f.dir.write("r.sig", int16_samples({1}));
    // The name matters: r.sig converted into this same folder resolves to r.mat, so the
    // single-file conversion meets an existing file as the merge did.
    const fs::path existing = f.dir.write("r.mat", "keep");
    EXPECT_EQ(failure([&] {
                  convert_raw_signal_file_to_mat(raw, f.dir.path(), 1.0, std::string("int16"), std::nullopt,
                                                 MatWriting{false, true}, false);
              }),
              "Output already exists: " + existing.string());
    EXPECT_TRUE(holds(existing, "keep"));
}

}  // namespace
}  // namespace kaldex
