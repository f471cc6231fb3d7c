/*
 * Turns the folder texts of a configuration into absolute paths. canonicalize_folder settles a
 * text without requiring the folder to exist, resolved_folder adds the existence check and the
 * fallbacks, and apply_folder_parameters runs both over a record in place. Path queries pass an
 * error_code, so an unreadable path does not throw.
 */
#include "config/folders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tavrel {

namespace fs = std::filesystem;

namespace {

std::string home_folder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    return fs::path("/").string();
}

bool is_folder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

}  // namespace

std::string trim_blanks(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return "";
    return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

std::string application_directory() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path(ec).string();
    return fs::canonical(exe, ec).parent_path().string();
}

std::string canonicalize_folder(const std::string& text) {
    std::string t = trim_blanks(text);
    if (t.empty()) return application_directory();
    // With HOME=/home/u, "~/sig" becomes "/home/u/sig"; "~bob" is not expanded and counts as a
    // relative path.
    if (t[0] == '~' && (t.size() == 1 || t[1] == '/')) t = home_folder() + t.substr(1);
    fs::path p(t);
    if (p.is_relative()) p = fs::path(application_directory()) / p;
    std::error_code ec;
    if (fs::exists(p, ec)) {
        const fs::path canonical = fs::canonical(p, ec);
        if (!ec) return canonical.string();
    }
    // A path that does not exist yet comes back as built, so ".." parts and links may remain in
    // it.
    return p.string();
}

std::string resolved_folder(const std::string& text) {
    const std::string folder = canonicalize_folder(text);
    if (is_folder(folder)) return folder;
    const std::string app = application_directory();
    if (is_folder(app)) return app;
    return home_folder();
}

AppConfig& apply_folder_parameters(AppConfig& config) {
    config.signals_dir = canonicalize_folder(config.signals_dir);
    config.configuration_dir = canonicalize_folder(config.configuration_dir);
    config.images_dir = canonicalize_folder(config.images_dir);
    // Must follow the lines above, because it reads the canonicalised fields. signals_dir keeps
    // naming a missing folder, while last_open_dir falls back to a usable one.
    config.last_open_dir = resolved_folder(config.signals_dir);
    config.last_export_dir = resolved_folder(config.images_dir);
    return config;
}

}  // namespace tavrel
