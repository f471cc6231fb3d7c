/*
 * Creates, measures and extends the variant that carries one column's decoded values. empty_values
 * picks the alternative for a physical type, and append_indexed copies dictionary entries into
 * whichever alternative out already holds. Byte strings go in through ByteArrays::push, which ends
 * in too_large once the buffer would pass its cap.
 */
#include "parquet/physical_values.h"

#include "kaldex/errors.h"

namespace kaldex::detail {

void ByteArrays::too_large() {
    // The 1 GiB in this message mirrors MAX_BYTES, so the two change together.
    fail(ErrorKind::Unsupported,
         "A Parquet column chunk decodes to more than 1 GiB of byte arrays; such files are not supported.");
}

PhysicalValues empty_values(PhysicalType type) {
    switch (type) {
        case PhysicalType::Boolean:
            return std::vector<std::uint8_t>{};
        case PhysicalType::Int32:
            return std::vector<std::int32_t>{};
        case PhysicalType::Int64:
            return std::vector<std::int64_t>{};
        case PhysicalType::Int96:
            return std::vector<Int96>{};
        case PhysicalType::Float:
            return std::vector<float>{};
        case PhysicalType::Double:
            return std::vector<double>{};
        case PhysicalType::ByteArray:
        case PhysicalType::FixedLenByteArray:
            return ByteArrays{};
    }
    // Reached only if type holds a value that no case names.
    return ByteArrays{};
}

std::size_t value_count(const PhysicalValues& values) {
    return std::visit([](const auto& v) { return v.size(); }, values);
}

void append_indexed(PhysicalValues& out, const PhysicalValues& dictionary, const std::uint32_t* indices,
                    std::size_t count) {
    const std::size_t n = value_count(dictionary);
    // Testing all indices before the copy catches a bad one while out is still unchanged, and lets
    // the loops below index without a test.
    for (std::size_t i = 0; i < count; ++i) {
        if (indices[i] >= n) corrupt("a dictionary index is beyond the dictionary");
    }
    std::visit(
        [&](auto& target) {
            using T = std::decay_t<decltype(target)>;
            // std::get throws unless the dictionary holds the same alternative as out.
            const T& dict = std::get<T>(dictionary);
            if constexpr (std::is_same_v<T, ByteArrays>) {
                for (std::size_t i = 0; i < count; ++i) target.push(dict.at(indices[i]));
            } else {
                const std::size_t base = target.size();
                target.resize(base + count);
                for (std::size_t i = 0; i < count; ++i) target[base + i] = dict[indices[i]];
            }
        },
        out);
}

}  // namespace kaldex::detail
