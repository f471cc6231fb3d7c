#include "mat/matio_handles.h"

#include <hdf5.h>

namespace kaldex::mat {

namespace {

// The innermost capture scope of this thread; matio's log hook has no user pointer.
thread_local MatioMessages* active_capture = nullptr;

void capture_log_line(int /*level*/, char* message) {
    if (active_capture && message) active_capture->append(message);
}

}  // namespace

MatioMessages::MatioMessages(bool install_hook) : outer_(active_capture) {
    if (install_hook) {
        Mat_LogInitFunc("kaldex", capture_log_line);
        // matio's log set-up also hands HDF5's error stacks to its log, which turns HDF5's
        // automatic error printing back on (libhdf5 then complains on stderr at exit about
        // memory a damaged file left behind). We read v7.3 files ourselves: keep HDF5 quiet.
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    }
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
