// Reading HDF5 and MAT files in the reader process: the same records, channels and messages as
// in this process; a reader that crashes, is killed or is stopped costs only its own file.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <optional>
#include <set>
#include <thread>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include "hdf5_test_support.h"
#include "kaldex/convert.h"
#include "kaldex/errors.h"
#include "kaldex/hdf5.h"
#include "kaldex/mat.h"
#include "kaldex/paths.h"
#include "kaldex/store.h"
#include "signals/isolated_read.h"
#include "signals/plot_channels.h"
#include "signals/record_wire.h"
#include "signals/shared_image.h"
#include "signals/signal_file.h"
#include "test_support.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path FIXTURES = TAVREL_FIXTURES_DIR;
// hdf5_family_fixtures compares the parent directory of each file with this path, so files lying
// directly in it are kept out of the sweeps; a deeper folder under it would not be.
const fs::path CRASH_FIXTURES = FIXTURES / "crash";

/// What a read gave: its file, or the kind and text of its error.
struct Outcome {
    // Set when the read returned. On failure it stays empty and message holds the text.
    std::optional<LoadedSignal> loaded;
    // Filled for kaldex::Error alone. Another std::exception leaves it empty, so comparing two
    // outcomes also compares which family of exception each read threw.
    std::optional<kaldex::ErrorKind> kind;
    std::string message;
};

// Turns a throwing read into a value, so that two reads can be compared whether they succeed or
// fail, and so that a read run in std::async hands its error back as data. The kaldex::Error
// handler stands first to keep the kind. An exception not derived from std::exception passes
// through.
template <class Read>
Outcome outcome_of(Read&& read) {
    Outcome o;
    try {
        o.loaded = read();
    } catch (const kaldex::Error& e) {
        o.kind = e.kind();
        o.message = e.what();
    } catch (const std::exception& e) {
        o.message = e.what();
    }
    return o;
}

// Anything but ".mat" counts as "hdf5", so callers must pass a path from these two families. The
// result is compared with the format that read_signal_file reports.
std::string signal_format(const fs::path& path) {
    return signal_extension(path) == ".mat" ? "mat" : "hdf5";
}

#ifdef __SANITIZE_ADDRESS__
/// libhdf5 keeps the memory of a file it could not close (damaged_header.h5); the sanitizer
/// would report that leak of the library's at exit. The kaldex tests watch our own reads.
struct LibraryLeaksIgnored {
    // The sanitizer ignores what this thread allocates until the matching enable call, so the
    // guard must live and die on the thread that does the read.
    LibraryLeaksIgnored() { __lsan_disable(); }
    ~LibraryLeaksIgnored() { __lsan_enable(); }
};
#else
// Empty type that lets read_here declare its guard in builds without the sanitizer; the
// declaration is marked maybe_unused for their sake.
struct LibraryLeaksIgnored {};
#endif

// The reference side of the comparisons: the file is read in the test's own process.
// read_hdf5_family_here returns the bare record, so path, format and summary are filled in here to
// make a LoadedSignal comparable with the one from read_signal_file.
Outcome read_here(const fs::path& path) {
    [[maybe_unused]] const LibraryLeaksIgnored ignored;
    return outcome_of([&] {
        LoadedSignal loaded{path, signal_format(path), read_hdf5_family_here(path), ""};
        loaded.summary = summarize_loaded(loaded.data);
        return loaded;
    });
}

// Registration is off, so a call leaves the vector store as it was and tests can check the store
// around it.
Outcome read_through_reader(const fs::path& path) {
    return outcome_of([&] { return read_signal_file(path, {.register_vectors = false}); });
}

/// Every HDF5 and MAT fixture but those made to crash the library.
std::vector<fs::path> hdf5_family_fixtures() {
    std::vector<fs::path> out;
    for (const auto& entry : fs::recursive_directory_iterator(FIXTURES)) {
        const fs::path& p = entry.path();
        const std::string ext = signal_extension(p);
        const bool family = ext == ".h5" || ext == ".hdf5" || ext == ".mat";
        if (entry.is_regular_file() && family && p.parent_path() != CRASH_FIXTURES) out.push_back(p);
    }
    // Directory iteration has no specified order; sorting gives each run the same sequence of
    // files.
    std::sort(out.begin(), out.end());
    return out;
}

