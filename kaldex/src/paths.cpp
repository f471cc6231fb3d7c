#include "kaldex/paths.h"

#include <iostream>
#include <string>
#include <system_error>

#include "kaldex/errors.h"

namespace kaldex {

void check_path(const std::filesystem::path& path) {
    std::error_code ec;
    // A dangling link counts as nothing at the path, as the file behind it is missing.
    if (!std::filesystem::exists(path, ec)) fail(ErrorKind::NotFound, "Path not found: " + path_text(path));
}

std::string file_stem(const std::filesystem::path& path) {
    return path.stem().string();
}

std::string path_text(const std::filesystem::path& path) {
    return path.string();
}

void pause(std::istream& in, std::ostream& out) {
    out << "Press the <ENTER> key to continue..." << std::flush;
    std::string line;
    std::getline(in, line);
}

void pause() {
    pause(std::cin, std::cout);
}

}  // namespace kaldex
