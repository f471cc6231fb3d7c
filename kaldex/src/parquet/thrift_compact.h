#pragma once
// The Thrift compact protocol, as far as Parquet metadata needs it: a reader that walks structs
// field by field (skipping what it does not know, with a nesting limit) and a matching writer.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "parquet/byte_cursor.h"

namespace kaldex::detail {

enum class CompactType : std::uint8_t {
    Stop = 0,
    True = 1,
    False = 2,
    Byte = 3,
    I16 = 4,
    I32 = 5,
    I64 = 6,
    Double = 7,
    Binary = 8,
    List = 9,
    Set = 10,
    Map = 11,
    Struct = 12,
};

class CompactReader {
  public:
    explicit CompactReader(ByteCursor& in) : in_(in) {}

    /// Calls on_field(id, type) for every field of the struct at the cursor; on_field must read
    /// the field's value (with the readers below) or return false to have it skipped.
    void read_struct(const std::function<bool(int, CompactType)>& on_field);

    bool boolean(CompactType type) const { return type == CompactType::True; }
    std::int32_t i32();
    /// An integer of any width (a Byte field is one raw byte, the others zigzag varints).
    std::int64_t integer(CompactType type);
    std::int64_t i64() { return in_.zigzag("a metadata integer"); }
    double real() { return in_.fixed<double>("a metadata real"); }
    std::string binary();
    /// A list header: the element count (checked against the bytes left) and element type.
    std::size_t list(CompactType& element_type);
    void skip(CompactType type);

  private:
    void enter();
    ByteCursor& in_;
    int depth_ = 0;
};

class CompactWriter {
  public:
    std::vector<std::uint8_t>& bytes() { return out_; }

    void begin_struct() { last_ids_.push_back(0); }
    void end_struct();  // writes the stop byte
    void field(int id, CompactType type);
    void field_bool(int id, bool value);
    void field_i32(int id, std::int32_t value);
    void field_i64(int id, std::int64_t value);
    void field_binary(int id, std::string_view value);
    void list_header(std::size_t size, CompactType element_type);
    void i32(std::int32_t value) { varint(zig(value)); }
    void binary(std::string_view value);

  private:
    static std::uint64_t zig(std::int64_t v) {
        return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
    }
    void varint(std::uint64_t v);
    std::vector<std::uint8_t> out_;
    std::vector<int> last_ids_;
};

}  // namespace kaldex::detail