/// Value equality that compares each pair of shared nodes once: MAT values share subtrees (a
/// link read twice is one node), and walking them as trees would take exponential time.
class SameValues {
  public:
    // Kinds are compared first, so the accessors below are called on b only when it holds the same
    // kind as a. Structs and lists are remembered by the address of their container, arrays go to
    // arrays(), and the remaining kinds use plain equality.
    bool operator()(const kaldex::Value& a, const kaldex::Value& b) {
        if (a.kind() != b.kind()) return false;
        if (a.is_struct())
            return once(&a.as_struct(), &b.as_struct(), [&] { return maps(a.as_struct(), b.as_struct()); });
        if (a.is_list()) {
            return once(&a.as_list(), &b.as_list(), [&] {
                const auto &x = a.as_list(), &y = b.as_list();
                // The sizes are compared first because this form of std::equal reads as many
                // elements from y as x has. std::ref matters too: std::equal takes its predicate
                // by value, and a copy would fill a done_ set of its own, so shared nodes would be
                // walked again on each path.
                return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), std::ref(*this));
            });
        }
        if (a.is_array()) return arrays(a.as_array(), b.as_array());
        return a == b;
    }
    bool maps(const kaldex::ValueMap& x, const kaldex::ValueMap& y) {
        // Equal key sets are established first, so y.at(name) below cannot miss.
        if (x.keys() != y.keys()) return false;
        for (const auto& [name, value] : x)
            if (!(*this)(value, y.at(name))) return false;
        return true;
    }
    bool arrays(const kaldex::Array& x, const kaldex::Array& y) {
        // Arrays of plain samples need no memo and use their own equality. Generic arrays hold
        // Values, which may share subtrees, so their elements go back through operator().
        if (!kaldex::is_generic(x.dtype())) return x == y;
        // Checked on each call, before the memo is asked, because the memo is keyed by the store
        // alone and knows nothing of dtype or shape.
        if (x.dtype() != y.dtype() || x.shape() != y.shape()) return false;
        return once(x.store().get(), y.store().get(), [&] {
            for (std::size_t i = 0; i < x.size(); ++i)
                if (!(*this)(x.at(i), y.at(i))) return false;
            return true;
        });
    }

  private:
    // Runs compare unless this pair of addresses has already been found equal. A pair is recorded
    // after its comparison succeeds; a mismatch needs no record, since false travels straight up
    // and ends the walk. A chain of 12 nodes, each holding the next twice, takes 12 comparisons
    // instead of 2^12 - 1 = 4095. Because the pair is entered last, the values must not contain a
    // cycle.
    template <class F>
    bool once(const void* x, const void* y, F&& compare) {
        if (done_.count({x, y})) return true;
        if (!compare()) return false;
        done_.insert({x, y});
        return true;
    }
    // Holds bare addresses, so both values must outlive this object: a freed and reused address
    // would pass for a pair already compared. The tests build a fresh SameValues for each record
    // or store entry.
    std::set<std::pair<const void*, const void*>> done_;
};

void expect_same_record(const SignalRecord& a, const SignalRecord& b) {
    // Must hold before the std::get calls on b, which throw on another alternative. A failed
    // ASSERT leaves this helper but not the calling test.
    ASSERT_EQ(a.index(), b.index());
    // One memo serves the whole record, so nodes shared between variables, or between variables
    // and meta, are compared once.
    SameValues same;
    if (const auto* x = std::get_if<kaldex::ParquetDataFile>(&a)) {
        const auto& y = std::get<kaldex::ParquetDataFile>(b);
        EXPECT_EQ(x->path, y.path);
        ASSERT_EQ(x->variables.keys(), y.variables.keys());
        for (const auto& [name, vector] : x->variables) EXPECT_TRUE(same.arrays(vector, y.variables.at(name))) << name;
        EXPECT_EQ(x->variable_names, y.variable_names);
        EXPECT_TRUE(same.maps(x->meta, y.meta));
    } else if (const auto* c = std::get_if<kaldex::Hdf5Contents>(&a)) {
        const auto& d = std::get<kaldex::Hdf5Contents>(b);
        EXPECT_EQ(c->path, d.path);
        EXPECT_TRUE(same.maps(c->quantities, d.quantities));
        ASSERT_EQ(c->attributes.keys(), d.attributes.keys());
        for (const auto& [object, attrs] : c->attributes)
            EXPECT_TRUE(same.maps(attrs, d.attributes.at(object))) << object;
        EXPECT_EQ(c->groups, d.groups);
        EXPECT_TRUE(same.maps(c->meta, d.meta));
    } else {
        // The last branch takes what is neither a table nor HDF5 contents to be a MatFile;
        // std::get throws for any other alternative, such as a CSV record.
        const auto& m = std::get<kaldex::MatFile>(a);
        const auto& n = std::get<kaldex::MatFile>(b);
        EXPECT_EQ(m.path, n.path);
        EXPECT_EQ(m.format, n.format);
        EXPECT_TRUE(same.maps(m.variables, n.variables));
        EXPECT_TRUE(same.maps(m.meta, n.meta));
    }
}

