#pragma once
// Helpers for the tests of what writers leave on disk: file bytes, folder listings and a write
// failure that can be injected even when the tests run as root.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace kaldex::testing {

/// Whether the file at path holds exactly expected; a failure says where it differs, not the
/// whole (perhaps binary) file.
inline ::testing::AssertionResult holds(const std::filesystem::path& path, std::string_view expected) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    if (bytes == expected) return ::testing::AssertionSuccess();
    const auto first = std::mismatch(bytes.begin(), bytes.end(), expected.begin(), expected.end()).first;
    return ::testing::AssertionFailure() << path << " holds " << bytes.size() << " bytes, differing from the "
                                         << expected.size() << " expected at byte " << (first - bytes.begin());
}

/// The names in folder, sorted.
inline std::vector<std::string> folder_names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/// While alive, a write that would grow any file past bytes fails with EFBIG (root included).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) : old_signal_(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
    void (*old_signal_)(int);
};

}  // namespace kaldex::testing
