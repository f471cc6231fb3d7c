/*
 * Converts one column's decoded physical values into a finished Array or into a buffer the caller
 * owns, guided by a LeafKind. Both routes pair the densely stored values with row entries by
 * walking the definition levels in for_entries. leaf_array first tries to move the vector
 * untouched and otherwise converts it by meaning; leaf_values_into covers a subset of fixed-width
 * meanings and returns false for the rest, so a change to a conversion has to be made for both.
 * The kind must match the physical type held in the variant, because std::get throws on any other
 * alternative.
 */
#include "parquet/leaf_values.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "kaldex/value.h"
#include "parquet/byte_cursor.h"

namespace kaldex::detail {

namespace {

using M = LeafKind::Meaning;
// 24 * 3600 seconds times 10^9 nanoseconds.
constexpr std::int64_t NS_PER_DAY = 86'400'000'000'000;
// Julian day number of 1970-01-01, so Julian day 2,440,589 is day 1 of the Unix epoch.
constexpr std::int64_t UNIX_EPOCH_JULIAN_DAY = 2'440'588;

/// Calls put(entry, value_index) for each present entry and gap(entry) for each missing one.
template <class Put, class Gap>
std::size_t for_entries(std::size_t values, const RowLayout& layout, Put&& put, Gap&& gap) {
    // Without levels nothing can be missing, so entry and value indexes coincide.
    if (!layout.def) {
        for (std::size_t k = 0; k < values; ++k) put(k, k);
        return values;
    }
    const auto& def = *layout.def;
    const auto full = static_cast<std::uint8_t>(layout.max_def);
    std::size_t k = 0;
    for (std::size_t i = 0; i < def.size(); ++i) {
        // Only the full level marks a value; any lower one means that the leaf or one of its
        // ancestors is null or empty. With max_def 2 and levels {2, 0, 2, 1} the calls are put(0,
        // 0), gap(1), put(2, 1), gap(3), and the result is 4.
        if (def[i] == full) {
            // Checked before put, so the callbacks can index the values with k without a check of
            // their own. Surplus values raise no error and are simply left over.
            if (k >= values) corrupt("a column chunk holds fewer values than its levels declare");
            put(i, k++);
        } else {
            gap(i);
        }
    }
    return def.size();
}

// Must agree with what for_entries returns, since the output buffers are sized with it before the
// walk.
std::size_t entry_count(std::size_t values, const RowLayout& layout) {
    return layout.def ? layout.def->size() : values;
}

/// Writes one converted value per entry into out; a missing entry gets zero.
template <class Out, class In, class F>
void fill_fixed(Out* out, const std::vector<In>& in, const RowLayout& layout, F&& convert) {
    // The dense case is a plain loop with no level test per element. In both cases out needs room
    // for entry_count elements.
    if (!layout.def) {
        for (std::size_t k = 0; k < in.size(); ++k) out[k] = convert(in[k]);
    } else {
        for_entries(
            in.size(), layout, [&](std::size_t i, std::size_t k) { out[i] = convert(in[k]); },
            [&](std::size_t i) { out[i] = Out{}; });
    }
}

// Allocates the output, fills it through fill_fixed and hands the vector over to the array.
template <class Out, class In, class F>
Array fixed_array(DType dtype, const std::vector<In>& in, const RowLayout& layout, F&& convert) {
    std::vector<Out> out(entry_count(in.size(), layout));
    fill_fixed(out.data(), in, layout, convert);
    return Array::from_vector(dtype, std::move(out));
}

// visit_fixed_dtype turns the runtime dtype into a compile-time storage type. The constexpr test
// drops non-integral storage types, for which nothing at all is written, so the caller has to
// check is_integer first.
template <class In>
void integers_into(DType dtype, const std::vector<In>& v, const RowLayout& layout, void* out) {
    visit_fixed_dtype(dtype, [&](auto tag) {
        using Out = storage_t<decltype(tag)::value>;
        if constexpr (std::is_integral_v<Out>)
            fill_fixed(static_cast<Out*>(out), v, layout, [](In x) { return static_cast<Out>(x); });
    });
}

// The cast also gives signed storage its annotated meaning: an int32 of -1 read as UInt32 becomes
// 4,294,967,295.
template <class Out, class In>
Array same_array(DType dtype, const std::vector<In>& in, const RowLayout& layout) {
    return fixed_array<Out>(dtype, in, layout, [](In v) { return static_cast<Out>(v); });
}

// make receives the value index, not the entry index. A gap writes nothing, so a missing entry
// keeps the default-constructed Value.
template <class F>
Array value_array(std::size_t values, const RowLayout& layout, F&& make) {
    std::vector<Value> out(entry_count(values, layout));
    for_entries(
        values, layout, [&](std::size_t i, std::size_t k) { out[i] = make(k); }, [](std::size_t) {});
    return Array::from_values(std::move(out));
}

/// Moves a vector that needs no conversion into an array.
template <class T>
std::optional<Array> moved(DType dtype, PhysicalValues& values, const RowLayout& layout) {
    auto* v = std::get_if<std::vector<T>>(&values);
    // Levels force the converting path even when no entry is missing, since only a walk could
    // tell. When nullopt is returned the values are still intact, and leaf_array goes on to use
    // them.
    if (layout.def || !v) return std::nullopt;
    return Array::from_vector(dtype, std::move(*v));
}

// Multiplies a count of units up to nanoseconds; 20,000 days times NS_PER_DAY gives
// 1,728,000,000,000,000,000, which fits. A product equal to NOT_A_TIME is refused too, so that no
// stored time can be mistaken for that marker.
std::int64_t scaled_time(std::int64_t v, std::int64_t factor) {
    std::int64_t out;
    if (__builtin_mul_overflow(v, factor, &out) || out == NOT_A_TIME)
        fail(ErrorKind::InvalidValue, "A Parquet timestamp is outside the nanosecond date-time range.");
    return out;
}

// The first two words hold the nanoseconds within the day, low word first, and the third holds the
// Julian day. {5, 0, 2,440,589} becomes 86,400,000,000,005.
std::int64_t int96_ns(const Int96& v) {
    const std::uint64_t nanos = (std::uint64_t{v[1]} << 32) | v[0];
    const std::int64_t days = static_cast<std::int64_t>(v[2]) - UNIX_EPOCH_JULIAN_DAY;
    std::int64_t out;
    // The day product and the added nanoseconds can each overflow, so both steps are checked.
    if (__builtin_mul_overflow(days, NS_PER_DAY, &out) ||
        __builtin_add_overflow(out, static_cast<std::int64_t>(nanos), &out))
        fail(ErrorKind::InvalidValue, "A Parquet timestamp is outside the nanosecond date-time range.");
    return out;
}

std::string time_text(std::int64_t ns, std::int64_t ns_per_unit) {
    // C++ % keeps the sign of the dividend, so the second modulo folds negative times into the
    // day: -1 ns becomes 23:59:59.999999999. A full day wraps to 00:00:00.
    const std::int64_t day = ((ns % NS_PER_DAY) + NS_PER_DAY) % NS_PER_DAY;
    const std::int64_t seconds = day / 1'000'000'000, fraction = day % 1'000'000'000;
    char buf[40];
    int n = std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                          static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    if (fraction != 0) {
        // The digit count follows the column's unit, not the value: 1,500 ms gives 00:00:01.500.
        // Whole seconds get no fraction.
        const int digits = ns_per_unit == 1'000'000 ? 3 : ns_per_unit == 1'000 ? 6 : 9;
        std::int64_t f = fraction;
        // Drops only zeros, because ns is a multiple of the unit. The zero-padded width then keeps
        // leading zeros, so 5 ms prints as .005.
        for (int d = 9; d > digits; --d) f /= 10;
        n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), ".%0*lld", digits,
                           static_cast<long long>(f));
    }
    return std::string(buf, static_cast<std::size_t>(n));
}