void expect_same_channels(const LoadedSignal& a, const LoadedSignal& b) {
    const auto ca = list_plot_channels(a), cb = list_plot_channels(b);
    ASSERT_EQ(ca.size(), cb.size());
    // Channels are paired by position, so the two listings must agree in order as well as in
    // content.
    for (std::size_t i = 0; i < ca.size(); ++i) {
        EXPECT_EQ(ca[i].name, cb[i].name);
        EXPECT_EQ(ca[i].file_name, cb[i].file_name);
        EXPECT_EQ(ca[i].n_samples, cb[i].n_samples);
        EXPECT_EQ(ca[i].dtype, cb[i].dtype);
        EXPECT_EQ(ca[i].fs, cb[i].fs);
        EXPECT_TRUE(ca[i].array == cb[i].array) << ca[i].name;
    }
}

TEST(IsolatedRead, EveryFixtureGivesTheSameRecordChannelsAndMessagesBothWays) {
    const auto fixtures = hdf5_family_fixtures();
    // Guards against a sweep that passes because the fixture folder is empty or was not found.
    ASSERT_GT(fixtures.size(), 30u);
    for (const fs::path& path : fixtures) {
        SCOPED_TRACE(path.string());
        const Outcome here = read_here(path), there = read_through_reader(path);
        // Failures are compared as well: a file that neither way can read must give the same kind
        // and text, and the loop then moves on to the next file.
        EXPECT_EQ(there.kind, here.kind);
        EXPECT_EQ(there.message, here.message);
        ASSERT_EQ(there.loaded.has_value(), here.loaded.has_value());
        if (!here.loaded) continue;
        EXPECT_EQ(there.loaded->format, here.loaded->format);
        EXPECT_EQ(there.loaded->summary, here.loaded->summary);
        expect_same_record(there.loaded->data, here.loaded->data);
        expect_same_channels(*there.loaded, *here.loaded);
    }
}

/// The store entry the readers themselves register for a file, by the buffer's route.
kaldex::StoreEntry entry_registered_here(const fs::path& path, const std::string& key) {
    // Emptied first, so that the entry returned at the end can come from this call alone.
    kaldex::clear_data_vectors();
    if (signal_extension(path) == ".mat") {
        kaldex::read_mat_file(path, true, key);
    } else {
        // A file counts as a table when read_hdf5_file returns at least one variable name. An
        // exception there is not an error of the test: it means "no table", and the file is read
        // as quantities under the same key.
        bool table = false;
        try {
            table = !kaldex::read_hdf5_file(path, std::nullopt, key, true).variable_names.empty();
        } catch (const std::exception&) {}
        if (!table) kaldex::read_hdf5_quantities(path, std::nullopt, true, key);
    }
    return kaldex::DATA_VECTORS().at(key);
}

