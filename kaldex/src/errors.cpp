/*
 * Gives error kinds printable names, mostly those of Python's built-in exceptions, and throws
 * Error from one helper.
 */
#include "kaldex/errors.h"

namespace kaldex {

std::string_view error_kind_name(ErrorKind kind) noexcept {
    switch (kind) {
        case ErrorKind::NotFound:
            return "FileNotFoundError";
        case ErrorKind::Key:
            return "KeyError";
        case ErrorKind::InvalidValue:
            return "ValueError";
        case ErrorKind::WrongType:
            return "TypeError";
        case ErrorKind::Format:
            return "FormatError";
        case ErrorKind::IO:
            return "OSError";
        case ErrorKind::Exists:
            return "FileExistsError";
        case ErrorKind::Unsupported:
            return "NotImplementedError";
    }
    return "Error";
}

// Derived from the stored kind on each call, so both functions agree.
std::string_view Error::kind_name() const noexcept {
    return error_kind_name(kind_);
}

// Leaves only by throwing, so statements after a call are not reached.
void fail(ErrorKind kind, const std::string& message) {
    throw Error(kind, message);
}

}  // namespace kaldex
