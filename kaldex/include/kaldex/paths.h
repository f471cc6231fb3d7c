#pragma once
// Path helpers shared by every operation that takes an input path, and the console pause.

#include <filesystem>
#include <iosfwd>
#include <string>

namespace kaldex {

/// Fails with "Path not found: {path}" when nothing exists at path.
void check_path(const std::filesystem::path& path);

/// The file name without its last extension (the default store key).
std::string file_stem(const std::filesystem::path& path);

/// The path as text, in the form messages print it.
std::string path_text(const std::filesystem::path& path);

/// Writes "Press the <ENTER> key to continue..." and waits for one line of input.
void pause(std::istream& in, std::ostream& out);
void pause();

}  // namespace kaldex
