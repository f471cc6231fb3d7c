// The output helper: what a commit, an abandoned or failed write and a refused target leave on
// disk.
#include "kaldex/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <functional>

#include "kaldex/errors.h"
#include "output_test_support.h"
#include "test_support.h"

namespace kaldex {
namespace {

namespace fs = std::filesystem;

using testing::folder_names;

void write_text(OutputFile& out, const std::string& text) {
    out.write(text.data(), text.size());
}

// Gives only the permission bits, without the file type. If stat fails, the test is marked as
// failed and the zeroed struct gives mode 0.
mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 0777;
}

/// Sets the umask for one test.
class Umask {
  public:
    // umask returns the mask it replaces, which the destructor puts back. The mask belongs to the
    // whole process, so it would otherwise reach later tests.
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

  private:
    mode_t old_;
};

TEST(OutputFile, CommitWritesTheTargetWithTheModeAUserExpects) {
    // A new file gets 0666 without the bits of 027, which is 0640. Applied to the replaced file,
    // the same mask would turn 0604 into 0600, so that case shows that the old mode wins.
    const Umask umask(027);
    const struct {
        const char* name;
        int old_mode;  // -1: no file yet
        mode_t mode;
    } cases[] = {{"a new file takes the umask", -1, 0640}, {"a replaced file keeps its mode", 0604, 0604}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const fs::path target = dir / "out.dat";
        if (c.old_mode >= 0) {
            // The longer old text would leave its tail behind if the new bytes were written over
            // it without truncation.
            dir.write("out.dat", "old bytes, longer than the new ones");
            fs::permissions(target, static_cast<fs::perms>(c.old_mode));
        }
        OutputFile out(target);
        write_text(out, "new bytes");
        EXPECT_EQ(out.offset(), 9);
        out.commit();
        EXPECT_TRUE(testing::holds(target, "new bytes"));
        EXPECT_EQ(mode_of(target), c.mode);
        // out is still alive here, so it is commit, not the destructor, that has to leave no
        // temporary in the folder.
        EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"out.dat"});
    }
}

TEST(OutputFile, ASymbolicLinkStaysAndTheFileItLeadsToIsReplaced) {
    testing::TempDir dir;
    const fs::path data = dir.write("real/data.bin", "old");
    fs::create_symlink("real/data.bin", dir / "link");
    OutputFile out(dir / "link");
    // The temporary lies beside the file the link leads to, not beside the link. A rename replaces
    // a file in one step only within one file system, which a link may leave.
    EXPECT_EQ(out.temporary_path().parent_path(), dir / "real");
    write_text(out, "new");
    out.commit();
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_TRUE(testing::holds(data, "new"));
    EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"link", "real"}));
    EXPECT_EQ(folder_names(dir / "real"), std::vector<std::string>{"data.bin"});
}

TEST(OutputFile, AFailedOrAbandonedWriteLeavesTheOldFileAndNoTemporary) {
    const struct {
        const char* name;
        std::function<void(OutputFile&)> write;
        std::string reason;  // of the failure, empty for none
    } cases[] = {
        {"abandoned", [](OutputFile& out) { write_text(out, "partial"); }, ""},
        // A full disk, as far as the writer can tell; works as root, unlike a read-only folder.
        {"past the file size limit",
         [](OutputFile& out) {
             // The limit lasts only for this lambda and is lifted before the OutputFile is
             // destroyed. The text has 20 bytes, so the write cannot finish within 4, and "File
             // too large" is the system's text for EFBIG.
             const testing::FileSizeLimit limit(4);
             write_text(out, "more than four bytes");
         },
         "File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const fs::path target = dir.write("out.dat", "old bytes");
        std::string message = "(no error)";
        try {
            // No case commits. The object dies at the end of the try block, with or without an
            // exception, so the cleanup is over before the folder is checked.
            OutputFile out(target);
            c.write(out);
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::IO);
            message = e.what();
        }
        // The message names the target the caller gave, not the temporary that was being written.
        EXPECT_EQ(message, c.reason.empty() ? "(no error)" : "Cannot write " + target.string() + ": " + c.reason);
        EXPECT_TRUE(testing::holds(target, "old bytes"));
        EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"out.dat"});
    }
}

TEST(OutputFile, TwoWritersOfOneTargetNeverShareATemporary) {
    testing::TempDir dir;
    const fs::path target = dir / "out.dat";
    OutputFile first(target);
    {
        // The second writer ends without a commit while the first is still open. Its cleanup may
        // remove only its own temporary, or the first commit would have nothing to put in place.
        OutputFile second(target);
        EXPECT_NE(first.temporary_path(), second.temporary_path());
        EXPECT_EQ(first.temporary_path().parent_path(), second.temporary_path().parent_path());
        write_text(second, "second");
    }
    write_text(first, "first");
    first.commit();
    EXPECT_TRUE(testing::holds(target, "first"));
    EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"out.dat"});
}

TEST(OutputFile, RefusesTargetsItCannotReplaceWithTheSystemsReason) {
    const bool root = ::geteuid() == 0;  // root writes into read-only folders
    const struct {
        const char* name;
        // Builds the obstacle inside the test's folder and returns the path to open; an empty path
        // means that the case cannot be tried.
        std::function<fs::path(const testing::TempDir&)> target;
        std::string reason;
    } cases[] = {
        {"a folder",
         [](const auto& dir) {
             fs::create_directory(dir / "folder");
             return dir / "folder";
         },
         "Is a directory"},
        {"a missing folder", [](const auto& dir) { return dir / "missing" / "out.dat"; }, "No such file or directory"},
        {"a named pipe",
         [](const auto& dir) {
             ::mkfifo((dir / "pipe").c_str(), 0644);
             // This reason is the only one here that is not a system error text.
             return dir / "pipe";
         },
         "not a regular file"},
        {"a loop of links",
         [](const auto& dir) {
             // a leads to b and b back to a, so resolving either ends in ELOOP.
             fs::create_symlink("b", dir / "a");
             fs::create_symlink("a", dir / "b");
             return dir / "a";
         },
         "Too many levels of symbolic links"},
        {"a read-only folder",
         [root](const auto& dir) {
             fs::create_directory(dir / "locked");
             // Read and execute let the owner list and enter the folder, but no file can be
             // created in it.
             fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
             return root ? fs::path() : dir / "locked" / "out.dat";
         },
         "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const fs::path target = c.target(dir);
        if (target.empty()) continue;  // the read-only folder, as root
        // Taken after the obstacle is built, so the comparison at the end sees only what the
        // refused OutputFile left.
        const auto before = folder_names(dir.path());
        try {
            // The refusal has to come from the constructor, before a caller has produced any data.
            OutputFile out(target);
            // Unlike FAIL, this does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::IO);
            EXPECT_EQ(std::string(e.what()), "Cannot write " + target.string() + ": " + c.reason);
        }
        EXPECT_EQ(folder_names(dir.path()), before);
    }
}

}  // namespace
}  // namespace kaldex
