#pragma once
// Decoded values of one leaf column in their physical type, before any logical conversion.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "parquet/metadata.h"

namespace kaldex::detail {

/// Variable-length (or fixed-length) byte strings packed into one buffer.
struct ByteArrays {
    std::string bytes;
    std::vector<std::uint64_t> ends;  // end offset of each entry

    std::size_t size() const noexcept { return ends.size(); }
    std::string_view at(std::size_t i) const noexcept {
        const std::uint64_t begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(bytes).substr(begin, ends[i] - begin);
    }
    void push(std::string_view s) {
        // Dictionary indices and delta prefixes can make a few bytes decode to any length;
        // one column chunk may not grow past this.
        if (s.size() > MAX_BYTES - bytes.size()) too_large();
        bytes.append(s);
        ends.push_back(bytes.size());
    }

    static constexpr std::size_t MAX_BYTES = std::size_t{1} << 30;
    [[noreturn]] static void too_large();
};

using Int96 = std::array<std::uint32_t, 3>;

using PhysicalValues = std::variant<std::vector<std::uint8_t>,  // BOOLEAN, one byte each
                                    std::vector<std::int32_t>, std::vector<std::int64_t>, std::vector<Int96>,
                                    std::vector<float>, std::vector<double>,
                                    ByteArrays>;  // BYTE_ARRAY and FIXED_LEN_BYTE_ARRAY

PhysicalValues empty_values(PhysicalType type);
std::size_t value_count(const PhysicalValues& values);

/// Appends values[indices[i]] for every index (dictionary decoding); indices are checked.
void append_indexed(PhysicalValues& out, const PhysicalValues& dictionary, const std::uint32_t* indices,
                    std::size_t count);

}  // namespace kaldex::detail
