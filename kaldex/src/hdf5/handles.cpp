#include "hdf5/handles.h"

#include <mutex>

namespace kaldex::h5 {

namespace {

/// Traversal of an external link, whatever file it names: refused.
hid_t refuse_external_link(const char*, hid_t, const void*, std::size_t, hid_t, hid_t) {
    H5Epush2(H5E_DEFAULT, __FILE__, __func__, __LINE__, H5E_ERR_CLS, H5E_LINK, H5E_CANTOPENOBJ,
             "external links to other files are not followed");
    return H5I_INVALID_HID;
}

void confine_library() {
    H5PLset_loading_state(0);
    // Registering a class under the external links' own type replaces the library's class.
    static const H5L_class_t no_external_links = {H5L_LINK_CLASS_T_VERS,
                                                  H5L_TYPE_EXTERNAL,
                                                  "external link (not followed)",
                                                  nullptr,
                                                  nullptr,
                                                  nullptr,
                                                  refuse_external_link,
                                                  nullptr,
                                                  nullptr};
    H5Lregister(&no_external_links);
}

}  // namespace

QuietErrors::QuietErrors() {
    static std::once_flag confined;
    std::call_once(confined, confine_library);
    // A thread-safe libhdf5 keeps the printing setting per thread: once for each thread.
    thread_local const bool silenced = H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr) >= 0;
    static_cast<void>(silenced);
}

namespace {

/// A frame's description as one line: HDF5 stamps some with the wall-clock time (ending in a
/// line break), which says nothing about the file, so that field goes and white space folds.
std::string one_line(std::string text) {
    const auto time = text.find("time = ");
    if (time != std::string::npos) {
        const auto end = text.find(", ", time);
        text.erase(time, end == std::string::npos ? std::string::npos : end + 2 - time);
    }
    std::string out;
    for (char c : text) {
        const bool blank = static_cast<unsigned char>(c) < 0x20 || c == ' ';
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == ':' || out.back() == ',')) out.pop_back();
    return out;
}

herr_t collect_frame(unsigned, const H5E_error2_t* frame, void* data) {
    auto& text = *static_cast<std::string*>(data);
    std::string description = one_line(frame->desc ? frame->desc : "");
    if (description.empty()) {
        // Some frames carry only the minor message number ("file signature not found").
        char minor[256] = {};
        if (H5Eget_msg(frame->min_num, nullptr, minor, sizeof minor) > 0) description = minor;
    }
    if (description.empty()) return 0;
    if (!text.empty()) text += "; ";
    text += description;
    return 0;
}

}  // namespace

std::string error_stack_text() {
    std::string text;
    H5Ewalk2(H5E_DEFAULT, H5E_WALK_DOWNWARD, collect_frame, &text);
    return text;
}

void raise(std::string_view context, ErrorKind kind) {
    const std::string stack = error_stack_text();
    H5Eclear2(H5E_DEFAULT);
    std::string message(context);
    if (!stack.empty()) message += " (" + stack + ")";
    fail(kind, message);
}

}  // namespace kaldex::h5
