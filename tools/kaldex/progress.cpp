/*
 * Keeps one status line that show redraws and clear erases; with a single file, or when standard
 * error is not a terminal, both do nothing.
 */
#include "progress.h"

#include <unistd.h>

#include <ostream>

namespace kaldex::cli {

ProgressLine::ProgressLine(std::size_t total, std::ostream& err)
    : total_(total), err_(err), active_(total > 1 && isatty(STDERR_FILENO)) {}

void ProgressLine::show(std::size_t index, const std::string& path) {
    if (!active_) return;
    // The carriage return and the erase sequence wipe the old text, so a shorter path leaves no
    // tail of a longer one.
    err_ << "\r\033[K[" << index + 1 << '/' << total_ << "] " << path << std::flush;
    shown_ = true;
}

void ProgressLine::clear() {
    if (!shown_) return;
    err_ << "\r\033[K" << std::flush;
    shown_ = false;
}

}  // namespace kaldex::cli
