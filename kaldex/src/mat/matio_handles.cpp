#include "mat/matio_handles.h"

namespace kaldex::mat {

namespace {

// The innermost capture scope of this thread; matio's log hook has no user pointer.
thread_local MatioMessages* active_capture = nullptr;

void capture_log_line(int /*level*/, char* message) {
    if (active_capture && message) active_capture->append(message);
}

}  // namespace

MatioMessages::MatioMessages(bool install_hook) : outer_(active_capture) {
    if (install_hook) Mat_LogInitFunc("kaldex", capture_log_line);
    active_capture = this;
}

MatioMessages::~MatioMessages() {
    active_capture = outer_;
}

void MatioMessages::append(const char* message) {
    if (!text_.empty()) text_ += "; ";
    text_ += message;
}

}  // namespace kaldex::mat
