// The table summary and the HDF5 tree summary, line by line.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "hdf5_test_support.h"
#include "kaldex/format.h"
#include "kaldex/hdf5.h"
#include "kaldex/summary.h"

namespace kaldex {
namespace {

using testing::hdf5_fixture;

// Each vector stands for one case of the statistics rule, and all have three entries so that the
// table has one length. The order of the add calls is the order in which the summaries list them,
// and the path is printed without being opened.
ParquetDataFile stats_table() {
    ParquetDataFile t;
    t.path = "/d/t.parquet";
    // Both members are filled together, because the map holds the data while variable_names fixes
    // the order and the count.
    const auto add = [&](const std::string& name, Array a) {
        t.variables.insert_or_assign(name, std::move(a));
        t.variable_names.push_back(name);
    };
    add("gappy", Array::from_doubles({1.5, NAN, 3}));
    add("all_nan", Array::from_doubles({NAN, NAN, NAN}));
    // One finite sample is enough for statistics, and infinities then take part: -inf, 2 and NaN
    // give min=-inf, max=2.0, nan=1. The next vector has infinities and a NaN but nothing finite,
    // so its statistics are left out, as for all_nan.
    add("with_inf", Array::from_doubles({-INFINITY, 2, NAN}));
    add("only_inf", Array::from_doubles({INFINITY, -INFINITY, NAN}));
    add("small", Array::from_vector(DType::Float32, std::vector<float>{0.1f, 0.2f, -1}));
    // Half precision stores 3.14159 as 3.140625 and 0.1 as 0.0999755859375. The summary must print
    // the short forms 3.14 and 0.1, which are enough to find the same half-precision numbers
    // again.
    add("half",
        Array::from_vector(DType::Float16, std::vector<Float16Bits>{double_to_float16(0.1), double_to_float16(3.14159),
                                                                    double_to_float16(NAN)}));
    add("count", Array::from_vector(DType::Int16, std::vector<std::int16_t>{-5, 7, 0}));
    add("flag", Array::from_vector(DType::Bool, std::vector<std::uint8_t>{1, 0, 1}));
    // The missing date-time here and the missing text below must not turn up as a nan count, since
    // neither vector is numeric.
    add("when", Array::datetimes({0, 1, NOT_A_TIME}));
    add("label", Array::from_values({Value("a"), Value(), Value("c")}));
    return t;
}

// Integers get a nan count of 0 like any other numeric vector, whereas flags, date-times and texts
// stop after their type. Minimum and maximum follow the vector's type, so reals show a decimal
// point and integers do not.
TEST(Hdf5Summary, TableSummaryPrintsStatisticsOfNumericVectorsOnly) {
    std::ostringstream out;
    print_file_summary(stats_table(), out);
    EXPECT_EQ(out.str(),
              "File: /d/t.parquet\n"
              "  samples   : 3\n"
              "  variables : 10\n"
              "  names     :\n"
              "    - gappy: shape=(3,), dtype=float64, min=1.5, max=3.0, nan=1\n"
              "    - all_nan: shape=(3,), dtype=float64\n"
              "    - with_inf: shape=(3,), dtype=float64, min=-inf, max=2.0, nan=1\n"
              "    - only_inf: shape=(3,), dtype=float64\n"
              "    - small: shape=(3,), dtype=float32, min=-1.0, max=0.2, nan=0\n"
              "    - half: shape=(3,), dtype=float16, min=0.1, max=3.14, nan=1\n"
              "    - count: shape=(3,), dtype=int16, min=-5, max=7, nan=0\n"
              "    - flag: shape=(3,), dtype=bool\n"
              "    - when: shape=(3,), dtype=datetime64[ns]\n"
              "    - label: shape=(3,), dtype=object\n");
}

TEST(Hdf5Summary, TableSummaryCutsNamesAndDropsStatisticsOnRequest) {
    std::ostringstream out;
    // The third argument drops the statistics and the fourth limits the names to 2. The header
    // still counts all 10 variables, and the last line accounts for the other 10 - 2 = 8.
    print_file_summary(stats_table(), out, false, 2);
    EXPECT_EQ(out.str(),
              "File: /d/t.parquet\n"
              "  samples   : 3\n"
              "  variables : 10\n"
              "  names     :\n"
              "    - gappy: shape=(3,), dtype=float64\n"
              "    - all_nan: shape=(3,), dtype=float64\n"
              "    ... (8 more)\n");
}

TEST(Hdf5Summary, TreeSummaryShowsArraysScalarsAndAttributes) {
    const auto path = hdf5_fixture("tree.h5");
    std::ostringstream out;
    // At most 4 of the 5 quantities are listed, which leaves "1 more". Attributes are asked for,
    // yet none appear: the file's one quantity with attributes, times, is the one cut off.
    print_hdf5_quantities(path, out, 4, true);
    EXPECT_EQ(out.str(), "HDF5 file : " + path.string() +
                             "\n"
                             "  groups     : 3\n"
                             "  quantities : 5\n"
                             "  quantities :\n"
                             "    - a/x: shape=(2,), dtype=float64\n"
                             "    - b/x: shape=(2,), dtype=int16\n"
                             "    - b/y: shape=(3,), dtype=float64\n"
                             "    - no_data: type=absent, value=None\n"
                             "    ... (1 more)\n");

    // The second form of the printer takes contents already read, here narrowed to two scalars.
    // Scalars show a type and a value in place of a shape, and texts are put in quotes.
    const Hdf5Contents types =
        read_hdf5_quantities(hdf5_fixture("types.h5"), std::vector<std::string>{"scalar/real", "scalar/text"}, false);
    std::ostringstream scalars;
    print_hdf5_quantities(types, scalars);
    EXPECT_NE(scalars.str().find("    - scalar/real: type=real, value=2.5\n"
                                 "    - scalar/text: type=text, value='hello'\n"),
              std::string::npos)
        << scalars.str();
}

// Root attributes are listed by name alone, in a line that the tree summary above does not have
// because its file gives none to show. The attributes of a quantity appear with their values,
// indented below it.
TEST(Hdf5Summary, TreeSummaryListsRootAttributesWhenThereAreAny) {
    const auto path = hdf5_fixture("attributes.h5");
    std::ostringstream out;
    print_hdf5_quantities(read_hdf5_quantities(path, std::nullopt, false), out, std::nullopt, true);
    EXPECT_EQ(out.str(),
              "HDF5 file : " + path.string() +
                  "\n"
                  "  groups     : 1\n"
                  "  quantities : 1\n"
                  "  root attrs : ['bytes', 'complex', 'empty', 'fixed_utf8', 'flag', 'int', 'ints', 'one_element', "
                  "'real', 'text', 'texts', 'uint']\n"
                  "  quantities :\n"
                  "    - group/data: shape=(2,), dtype=float64\n"
                  "        attrs: {'gain': 1.5, 'units': 'V'}\n");
}

// The largest half-precision number is 65504, but 65500.0 is already nearer to it than to its
// neighbour 65472, so the shorter form is printed. Widening a narrow real to a double before
// printing would show digits that were never stored.
TEST(Hdf5Summary, NarrowRealsPrintAtTheirOwnPrecision) {
    const auto path = hdf5_fixture("narrow_reals.h5");
    const Hdf5Contents record = read_hdf5_quantities(path, std::nullopt, false);
    std::ostringstream out;
    print_hdf5_quantities(record, out, std::nullopt, true);
    EXPECT_EQ(out.str(), "HDF5 file : " + path.string() +
                             "\n"
                             "  groups     : 1\n"
                             "  quantities : 6\n"
                             "  root attrs : ['gain_f2', 'gain_f4']\n"
                             "  quantities :\n"
                             "    - scalar/f2: type=real, value=0.1\n"
                             "    - scalar/f2_max: type=real, value=65500.0\n"
                             "    - scalar/f4: type=real, value=0.1\n"
                             "    - scalar/f4_big: type=real, value=3.4e+38\n"
                             "    - scalar/f4_tiny: type=real, value=1e-05\n"
                             "    - signal: shape=(2,), dtype=float32\n"
                             "        attrs: {'scale_f2': 0.3, 'scale_f4': 0.3, 'scale_f8': 0.3}\n");
    // The summary above gives just the names of the root attributes, so their values are displayed
    // separately to check that they keep their narrow precision too.
    EXPECT_EQ(display(Value(Struct(*record.attributes.find("")))), "{'gain_f2': 0.1, 'gain_f4': 0.1}");
}

}  // namespace
}  // namespace kaldex