TEST(IsolatedRead, RegistersTheVectorsTheReadersWouldHaveRegistered) {
    for (const fs::path& path : hdf5_family_fixtures()) {
        SCOPED_TRACE(path.string());
        // A file that cannot be read has no entry to expect.
        if (!read_here(path).loaded) continue;
        const std::string key = signal_store_key(path);
        const kaldex::StoreEntry expected = entry_registered_here(path, key);
        // Drops what entry_registered_here stored under the same key; without this the checks
        // below could pass on its leftovers.
        kaldex::clear_data_vectors();
        read_signal_file(path);
        ASSERT_EQ(kaldex::DATA_VECTORS().size(), 1u);
        EXPECT_TRUE(SameValues().maps(kaldex::DATA_VECTORS().at(key), expected));

        // Read without registering (as the application's worker does), then registered.
        kaldex::clear_data_vectors();
        const LoadedSignal loaded = read_signal_file(path, {.register_vectors = false});
        EXPECT_TRUE(kaldex::DATA_VECTORS().empty());
        register_signal(loaded);
        EXPECT_TRUE(SameValues().maps(kaldex::DATA_VECTORS().at(key), expected));
    }
    kaldex::clear_data_vectors();
}

// The exact text expected both when the library crashes on a file and when the reader is killed
// from outside, as the program's answer is the same for the two.
std::string damaged_message(const fs::path& path) {
    return kaldex::path_text(path) + ": the HDF5 library failed while reading this file (it may be damaged)";
}

TEST(IsolatedRead, FilesThatCrashTheLibraryFailAloneBesideGoodOnes) {
    for (const char* name : {"tree_global_heap.h5", "signals_v73_damaged.mat"}) {
        const fs::path bad = CRASH_FIXTURES / name;
        SCOPED_TRACE(name);
        kaldex::clear_data_vectors();
        // Good files are read before and after the bad one, to show that the earlier record stays
        // usable and that a later read works after the crash.
        const Outcome before = read_through_reader(FIXTURES / "hdf5" / "table.h5");
        const Outcome crashed = read_through_reader(bad);
        const Outcome after = read_through_reader(FIXTURES / "mat" / "signals_v73.mat");
        ASSERT_TRUE(before.loaded && after.loaded);
        EXPECT_EQ(list_plot_channels(*before.loaded).size(), 4u);
        EXPECT_FALSE(list_plot_channels(*after.loaded).empty());
        EXPECT_FALSE(crashed.loaded);
        EXPECT_EQ(crashed.kind, kaldex::ErrorKind::Format);
        EXPECT_EQ(crashed.message, damaged_message(bad));
        EXPECT_TRUE(kaldex::DATA_VECTORS().empty());
    }
}

TEST(IsolatedRead, AReadStoppedBeforeItEndsGivesNothingInAnyFormat) {
    std::stop_source stop;
    // Requested before any read begins, so the token is already set on entry. The CSV path is
    // there to show that stopping is honoured outside the HDF5 and MAT formats too.
    stop.request_stop();
    for (const fs::path& path : {FIXTURES / "hdf5" / "table.h5", FIXTURES / "csv" / "pandas_table.csv"})
        EXPECT_THROW(read_signal_file(path, {.register_vectors = false, .stop = stop.get_token()}), ReadCancelled)
            << path;
}

/// A deflated table that takes the reader a while to decode.
class SlowRead : public ::testing::Test {
  protected:
    // Written once for the whole suite, because it is costly: four columns of 12,000,000 doubles,
    // 96 MB each before compression. The process id in the folder name keeps test programs running
    // at the same time apart.
    static void SetUpTestSuite() {
        dir_ = new fs::path(fs::temp_directory_path() / ("tavrel-slow-" + std::to_string(getpid())));
        fs::create_directories(*dir_);
        kaldex::ParquetDataFile t;
        t.path = *dir_ / "slow.parquet";
        for (int v = 0; v < 4; ++v) {
            std::vector<double> x(12'000'000);
            for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::round(1000.0 * std::sin(1e-4 * double(i) * (v + 1)));
            const std::string name = "s" + std::to_string(v);
            t.variables.insert_or_assign(name, kaldex::Array::from_doubles(std::move(x)));
            t.variable_names.push_back(name);
        }
        kaldex::write_parquet_to_hdf5(t, slow_file(), {"gzip", 1});
    }
    static void TearDownTestSuite() {
        fs::remove_all(*dir_);
        delete dir_;
    }
    static fs::path slow_file() { return *dir_ / "slow.h5"; }
    static LoadedSignal read_slow(std::stop_token stop) {
        return read_signal_file(slow_file(), {.register_vectors = false, .stop = stop});
    }

