#pragma once
// One column's entries within one chunk of rows, kept in the narrowest type that holds them all
// so far: nothing but missing entries, integers, reals, true/false words, or text.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "csv/field_value.h"
#include "csv/growable_buffer.h"
#include "csv/tokenizer.h"
#include "kaldex/array.h"

namespace kaldex::csv {

enum class ColumnKind : unsigned char { Empty, Integer, Real, Boolean, Text };

/// The narrowest kind that holds entries of both kinds.
ColumnKind join(ColumnKind a, ColumnKind b) noexcept;

/// Adds a field's text to a text vector: an empty unquoted field is absent.
void push_text(TextVectorBuilder& texts, const Field& field);

/// A chunk's cells: written straight into a slot of the finished column when one is given (the
/// slot holds as many cells as the chunk can have rows), into storage of their own otherwise.
class Cells {
  public:
    /// Writes from now on into slot, which holds capacity cells.
    void place(std::uint64_t* slot, std::size_t capacity) noexcept;

    void push_back(std::uint64_t bits) {
        if (size_ == capacity_) spill(size_ + 1);
        data_[size_++] = bits;
    }
    void append(std::size_t count, std::uint64_t bits);
    std::uint64_t& operator[](std::size_t i) noexcept { return data_[i]; }
    const std::uint64_t* data() const noexcept { return data_; }
    const std::uint64_t* begin() const noexcept { return data_; }
    const std::uint64_t* end() const noexcept { return data_ + size_; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    /// Drops the cells (the slot, if any, is written from its start again).
    void clear() noexcept;

  private:
    /// Moves the cells to storage of their own that holds at least count.
    void spill(std::size_t count);

    std::uint64_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::uint64_t* slot_ = nullptr;
    std::size_t slot_capacity_ = 0;
    GrowableBytes own_;
};

class ColumnChunk {
  public:
    /// A text chunk of the given texts, one per row.
    static ColumnChunk texts(Array recovered);

    /// How many rows and bytes the chunk may hold at the most, so that texts can be sized once.
    void expect_rows(std::size_t rows, std::size_t bytes) noexcept {
        expected_rows_ = rows;
        expected_bytes_ = bytes;
    }
    /// Numbers go straight into slot, room for expected rows (see Cells).
    void place(std::uint64_t* slot) noexcept { cells_.place(slot, expected_rows_); }

    void add(const Field& field);
    void add_missing();
    /// For a column of integers or reals: the number at begin when it makes up the whole field,
    /// added as add() would; returns where the field ends, or null (nothing added) otherwise.
    const char* add_number(const char* begin, const char* end, const Tokenizer& tokenizer);

    ColumnKind kind() const noexcept { return kind_; }
    std::size_t rows() const noexcept { return rows_; }
    /// The row from which texts were recorded (earlier rows are recovered by a second scan).
    std::size_t text_from() const noexcept { return text_from_; }

    /// Integers or booleans as int64/0-1, reals as double bits; missing entries hold filler.
    const Cells& cells() const noexcept { return cells_; }
    /// Presence per entry of integer and boolean chunks; empty when every entry is present.
    const GrowableBuffer<std::uint8_t>& present() const noexcept { return present_; }

    /// Puts the recovered texts of the rows before text_from() in front of the recorded ones.
    void prepend_texts(Array earlier);
    /// The texts of a text chunk, in row order; the chunk keeps none.
    std::vector<Array> take_texts();
    /// Frees the entries once they have been merged.
    void release() noexcept;

  private:
    bool add_real(std::string_view text);
    void become(ColumnKind kind);
    void push_cell(std::uint64_t bits);
    void mark_missing();
    void size_texts();

    ColumnKind kind_ = ColumnKind::Empty;
    std::size_t rows_ = 0;
    std::size_t text_from_ = 0;
    std::size_t expected_rows_ = 0;
    std::size_t expected_bytes_ = 0;
    Cells cells_;
    GrowableBuffer<std::uint8_t> present_;
    std::optional<TextVectorBuilder> texts_;  // made when the chunk turns to text
    std::vector<Array> text_pieces_;          // recovered texts, before those of texts_
};

// Inline: these run once for every number of a table.
inline void ColumnChunk::push_cell(std::uint64_t bits) {
    cells_.push_back(bits);
    if (!present_.empty()) present_.push_back(1);
}

inline const char* ColumnChunk::add_number(const char* begin, const char* end, const Tokenizer& tokenizer) {
    const char* stop = nullptr;
    std::uint64_t bits = 0;
    if (kind_ == ColumnKind::Real) {
        double value = 0.0;
        stop = real_prefix(begin, end, value);
        bits = std::bit_cast<std::uint64_t>(value);
    } else if (kind_ == ColumnKind::Integer) {
        std::int64_t value = 0;
        stop = integer_prefix(begin, end, value);
        bits = static_cast<std::uint64_t>(value);
    }
    if (stop == nullptr || !tokenizer.ends_field(stop)) return nullptr;
    push_cell(bits);
    ++rows_;
    return stop;
}

}  // namespace kaldex::csv
