#pragma once
// Helpers of the HDF5 tests: fixture paths, failure messages, and the h5py and h5dump peers.

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/value.h"
#include "test_support.h"

namespace kaldex::testing {

inline std::filesystem::path hdf5_fixture(const std::string& name) {
    return fixture_path("hdf5", name);
}

/// Runs a shell command line (arguments quoted by the caller); returns its standard output
/// and sets status to its exit status.
inline std::string run_command(const std::string& command, int& status) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    const int raw = pclose(pipe);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

/// A path as one single-quoted shell word.
inline std::string shell_word(const std::filesystem::path& path) {
    std::string out = "'";
    for (char c : path.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline bool h5py_available() {
    int status = 0;
    run_command("/usr/bin/python3 -c 'import h5py'", status);
    return status == 0;
}

/// Runs a Python program (given as a file) under /usr/bin/python3 with arguments.
inline std::string run_python(const std::filesystem::path& script, const std::string& arguments, int& status) {
    return run_command("/usr/bin/python3 " + shell_word(script) + " " + arguments, status);
}

/// The display form of a value (texts quoted, numbers plain, arrays as [..]).
inline std::string shown(const Value& value) {
    return display(value);
}

}  // namespace kaldex::testing
