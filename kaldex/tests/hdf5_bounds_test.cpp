// HDF5 files that decode to far more than they hold, or need more memory than there is: each
// object is read once, totals are bounded, fill values are read, and shortage gives a message.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "hdf5_test_support.h"
#include "kaldex/hdf5.h"
#include "test_support.h"

namespace kaldex {
namespace {

using testing::hdf5_fixture;
using testing::message_of;

TEST(Hdf5Bounds, TableReaderReadsAnObjectOfManyLinksOnceAndSharesIt) {
    const ParquetDataFile record = read_hdf5_file(hdf5_fixture("shared_links.h5"), std::nullopt, std::nullopt, false);
    ASSERT_EQ(record.variables.size(), 101u);
    const Array& signal = record.variables.at("signal");
    EXPECT_EQ(signal.size(), 262144u);
    for (const auto& [name, vector] : record.variables) {
        SCOPED_TRACE(name);
        EXPECT_EQ(vector.store().get(), signal.store().get());
    }
}

TEST(Hdf5Bounds, NeverWrittenDatasetsReadAsTheirFillValue) {
    const auto path = hdf5_fixture("fill.h5");
    const Value tree = read_hdf5_quantities(path, std::nullopt, false).get("filled");
    const Array table = read_hdf5_file(path, std::nullopt, std::nullopt, false).variables.at("filled");
    for (const Array& filled : {tree.as_array(), table}) {
        ASSERT_EQ(filled.size(), 10'000'000u);
        EXPECT_TRUE(std::ranges::all_of(filled.values<double>(), [](double v) { return v == 7.5; }));
    }
}

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

TEST(Hdf5Bounds, RefusalsNameTheLimitThatWasHit) {
    const auto scaleoffset = hdf5_fixture("scaleoffset.h5");
    std::vector<std::string> many;
    for (int i = 0; i < 10; ++i) many.push_back("many/x0" + std::to_string(i));
    struct Case {
        std::filesystem::path path;
        ColumnList names;
        std::string starts, ends;
    };
    const Case cases[] = {
        {scaleoffset, std::vector<std::string>{"big"},
         "The dataset 'big' declares 100000000 elements (381.5 MB), more than the file can hold", ""},
        // Each of these fits on its own; together they decode to more than the file can hold.
        {scaleoffset, many, "Reading the dataset 'many/x0", ", more than the file can hold"},
        // 8 TiB of fill values: no file limit applies, but no computer holds them.
        {hdf5_fixture("huge.h5"), std::nullopt,
         "The dataset 'huge' declares 1099511627776 elements (8.0 TB), more than this computer's memory (", ")"},
    };
    for (const Case& c : cases) {
        const std::string message = message_of([&] { read_hdf5_quantities(c.path, c.names, false); });
        SCOPED_TRACE(message);
        EXPECT_TRUE(starts_with(message, c.starts));
        EXPECT_TRUE(message.size() >= c.ends.size() && message.ends_with(c.ends));
    }
}

/// The address space this process uses now, in bytes.
std::uint64_t address_space_in_use() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

/// Runs read in a child process whose address space may grow by headroom bytes at most; returns
/// what became of it: its error message, "(no error)", another exception, or how it ended.
std::string with_memory_headroom(std::uint64_t headroom, const std::function<void()>& read) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return "(no pipe)";
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        const rlim_t limit = address_space_in_use() + headroom;
        const rlimit bound{limit, limit};
        std::string report = setrlimit(RLIMIT_AS, &bound) == 0 ? "(no error)" : "(no limit)";
        try {
            if (report == "(no error)") read();
        } catch (const Error& e) {
            report = e.what();
        } catch (const std::exception& e) {
            report = std::string("(other exception: ") + e.what() + ")";
        }
        const ssize_t written = write(pipe_ends[1], report.data(), report.size());
        _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    close(pipe_ends[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) return "(ended by signal " + std::to_string(WTERMSIG(status)) + ")";
    return report;
}

TEST(Hdf5Bounds, RunningOutOfMemoryGivesAMessageOnEveryThread) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than a lowered limit allows";
#endif
    const auto path = hdf5_fixture("deflated.h5");
    constexpr std::uint64_t MB = 1024 * 1024, NEEDED = 64 * MB;
    struct Case {
        const char* name;
        std::uint64_t headroom;
    };
    // Too little for the samples; or room for them but not for the decoding threads' stacks.
    const Case cases[] = {{"samples", NEEDED / 2}, {"threads", NEEDED + 4 * MB}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.headroom > NEEDED && std::thread::hardware_concurrency() < 2) continue;
        EXPECT_EQ(with_memory_headroom(c.headroom, [&] { read_hdf5_quantities(path, std::nullopt, false); }),
                  "Not enough memory to read " + path.string() + " (needs about 64.0 MB)");
    }
}

}  // namespace
}  // namespace kaldex
