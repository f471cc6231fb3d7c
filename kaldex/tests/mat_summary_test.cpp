/*
 * Checks the text that print_mat_summary writes, block by block. One test builds a MatFile in
 * memory and compares the whole output, so a change to a heading, an order or a cut-off length
 * shows there. The others read fixture files and look for single passages, which leaves the rest
 * of those files' output free to change.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "kaldex/mat.h"
#include "kaldex/summary.h"
#include "mat_test_support.h"

namespace kaldex {
namespace {

std::string summary_of(const MatFile& file, std::size_t preview = 8) {
    std::ostringstream out;
    print_mat_summary(file, out, true, preview);
    return out.str();
}

TEST(MatSummary, LayoutOfEveryBlock) {
    MatFile file;
    file.path = "run.mat";
    file.format = "classic";
    file.meta.insert_or_assign("__header__", Value("MATLAB 5.0 MAT-file"));
    Struct wide;
    // Fields a to m: 13, one more than the 12 names the summary lists before its "...".
    for (char c = 'a'; c < 'a' + 13; ++c) wide.insert_or_assign(std::string(1, c), Value(1.0));
    // Entries are out of order on purpose: b, A, c must print as A, b, c, while wave and nan keep
    // their order. The rank-0 Float32 array counts as a scalar and prints as 0.1, and the array
    // without elements goes under the other variables. The note's 100 characters are cut to 77
    // plus "...", 80 in all.
    file.variables = ValueMap{
        {"b", Value(2.0)},
        {"A", Value(Array::scalar(DType::Float32, 0.1f))},
        {"c", Value(std::int64_t{3})},
        {"wave", Value(Array::from_doubles({1, 2, 3, 4, 5, 6, 7, 8, 9, 1e6}))},
        {"note", Value(std::string(100, 'x'))},
        {"wide", Value(std::move(wide))},
        {"items", Value(List{Value(1.0), Value("x")})},
        {"none", Value(Array())},
        {"nan", Value(Array::from_doubles({NAN, NAN}))},
    };
    const std::string rule(72, '-'), outer(72, '=');
    EXPECT_EQ(
        summary_of(file),
        outer + "\nFile   : run.mat\nFormat : classic\nVars   : 9\n" + rule +
            "\nMATLAB file metadata\n  __header__: 'MATLAB 5.0 MAT-file'\n" + rule +
            "\nScalar / parameter variables\n  A: 0.1\n  b: 2.0\n  c: 3\n" + rule +
            "\nArray / waveform variables\n"
            "  wave: ndarray shape=(10,) dtype=float64 min=1 max=1e+06 [1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, ...]\n"
            "  nan: ndarray shape=(2,) dtype=float64 min=nan max=nan [nan, nan]\n" +
            rule + "\nOther variables (structs, cells, strings, ...)\n  note: '" + std::string(77, 'x') +
            "...'\n  wide: struct with 13 field(s): {a, b, c, d, e, f, g, h, i, j, k, l, ...}\n"
            "  items: list length=2\n  none: ndarray shape=(0,) dtype=float64 (empty)\n" +
            outer + "\n");
}

TEST(MatSummary, EmptyBlocksAndV73Metadata) {
    const std::string text = summary_of(read_mat_file(testing::mat_fixture("plain_hdf5.mat"), false), 2);
    EXPECT_NE(text.find("MATLAB file metadata\n  __v73__: True\n  __root_attrs__: struct with 1 field(s): {origin}\n"),
              std::string::npos);
    EXPECT_NE(text.find("Scalar / parameter variables\n  (none)\n"), std::string::npos);
    // A preview of 2 shows two of the six values, yet min and max still cover the whole array.
    EXPECT_NE(text.find("  x: ndarray shape=(3, 2) dtype=float64 min=0 max=5 [0.0, 3.0, ...]\n"), std::string::npos);
    // The closing line of = signs is part of the match, so this block must come last and hold
    // nothing more.
    EXPECT_NE(text.find("Other metadata\n  #refs#: \"internal group with keys=['a']\"\n" + std::string(72, '=')),
              std::string::npos);
}

TEST(MatSummary, HeaderBlockCanBeLeftOut) {
    std::ostringstream out;
    print_mat_summary(testing::mat_fixture("text_v5.mat"), out, false);
    EXPECT_EQ(out.str().find("MATLAB file metadata"), std::string::npos);
    // The trailing blank in 'ab ' must survive: rows of a character matrix keep their full width.
    EXPECT_NE(out.str().find("  rows: ndarray shape=(2,) dtype=str ['ab ', 'cd!']\n"), std::string::npos);
}

}  // namespace
}  // namespace kaldex