    /// The reader processes this process has started and not yet reaped.
    static std::vector<pid_t> children() {
        std::vector<pid_t> out;
        // Looks through the numeric entries of /proc for processes whose parent is this one. A
        // process that ends during the scan leaves an empty line, which the check for ')' skips.
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            std::getline(stat, line);
            // The name in the second field may itself hold spaces and parentheses, so parsing
            // starts after the last ')'. From "12 (a) b) S 77 ..." the state is read as S and the
            // parent as 77.
            const auto close = line.rfind(')');
            if (close == std::string::npos) continue;
            char state = 0;
            pid_t parent = 0;
            // The state is parsed but not tested, so zombies count as children. An empty result
            // therefore shows that the reader was reaped and not merely killed.
            if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == getpid())
                out.push_back(std::stoi(name));
        }
        return out;
    }
    // Polls about once a millisecond, up to 2000 times, and returns -1 if no child appears, which
    // callers must check before using the id. It takes the first child found, so the test must
    // have no other child running.
    static pid_t wait_for_reader() {
        for (int i = 0; i < 2000; ++i) {
            if (auto c = children(); !c.empty()) return c.front();
            std::this_thread::sleep_for(1ms);
        }
        return -1;
    }

    // Shared by the tests of the suite: created in SetUpTestSuite, and deleted after its folder in
    // TearDownTestSuite.
    static inline fs::path* dir_ = nullptr;
};

TEST_F(SlowRead, StopKillsTheReaderPromptlyAndLeavesTheStoreAsItWas) {
    kaldex::clear_data_vectors();
    // Puts an entry in the store, so that the later comparison would notice a stopped read that
    // cleared the store as well as one that added to it.
    read_signal_file(FIXTURES / "hdf5" / "table.h5");
    const kaldex::VectorStoreTable before = kaldex::DATA_VECTORS();

    std::stop_source stop;
    auto read = std::async(std::launch::async, [&] { return read_slow(stop.get_token()); });
    // Waits until the reader exists, so that the stop reaches a read in progress and not one yet
    // to begin.
    ASSERT_GT(wait_for_reader(), 0);
    const auto asked = std::chrono::steady_clock::now();
    stop.request_stop();
    // The 5 s limit decides whether the read ended at all; the 1 s limit below is the actual
    // demand for promptness.
    ASSERT_EQ(read.wait_for(5s), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
    EXPECT_THROW(read.get(), ReadCancelled);
    EXPECT_TRUE(children().empty());  // killed and reaped, no zombie
    EXPECT_TRUE(kaldex::DATA_VECTORS() == before);
    kaldex::clear_data_vectors();
}

TEST_F(SlowRead, AReaderKilledMidReadFailsThatFileOnly) {
    // The read goes through outcome_of, so read.get() below returns the failure as an Outcome
    // instead of throwing.
    auto read = std::async(std::launch::async, [] { return read_through_reader(slow_file()); });
    const pid_t reader = wait_for_reader();
    ASSERT_GT(reader, 0);
    // SIGKILL cannot be caught, so the reader has no chance to send an error; the program must
    // conclude the failure from its death.
    kill(reader, SIGKILL);
    const Outcome killed = read.get();
    EXPECT_FALSE(killed.loaded);
    EXPECT_EQ(killed.message, damaged_message(slow_file()));
    EXPECT_TRUE(children().empty());
    EXPECT_TRUE(read_through_reader(FIXTURES / "hdf5" / "table.h5").loaded);
}

/// The mapping of this process that holds address p, as /proc/self/maps names it.
std::string mapping_of(const void* p) {
    std::ifstream maps("/proc/self/maps");
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t lo = 0, hi = 0;
        // The ranges are in hexadecimal and exclude their end: "1000-3000" holds 0x1000 and 0x2fff
        // but not 0x3000.
        if (std::sscanf(line.c_str(), "%lx-%lx", &lo, &hi) == 2 && lo <= a && a < hi) return line;
    }
    return "";
}

