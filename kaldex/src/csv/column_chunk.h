#pragma once
// One column's entries within one chunk of rows, kept in the narrowest type that holds them all
// so far: nothing but missing entries, integers, reals, true/false words, or text.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include "csv/growable_buffer.h"
#include "csv/tokenizer.h"

namespace kaldex::csv {

enum class ColumnKind : unsigned char { Empty, Integer, Real, Boolean, Text };

/// The narrowest kind that holds entries of both kinds.
ColumnKind join(ColumnKind a, ColumnKind b) noexcept;

/// Where a text entry lies in the text, and whether it is absent or needs unescaping.
struct TextSpan {
    static constexpr std::uint64_t ABSENT = std::uint64_t{1} << 63;
    static constexpr std::uint64_t ESCAPED = std::uint64_t{1} << 62;
    static constexpr std::uint64_t SIZE_MASK = ESCAPED - 1;

    std::uint64_t begin = 0;
    std::uint64_t size_and_flags = ABSENT;

    static TextSpan of(const Field& field, const char* base) noexcept;
    bool absent() const noexcept { return (size_and_flags & ABSENT) != 0; }
    bool escaped() const noexcept { return (size_and_flags & ESCAPED) != 0; }
    std::size_t size() const noexcept { return static_cast<std::size_t>(size_and_flags & SIZE_MASK); }
};

class ColumnChunk {
public:
    /// A text chunk of the given spans, one per row.
    static ColumnChunk texts(GrowableBuffer<TextSpan> spans);

    void add(const Field& field, const char* base);
    void add_missing();

    ColumnKind kind() const noexcept { return kind_; }
    std::size_t rows() const noexcept { return rows_; }
    /// The row from which text spans were recorded (earlier rows are recovered by a second scan).
    std::size_t text_from() const noexcept { return text_from_; }

    /// Integers or booleans as int64/0-1, reals as double bits; missing entries hold filler.
    const GrowableBuffer<std::uint64_t>& cells() const noexcept { return cells_; }
    /// Presence per entry of integer and boolean chunks; empty when every entry is present.
    const GrowableBuffer<std::uint8_t>& present() const noexcept { return present_; }
    const GrowableBuffer<TextSpan>& spans() const noexcept { return spans_; }

    /// Puts recovered spans of the rows before text_from() in front of the recorded ones.
    void prepend_spans(GrowableBuffer<TextSpan> earlier);
    /// Frees the entries once they have been merged.
    void release() noexcept;

private:
    bool add_real(std::string_view text);
    void become(ColumnKind kind);
    void push_cell(std::uint64_t bits);
    void mark_missing();

    ColumnKind kind_ = ColumnKind::Empty;
    std::size_t rows_ = 0;
    std::size_t text_from_ = 0;
    GrowableBuffer<std::uint64_t> cells_;
    GrowableBuffer<std::uint8_t> present_;
    GrowableBuffer<TextSpan> spans_;
};

}  // namespace kaldex::csv
