// kaldex ls through the installed tool (skipped until the verb is registered).
#include <gtest/gtest.h>

#include "hdf5_test_support.h"

namespace kaldex {
namespace {

using testing::hdf5_fixture;
using testing::run_command;
using testing::shell_word;

std::string run_ls(const std::string& args, int& status) {
    return run_command(std::string(KALDEX_CLI_PATH) + " ls " + args, status);
}

TEST(Hdf5CliLs, ListsQuantitiesWithShapeTypeAndAttributes) {
    int status = 0;
    const std::string out = run_ls(shell_word(hdf5_fixture("tree.h5")), status);
    if (out.find("unknown verb") != std::string::npos) GTEST_SKIP() << "the ls verb is not registered yet";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out,
              "a/x: shape=(2,), dtype=float64\n"
              "b/x: shape=(2,), dtype=int16\n"
              "b/y: shape=(3,), dtype=float64\n"
              "no_data: shape=(), dtype=float64\n"
              "times: shape=(3,), dtype=int64, attrs={'units': 'ns since 1970-01-01'}\n");
    run_ls(shell_word(hdf5_fixture("random.h5")), status);
    EXPECT_EQ(status, 1);
    run_ls("", status);
    EXPECT_EQ(status, 2);
    run_ls("--help", status);
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace kaldex
