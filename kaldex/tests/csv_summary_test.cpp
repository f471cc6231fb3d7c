// The CSV summary text.
#include <gtest/gtest.h>

#include <sstream>

#include "csv_test_support.h"
#include "kaldex/csv.h"
#include "kaldex/summary.h"

namespace kaldex {
namespace {

class CsvSummary : public test::CsvScratch {
  protected:
    // Writes the text, reads it without registering it and returns the printed summary. A repeated
    // call overwrites s.csv, so path_ fits the latest summary.
    std::string summary(const std::string& text, std::optional<std::size_t> max_names = std::nullopt,
                        bool stats = true) {
        path_ = write("s.csv", text);
        std::ostringstream out;
        print_csv_summary(read_csv_file(path_, {}, std::nullopt, false), out, stats, max_names);
        return out.str();
    }
    // Kept because the summary starts with the path of the file, which the full layout test must
    // repeat exactly.
    std::filesystem::path path_;
};

// Column v has one empty entry, counted as nan=1 and left out of min and max. In x the infinities
// are left out of both as well, so min and max are 2.0, yet they do not count as nan. Truth values
// and texts get no figures.
TEST_F(CsvSummary, FullLayout) {
    const std::string text = summary("# rig 4\ntime;v;flag;name;x\n0;1.5;true;a;-inf\n1;;false;b;2\n2;3;true;c;inf\n");
    EXPECT_EQ(text, "File: " + path_.string() +
                        "\n"
                        "  samples     : 3\n"
                        "  variables   : 5\n"
                        "  delimiter   : ';'\n"
                        "  has_header  : True\n"
                        "  header      : ['time', 'v', 'flag', 'name', 'x']\n"
                        "  comments    : 1 leading line(s)\n"
                        "    [1] rig 4\n"
                        "  names       :\n"
                        "    - time: shape=(3,), dtype=int64, min=0, max=2, nan=0\n"
                        "    - v: shape=(3,), dtype=float64, min=1.5, max=3.0, nan=1\n"
                        "    - flag: shape=(3,), dtype=bool\n"
                        "    - name: shape=(3,), dtype=object\n"
                        "    - x: shape=(3,), dtype=float64, min=2.0, max=2.0, nan=0\n");
}

// Two of three columns are listed, so the last line says 1 more. The tab is shown in its escaped
// form to keep it visible.
TEST_F(CsvSummary, HeaderlessTruncatedNamesAndNoStats) {
    const std::string text = summary("1\t2\tnan\n3\t4\tnan\n", 2);
    EXPECT_NE(text.find("  delimiter   : '\\t'\n"), std::string::npos);
    EXPECT_NE(text.find("  header      : (none - using generated column names)\n  comments    : (none)\n"),
              std::string::npos);
    EXPECT_NE(text.find("    - col_1: shape=(2,), dtype=int64, min=2, max=4, nan=0\n    ... (1 more)\n"),
              std::string::npos)
        << text;
    // A column of nothing but NaN has no min or max, so its line ends after the type even with
    // statistics switched on.
    const std::string all_nan = summary("a,b\nnan,1\nnan,2\n", std::nullopt, true);
    EXPECT_NE(all_nan.find("    - a: shape=(2,), dtype=float64\n"), std::string::npos) << all_nan;
    const std::string plain = summary("a,b\n1,1\n", std::nullopt, false);
    EXPECT_NE(plain.find("    - a: shape=(1,), dtype=int64\n"), std::string::npos) << plain;
}

// The limit is 160 characters including the ellipsis. A comment of exactly 160 stays whole, and
// one of 200 keeps 157 characters plus three dots.
TEST_F(CsvSummary, LongCommentsAreCut) {
    const std::string exact(160, 'e');
    std::string long_one;
    for (int i = 0; i < 100; ++i) long_one += "\xC3\xA9z";  // 200 characters, 300 bytes
    const std::string text = summary("#" + exact + "\n#" + long_one + "\na\n1\n");
    EXPECT_NE(text.find("    [1] " + exact + "\n"), std::string::npos);
    std::string cut;
    // 78 pairs make 156 characters, and one more makes 157. Counting bytes would cut much earlier,
    // since the accented letter takes two, and could split it in half.
    for (int i = 0; i < 78; ++i) cut += "\xC3\xA9z";
    cut += "\xC3\xA9...";  // 157 characters and the ellipsis
    EXPECT_NE(text.find("    [2] " + cut + "\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace kaldex
