// What reading a Parquet file holds on the heap beyond the columns it returns.

#include <gtest/gtest.h>
#include <sched.h>

#include <filesystem>
#include <numeric>
#include <vector>

#include "memory/heap_count.h"
#include "parquet/file_source.h"
#include "parquet/footer.h"
#include "parquet/table_reader.h"

namespace {

const std::filesystem::path FIXTURES = TAVREL_FIXTURES_DIR;

/// The test's thread kept to at most `cores` of its processors while it lives, so that the
/// readers start as many threads, and hold as many thread buffers, on every machine.
class FewCores {
  public:
    explicit FewCores(int cores) {
        sched_getaffinity(0, sizeof saved_, &saved_);
        cpu_set_t few;
        CPU_ZERO(&few);
        for (int c = 0, kept = 0; c < CPU_SETSIZE && kept < cores; ++c) {
            if (CPU_ISSET(c, &saved_)) {
                CPU_SET(c, &few);
                ++kept;
            }
        }
        sched_setaffinity(0, sizeof few, &few);
    }
    FewCores(const FewCores&) = delete;
    FewCores& operator=(const FewCores&) = delete;
    ~FewCores() { sched_setaffinity(0, sizeof saved_, &saved_); }

  private:
    cpu_set_t saved_;
};

/// What the heap held at its peak while the first `count` fields were read, beyond what it held
/// before and what the columns read hold.
std::size_t read_transient(const std::filesystem::path& path, std::size_t count, std::size_t& rows) {
    kaldex::detail::FileSource file(path);
    const auto footer = kaldex::detail::read_footer(file);
    std::vector<std::size_t> fields(count);
    std::iota(fields.begin(), fields.end(), std::size_t{0});
    heap_count::restart_peak();
    const auto columns = kaldex::detail::read_fields(path, footer, fields);
    rows = columns.front().values.size();
    return heap_count::peak_bytes() - heap_count::live_bytes();
}

// Four optional int8 columns that miss nothing, in 33 row groups. The thread buffers are the same
// however many columns are read; a presence byte per row kept until the read ends would add
// each further column's rows.
TEST(ParquetHeap, OptionalColumnsWithoutGapsKeepNoPresence) {
    const auto path = FIXTURES / "parquet" / "optional_full.parquet";
    const FewCores cores(4);
    std::size_t rows = 0;
    const std::size_t one = read_transient(path, 1, rows);
    const std::size_t four = read_transient(path, 4, rows);
    ASSERT_EQ(rows, 4'000'000u);
    EXPECT_LT(four, one + rows) << "one column " << one << " bytes, four " << four;
}

}  // namespace
