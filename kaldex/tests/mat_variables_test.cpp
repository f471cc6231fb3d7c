/*
 * Looks up variables in MAT files by dotted path and sorts them into scalar parameters and arrays.
 * The lookups go through both MatFile::get and get_mat_variable, which takes either a loaded file
 * or a path to read. The expected messages are compared in full, so a change of wording or of the
 * order of names breaks these tests.
 */
#include <gtest/gtest.h>

#include "kaldex/mat.h"
#include "mat_test_support.h"

namespace kaldex {
namespace {

using testing::mat_fixture;
using testing::message_of;

TEST(MatVariables, DottedPathsAndTheirFailures) {
    const MatFile file = read_mat_file(mat_fixture("nested_v5z.mat"), false);
    EXPECT_EQ(get_mat_variable("rec.inner.gain", file), Value(3));
    EXPECT_EQ(file.get("rec.label"), Value("run 1"));
    // The failures come in three kinds: an unknown variable, an unknown field, and a step into a
    // value that is no struct. For a field, the message names the path walked so far, as
    // 'rec.inner' for "rec.inner.x".
    const struct {
        const char* name;
        const char* message;
    } failures[] = {
        {"nope",
         "Variable 'nope' not found. Available: ['rec', 'arr', 'mixed', 'single', 'grid', 'structs', "
         "'sparse', 'sparse_bool', 'blank']"},
        {"rec.b", "Field 'b' not found in struct 'rec'. Available fields: ['fs', 'signal', 'label', 'inner']"},
        {"rec.inner.x", "Field 'x' not found in struct 'rec.inner'. Available fields: ['gain', 'taps']"},
        {"rec.fs.a", "Cannot resolve field 'a' on non-struct value of type real"},
        {"rec.signal.a", "Cannot resolve field 'a' on non-struct value of type ndarray"},
        {"arr.a", "Cannot resolve field 'a' on non-struct value of type list"},
    };
    for (const auto& f : failures) EXPECT_EQ(message_of([&] { file.get(f.name); }), f.message);
}

TEST(MatVariables, ScalarParametersAndArrayVariables) {
    const auto path = mat_fixture("numeric_v5.mat");
    const ValueMap parameters = list_mat_parameters(path);
    EXPECT_EQ(parameters.keys(), (std::vector<std::string>{"dt", "fs32", "count", "big", "z", "flag"}));
    EXPECT_EQ(parameters.at("dt"), Value(0.001));
    // Widening 0.1f to double gives about 0.10000000149, so a comparison with 0.1 would fail.
    EXPECT_EQ(parameters.at("fs32"), Value(static_cast<double>(0.1f)));  // a plain number
    EXPECT_EQ(parameters.at("flag"), Value(true));
    const MatFile file = read_mat_file(path, false);
    const ValueMap arrays = file.array_variables();
    EXPECT_FALSE(arrays.contains("empty"));
    EXPECT_EQ(arrays.size(), 17u);
    // Six parameters and 17 arrays cannot cover 24 variables, so at least one belongs to neither
    // group.
    EXPECT_EQ(list_mat_variables(path).size(), 24u);
    EXPECT_EQ(get_mat_variable("wave", path).as_array().size(), 10u);
}

}  // namespace
}  // namespace kaldex
