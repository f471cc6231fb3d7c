#pragma once
// The progress line of a read of several files: "[k/n] FILE" on standard error, rewritten in
// place, only when standard error is a terminal (never in a pipe or a log).

#include <cstddef>
#include <iosfwd>
#include <string>

namespace kaldex::cli {

class ProgressLine {
  public:
    ProgressLine(std::size_t total, std::ostream& err);
    ~ProgressLine() { clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    /// Shows that file number index (from 0) is being read.
    void show(std::size_t index, const std::string& path);
    /// Removes the line, before anything else is written.
    void clear();

  private:
    std::size_t total_;
    std::ostream& err_;
    bool active_;
    bool shown_ = false;
};

}  // namespace kaldex::cli