TEST_F(SlowRead, LargeArraysArriveWholeInTheSharedMemoryTheReaderDecodedThemInto) {
    const LoadedSignal there = read_signal_file(slow_file(), {.register_vectors = false});
    const SignalRecord here = read_hdf5_family_here(slow_file());
    expect_same_record(there.data, here);
    for (const auto& [name, vector] : std::get<kaldex::ParquetDataFile>(there.data).variables) {
        EXPECT_EQ(vector.size(), 12'000'000u);
        // The samples lie directly in the mapped answer, which shows that the program did not copy
        // them out. The file is deflated, so the stored bytes could not have served as samples.
        EXPECT_NE(mapping_of(vector.values<double>().data()).find("memfd:tavrel-answer"), std::string::npos) << name;
    }
}

TEST_F(SlowRead, TheReaderInheritsNoStrayDescriptor) {
    const fs::path marker = *dir_ / "marker";
    std::ofstream(marker) << "x";
    const int stray = open(marker.c_str(), O_RDONLY);  // no close-on-exec, as careless code leaves it
    ASSERT_GE(stray, 0);
    std::stop_source stop;
    auto read = std::async(std::launch::async, [&] { return read_slow(stop.get_token()); });
    const pid_t reader = wait_for_reader();
    ASSERT_GT(reader, 0);
    std::this_thread::sleep_for(100ms);  // past the start, into the read
    std::vector<std::string> open_files;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(reader) + "/fd")) {
        std::error_code ec;
        // A descriptor may be closed between the listing and this call. The error code turns that
        // into an empty name, which matches neither count below.
        open_files.push_back(fs::read_symlink(fd.path(), ec).string());
    }
    // Ends the read once the descriptors are listed, to spare the rest of the decoding.
    stop.request_stop();
    EXPECT_THROW(read.get(), ReadCancelled);
    close(stray);
    EXPECT_EQ(std::count(open_files.begin(), open_files.end(), marker.string()), 0);
    // Finding the data file open exactly once shows that the listing was taken during the read, so
    // the absence of the marker means something.
    EXPECT_EQ(std::count(open_files.begin(), open_files.end(), slow_file().string()), 1);
}

/// The answer images mapped in this process right now, as the kernel sees them.
std::size_t mapped_images() {
    std::ifstream maps("/proc/self/maps");
    std::size_t n = 0;
    // Adds one for each line of the table that names an answer. An image must therefore be one
    // mapping: mapped in two pieces it would count as two.
    for (std::string line; std::getline(maps, line);) n += line.find("memfd:tavrel-answer") != std::string::npos;
    return n;
}

TEST(IsolatedRead, SharedSamplesAreFreedWithTheirRecords) {
    const fs::path path = FIXTURES / "hdf5" / "table.h5";
    // The exact counts below need a start from zero, so no record from an earlier test may still
    // be alive.
    ASSERT_EQ(mapped_images(), 0u);
    for (int i = 0; i < 100; ++i) {
        const LoadedSignal loaded = read_signal_file(path, {.register_vectors = false});
        // Each record dies at the end of its pass, so the count stays at one and does not climb
        // towards 100.
        EXPECT_EQ(mapped_images(), 1u);
    }
    EXPECT_EQ(mapped_images(), 0u);

    // An array that outlives its record keeps the samples it points at.
    kaldex::Array kept;
    {
        const LoadedSignal loaded = read_signal_file(path, {.register_vectors = false});
        kept = std::get<kaldex::ParquetDataFile>(loaded.data).get("a/b");
    }
    EXPECT_EQ(mapped_images(), 1u);
    EXPECT_EQ(kept.to_float64(), (std::vector<double>{1.0, 2.0, 3.0}));
    // Assigning an empty array drops the last reference to the samples, and the mapping must go
    // with it.
    kept = kaldex::Array();
    EXPECT_EQ(mapped_images(), 0u);
}

