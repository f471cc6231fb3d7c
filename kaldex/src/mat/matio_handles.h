#pragma once
// Owning handles for matio's file and variable objects, and the scope that captures matio's
// messages so that they reach the caller inside a Kaldex error instead of standard error.

#include <matio.h>

#include <memory>
#include <string>

namespace kaldex::mat {

struct MatCloser {
    void operator()(mat_t* file) const noexcept { Mat_Close(file); }
};
struct MatVarFreer {
    void operator()(matvar_t* var) const noexcept { Mat_VarFree(var); }
};

using MatFileHandle = std::unique_ptr<mat_t, MatCloser>;
using MatVarHandle = std::unique_ptr<matvar_t, MatVarFreer>;

/// While alive, matio's log lines on this thread are collected here (and printed nowhere).
/// The hook itself is process-wide: the scope that installs it must be alive before scopes on
/// other threads (install_hook false) start.
class MatioMessages {
  public:
    explicit MatioMessages(bool install_hook = true);
    ~MatioMessages();
    MatioMessages(const MatioMessages&) = delete;
    MatioMessages& operator=(const MatioMessages&) = delete;

    /// The collected lines joined by "; " (empty when matio said nothing).
    const std::string& text() const noexcept { return text_; }
    void append(const char* message);

  private:
    std::string text_;
    MatioMessages* outer_;
};

}  // namespace kaldex::mat
