// Chunks write their numbers straight into the finished columns, at offsets planned from how
// many rows each chunk can hold. Wherever the chunk boundaries fall, and however many rows a
// chunk turns out to have (blank and comment lines, quoted line breaks, CR or CR LF line ends, a
// last line without its end), the columns must be those of one chunk, bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "csv/chunk_plan.h"
#include "csv/table_parser.h"
#include "kaldex/array.h"

namespace kaldex {
namespace {

using csv::TableBody;

void expect_same_columns(const TableBody& a, const TableBody& b, const std::string& where) {
    ASSERT_EQ(a.n_rows, b.n_rows) << where;
    ASSERT_EQ(a.columns.size(), b.columns.size()) << where;
    for (std::size_t j = 0; j < a.columns.size(); ++j) {
        const Array& x = a.columns[j];
        const Array& y = b.columns[j];
        ASSERT_EQ(x.dtype_name(), y.dtype_name()) << where << ", column " << j;
        ASSERT_EQ(x.size(), y.size()) << where << ", column " << j;
        if (is_generic(x.dtype())) {
            for (std::size_t i = 0; i < x.size(); ++i) {
                std::string_view s, t;
                const bool has_s = x.text_at(i, s);
                ASSERT_EQ(has_s, y.text_at(i, t)) << where << ", column " << j << ", row " << i;
                if (has_s) {
                    ASSERT_EQ(s, t) << where << ", column " << j << ", row " << i;
                }
            }
        } else if (x.size() > 0) {
            ASSERT_EQ(std::memcmp(x.store()->data(), y.store()->data(), x.size() * item_size(x.dtype())), 0)
                << where << ", column " << j;
        }
    }
}

/// The row starts of the body a single tokenizer pass finds, the end of the text included.
std::vector<std::size_t> row_starts(std::string_view text, const csv::Dialect& dialect, std::size_t begin) {
    struct Ignore {
        void field(std::size_t, const csv::Field&) {}
    } sink;
    csv::Tokenizer tokenizer(text, dialect, begin, text.size());
    std::vector<std::size_t> starts;
    while (tokenizer.next_row(sink) == csv::RowStatus::Row) starts.push_back(tokenizer.position());
    return starts;
}

struct PlacementCase {
    const char* name;
    std::string text;
};

void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

// Columns: a real column with integer stretches and missing entries; an integer column with
// missing entries; one that is empty for a while, then real; a text column holding numbers and
// quoted line breaks; a boolean column.
const std::vector<PlacementCase> PLACEMENT_CASES = {
    {"LfEnds",
     "r,i,late,note,flag\n1,7,,a,true\n2.5,,,\"b\nc\",false\n3,9,,4,true\n\n-0.25,10,1e3,x,\n"
     "# a comment\n,11,2,\"q\"\"t\",true\n1e-7,12,,,false\n7,13,3.5,z,true"},
    {"CrLfEnds",
     "r,i,late,note,flag\r\n1,7,,a,true\r\n2.5,,,\"b\r\nc\",false\r\n3,9,,4,true\r\n\r\n"
     "-0.25,10,1e3,x,\r\n,11,2,\"q\"\"t\",true\r\n1e-7,12,,,false\r\n"},
    {"CrEnds", "r,i,late,note,flag\r1,7,,a,true\r2.5,,,b,false\r\r3,9,,4,true\r-0.25,10,1e3,x,\r,11,2,q,true\r"},
    {"ShortRows", "r,i,late,note,flag\n1,2\n3\n4,5,6\n\n7,8,9,t,true\n8\n"},
    {"IntegersOnlyAtFirst", "r,i,late,note,flag\n1,1,1,1,true\n2,2,2,2,true\n3,3,3,3,true\n4.5,4,4.5,4,false\n"},
};

class CsvPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(CsvPlacement, EveryChunkingReadsAsOneChunk) {
    const std::string& text = GetParam().text;
    const csv::Dialect dialect = csv::make_dialect(",");
    const csv::TableHead head = csv::read_table_head(text, dialect, true, "t.csv");
    const csv::ColumnMask wanted(head.n_columns, 1);
    const TableBody whole =
        csv::parse_table_body_in_chunks(text, dialect, head, wanted, "t.csv", {head.body_begin, text.size()});
    const std::vector<std::size_t> starts = row_starts(text, dialect, head.body_begin);
    // Every pair of boundaries among the row starts (one, two or three chunks), and one chunk per row.
    for (std::size_t a = 0; a < starts.size(); ++a) {
        for (std::size_t b = a; b < starts.size(); ++b) {
            std::vector<std::size_t> bounds{head.body_begin};
            for (std::size_t s : {starts[a], starts[b]}) {
                if (s > bounds.back() && s < text.size()) bounds.push_back(s);
            }
            bounds.push_back(text.size());
            const TableBody split = csv::parse_table_body_in_chunks(text, dialect, head, wanted, "t.csv", bounds);
            expect_same_columns(whole, split,
                                "bounds at " + std::to_string(starts[a]) + ", " + std::to_string(starts[b]));
        }
    }
    // A boundary after a line break inside a quoted field, as a wrong guess of the plan puts one:
    // the parse falls back to one chunk, placed anew.
    for (std::size_t at = text.find('\n', head.body_begin); at != std::string::npos && at + 1 < text.size();
         at = text.find('\n', at + 1)) {
        const TableBody split = csv::parse_table_body_in_chunks(text, dialect, head, wanted, "t.csv",
                                                                {head.body_begin, at + 1, text.size()});
        expect_same_columns(whole, split, "one boundary at " + std::to_string(at + 1));
    }
    std::vector<std::size_t> per_row{head.body_begin};
    for (std::size_t s : starts) {
        if (s > per_row.back() && s < text.size()) per_row.push_back(s);
    }
    per_row.push_back(text.size());
    expect_same_columns(whole, csv::parse_table_body_in_chunks(text, dialect, head, wanted, "t.csv", per_row),
                        "one chunk per row");
}

TEST_P(CsvPlacement, SkippedColumnsStayEmpty) {
    const std::string& text = GetParam().text;
    const csv::Dialect dialect = csv::make_dialect(",");
    const csv::TableHead head = csv::read_table_head(text, dialect, true, "t.csv");
    csv::ColumnMask wanted(head.n_columns, 0);
    wanted[0] = 1;
    const TableBody body = csv::parse_table_body(text, dialect, head, wanted, "t.csv");
    EXPECT_GT(body.columns[0].size(), 0u);
    for (std::size_t j = 1; j < head.n_columns; ++j) EXPECT_TRUE(body.columns[j].empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, CsvPlacement, ::testing::ValuesIn(PLACEMENT_CASES),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(CsvRowBound, CountsEveryLineEndOnce) {
    struct Case {
        std::string text;
        std::size_t bound;
    };
    // Long enough cases run through the sixteen-byte loop and its end, short ones byte by byte.
    const std::string line(40, 'x');
    const std::vector<Case> cases = {
        {"", 0},
        {"a", 1},
        {"a\n", 1},
        {"a\r\n", 1},
        {"a\r", 1},
        {"a\r\rb", 3},
        {"\n\r\n\r", 3},
        {line + "\r\n" + line + "\r" + line + "\n" + line, 4},
        {std::string(15, 'x') + "\r\n" + line, 2},  // a CR LF across the sixteen-byte blocks
        {std::string(15, 'x') + "\r" + std::string(15, 'x') + "\r\n", 2},
        {std::string(5000, '\n'), 5000},  // more than one round of byte lanes
        {std::string(5000, '\r'), 5000},
    };
    for (const Case& c : cases) EXPECT_EQ(csv::row_bound(c.text), c.bound) << c.text.size() << " bytes";
}

TEST(CsvChunkSurvey, RowsAndAsciiAsEachChunkWouldCountThem) {
    // Rows of every line-end style and quoted line breaks, so that piece starts fall inside
    // CR LF pairs and quoted fields; the survey counts from its pieces, row_bound per chunk.
    std::string body;
    for (int i = 0; i < 300; ++i) {
        const char* ends[] = {"\n", "\r\n", "\r", "\n\n"};
        body += std::to_string(i * 7) + (i % 5 == 0 ? ",\"a\r\nb\"" : ",x") + ends[i % 4];
    }
    for (const std::string& text : {body, body + "9,z", "\xC3\xA4" + body, body + "\xFF"}) {
        for (std::size_t count : {1, 2, 3, 7, 40, 500}) {
            const csv::ChunkPlan plan = csv::survey_chunks(text, 0, text.size(), count);
            ASSERT_EQ(plan.bounds, csv::plan_chunks(text, 0, text.size(), count));
            ASSERT_EQ(plan.rows.size() + 1, plan.bounds.size());
            for (std::size_t k = 0; k < plan.rows.size(); ++k) {
                const std::string_view chunk(text.data() + plan.bounds[k], plan.bounds[k + 1] - plan.bounds[k]);
                EXPECT_EQ(plan.rows[k], csv::row_bound(chunk)) << count << " pieces, chunk " << k;
            }
            EXPECT_EQ(plan.ascii, text == body || text == body + "9,z") << count << " pieces";
        }
    }
}

}  // namespace
}  // namespace kaldex
