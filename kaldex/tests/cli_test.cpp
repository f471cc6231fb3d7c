/*
 * Runs the built command line tool as a child process and compares its exit status, standard
 * output and standard error with exact expectations. Each test gets a small raw signal file from
 * the fixture, passes it to the tool through the shell, and examines the captured result. The exit
 * statuses form the contract under test: 0 for success, 1 when a file could not be read, 2 for
 * wrong usage. One test goes around the common helper, because it needs a terminal in place of a
 * plain file for standard error.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "test_support.h"

namespace kaldex {
namespace {

using testing::TempDir;

struct CliResult {
    // The exit status of the command, or -1 if it could not be started or did not exit normally.
    int status;
    std::string out;
    std::string err;
};

/// Runs the kaldex tool with arguments (each already shell-quoted where needed).
CliResult run_cli(const TempDir& dir, const std::string& args) {
    const std::string err_path = (dir / "stderr.txt").string();
    // popen captures standard output only, so standard error goes to a file and the two can be
    // compared separately. The string is handed to a shell, which splits it at blanks.
    const std::string command = std::string(KALDEX_CLI_PATH) + " " + args + " 2>" + err_path;
    CliResult r{};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {-1, "", "popen failed"};
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
    // pclose waits for the command to end, so the error file is complete when it is read below.
    // The pipe is drained first, since closing it early would cut the output short.
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream err(err_path);
    std::stringstream s;
    // With an empty error file this insertion sets the fail bit of s, but str() still returns the
    // empty string that the tests expect.
    s << err.rdbuf();
    r.err = s.str();
    return r;
}

// Gives each test its own directory and a file rec.sig with the four 16-bit samples 1, -1, 3 and
// 5, eight bytes without a header. The rate and the sample type therefore have to come from
// options or defaults.
class KaldexTool : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string samples;
        for (std::int16_t v : {1, -1, 3, 5}) samples.append(reinterpret_cast<const char*>(&v), 2);
        sig = dir.write("rec.sig", samples).string();
    }
    TempDir dir;
    std::string sig;
};

TEST_F(KaldexTool, SummaryPrintsTheHeaderText) {
    const CliResult r = run_cli(dir, "summary " + sig + " --fs 1000");
    EXPECT_EQ(r.status, 0) << r.err;
    // The period is 1 / 1000 = 0.001 s and the duration 4 * 0.001 = 0.004 s.
    EXPECT_EQ(r.out, "File      : " + sig +
                         "\n"
                         "  dtype   : int16\n"
                         "  samples : 4\n"
                         "  fs      : 1000.0 Hz\n"
                         "  dt      : 0.001 s\n"
                         "  T       : 0.004 s\n"
                         "  signal  : shape=(4,), dtype=int16, min=-1, max=5\n");
    // The same eight bytes read as four-byte floats give two samples. This call also covers the
    // --fs=8 spelling and options placed before the file.
    const CliResult f = run_cli(dir, "summary --dtype float32 --fs=8 " + sig);
    EXPECT_NE(f.out.find("  dtype   : float32\n  samples : 2\n"), std::string::npos) << f.err;
}

TEST_F(KaldexTool, ChannelsPrintsOneLinePerChannel) {
    const CliResult r = run_cli(dir, "channels --fs 10 " + sig);
    EXPECT_EQ(r.status, 0) << r.err;
    // The smallest sample is -1 and the largest 5; the closing 2.0 agrees with the mean, (1 - 1 +
    // 3 + 5) / 4.
    EXPECT_EQ(r.out, "rec.sig\tsignal\t4\tint16\t10.0\t-1.0\t5.0\t2.0\n");
}

TEST_F(KaldexTool, FilesThatCrashTheHdf5LibraryFailAloneAndTheToolLives) {
    const std::string good = testing::fixture_path("hdf5", "table.h5").string();
    std::string args = "channels " + good;
    std::string expected_err;
    for (const char* bad : {"tree_global_heap.h5", "signals_v73_damaged.mat"}) {
        const std::string path = testing::fixture_path("crash", bad).string();
        args += " " + path;
        // The path appears twice, once as the prefix the tool puts before a failure and once
        // inside the message itself. Errors must come in the order of the arguments, as the whole
        // text is compared.
        expected_err +=
            "kaldex: " + path + ": " + path + ": the HDF5 library failed while reading this file (it may be damaged)\n";
    }
    const CliResult r = run_cli(dir, args + " " + sig + " --fs 10");
    EXPECT_EQ(r.status, 1);  // an exit of its own, not a crash
    EXPECT_EQ(r.err, expected_err);
    // A readable file stands before the damaged ones and another after them, so the output shows
    // that work done earlier is kept and that reading goes on afterwards.
    EXPECT_EQ(r.out.find("table.h5\ta/b\t3\tfloat64"), 0u) << r.out;
    EXPECT_NE(r.out.find("rec.sig\tsignal"), std::string::npos) << r.out;
}

TEST_F(KaldexTool, ReadingSeveralFilesShowsProgressOnATerminalOnly) {
    const std::string good = testing::fixture_path("hdf5", "table.h5").string();
    const std::string files = good + " " + sig + " --fs 10";
    // script(1) gives the tool a terminal for its standard error; standard output goes to a file.
    const std::string command = "script -qec \"" + std::string(KALDEX_CLI_PATH) + " channels " + files + " >" +
                                (dir / "out.txt").string() + "\" /dev/null";
    std::string terminal;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) terminal.append(buf, n);
    // The -e option makes script return the status of its command, so this also checks that the
    // tool succeeded.
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_NE(terminal.find("[1/2] " + good), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("[2/2] " + sig), std::string::npos) << terminal;
    EXPECT_EQ(terminal.substr(terminal.size() - 4), "\r\033[K");  // the line is cleared at the end

    EXPECT_EQ(run_cli(dir, "channels " + files).err, "");  // nothing when standard error is a file
}

TEST_F(KaldexTool, FailuresAndUsageErrors) {
    const CliResult missing_rate = run_cli(dir, "summary " + sig);
    EXPECT_EQ(missing_rate.status, 1);
    EXPECT_EQ(missing_rate.err, "kaldex: " + sig + ": Sampling frequency fs is required to read a raw .sig file.\n");

    // A rate without a finite period is refused by the reader like a non-positive one.
    for (const char* fs : {"0", "1e-320"}) {
        const CliResult tiny = run_cli(dir, "summary --fs " + std::string(fs) + " " + sig);
        EXPECT_EQ(tiny.status, 1) << fs;
        // The message shows 0 as 0.0 but 1e-320 as typed. The latter is positive, yet its period 1
        // / 1e-320 lies beyond the largest double, about 1.8e308.
        EXPECT_EQ(tiny.err, "kaldex: " + sig + ": fs must be positive, got " + (fs[0] == '0' ? "0.0" : fs) + "\n");
    }

    // One failing file does not stop the others.
    const CliResult mixed = run_cli(dir, "channels --fs 10 " + (dir / "none.csv").string() + " " + sig);
    EXPECT_EQ(mixed.status, 1);
    EXPECT_NE(mixed.out.find("rec.sig\tsignal"), std::string::npos);
    EXPECT_NE(mixed.err.find("Signal file not found: "), std::string::npos);

    for (const char* usage : {"", "frobnicate x", "summary", "summary --fs abc x.sig", "summary --nope x",
                              "channels --header maybe x.csv", "summary --fs"}) {
        // Status 2 is returned even where the named file does not exist, which keeps usage errors
        // apart from read failures with status 1.
        EXPECT_EQ(run_cli(dir, usage).status, 2) << usage;
    }
    for (const char* help : {"--help", "summary --help", "channels --help"}) {
        const CliResult h = run_cli(dir, help);
        EXPECT_EQ(h.status, 0) << help;
        EXPECT_NE(h.out.find("usage: kaldex"), std::string::npos) << help;
    }
}

}  // namespace
}  // namespace kaldex
