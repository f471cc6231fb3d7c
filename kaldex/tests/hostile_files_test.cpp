// Files that lead a reader outside themselves: data kept in other files, links into other
// files, filter plugins, and paths that are not regular files. A reader opens the named file
// and nothing else; what it refuses gets a one-line message and the rest of the file still reads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "common/regular_file.h"
#include "hdf5_test_support.h"
#include "kaldex/csv.h"
#include "kaldex/hdf5.h"
#include "kaldex/mat.h"
#include "kaldex/parquet.h"
#include "kaldex/raw.h"
#include "kaldex/store.h"
#include "test_support.h"

namespace kaldex {
namespace {

using testing::hdf5_fixture;
using testing::message_of;

std::filesystem::path mat_fixture(const std::string& name) {
    return testing::fixture_path("mat", name);
}

std::string external_message(const std::string& dataset, const std::string& file) {
    return "The dataset '" + dataset + "' keeps its data in another file ('" + file + "'), which is not read";
}

std::string virtual_message(const std::string& dataset) {
    return "The dataset '" + dataset + "' is a virtual dataset whose data lie in other files, which are not read";
}

TEST(HostileHdf5, DatasetsKeptInOtherFilesAreRefusedByName) {
    const auto path = hdf5_fixture("hostile.h5");
    const struct {
        const char* dataset;
        std::string message;
    } cases[] = {
        {"leak/passwd", external_message("leak/passwd", "/etc/passwd")},
        {"leak/relative", external_message("leak/relative", "passwd")},
        {"leak/virtual", virtual_message("leak/virtual")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataset);
        EXPECT_EQ(message_of([&] { read_hdf5_quantities(path, std::vector<std::string>{c.dataset}, false); }),
                  c.message);
    }
    // The whole file fails on the first of them; the rest of it still lists and reads.
    EXPECT_EQ(message_of([&] { read_hdf5_quantities(path, std::nullopt, false); }), cases[0].message);
    EXPECT_EQ(message_of([&] { list_hdf5_quantities_info(path); }), cases[0].message);
    EXPECT_EQ(list_hdf5_quantities(path),
              (std::vector<std::string>{"leak/passwd", "leak/relative", "leak/virtual", "ok"}));
    EXPECT_EQ(read_hdf5_quantities(path, std::nullopt, false, std::nullopt, false).n_quantities(), 4u);
    EXPECT_EQ(display(read_hdf5_quantities(path, std::vector<std::string>{"ok"}, false).get("ok")), "[0.0, 1.0, 2.0]");
}

TEST(HostileHdf5, TablesRefuseVariablesAndNamesKeptInOtherFiles) {
    clear_data_vectors();
    const auto table = hdf5_fixture("hostile_table.h5");
    EXPECT_EQ(message_of([&] { read_hdf5_file(table); }), external_message("variables/leak", "/etc/passwd"));
    EXPECT_TRUE(DATA_VECTORS().empty());
    EXPECT_EQ(read_hdf5_file(table, std::vector<std::string>{"a"}, std::nullopt, false).variable_names,
              std::vector<std::string>{"a"});

    const auto names = hdf5_fixture("hostile_names.h5");
    const std::string refused = external_message("variable_names", "/etc/passwd");
    EXPECT_EQ(message_of([&] { read_hdf5_file(names); }), refused);
    EXPECT_EQ(message_of([&] { list_hdf5_variables(names); }), refused);
    EXPECT_TRUE(DATA_VECTORS().empty());
}

TEST(HostileMat, V73VariablesKeptInOtherFilesAreRefusedByName) {
    clear_data_vectors();
    EXPECT_EQ(message_of([] { read_mat_file(mat_fixture("hostile_v73.mat")); }),
              external_message("leak", "/etc/passwd"));
    EXPECT_EQ(message_of([] { read_mat_file(mat_fixture("virtual_v73.mat")); }), virtual_message("leak"));
    EXPECT_TRUE(DATA_VECTORS().empty());
}

TEST(HostileMat, V73FollowsOnlyHardLinks) {
    // "outside" leads into another file, "via" there through a soft link, "alias" to x.
    const MatFile file = read_mat_file(mat_fixture("external_links_v73.mat"), false);
    EXPECT_EQ(file.variable_names(), std::vector<std::string>{"x"});
}

/// Runs the kaldex tool's summary of one file that it cannot read, with extra environment
/// settings; returns what it printed (only errors, as nothing is read).
std::string tool_errors(const std::string& environment, const std::filesystem::path& file, int& status) {
    return testing::run_command(environment + " " + KALDEX_CLI_PATH + " summary " + testing::shell_word(file), status);
}

TEST(HostileHdf5, AFilterMissingFromTheLibraryLoadsNoPlugin) {
    const auto path = hdf5_fixture("plugin_filter.h5");
    const std::string message = message_of([&] { read_hdf5_quantities(path, std::nullopt, false); });
    EXPECT_EQ(message.rfind("Unable to read dataset 'lzf' (", 0), 0u) << message;

    // In a process of its own, whose plugin folder holds a library that marks being loaded.
    testing::TempDir dir;
    const auto marker = dir / "plugin_loaded";
    int status = 0;
    const std::string errors = tool_errors("HDF5_PLUGIN_PATH=" + testing::shell_word(KALDEX_TEST_PLUGIN_DIR) +
                                               " KALDEX_TEST_PLUGIN_MARKER=" + testing::shell_word(marker),
                                           path, status);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(std::filesystem::exists(marker)) << errors;
}

TEST(HostileHdf5, DamagedFilesLeaveNoLibraryOutputAtExit) {
    // An object header that runs past the end of the file leaves libhdf5 unable to close it.
    const auto path = hdf5_fixture("damaged_header.h5");
    int status = 0;
    // libhdf5 keeps the memory of the file it could not close; a sanitizer build would report
    // that leak of the library's at exit.
    const std::string errors = tool_errors("ASAN_OPTIONS=detect_leaks=0", path, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(errors.rfind("kaldex: " + path.string() + ": Unable to open '/b/x' (", 0), 0u) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;  // one line, nothing from libhdf5 after it
}

/// Watches a named pipe from another thread and releases any reader that opens it (a reader
/// blocks in open until a writer comes), so a faulty reader fails the test instead of hanging it.
class PipeWatch {
  public:
    explicit PipeWatch(std::filesystem::path pipe) : pipe_(std::move(pipe)), watcher_([this] { watch(); }) {}
    ~PipeWatch() {
        stop_ = true;
        watcher_.join();
    }
    PipeWatch(const PipeWatch&) = delete;
    PipeWatch& operator=(const PipeWatch&) = delete;

    bool opened() const { return opened_; }

  private:
    void watch() {
        while (!stop_) {
            // Opening the writing end without blocking succeeds only while a reader has it open.
            if (const int fd = ::open(pipe_.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) {
                opened_ = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::filesystem::path pipe_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> opened_{false};
    std::thread watcher_;
};

/// text with {key} replaced by value, where it occurs.
std::string filled(std::string text, const std::string& key, const std::string& value) {
    if (const auto at = text.find(key); at != std::string::npos) text.replace(at, key.size(), value);
    return text;
}

TEST(HostileFiles, EveryReaderRefusesPathsThatAreNotRegularFiles) {
    const struct {
        const char* extension;
        std::function<void(const std::filesystem::path&)> read;
        std::string message;  // {kind} and {path} filled in below
    } readers[] = {
        {".h5", [](const auto& p) { read_hdf5_quantities(p, std::nullopt, false); },
         "Expected an HDF5 file, got {kind}: {path}"},
        {".h5", [](const auto& p) { read_hdf5_file(p, std::nullopt, std::nullopt, false); },
         "Expected an HDF5 file, got {kind}: {path}"},
        {".h5", [](const auto& p) { list_hdf5_quantities(p); }, "Expected an HDF5 file, got {kind}: {path}"},
        {".mat", [](const auto& p) { read_mat_file(p, false); }, "Not a file: {path}"},
        {".parquet", [](const auto& p) { read_parquet_file(p, std::nullopt, std::nullopt, false); },
         "Expected a Parquet file, got {kind}: {path}"},
        {".csv", [](const auto& p) { read_csv_file(p, {}, std::nullopt, false); },
         "Expected a CSV file, got {kind}: {path}"},
        {".sig", [](const auto& p) { read_raw_signal_file(p, {.fs = 1000.0}, false); },
         "Raw signal file not found: {path}"},
    };
    testing::TempDir dir;
    for (const auto& reader : readers) {
        const auto pipe = dir / (std::string("pipe") + reader.extension);
        const auto device = dir / (std::string("device") + reader.extension);
        std::filesystem::remove(pipe);
        std::filesystem::remove(device);
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        std::filesystem::create_symlink("/dev/null", device);
        for (const auto& [path, kind] : {std::pair{pipe, "a named pipe"}, std::pair{device, "a device"}}) {
            SCOPED_TRACE(path.string());
            const PipeWatch watch(pipe);
            EXPECT_EQ(message_of([&] { reader.read(path); }),
                      filled(filled(reader.message, "{path}", path.string()), "{kind}", kind));
            EXPECT_FALSE(watch.opened());
        }
    }
}

TEST(HostileFiles, AFileOpenedWithoutBlockingIsCheckedThroughItsDescriptor) {
    testing::TempDir dir;
    const auto pipe = dir / "pipe.csv";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto regular = dir.write("table.csv", "a\n1\n");
    for (const auto& path : {pipe, regular}) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        const std::string message = message_of([&] { detail::require_regular_file(fd, path, "a CSV file"); });
        ::close(fd);
        EXPECT_EQ(message, path == pipe ? "Expected a CSV file, got a named pipe: " + pipe.string() : "(no error)");
    }
}

}  // namespace
}  // namespace kaldex
