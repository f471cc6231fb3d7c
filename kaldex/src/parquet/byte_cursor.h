#pragma once
// A bounded reader over bytes from a file: every read is checked against what remains, so a
// length or count taken from the file can never walk past the end of its buffer.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "kaldex/errors.h"

namespace kaldex::detail {

[[noreturn]] inline void corrupt(const std::string& what) {
    fail(ErrorKind::Format, "Corrupt Parquet file: " + what);
}

template <class T>
T load_le(const std::uint8_t* p) noexcept {
    T v;
    std::memcpy(&v, p, sizeof(T));  // the supported targets are little-endian, as Parquet is
    return v;
}

class ByteCursor {
  public:
    ByteCursor() = default;
    ByteCursor(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
    explicit ByteCursor(std::span<const std::uint8_t> bytes) : ByteCursor(bytes.data(), bytes.size()) {}

    std::size_t remaining() const noexcept { return static_cast<std::size_t>(end_ - p_); }
    bool at_end() const noexcept { return p_ == end_; }
    const std::uint8_t* position() const noexcept { return p_; }

    void require(std::size_t n, const char* what) const {
        if (n > remaining()) corrupt(std::string(what) + " runs past the end of its data");
    }
    std::uint8_t byte(const char* what = "a value") {
        require(1, what);
        return *p_++;
    }
    template <class T>
    T fixed(const char* what = "a value") {
        require(sizeof(T), what);
        T v = load_le<T>(p_);
        p_ += sizeof(T);
        return v;
    }
    /// n bytes as a span into the buffer; the cursor moves past them.
    std::span<const std::uint8_t> take(std::size_t n, const char* what) {
        require(n, what);
        std::span<const std::uint8_t> out(p_, n);
        p_ += n;
        return out;
    }
    void skip(std::size_t n, const char* what) { take(n, what); }
    /// An unsigned LEB128 varint of at most 64 bits.
    std::uint64_t varint(const char* what = "a varint") {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t b = byte(what);
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if ((b & 0x80) == 0) return v;
        }
        corrupt(std::string(what) + " is longer than ten bytes");
    }
    std::int64_t zigzag(const char* what = "a varint") {
        const std::uint64_t u = varint(what);
        return static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
    }

  private:
    const std::uint8_t* p_ = nullptr;
    const std::uint8_t* end_ = nullptr;
};

inline std::string_view as_chars(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace kaldex::detail
