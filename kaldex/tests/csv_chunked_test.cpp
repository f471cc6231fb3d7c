// Files large enough to be parsed in several chunks on several cores must read exactly as one
// chunk would: types joined over chunks, quoted line breaks across chunk boundaries, errors
// naming the right line.
#include <gtest/gtest.h>

#include "csv_test_support.h"
#include "kaldex/csv.h"
#include "kaldex/errors.h"
#include "kaldex/value.h"

namespace kaldex {
namespace {

constexpr std::size_t ROWS = 200000;  // about 6 MB: several chunks

/// Row i: its index, a number that turns real in the second half, a quoted two-line text, and a
/// column that is numeric everywhere except in one late row.
std::string big_table(const std::string& extra_after_header = "") {
    std::string text = "i,v,note,late\n" + extra_after_header;
    for (std::size_t i = 0; i < ROWS; ++i) {
        text += std::to_string(i) + ',';
        text += i < ROWS / 2 ? std::to_string(i) : std::to_string(i) + ".5";
        text += ",\"row " + std::to_string(i) + ",\nsecond \"\"line\"\"\",";
        text += i == ROWS - 3 ? "late text" : std::to_string(i % 7);
        text += '\n';
    }
    return text;
}

class CsvChunked : public test::CsvScratch {
  protected:
    void expect_table(const CsvDataFile& f) {
        ASSERT_EQ(f.n_samples(), ROWS);
        EXPECT_EQ(f.get("i").dtype_name(), "int64");
        const auto i = f.get("i").values<std::int64_t>();
        for (std::size_t k = 0; k < ROWS; k += 997) ASSERT_EQ(i[k], static_cast<std::int64_t>(k));
        const auto v = f.get("v").values<double>();
        EXPECT_EQ(v[ROWS / 2 - 1], static_cast<double>(ROWS / 2 - 1));
        EXPECT_EQ(v[ROWS - 1], static_cast<double>(ROWS - 1) + 0.5);
        std::string_view t;
        ASSERT_TRUE(f.get("note").text_at(123456, t));
        EXPECT_EQ(t, "row 123456,\nsecond \"line\"");
        const Array& late = f.get("late");
        EXPECT_EQ(late.dtype_name(), "object");
        ASSERT_TRUE(late.text_at(10, t));
        EXPECT_EQ(t, "3");                                    // numbers of a text column keep their written form
        EXPECT_EQ(late.at(ROWS - 3).as_text(), "late text");  // an entry of a later chunk
        ASSERT_TRUE(late.flat_slice(ROWS - 5, 5).text_at(2, t));
        EXPECT_EQ(t, "late text");
    }
};

TEST_F(CsvChunked, ReadsAsOneChunkWould) {
    expect_table(read_csv_file(write("big.csv", big_table()), {}, std::nullopt, false));
}

TEST_F(CsvChunked, AQuoteInsideACommentDoesNotMisplaceRows) {
    // The lone quote makes every guessed chunk start land inside a quoted field.
    expect_table(read_csv_file(write("odd.csv", big_table("# it's 5\" long\n")), {}, std::nullopt, false));
}

TEST_F(CsvChunked, ALongRowLateInTheFileNamesItsLine) {
    std::string text = big_table();
    text += "1,2,3,4,5\n";
    const auto path = write("long.csv", text);
    try {
        read_csv_file(path);
        FAIL();
    } catch (const Error& e) {
        // Header, then two lines per row.
        EXPECT_EQ(std::string(e.what()),
                  "Expected 4 fields in line " + std::to_string(2 + 2 * ROWS) + " of " + path.string() + ", saw 5");
    }
}

}  // namespace
}  // namespace kaldex
