/*
 * Reads and writes Thrift compact-protocol metadata. On the reading side, read_struct walks a
 * struct's fields and hands each to a callback, and skip consumes a refused value, recursing
 * through containers and back into read_struct. The nesting depth is shared by these recursive
 * calls. On the writing side, begin_struct and end_struct must bracket the field calls, because
 * field ids are stored relative to the previous id in the same struct.
 */
#include "parquet/thrift_compact.h"

#include <limits>

namespace kaldex::detail {

namespace {
// Parquet metadata nests a handful of levels; anything deeper is hostile.
constexpr int MAX_DEPTH = 32;

// Accepts 0 to 12; the nibbles 13 to 15 match no enumerator and would otherwise reach the switch
// in skip.
CompactType checked_type(std::uint8_t nibble) {
    if (nibble > static_cast<std::uint8_t>(CompactType::Struct)) corrupt("unknown Thrift field type");
    return static_cast<CompactType>(nibble);
}
}  // namespace

// Each call needs a matching --depth_ on normal exit, so that siblings do not add up as nesting.
void CompactReader::enter() {
    if (++depth_ > MAX_DEPTH) corrupt("metadata nested too deeply");
}

// The callback must consume the whole value before returning true and nothing before returning
// false, or the next header is read from the wrong byte.
void CompactReader::read_struct(const std::function<bool(int, CompactType)>& on_field) {
    enter();
    int last_id = 0;
    for (;;) {
        const std::uint8_t header = in_.byte("a metadata field");
        const CompactType type = checked_type(header & 0x0f);
        if (type == CompactType::Stop) break;
        const int delta = header >> 4;
        // A non-zero high nibble is the step from the previous id; zero means that the full id
        // follows. After field 1, header 0x35 gives id 4 with type I32.
        const int id = delta != 0 ? last_id + delta : static_cast<int>(in_.zigzag("a field id"));
        last_id = id;
        if (!on_field(id, type)) skip(type);
    }
    --depth_;
}

std::int32_t CompactReader::i32() {
    const std::int64_t v = in_.zigzag("a metadata integer");
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        corrupt("a 32-bit metadata integer is out of range");
    return static_cast<std::int32_t>(v);
}

// The raw byte goes through int8_t so that 0xFF comes back as -1, not 255.
std::int64_t CompactReader::integer(CompactType type) {
    if (type == CompactType::Byte) return static_cast<std::int8_t>(in_.byte("a metadata byte"));
    return in_.zigzag("a metadata integer");
}

std::string CompactReader::binary() {
    const std::uint64_t n = in_.varint("a metadata string length");
    if (n > in_.remaining()) corrupt("a metadata string runs past the end of its data");
    return std::string(as_chars(in_.take(static_cast<std::size_t>(n), "a metadata string")));
}

// The low nibble is the element type and the high nibble the count, with 15 meaning that the count
// follows as a varint. For example, 0x35 announces three I32 elements.
std::size_t CompactReader::list(CompactType& element_type) {
    const std::uint8_t header = in_.byte("a list header");
    element_type = checked_type(header & 0x0f);
    std::uint64_t n = header >> 4;
    if (n == 15) n = in_.varint("a list size");
    // Every element takes at least one byte, so a longer list cannot be real.
    if (n > in_.remaining()) corrupt("a metadata list claims more elements than bytes remain");
    return static_cast<std::size_t>(n);
}

void CompactReader::skip(CompactType type) {
    switch (type) {
        case CompactType::True:
        // A boolean field's value is its type nibble, so no bytes follow the header.
        case CompactType::False:
            return;
        case CompactType::Byte:
            in_.skip(1, "a metadata byte");
            return;
        case CompactType::I16:
        case CompactType::I32:
        case CompactType::I64:
            in_.varint();
            return;
        case CompactType::Double:
            in_.skip(8, "a metadata real");
            return;
        case CompactType::Binary:
            binary();
            return;
        case CompactType::List:
        case CompactType::Set: {
            CompactType element;
            const std::size_t n = list(element);
            enter();
            for (std::size_t i = 0; i < n; ++i) {
                // Unlike a boolean field, a boolean list element occupies a byte of its own.
                if (element == CompactType::True || element == CompactType::False)
                    in_.skip(1, "a list element");
                else
                    skip(element);
            }
            --depth_;
            return;
        }
        case CompactType::Map: {
            const std::uint64_t n = in_.varint("a map size");
            // An empty map ends after its size; reading a kinds byte here would eat into the next
            // field.
            if (n == 0) return;
            if (n > in_.remaining()) corrupt("a metadata map claims more entries than bytes remain");
            const std::uint8_t kinds = in_.byte("a map header");
            const CompactType key = checked_type(kinds >> 4);
            const CompactType value = checked_type(kinds & 0x0f);
            enter();
            for (std::uint64_t i = 0; i < n; ++i) {
                skip(key);
                skip(value);
            }
            --depth_;
            return;
        }
        case CompactType::Struct:
            read_struct([](int, CompactType) { return false; });
            return;
        case CompactType::Stop:
            corrupt("unexpected Thrift stop field");
    }
}

// Emits seven bits at a time, lowest first, with the top bit marking that more follow: 300 becomes
// 0xAC 0x02.
void CompactWriter::varint(std::uint64_t v) {
    while (v >= 0x80) {
        out_.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    out_.push_back(static_cast<std::uint8_t>(v));
}

void CompactWriter::end_struct() {
    out_.push_back(0);
    // Restores the enclosing struct's last id, from which its next field's delta is counted.
    last_ids_.pop_back();
}

// Needs an open struct, as last_ids_ must not be empty. After id 1, an I32 field with id 4 is the
// single byte 0x35, while id 20 is too far for the nibble and becomes 0x05 0x28.
void CompactWriter::field(int id, CompactType type) {
    int& last = last_ids_.back();
    const int delta = id - last;
    if (delta > 0 && delta <= 15) {
        out_.push_back(static_cast<std::uint8_t>((delta << 4) | static_cast<int>(type)));
    } else {
        out_.push_back(static_cast<std::uint8_t>(type));
        varint(zig(id));
    }
    last = id;
}

void CompactWriter::field_bool(int id, bool value) {
    field(id, value ? CompactType::True : CompactType::False);
}

void CompactWriter::field_i32(int id, std::int32_t value) {
    field(id, CompactType::I32);
    varint(zig(value));
}

void CompactWriter::field_i64(int id, std::int64_t value) {
    field(id, CompactType::I64);
    varint(zig(value));
}

void CompactWriter::field_binary(int id, std::string_view value) {
    field(id, CompactType::Binary);
    binary(value);
}

void CompactWriter::binary(std::string_view value) {
    varint(value.size());
    out_.insert(out_.end(), value.begin(), value.end());
}

void CompactWriter::list_header(std::size_t size, CompactType element_type) {
    // Fifteen itself takes the long form, since the nibble 15 tells list to read a varint.
    if (size < 15) {
        out_.push_back(static_cast<std::uint8_t>((size << 4) | static_cast<std::size_t>(element_type)));
    } else {
        out_.push_back(static_cast<std::uint8_t>(0xf0 | static_cast<int>(element_type)));
        varint(size);
    }
}

}  // namespace kaldex::detail
