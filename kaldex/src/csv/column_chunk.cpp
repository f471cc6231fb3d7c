/*
 * Stores one column of a chunk and widens its kind when a new field does not fit. add classifies
 * the field, join finds a kind for both old and new values, and become converts the stored cells
 * before the new one is appended. Numbers and booleans are 64-bit patterns in Cells, with a
 * presence mask once an integer or boolean is missing, while texts go to a builder. Turning to
 * text drops the cells, so text_from_ marks the first row held as text and prepend_texts puts the
 * earlier ones in front.
 */
#include "csv/column_chunk.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "csv/field_value.h"

namespace kaldex::csv {

namespace {

const std::uint64_t NAN_BITS = std::bit_cast<std::uint64_t>(std::numeric_limits<double>::quiet_NaN());
// Texts seen before their bytes are reserved for the rest of the chunk.
constexpr std::size_t TEXT_SAMPLE = 1024;

ColumnKind kind_of(FieldClass c) noexcept {
    switch (c) {
        case FieldClass::Missing:
            return ColumnKind::Empty;
        case FieldClass::Integer:
            return ColumnKind::Integer;
        case FieldClass::Real:
            return ColumnKind::Real;
        case FieldClass::Boolean:
            return ColumnKind::Boolean;
        case FieldClass::Text:
            break;
    }
    return ColumnKind::Text;
}

}  // namespace

// The slot is borrowed memory. Placing it discards cells already stored, so it belongs before the
// first append.
void Cells::place(std::uint64_t* slot, std::size_t capacity) noexcept {
    slot_ = slot;
    slot_capacity_ = capacity;
    clear();
}

void Cells::append(std::size_t count, std::uint64_t bits) {
    if (size_ + count > capacity_) spill(size_ + count);
    std::fill(data_ + size_, data_ + size_ + count, bits);
    size_ += count;
}

void Cells::clear() noexcept {
    own_.release();
    data_ = slot_;
    capacity_ = slot_capacity_;
    size_ = 0;
}

// Cells still in a slot must be copied out, since a slot cannot grow; cells in own storage grow
// there. With 8 cells stored and 9 needed, the first branch asks for max(9, 16) = 16 cells.
void Cells::spill(std::size_t count) {
    // A slot has room for every row of its chunk, so this runs for cells without one.
    if (data_ != own_.data()) {
        GrowableBytes moved;
        moved.grow(std::max(count, 2 * size_) * sizeof(std::uint64_t));
        if (size_ > 0) std::memcpy(moved.data(), data_, size_ * sizeof(std::uint64_t));
        own_ = std::move(moved);
    } else {
        own_.grow(count * sizeof(std::uint64_t));
    }
    // Growing may move the block, so the pointer and the capacity are read again.
    data_ = static_cast<std::uint64_t*>(own_.data());
    capacity_ = own_.capacity() / sizeof(std::uint64_t);
}

// Empty gives way to the other kind, and Integer with Real gives Real. Boolean mixes with neither
// number kind: Boolean with Integer gives Text.
ColumnKind join(ColumnKind a, ColumnKind b) noexcept {
    if (a == b || b == ColumnKind::Empty) return a;
    if (a == ColumnKind::Empty) return b;
    const bool numbers =
        (a == ColumnKind::Integer || a == ColumnKind::Real) && (b == ColumnKind::Integer || b == ColumnKind::Real);
    return numbers ? ColumnKind::Real : ColumnKind::Text;
}

// An unquoted empty field is absent, while a quoted one is a text of length zero.
void push_text(TextVectorBuilder& texts, const Field& field) {
    if (field.escaped)
        texts.push(unescape(field.text));
    else if (!field.quoted && field.text.empty())
        texts.push_absent();
    else
        texts.push(field.text);
}

// No builder is created, so a chunk made this way must not be given further fields through add.
ColumnChunk ColumnChunk::texts(Array recovered) {
    ColumnChunk chunk;
    chunk.kind_ = ColumnKind::Text;
    chunk.rows_ = recovered.size();
    chunk.text_pieces_.push_back(std::move(recovered));
    return chunk;
}

void ColumnChunk::add(const Field& field) {
    if (kind_ == ColumnKind::Text) {
        push_text(*texts_, field);
        if (++rows_ - text_from_ == TEXT_SAMPLE) size_texts();
        return;
    }
    if (kind_ == ColumnKind::Real && !field.escaped && add_real(field.text)) return;
    const FieldValue v = field.escaped ? classify(unescape(field.text)) : classify(field.text);
    if (v.kind == FieldClass::Missing) return add_missing();
    const ColumnKind target = join(kind_, kind_of(v.kind));
    // Converting first keeps all cells in one representation: after integers 1 and 2, the field
    // 2.5 turns them into 1.0 and 2.0 before it is stored.
    if (target != kind_) become(target);
    switch (kind_) {
        case ColumnKind::Integer:
            push_cell(static_cast<std::uint64_t>(v.integer));
            break;
        case ColumnKind::Real:
            // An integer must become a double here, or its bits would later be read as an
            // unrelated real.
            push_cell(
                std::bit_cast<std::uint64_t>(v.kind == FieldClass::Integer ? static_cast<double>(v.integer) : v.real));
            break;
        case ColumnKind::Boolean:
            push_cell(v.boolean ? 1 : 0);
            break;
        case ColumnKind::Text:
            push_text(*texts_, field);
            break;
        case ColumnKind::Empty:
            break;
    }
    ++rows_;
}

bool ColumnChunk::add_real(std::string_view text) {
    // The common case of a real column: a plain number, which needs no other test.
    double value = 0.0;
    if (!parse_real(text, value)) return false;
    push_cell(std::bit_cast<std::uint64_t>(value));
    ++rows_;
    return true;
}

void ColumnChunk::size_texts() {
    // The texts so far, scaled to the rows still to come, with an eighth to spare: one buffer
    // instead of doublings that copy. Never more than the chunk's bytes, which hold them all.
    const std::size_t seen = texts_->byte_size();
    const std::size_t rest = expected_rows_ > rows_ ? expected_rows_ - rows_ : 0;
    // If 1,024 texts took 10,240 bytes and 3,072 rows remain, the estimate is 10,240 * 4 * 1.125 =
    // 46,080 bytes. The cap is applied while both values are doubles, before the conversion to an
    // integer size.
    const double estimate = static_cast<double>(seen) * (1.0 + static_cast<double>(rest) / TEXT_SAMPLE) * 1.125;
    const double most = static_cast<double>(expected_bytes_);
    texts_->reserve(expected_rows_ - text_from_, static_cast<std::size_t>(std::min(estimate, most)));
}

void ColumnChunk::add_missing() {
    switch (kind_) {
        case ColumnKind::Empty:
            break;
        case ColumnKind::Real:
            cells_.push_back(NAN_BITS);
            break;
        // The zero is only a placeholder that keeps cell i on row i; the mask tells it from a real
        // zero.
        case ColumnKind::Integer:
        case ColumnKind::Boolean:
            mark_missing();
            cells_.push_back(0);
            break;
        case ColumnKind::Text:
            texts_->push_absent();
            break;
    }
    ++rows_;
}

// The mask is started at the first gap: after three present rows it becomes 1, 1, 1, 0. This
// relies on rows_ not yet counting the current row.
void ColumnChunk::mark_missing() {
    if (present_.empty()) present_.append(rows_, 1);
    present_.push_back(0);
}

void ColumnChunk::become(ColumnKind kind) {
    const ColumnKind from = kind_;
    kind_ = kind;
    if (kind == ColumnKind::Text) {
        text_from_ = rows_;
        // Must precede emplace, because release also resets the builder. It leaves kind_ and rows_
        // alone.
        release();
        texts_.emplace();
        if (expected_rows_ > rows_) texts_->reserve(expected_rows_ - rows_, 0);
        return;
    }
    if (from == ColumnKind::Empty) {
        // Rows seen so far were all missing. Three of them become three NaNs in a real column, or
        // three zeros with a mask of 0, 0, 0 in the others.
        cells_.append(rows_, kind == ColumnKind::Real ? NAN_BITS : 0);
        if (kind != ColumnKind::Real && rows_ > 0) present_.append(rows_, 0);
        return;
    }
    // From integers to reals: missing entries become NaN and need no mask any more.
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const bool missing = !present_.empty() && !present_[i];
        // The cast through a signed integer keeps negative values negative. Beyond 2^53 a double
        // cannot hold every integer, so such values may be rounded.
        cells_[i] = missing ? NAN_BITS
                            : std::bit_cast<std::uint64_t>(static_cast<double>(static_cast<std::int64_t>(cells_[i])));
    }
    present_.clear();
}

// earlier should hold exactly the rows before text_from_, or the later texts shift to other rows.
// Setting text_from_ to 0 records that no row lacks its text now.
void ColumnChunk::prepend_texts(Array earlier) {
    text_pieces_.insert(text_pieces_.begin(), std::move(earlier));
    text_from_ = 0;
}

// Pieces come out in row order, the prepended ones before the builder's, and the chunk keeps none
// of them.
std::vector<Array> ColumnChunk::take_texts() {
    std::vector<Array> pieces = std::move(text_pieces_);
    if (texts_) pieces.push_back(texts_->finish(DType::Object));
    texts_.reset();
    text_pieces_.clear();
    return pieces;
}

void ColumnChunk::release() noexcept {
    cells_.clear();
    present_.clear();
    texts_.reset();
    text_pieces_.clear();
}

}  // namespace kaldex::csv