TEST(IsolatedRead, TheReaderKeepsItsAnswerUntilTheProgramHasLetGo) {
    // Samples freed once the answer is sent would be emptied in the memory file the program is
    // reading, before the program has killed the reader.
    int ends[2];
    // A sequenced-packet pair keeps message boundaries and reports the closing of one end to the
    // other.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
    // Served on a thread of this process, so the test can see whether the function has returned
    // and with what result.
    auto served =
        std::async(std::launch::async, [&] { return serve_isolated_read(ends[1], FIXTURES / "hdf5" / "table.h5"); });
    pollfd answer{ends[0], POLLIN, 0};
    ASSERT_EQ(poll(&answer, 1, 60'000), 1);
    // The answer has arrived, yet the serving side must still be waiting; it may return once the
    // program's end is closed below.
    EXPECT_EQ(served.wait_for(200ms), std::future_status::timeout);
    close(ends[0]);
    EXPECT_EQ(served.get(), 0);
    // Closed after served.get(), because the serving thread uses this end until it returns.
    close(ends[1]);
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

/// Large contiguous datasets, whose samples the reader leaves in the file for the program to
/// read: a table read as stored, a MAT matrix that the reader puts in order after all (so it
/// touches the samples it left, and must fill them from the file right then), and classic MAT
/// variables stored as their class is.
class ContiguousRead : public testing::Test {
  protected:
    // Two columns of 5,000,000 doubles, 40 MB each, written without compression so that the bytes
    // in the file are the samples themselves.
    static void SetUpTestSuite() {
        dir_ = new fs::path(fs::temp_directory_path() / ("tavrel-contiguous-" + std::to_string(getpid())));
        fs::create_directories(*dir_);
        kaldex::ParquetDataFile t;
        t.path = *dir_ / "wide.parquet";
        for (int v = 0; v < 2; ++v) {
            std::vector<double> x(5'000'000);
            for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.001 * static_cast<double>(i) * (v + 1));
            const std::string name = "s" + std::to_string(v);
            t.variables.insert_or_assign(name, kaldex::Array::from_doubles(std::move(x)));
            t.variable_names.push_back(name);
        }
        kaldex::write_parquet_to_hdf5(t, table_file(), kaldex::Hdf5Compression::none());
    }
    static void TearDownTestSuite() {
        fs::remove_all(*dir_);
        delete dir_;
    }
    static fs::path table_file() { return *dir_ / "wide.h5"; }

    static inline fs::path* dir_ = nullptr;
};

TEST_F(ContiguousRead, SamplesLeftInTheFileArriveTheSameInTheProgramsOwnMemory) {
    std::vector<fs::path> files{table_file()};
    // The matrix case joins the list where h5py is installed; elsewhere the test goes on with the
    // other files.
    if (kaldex::testing::h5py_available()) {
        const fs::path matrix = *dir_ / "matrix.mat";
        int status = 0;
        kaldex::testing::run_command(
            "/usr/bin/python3 -c 'import sys, h5py, numpy as np\n"
            "with h5py.File(sys.argv[1], \"w\") as f: f[\"m\"] = np.arange(5e6).reshape(1000, 5000)' " +
                kaldex::testing::shell_word(matrix),
            status);
        // With h5py known to be present, a failing script is an error of the test and not a reason
        // to leave the file out.
        ASSERT_EQ(status, 0);
        files.push_back(matrix);
    }
    // Classic MAT samples stored as their class is, in a file scipy wrote.
    const fs::path classic = *dir_ / "classic.mat";
    int scipy_status = 0;
    kaldex::testing::run_command(
        "/usr/bin/python3 -c 'import sys, numpy as np, scipy.io as sio\n"
        "sio.savemat(sys.argv[1], {\"a\": np.sin(np.arange(3e5)), \"c\": np.arange(2e5) * (1 - 2j),"
        " \"k\": np.arange(7e5, dtype=np.int16)})' " +
            kaldex::testing::shell_word(classic),
        scipy_status);
    // The exit status doubles as the check for scipy: if the script fails, the classic file is
    // left out here and in the block further down.
    if (scipy_status == 0) files.push_back(classic);
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.string());
        const Outcome here = read_here(path), there = read_through_reader(path);
        ASSERT_TRUE(here.loaded) << here.message;
        ASSERT_TRUE(there.loaded) << there.message;
        EXPECT_EQ(there.loaded->summary, here.loaded->summary);
        expect_same_record(there.loaded->data, here.loaded->data);
        expect_same_channels(*there.loaded, *here.loaded);
    }
    // Equal samples do not show where they live, so the classic file is read once more and the
    // address of "a" is looked up: it must lie outside the shared answer.
    if (scipy_status == 0) {
        const Outcome there = read_through_reader(classic);
        ASSERT_TRUE(there.loaded) << there.message;
        for (const PlotChannel& channel : list_plot_channels(*there.loaded))
            if (channel.name == "a")
                EXPECT_EQ(mapping_of(channel.array.values<double>().data()).find("memfd:"), std::string::npos);
    }
    const LoadedSignal table = read_signal_file(table_file(), {.register_vectors = false});
    for (const auto& [name, vector] : std::get<kaldex::ParquetDataFile>(table.data).variables) {
        EXPECT_EQ(vector.size(), 5'000'000u);
        // The reverse of the check for the deflated table: samples stored as they are must end up
        // in ordinary memory, not in the shared answer.
        EXPECT_EQ(mapping_of(vector.values<double>().data()).find("memfd:"), std::string::npos) << name;
    }
}

