// Files the system will not open: every reader names them in one line that ends with the
// system's reason.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "hdf5/handles.h"
#include "kaldex/csv.h"
#include "kaldex/hdf5.h"
#include "kaldex/mat.h"
#include "kaldex/parquet.h"
#include "kaldex/raw.h"
#include "kaldex/store.h"
#include "test_support.h"

namespace kaldex {
namespace {

namespace fs = std::filesystem;
using testing::fixture_path;
using testing::message_of;
using testing::TempDir;

/// Runs f on a thread of its own without the capabilities that let root read any file, so that
/// a file without read permission is unreadable whoever runs the tests. Capabilities belong to a
/// thread, so the rest of the test process keeps its own. Returns false when the thread could
/// still open probe (a system that would not drop them).
bool run_unprivileged(const fs::path& probe, const std::function<void()>& f) {
    bool refused = false;
    std::thread worker([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (::syscall(SYS_capget, &header, data) == 0) {
            data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
            ::syscall(SYS_capset, &header, data);
        }
        const int fd = ::open(probe.c_str(), O_RDONLY);
        if (fd >= 0) {
            ::close(fd);
            return;
        }
        refused = true;
        f();
    });
    worker.join();
    return refused;
}

struct ReaderCase {
    const char* label;
    fs::path fixture;
    const char* kind;  // as the message names the reader
    std::function<void(const fs::path&)> read;
};

TEST(UnreadableFiles, EveryReaderEndsItsOneLineMessageWithTheSystemsReason) {
    const ReaderCase cases[] = {
        {"raw", {}, "raw signal", [](const fs::path& p) { read_raw_signal_file(p, {.fs = 1000.0}); }},
        {"csv", fixture_path("csv", "pandas_table.csv"), "CSV", [](const fs::path& p) { read_csv_file(p); }},
        {"csv header", fixture_path("csv", "pandas_table.csv"), "CSV", [](const fs::path& p) { list_csv_header(p); }},
        {"parquet", fixture_path("parquet", "types.parquet"), "Parquet",
         [](const fs::path& p) { read_parquet_file(p); }},
        {"parquet describe", fixture_path("parquet", "types.parquet"), "Parquet",
         [](const fs::path& p) { describe_parquet_file(p); }},
        {"mat classic", fixture_path("mat", "numeric_v5.mat"), "MAT", [](const fs::path& p) { read_mat_file(p); }},
        {"mat v7.3", fixture_path("mat", "signals_v73.mat"), "MAT", [](const fs::path& p) { read_mat_file(p); }},
        {"hdf5 table", fixture_path("hdf5", "table.h5"), "HDF5", [](const fs::path& p) { read_hdf5_file(p); }},
        {"hdf5 tree", fixture_path("hdf5", "tree.h5"), "HDF5", [](const fs::path& p) { read_hdf5_quantities(p); }},
        {"hdf5 listing", fixture_path("hdf5", "tree.h5"), "HDF5",
         [](const fs::path& p) { list_hdf5_quantities_info(p); }},
    };
    const TempDir dir;
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path name = c.fixture.empty() ? fs::path("signal.sig") : c.fixture.filename();
        const fs::path path = dir / (std::string(c.label) + "-" + name.string());
        if (c.fixture.empty())
            dir.write(path.filename().string(), std::string(8, '\0'));
        else
            fs::copy_file(c.fixture, path);
        fs::permissions(path, fs::perms::none);
        std::string message;
        if (!run_unprivileged(path, [&] { message = message_of([&] { c.read(path); }); }))
            GTEST_SKIP() << "this system lets every thread read a file without read permission";
        EXPECT_EQ(message, "Cannot open " + std::string(c.kind) + " file " + path.string() + ": Permission denied");
    }
    EXPECT_TRUE(DATA_VECTORS().empty());
}

TEST(UnreadableFiles, HdfErrorTextIsOneLineWithoutTimes) {
    // HDF5's own stack for a refused open carries a time stamp with a line break; what reaches a
    // message is one line.
    const TempDir dir;
    const fs::path path = dir / "locked.h5";
    fs::copy_file(fixture_path("hdf5", "tree.h5"), path);
    fs::permissions(path, fs::perms::none);
    std::string message;
    const bool refused = run_unprivileged(path, [&] {
        const h5::QuietErrors quiet;
        message = message_of([&] { h5::File(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), "Unable to open"); });
    });
    if (!refused) GTEST_SKIP() << "this system lets every thread read a file without read permission";
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    EXPECT_EQ(message.find("time = "), std::string::npos) << message;
    EXPECT_NE(message.find("Permission denied"), std::string::npos) << message;
}

}  // namespace
}  // namespace kaldex
