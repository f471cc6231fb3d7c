#pragma once
// RAII owners of HDF5 identifiers and the boundary where HDF5 failures become kaldex::Error.
//
// Usage:
//     h5::QuietErrors quiet;                         // HDF5 quiet and confined to the file
//     h5::File file(H5Fopen(name, H5F_ACC_RDONLY, H5P_DEFAULT), "Unable to open file");
//     h5::Dataset data(H5Dopen2(file.get(), "x", H5P_DEFAULT), "Unable to open dataset 'x'");
//     h5::check(H5Dread(...), "Unable to read dataset 'x'");
//
// A constructor given a negative identifier throws at once, so a handle that exists is valid
// (or empty after a move). Identifiers of predefined types (H5T_NATIVE_DOUBLE, ...) are never
// owned: pass them as plain hid_t.

#include <hdf5.h>

#include <string>
#include <string_view>
#include <utility>

#include "kaldex/errors.h"

namespace kaldex::h5 {

/// Puts HDF5 in the state every reader relies on, before its first call: no automatic printing
/// of error stacks (they become our messages instead), no loading of filter plugins (a filter
/// the library lacks would make it load every library in its plugin folder), and no traversal
/// of external links (they lead to other files). These hold for the rest of the process; in
/// particular printing is never switched back on, or libhdf5 prints its own complaints about a
/// damaged file when the process exits. Every public entry point that calls HDF5 holds one.
class QuietErrors {
  public:
    QuietErrors();
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;
};

/// The current thread's HDF5 error stack as one line, outermost call first, the frames'
/// descriptions joined by "; " ("" when the stack is empty). Does not clear the stack.
std::string error_stack_text();

/// Throws kaldex::Error(kind, "{context} ({HDF5's error-stack text})") and clears the stack.
[[noreturn]] void raise(std::string_view context, ErrorKind kind = ErrorKind::Format);

/// Returns status when it is not negative, otherwise raises with context.
inline herr_t check(herr_t status, std::string_view context) {
    if (status < 0) raise(context);
    return status;
}
/// Returns a tri-state answer as bool (positive = true), raising on a negative answer.
inline bool check_tri(htri_t answer, std::string_view context) {
    if (answer < 0) raise(context);
    return answer > 0;
}
/// Returns a size or count when it is not negative, otherwise raises.
inline hssize_t check_size(hssize_t size, std::string_view context) {
    if (size < 0) raise(context);
    return size;
}

/// Owns one HDF5 identifier and closes it with Close.
template <herr_t (*Close)(hid_t)>
class Handle {
  public:
    Handle() noexcept = default;
    /// Takes ownership of id; a negative id raises with context (HDF5 reported a failure).
    Handle(hid_t id, std::string_view context) : id_(id) {
        if (id_ < 0) raise(context);
    }
    ~Handle() { reset(); }

    Handle(Handle&& other) noexcept : id_(std::exchange(other.id_, H5I_INVALID_HID)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            id_ = std::exchange(other.id_, H5I_INVALID_HID);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    hid_t get() const noexcept { return id_; }
    explicit operator bool() const noexcept { return id_ >= 0; }
    /// Gives up ownership without closing.
    hid_t release() noexcept { return std::exchange(id_, H5I_INVALID_HID); }
    /// Closes now (a failure to close is ignored: nothing can be done about it here).
    void reset() noexcept {
        if (id_ >= 0) Close(id_);
        id_ = H5I_INVALID_HID;
    }

  private:
    hid_t id_ = H5I_INVALID_HID;
};

using File = Handle<H5Fclose>;
using Group = Handle<H5Gclose>;
using Dataset = Handle<H5Dclose>;
using Dataspace = Handle<H5Sclose>;
using Datatype = Handle<H5Tclose>;
using Attribute = Handle<H5Aclose>;
using PropertyList = Handle<H5Pclose>;
/// Any object opened with H5Oopen (group, dataset or named datatype).
using Object = Handle<H5Oclose>;

/// Memory that HDF5 allocated for variable-length data (strings, sequences) read into a buffer;
/// freed with H5Dvlen_reclaim when the guard goes, so every exit path releases it.
class VlenReclaim {
  public:
    VlenReclaim(hid_t memory_type, hid_t memory_space, void* buffer) noexcept
        : type_(memory_type), space_(memory_space), buffer_(buffer) {}
    ~VlenReclaim() {
        if (buffer_) H5Dvlen_reclaim(type_, space_, H5P_DEFAULT, buffer_);
    }
    VlenReclaim(const VlenReclaim&) = delete;
    VlenReclaim& operator=(const VlenReclaim&) = delete;

  private:
    hid_t type_;
    hid_t space_;
    void* buffer_;
};

}  // namespace kaldex::h5
