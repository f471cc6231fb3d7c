// Damaged and hostile files: a clear error carrying HDF5's own reason, never a crash.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <gtest/gtest.h>
#include <hdf5.h>

#include "hdf5_test_support.h"
#include "kaldex/hdf5.h"
#include "kaldex/mat.h"
#include "kaldex/store.h"
#include "kaldex/summary.h"
#include "mat_test_support.h"
#include "test_support.h"

namespace kaldex {
namespace {

using testing::hdf5_fixture;
using testing::message_of;

// Three readers each meet three damaged files: one cut short, one of random bytes, one empty. The
// registry is cleared first so that the emptiness check at the end speaks for these calls alone.
// The readers run with their default arguments, under which a successful read_hdf5_file would
// register its vectors.
TEST(Hdf5BadInput, DamagedFilesFailClearlyAndRegisterNothing) {
    clear_data_vectors();
    testing::TempDir dir;
    const auto empty_file = dir.write("zero.h5", "");
    for (const auto& path : {hdf5_fixture("truncated.h5"), hdf5_fixture("random.h5"), empty_file}) {
        SCOPED_TRACE(path.string());
        const std::string tree = message_of([&] { read_hdf5_quantities(path); });
        const std::string table = message_of([&] { read_hdf5_file(path); });
        const std::string listing = message_of([&] { list_hdf5_quantities_info(path); });
        for (const std::string& message : {tree, table, listing}) {
            // This check has to stand beside the next one: the text "(no error)" contains a
            // parenthesis itself, so a read that wrongly succeeded would pass the search for '('.
            EXPECT_NE(message, "(no error)");
            EXPECT_NE(message.find('('), std::string::npos) << message;  // HDF5's reason in parentheses
        }
    }
    EXPECT_TRUE(DATA_VECTORS().empty());
    // One message is pinned in full: the path comes first, then the reasons from HDF5, joined by
    // semicolons inside one pair of parentheses.
    EXPECT_EQ(message_of([] { read_hdf5_quantities(hdf5_fixture("random.h5")); }),
              "Unable to open HDF5 file " + hdf5_fixture("random.h5").string() +
                  " (unable to open file; unable to read superblock; file signature not found)");
}

// libhdf5 keeps some memory of the object header it failed to load in damaged_header.h5 and
// says so at exit ("infinite loop closing library") if its error printing is on by then.
TEST(Hdf5BadInput, AFailedReadLeavesNoObjectOpenAndLaterMatReadsKeepHdf5Quiet) {
    // The count covers every object open in the whole process, whichever file it belongs to. It is
    // therefore taken as a baseline before the reads and compared later, not expected to be zero.
    const ssize_t open_before = H5Fget_obj_count(H5F_OBJ_ALL, H5F_OBJ_ALL);
#if defined(__SANITIZE_ADDRESS__)
    const __lsan::ScopedDisabler library_keeps_its_memory;  // that memory is libhdf5's, not ours
#endif
    // The count is checked after each reader and not once at the end, so a leaked handle is pinned
    // to the reader that left it open.
    for (const auto& read : std::vector<std::function<void()>>{
             [] { read_hdf5_quantities(hdf5_fixture("damaged_header.h5"), std::nullopt, false); },
             [] { read_hdf5_file(hdf5_fixture("damaged_header.h5"), std::nullopt, std::nullopt, false); },
             [] { list_hdf5_quantities_info(hdf5_fixture("damaged_header.h5")); }}) {
        EXPECT_NE(message_of(read), "(no error)");
        EXPECT_EQ(H5Fget_obj_count(H5F_OBJ_ALL, H5F_OBJ_ALL), open_before);
    }
    read_mat_file(testing::mat_fixture("numeric_v5.mat"), false);  // matio sets up its log here
    H5E_auto2_t printer = nullptr;
    void* data = nullptr;
    // A null printer means that HDF5 prints nothing by itself when a call fails. It must be asked
    // for after the MAT read, since that read is what could switch printing back on.
    ASSERT_GE(H5Eget_auto2(H5E_DEFAULT, &printer, &data), 0);
    EXPECT_EQ(printer, nullptr);
}

// The declared size is 2^40 elements of 8 bytes, that is 8 TiB, shown as 8.0 TB. Searching with
// rfind from position 0 makes this a prefix test, which leaves the limit named at the end of the
// message open.
TEST(Hdf5BadInput, RefusesDatasetsLargerThanTheFileCanHold) {
    const auto path = hdf5_fixture("huge.h5");
    EXPECT_EQ(message_of([&] {
                  read_hdf5_quantities(path, std::nullopt, false);
              }).rfind("The dataset 'huge' declares 1099511627776 elements (8.0 TB), more than", 0),
              0u);
    // With the fifth argument false the same file gives both its quantities, so the refusal
    // belongs to reading the samples and not to opening the file. Asking for 'small' alone, as
    // below, also gets past the oversized neighbour.
    EXPECT_EQ(read_hdf5_quantities(path, std::nullopt, false, std::nullopt, false).n_quantities(), 2u);
    EXPECT_EQ(display(read_hdf5_quantities(path, std::vector<std::string>{"small"}, false).get("small")),
              "[0.0, 1.0, 2.0]");
}

TEST(Hdf5BadInput, MissingPathsFailWithThePathMessage) {
    EXPECT_EQ(message_of([] { read_hdf5_quantities("/no/such.h5"); }), "Path not found: /no/such.h5");
    EXPECT_EQ(message_of([] { list_hdf5_quantities("/no/such.h5"); }), "Path not found: /no/such.h5");
    EXPECT_EQ(message_of([] { list_hdf5_variables("/no/such.h5"); }), "Path not found: /no/such.h5");
    EXPECT_EQ(message_of([] { load_hdf5_files("/no/such"); }), "Path not found: /no/such");
    std::ostringstream out;
    // The path is spelled out as a filesystem path because print_hdf5_quantities also accepts
    // contents that were already read. The stream is there to satisfy the call; what it holds is
    // not checked.
    EXPECT_EQ(message_of([&] { print_hdf5_quantities(std::filesystem::path("/no/such.h5"), out); }),
              "Path not found: /no/such.h5");
}

}  // namespace
}  // namespace kaldex