std::string uuid_text(std::string_view b) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < b.size(); ++i) {
        // Hyphens before these bytes give the 8-4-4-4-12 grouping of a 16-byte UUID.
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        // Without the unsigned cast a byte from 0x80 up could be negative and index outside hex.
        const auto c = static_cast<unsigned char>(b[i]);
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    }
    return out;
}

/// A big-endian two's-complement unscaled decimal as a real.
double decimal_bytes(std::string_view b) {
    // The sign is read from the first byte, so empty input has to leave here.
    if (b.empty()) return 0.0;
    const bool negative = static_cast<unsigned char>(b[0]) & 0x80;
    long double v = 0;
    // For a negative number the complemented bytes are summed and -(v + 1) restores the value: FF
    // 38 complements to 00 C7, which is 199, giving -200. Small negatives in wide fields thus stay
    // exact, with no huge power of two to subtract.
    for (unsigned char c : b) v = v * 256 + (negative ? 255 - c : c);
    return static_cast<double>(negative ? -(v + 1) : v);
}

// Decimals come as int32, int64 or big-endian bytes, and each is divided by 10^scale: an unscaled
// 12345 at scale 2 gives 123.45. The result is a double, so unscaled values beyond 2^53 may be
// rounded.
Array decimal_array(const LeafKind& kind, const PhysicalValues& values, const RowLayout& layout) {
    const double divisor = std::pow(10.0, kind.scale);
    auto scaled = [divisor](double unscaled) { return unscaled / divisor; };
    if (const auto* v32 = std::get_if<std::vector<std::int32_t>>(&values))
        return fixed_array<double>(DType::Float64, *v32, layout, [&](std::int32_t x) { return scaled(x); });
    if (const auto* v64 = std::get_if<std::vector<std::int64_t>>(&values))
        return fixed_array<double>(DType::Float64, *v64, layout,
                                   [&](std::int64_t x) { return scaled(static_cast<double>(x)); });
    const auto& bytes = std::get<ByteArrays>(values);
    // Prefilled with NaN, because the gap callback below does nothing.
    std::vector<double> out(entry_count(bytes.size(), layout), NAN);
    for_entries(
        bytes.size(), layout, [&](std::size_t i, std::size_t k) { out[i] = scaled(decimal_bytes(bytes.at(k))); },
        [](std::size_t) {});
    return Array::from_doubles(std::move(out));
}

