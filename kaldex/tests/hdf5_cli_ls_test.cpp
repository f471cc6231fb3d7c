// kaldex ls through the installed tool (skipped until the verb is registered).
#include <gtest/gtest.h>

#include "hdf5_test_support.h"

namespace kaldex {
namespace {

using testing::hdf5_fixture;
using testing::run_command;
using testing::shell_word;

// The arguments are pasted into the command line as they are, so callers must pass paths through
// shell_word and may add options such as --json bare. The exit status comes back through the
// reference.
std::string run_ls(const std::string& args, int& status) {
    return run_command(std::string(KALDEX_CLI_PATH) + " ls " + args, status);
}

TEST(Hdf5CliLs, ListsQuantitiesWithShapeTypeAndAttributes) {
    int status = 0;
    const std::string out = run_ls(shell_word(hdf5_fixture("tree.h5")), status);
    // This must come before the status and text checks, which a tool without the verb would fail
    // instead of being skipped.
    if (out.find("unknown verb") != std::string::npos) GTEST_SKIP() << "the ls verb is not registered yet";
    EXPECT_EQ(status, 0);
    // The whole listing is compared, so order and spacing count. The dataset without data still
    // shows its type here, with the empty shape ().
    EXPECT_EQ(out,
              "a/x: shape=(2,), dtype=float64\n"
              "b/x: shape=(2,), dtype=int16\n"
              "b/y: shape=(3,), dtype=float64\n"
              "no_data: shape=(), dtype=float64\n"
              "times: shape=(3,), dtype=int64, attrs={'units': 'ns since 1970-01-01'}\n");
    // The exit codes tell failures apart: 1 for a file that cannot be read, 2 for a missing
    // argument, 0 for a request for help.
    run_ls(shell_word(hdf5_fixture("random.h5")), status);
    EXPECT_EQ(status, 1);
    run_ls("", status);
    EXPECT_EQ(status, 2);
    run_ls("--help", status);
    EXPECT_EQ(status, 0);
}

TEST(Hdf5CliLs, NarrowRealAttributesShowAtTheirOwnPrecision) {
    const std::string file = shell_word(hdf5_fixture("narrow_reals.h5"));
    // The half-precision number nearest to 0.3 is 0.300048828125. Printed as a double it would
    // show those digits, so 0.3 proves that the attribute's own width decides how many are
    // written, in the text and the JSON form alike.
    for (const auto& [args, shown] : std::vector<std::pair<std::string, std::string>>{
             {file, "signal: shape=(2,), dtype=float32, attrs={'scale_f2': 0.3, 'scale_f4': 0.3, 'scale_f8': 0.3}\n"},
             {"--json " + file, "\"attrs\":{\"scale_f2\":0.3,\"scale_f4\":0.3,\"scale_f8\":0.3}}]}"}}) {
        int status = 0;
        const std::string out = run_ls(args, status);
        if (out.find("unknown verb") != std::string::npos) GTEST_SKIP() << "the ls verb is not registered yet";
        EXPECT_EQ(status, 0);
        EXPECT_NE(out.find(shown), std::string::npos) << out;
    }
}

}  // namespace
}  // namespace kaldex
