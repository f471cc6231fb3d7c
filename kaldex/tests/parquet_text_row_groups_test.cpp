// Text columns spread over many row groups: the read column indexes across the row groups'
// text vectors, so every entry, every boundary between them and views of the column are
// compared with what was written, entry by entry.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "kaldex/parquet.h"
#include "kaldex/value.h"
#include "test_support.h"

namespace kaldex {
namespace {

TEST(ParquetTextRowGroups, EntriesAcrossRowGroupsMatchOneByOne) {
    // 37 rows per group (the last one shorter); one whole group missing, empty texts, texts
    // longer than their neighbours and missing entries at group boundaries.
    constexpr std::size_t n = 37 * 25 + 11;
    std::vector<std::optional<std::string>> expected(n);
    TextVectorBuilder s, dense;
    for (std::size_t i = 0; i < n; ++i) {
        const bool missing = i % 37 == 0 || i % 37 == 36 || i % 5 == 2 || (i >= 37 * 4 && i < 37 * 5);
        if (!missing) expected[i] = i % 13 == 7 ? std::string() : "t" + std::to_string(i) + std::string(i % 17, 'x');
        if (expected[i])
            s.push(*expected[i]);
        else
            s.push_absent();
        dense.push("d" + std::to_string(i * 31 % 1000));
    }
    VectorMap m;
    m.insert_or_assign("s", s.finish());
    m.insert_or_assign("d", dense.finish());
    for (const char* codec : {"snappy", "none"}) {
        testing::TempDir dir;
        write_parquet_table(dir / "t.parquet", m, std::string(codec), {}, 37);
        const auto r = read_parquet_file(dir / "t.parquet", std::nullopt, std::nullopt, false);
        EXPECT_EQ(r.variables, m);
        const Array& got = r.variables.at("s");
        ASSERT_EQ(got.dtype(), DType::Object);
        ASSERT_EQ(got.size(), n);
        for (std::size_t i = 0; i < n; ++i) {
            std::string_view text;
            const bool present = got.text_at(i, text);
            ASSERT_EQ(present, expected[i].has_value()) << codec << " entry " << i;
            const Value v = got.at(i);
            if (present) {
                EXPECT_EQ(text, *expected[i]) << codec << " entry " << i;
                ASSERT_TRUE(v.is_text()) << codec << " entry " << i;
                EXPECT_EQ(v.as_text(), *expected[i]) << codec << " entry " << i;
            } else {
                EXPECT_TRUE(v.is_absent()) << codec << " entry " << i;
            }
        }
        // A view starting inside one row group and ending inside another.
        const Array view = got.flat_slice(30, 100);
        for (std::size_t i = 0; i < view.size(); ++i) {
            std::string_view text;
            ASSERT_EQ(view.text_at(i, text), expected[30 + i].has_value()) << codec << " view entry " << i;
            if (expected[30 + i]) {
                EXPECT_EQ(text, *expected[30 + i]) << codec << " view entry " << i;
            }
        }
        const Array& d = r.variables.at("d");
        for (std::size_t i = 0; i < n; ++i) {
            std::string_view text;
            ASSERT_TRUE(d.text_at(i, text));
            EXPECT_EQ(text, "d" + std::to_string(i * 31 % 1000)) << codec << " entry " << i;
        }
    }
}

}  // namespace
}  // namespace kaldex