/// Integers in the width their annotation gives, whichever physical width holds them.
template <class In>
Array integer_array_from(DType dtype, const std::vector<In>& v, const RowLayout& layout) {
    switch (dtype) {
        case DType::Int8:
            return same_array<std::int8_t>(dtype, v, layout);
        case DType::Int16:
            return same_array<std::int16_t>(dtype, v, layout);
        case DType::Int32:
            return same_array<std::int32_t>(dtype, v, layout);
        case DType::UInt8:
            return same_array<std::uint8_t>(dtype, v, layout);
        case DType::UInt16:
            return same_array<std::uint16_t>(dtype, v, layout);
        case DType::UInt32:
            return same_array<std::uint32_t>(dtype, v, layout);
        case DType::UInt64:
            return same_array<std::uint64_t>(dtype, v, layout);
        // Int64 lands here, and so does any dtype not listed; all of them are read as Int64.
        default:
            return same_array<std::int64_t>(DType::Int64, v, layout);
    }
}

// Any alternative other than the two integer vectors makes std::get throw.
Array integer_array(DType dtype, const PhysicalValues& values, const RowLayout& layout) {
    if (const auto* v64 = std::get_if<std::vector<std::int64_t>>(&values))
        return integer_array_from(dtype, *v64, layout);
    return integer_array_from(dtype, std::get<std::vector<std::int32_t>>(values), layout);
}

// Reads a single value widened to 64 bits, for dates and times, which are converted one by one.
std::int64_t integer_at(const PhysicalValues& values, std::size_t k) {
    if (const auto* v64 = std::get_if<std::vector<std::int64_t>>(&values)) return (*v64)[k];
    return std::get<std::vector<std::int32_t>>(values)[k];
}

}  // namespace

// Entry i owns the bytes from offsets[i] to offsets[i + 1]. Texts "ab" and "c" with levels {1, 0,
// 1} and max_def 1 have ends {2, 3} and give offsets {0, 2, 2, 3} and valid {1, 0, 1}. A gap
// copies the offset before it, which relies on for_entries visiting entries in ascending order.
Array text_array(ByteArrays&& texts, RowLayout layout) {
    // The decoded texts lie back to back and missing entries are empty, so the bytes are moved
    // as they are and only the offsets are laid out per entry.
    const std::size_t n = entry_count(texts.size(), layout);
    std::vector<std::uint64_t> offsets(n + 1, 0);
    std::vector<std::uint8_t> valid(n, 1);
    for_entries(
        texts.size(), layout, [&](std::size_t i, std::size_t k) { offsets[i + 1] = texts.ends[k]; },
        [&](std::size_t i) {
            offsets[i + 1] = offsets[i];
            valid[i] = 0;
        });
    // Values past the entries the levels declare are not part of the column.
    texts.bytes.resize(static_cast<std::size_t>(offsets.back()));
    texts.ends.clear();
    // The buffer grew page by page; a column keeps it, so spare room beyond an eighth is given back.
    if (texts.bytes.capacity() - texts.bytes.size() > texts.bytes.size() / 8) texts.bytes.shrink_to_fit();
    return TextVectorBuilder::from_buffers(std::move(texts.bytes), std::move(offsets), std::move(valid));
}