/// A placer that leaves every run in the file at one offset, as a reader misled by a hostile
/// file might.
class PlacedInFile final : public wire::SamplePlacer {
  public:
    explicit PlacedInFile(std::uint64_t offset) : offset_(offset) {}
    // Ignores the address and size of the run, so the encoder writes the chosen offset whether or
    // not the file holds enough bytes there.
    wire::Placement place(const void*, std::size_t) override { return {wire::SampleSource::File, offset_}; }

  private:
    std::uint64_t offset_;
};

/// The record of one float64 vector x, sent with its samples named at offset in file.
std::variant<SignalRecord, wire::ReadFailure> sent_with_samples_at(std::uint64_t offset, SourceFile& file) {
    kaldex::ParquetDataFile t;
    // The vector is all zeros, so other values in the decoded array must have come from the file.
    t.variables.insert_or_assign("x", kaldex::Array::from_doubles({0.0, 0.0, 0.0}));
    t.variable_names = {"x"};
    PlacedInFile placer(offset);
    const std::string blob = wire::encode_record(t, placer);
    const int fd = memfd_create("tavrel-answer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one to
    // return.
    EXPECT_EQ(write(fd, blob.data(), blob.size()), static_cast<ssize_t>(blob.size()));
    const auto image = SharedImage::map(fd);
    // The image must not depend on this descriptor staying open, since decoding happens after it
    // is closed.
    close(fd);
    return wire::decode_answer(image, 0, blob.size(), &file);
}

TEST(IsolatedRead, SamplesNamedOutsideTheFileAreRefusedBeforeAnythingIsRead) {
    kaldex::testing::TempDir dir;
    const fs::path path = dir.path() / "samples.bin";
    const std::vector<double> stored{1.5, 2.5, 3.5, 4.5};
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(stored.data()), 32);
    SourceFile file(path);

    // Three doubles take 24 bytes, so offset 8 ends exactly at byte 32, the file's last allowed
    // end. The result is 2.5, 3.5, 4.5.
    const auto answer = sent_with_samples_at(8, file);
    const kaldex::Array x = std::get<kaldex::ParquetDataFile>(std::get<SignalRecord>(answer)).get("x");
    EXPECT_EQ(x.to_float64(), (std::vector<double>{2.5, 3.5, 4.5}));
    EXPECT_EQ(mapping_of(x.values<double>().data()).find("memfd:"), std::string::npos);

    // Offset 9 ends at 33, one byte too far, and 32 starts at the end of the file. The last offset
    // is 2^64 - 9: adding 24 wraps round to 15, so a check that just compared the sum with the
    // file size would accept it.
    for (const std::uint64_t offset :
         {std::uint64_t{9}, std::uint64_t{32}, std::uint64_t{1} << 40, ~std::uint64_t{0} - 8})
        EXPECT_THROW(sent_with_samples_at(offset, file), std::runtime_error) << offset;

    // Runs as large as the offset allows, and larger than any file, are refused unallocated.
    EXPECT_THROW(file.read(0, std::uint64_t{1} << 62, std::size_t{1} << 59), std::runtime_error);
    // The size is 2^64 - 8, which added to the offset 8 wraps to 0, so the bound has to be tested
    // without that sum.
    EXPECT_THROW(file.read(8, ~std::uint64_t{0} - 7, 1), std::runtime_error);
    // Constructing a SourceFile for a path that does not exist must not throw; the failure is
    // expected from the read.
    SourceFile missing(dir.path() / "missing.bin");
    EXPECT_THROW(missing.read(0, 8, 1), std::runtime_error);
}

}  // namespace
}  // namespace tavrel
