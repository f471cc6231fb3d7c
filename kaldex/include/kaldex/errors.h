#pragma once
// Every Kaldex failure is a kaldex::Error whose what() is the user-facing message.

#include <stdexcept>
#include <string>
#include <string_view>

namespace kaldex {

enum class ErrorKind {
    NotFound,      // a path that does not exist
    Key,           // a variable, column, field, store key or quantity that does not exist
    InvalidValue,  // an argument or a file content with a value that cannot be used
    WrongType,     // a value of the wrong kind
    Format,        // a file that its reader or library cannot parse
    IO,            // the operating system refused a read or write
    Exists,        // an output that exists and may not be replaced
    Unsupported,   // a feature or file kind this build cannot handle
};

class Error : public std::runtime_error {
  public:
    Error(ErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    ErrorKind kind() const noexcept { return kind_; }
    /// The kind's name as the folder conversions print it ("FileNotFoundError", "ValueError", ...).
    std::string_view kind_name() const noexcept;

  private:
    ErrorKind kind_;
};

std::string_view error_kind_name(ErrorKind kind) noexcept;

[[noreturn]] void fail(ErrorKind kind, const std::string& message);

}  // namespace kaldex