bool leaf_values_into(const LeafKind& kind, const PhysicalValues& values, RowLayout layout, void* out,
                      std::size_t entries) {
    // Has to come before any write, since out has room for exactly this many entries.
    if (entry_count(value_count(values), layout) != entries) corrupt("a column chunk's entries differ from its rows");
    auto same = [](auto v) { return v; };
    switch (kind.meaning) {
        case M::Bool:
            fill_fixed(static_cast<std::uint8_t*>(out), std::get<std::vector<std::uint8_t>>(values), layout, same);
            return true;
        case M::Integer:
            // Refused before anything is written, because integers_into would silently skip a
            // dtype without integral storage.
            if (!is_integer(kind.dtype)) return false;
            if (const auto* v64 = std::get_if<std::vector<std::int64_t>>(&values))
                integers_into(kind.dtype, *v64, layout, out);
            else
                integers_into(kind.dtype, std::get<std::vector<std::int32_t>>(values), layout, out);
            return true;
        case M::Float32:
            fill_fixed(static_cast<float*>(out), std::get<std::vector<float>>(values), layout, same);
            return true;
        case M::Float64:
            fill_fixed(static_cast<double*>(out), std::get<std::vector<double>>(values), layout, same);
            return true;
        case M::Timestamp:
            // Converted to nanoseconds as they are written: no second pass, no second buffer.
            fill_fixed(static_cast<std::int64_t*>(out), std::get<std::vector<std::int64_t>>(values), layout,
                       [&](std::int64_t v) { return scaled_time(v, kind.ns_per_unit); });
            return true;
        case M::Int96Timestamp:
            fill_fixed(static_cast<std::int64_t*>(out), std::get<std::vector<Int96>>(values), layout, int96_ns);
            return true;
        // Float16, dates, times, decimals, texts, UUIDs and raw bytes end here, and the caller has
        // to use leaf_array for them.
        default:
            return false;
    }
}

Array leaf_array(const LeafKind& kind, PhysicalValues&& values, RowLayout layout) {
    // Taken while the values are still in place, before any branch can move them out.
    const std::size_t n = value_count(values);
    std::optional<Array> same;
    // Lists only dtypes whose storage can equal a physical vector. Timestamps are left out even at
    // one nanosecond per unit, because scaled_time still has to check each value.
    switch (kind.dtype) {
        case DType::Bool:
            same = moved<std::uint8_t>(DType::Bool, values, layout);
            break;
        case DType::Int32:
            same = moved<std::int32_t>(DType::Int32, values, layout);
            break;
        case DType::Int64:
            same = moved<std::int64_t>(DType::Int64, values, layout);
            break;
        case DType::Float32:
            same = moved<float>(DType::Float32, values, layout);
            break;
        case DType::Float64:
            // decimal_array yields Float64 as well, so the meaning is tested too: only true
            // doubles may skip the scaling.
            same = kind.meaning == M::Float64 ? moved<double>(DType::Float64, values, layout) : std::nullopt;
            break;
        default:
            break;
    }
    if (same) return std::move(*same);
    switch (kind.meaning) {
        case M::Bool:
            return same_array<std::uint8_t>(DType::Bool, std::get<std::vector<std::uint8_t>>(values), layout);
        case M::Integer:
            return integer_array(kind.dtype, values, layout);
        case M::Float32:
            return same_array<float>(DType::Float32, std::get<std::vector<float>>(values), layout);
        case M::Float64:
            return same_array<double>(DType::Float64, std::get<std::vector<double>>(values), layout);
        case M::Timestamp:
            return fixed_array<std::int64_t>(DType::DateTime, std::get<std::vector<std::int64_t>>(values), layout,
                                             [&](std::int64_t v) { return scaled_time(v, kind.ns_per_unit); });
        case M::Int96Timestamp:
            return fixed_array<std::int64_t>(DType::DateTime, std::get<std::vector<Int96>>(values), layout, int96_ns);
        case M::Decimal:
            return decimal_array(kind, values, layout);
        case M::Text:
            return text_array(std::move(std::get<ByteArrays>(values)), layout);
        // Each value is a little-endian half float in two bytes, kept as raw bits without
        // conversion. Missing entries keep a default Float16Bits.
        case M::Float16: {
            const auto& b = std::get<ByteArrays>(values);
            std::vector<Float16Bits> out(entry_count(n, layout));
            for_entries(
                n, layout,
                [&](std::size_t i, std::size_t k) {
                    out[i].bits = load_le<std::uint16_t>(reinterpret_cast<const std::uint8_t*>(b.at(k).data()));
                },
                [](std::size_t) {});
            return Array::from_vector(DType::Float16, std::move(out));
        }
        // Day counts become DateTime objects in a generic array: day 19,723 is 2024-01-01.
        case M::Date:
            return value_array(n, layout, [&](std::size_t k) {
                return Value(DateTime{scaled_time(integer_at(values, k), NS_PER_DAY)});
            });
        // The unit is used twice, first to scale to nanoseconds and then to choose the number of
        // fraction digits.
        case M::Time:
            return value_array(n, layout, [&](std::size_t k) {
                return Value(time_text(scaled_time(integer_at(values, k), kind.ns_per_unit), kind.ns_per_unit));
            });
        case M::Uuid:
            return value_array(n, layout,
                               [&](std::size_t k) { return Value(uuid_text(std::get<ByteArrays>(values).at(k))); });
        case M::Bytes:
            return value_array(n, layout, [&](std::size_t k) {
                return Value(Bytes{std::string(std::get<ByteArrays>(values).at(k))});
            });
    }
    // Each enumerator returns above, so this is reached only for a value outside the enum.
    return Array();
}

}  // namespace kaldex::detail
