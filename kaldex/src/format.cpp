/*
 * Renders numbers, strings, arrays, nested values and timestamps as text in the style of Python's
 * repr. The display function switches on a value's kind and recurses through structs and lists;
 * array elements go through display_element, which prints some types straight from storage and
 * hands the others back to display. Finite reals reached this way are first written as scientific
 * text, and layout_shortest then chooses between plain and exponent form. The functions keep no
 * state between calls.
 */
#include "kaldex/format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <system_error>

#include "kaldex/array.h"
#include "kaldex/value.h"

namespace kaldex {

namespace {

/// Lays out the shortest scientific text ("-1.2345e+20") in the plain form.
std::string layout_shortest(std::string_view sci) {
    std::string sign;
    if (!sci.empty() && sci.front() == '-') {
        sign = "-";
        sci.remove_prefix(1);
    }
    // The text must contain an 'e', which the callers ensure by asking for scientific format. For
    // -1.2345e+20 this leaves the sign "-", the digits "12345" and the exponent 20.
    const auto e_pos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e_pos)) {
        if (c != '.') digits.push_back(c);
    }
    int exponent = 0;
    std::string_view exp_text = sci.substr(e_pos + 1);
    // std::from_chars accepts a leading minus but no plus; with the plus left in, exponent would
    // stay 0.
    if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    // Exponents from -4 to 15 take the plain form, as in Python's repr: 1e15 prints as
    // 1000000000000000.0, but 1e16 as 1e+16.
    if (exponent >= -4 && exponent < 16) {
        std::string out = sign;
        if (exponent >= 0) {
            const auto int_len = static_cast<std::size_t>(exponent) + 1;
            // The point falls after exponent + 1 digits. With exponent 2, "15" is padded to 150.0
            // and "12345" is split into 123.45.
            if (digits.size() <= int_len) {
                out += digits + std::string(int_len - digits.size(), '0') + ".0";
            } else {
                out += digits.substr(0, int_len) + "." + digits.substr(int_len);
            }
        } else {
            // Exponent -4 puts three zeros after the point, giving 0.0001 for the digit "1".
            out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        }
        return out;
    }
    std::string out = sign + digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    char buf[16];
    // The exponent carries a sign and at least two digits: "15" with exponent -7 prints as
    // 1.5e-07.
    std::snprintf(buf, sizeof buf, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + buf;
}

// Without a precision, std::to_chars writes the fewest digits that read back to the same F, so the
// argument's type matters: 0.1f prints as 0.1, but widened to double it would print as
// 0.10000000149011612.
template <class F>
std::string plain_real(F value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // The longest shortest-form double takes 24 characters, as in -1.7976931348623157e+308, so the
    // buffer cannot run out. The output has no terminating null, hence the length taken from
    // r.ptr.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    return layout_shortest(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

std::string bytes_literal(const std::string& data) {
    const bool has_single = data.find('\'') != std::string::npos;
    const bool has_double = data.find('"') != std::string::npos;
    // Double quotes are used only if the data has single quotes and no double ones, so a quote
    // needs escaping only when both occur.
    const char q = has_single && !has_double ? '"' : '\'';
    std::string out = "b";
    out += q;
    // Reading each byte as unsigned puts 0x80 and above in the hex branch as 128 to 255, with
    // exactly two digits.
    for (unsigned char c : data) {
        if (c == '\\')
            out += "\\\\";
        else if (c == static_cast<unsigned char>(q)) {
            out += '\\';
            out += q;
        } else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else
            out += static_cast<char>(c);
    }
    out += q;
    return out;
}

/// A real at the precision of the type it was read as.
std::string plain_stored(double x, DType stored) {
    // Narrowing to the stored width first avoids printing digits that only the widening to double
    // brought in.
    if (stored == DType::Float32) return plain(static_cast<float>(x));
    if (stored == DType::Float16) return plain_float16(double_to_float16(x));
    return plain(x);
}

/// A real without the ".0" of integral values, as complex parts print.
std::string complex_part(double x, DType stored) {
    std::string s = plain_stored(x, stored == DType::Complex64 ? DType::Float32 : DType::Float64);
    // Turns 3.0 into 3 but leaves 1e+20 and nan alone. The size test also keeps the offset from
    // wrapping below zero.
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s;
}

std::string display_array(const Array& a) {
    // A zero-dimensional array prints as its bare element. Other shapes print as one flat list, so
    // a 2 by 2 array shows four elements without inner brackets.
    if (a.ndim() == 0 && a.size() == 1) return display_element(a, 0);
    std::string out = "[";
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i) out += ", ";
        out += display_element(a, i);
    }
    return out + "]";
}

}  // namespace

std::string plain(double value) {
    return plain_real(value);
}
std::string plain(float value) {
    return plain_real(value);
}

std::string plain_float16(Float16Bits value) {
    const double x = float16_to_double(value);
    // Infinity and NaN must leave here, as their printed text has no exponent for layout_shortest
    // to split at.
    if (!std::isfinite(x)) return plain(x);
    // The fewest significant digits that read back to the same half-precision value.
    for (int precision = 0; precision < 6; ++precision) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.*e", precision, x);
        // Comparing bits keeps the sign of zero. For 0x2e66, which is 0.0999755859375, the first
        // try "1e-01" already reads back to 0x2e66, so the result is 0.1.
        if (double_to_float16(std::strtod(buf, nullptr)).bits == value.bits) {
            return layout_shortest(buf);
        }
    }
    return plain(x);
}

std::string plain(std::int64_t value) {
    return std::to_string(value);
}
std::string plain(std::uint64_t value) {
    return std::to_string(value);
}
std::string plain(bool value) {
    return value ? "True" : "False";
}

std::string plain_complex(double re, double im, DType stored) {
    const std::string imag = complex_part(im, stored) + "j";
    // A real part of positive zero is dropped, so 0 and 2 give 2j; negative zero is kept and gives
    // (-0+2j).
    if (re == 0.0 && !std::signbit(re)) return imag;
    // A negative imaginary part brings its own minus, -0.0 included. NaN prints without a sign
    // whatever its sign bit, so it still needs the plus: (1+nanj).
    const bool negative_imag = std::signbit(im) && !std::isnan(im);
    return "(" + complex_part(re, stored) + (negative_imag ? "" : "+") + imag + ")";
}

std::string quoted(std::string_view text) {
    const bool has_single = text.find('\'') != std::string_view::npos;
    const bool has_double = text.find('"') != std::string_view::npos;
    const char q = has_single && !has_double ? '"' : '\'';
    std::string out;
    out.reserve(text.size() + 2);
    out += q;
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            // Other bytes pass through unchanged, which keeps UTF-8 sequences whole; there is no
            // hex form as in bytes_literal.
            default:
                if (c == q) out += '\\';
                out += c;
        }
    }
    out += q;
    return out;
}

std::string display(const Value& value) {
    switch (value.kind()) {
        case ValueKind::Absent:
            return "None";
        case ValueKind::Bool:
            return plain(value.as_bool());
        case ValueKind::Int:
            return plain(value.as_int());
        case ValueKind::UInt:
            return plain(value.as_uint());
        case ValueKind::Real:
            // The number is handed over as a double, and number_type selects the width whose
            // shortest digits are printed.
            return plain_stored(value.as_real(), value.number_type());
        case ValueKind::Complex:
            return plain_complex(value.as_complex().real(), value.as_complex().imag(), value.number_type());
        case ValueKind::Text:
            return quoted(value.as_text());
        case ValueKind::Bytes:
            return bytes_literal(value.as_bytes().data);
        case ValueKind::DateTime:
            return iso_datetime(value.as_datetime().ns);
        case ValueKind::Array:
            return display_array(value.as_array());
        case ValueKind::Struct: {
            std::string out = "{";
            bool first = true;
            for (const auto& [key, v] : value.as_struct()) {
                if (!first) out += ", ";
                first = false;
                out += quoted(key) + ": " + display(v);
            }
            return out + "}";
        }
        case ValueKind::List: {
            std::string out = "[";
            bool first = true;
            for (const auto& v : value.as_list()) {
                if (!first) out += ", ";
                first = false;
                out += display(v);
            }
            return out + "]";
        }
    }
    return "None";
}

// The index counts elements across the whole array and must be below its size. The typed cases
// need the array's own element width or time unit; the rest are fetched as a Value and go through
// display.
std::string display_element(const Array& array, std::size_t i) {
    switch (array.dtype()) {
        case DType::Float32:
            return plain(array.values<float>()[i]);
        case DType::Float16:
            return plain_float16(array.values<Float16Bits>()[i]);
        case DType::Complex64: {
            const auto c = array.values<std::complex<float>>()[i];
            return plain_complex(c.real(), c.imag(), DType::Complex64);
        }
        case DType::TimeDelta: {
            const auto x = array.values<std::int64_t>()[i];
            // The sentinel is tested first, or it would print as a huge number with a unit. A
            // stored 5 in milliseconds gives "5 ms".
            return x == NOT_A_TIME ? "NaT" : plain(x) + " " + std::string(time_unit_suffix(array.unit()));
        }
        default:
            return display(array.at(i));
    }
}

std::string list_form(const std::vector<std::string>& names) {
    std::string out = "[";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) out += ", ";
        out += quoted(names[i]);
    }
    return out + "]";
}

std::string shape_form(const std::vector<std::size_t>& shape) {
    std::string out = "(";
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (i) out += ", ";
        out += std::to_string(shape[i]);
    }
    // One dimension takes a trailing comma like a Python tuple: (3,). No dimensions give ().
    if (shape.size() == 1) out += ",";
    return out + ")";
}

std::string byte_size_form(std::uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    static constexpr const char* UNITS[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double size = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    // 1536 bytes give 1.5 KB. The unit test keeps the index inside UNITS, and the largest 64-bit
    // count comes to 16.0 EB.
    while (size >= 1024.0 && unit + 1 < std::size(UNITS)) {
        size /= 1024.0;
        ++unit;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f %s", size, UNITS[unit]);
    return buf;
}

// Keeps six significant digits, so the text may not read back to the same value: 1234567 gives
// 1.23457e+06.
std::string format_g(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", value);
    return buf;
}

std::string iso_datetime(std::int64_t ns) {
    if (ns == NOT_A_TIME) return "NaT";
    std::int64_t secs = ns / 1'000'000'000;
    std::int64_t frac = ns % 1'000'000'000;
    // Division truncates toward zero, so times before 1970 can leave negative remainders.
    // Borrowing one second, then one day, fixes that: -1 ns becomes second -1 with frac 999999999,
    // then day -1 with sod 86399, or 1969-12-31T23:59:59.999999999.
    if (frac < 0) {
        frac += 1'000'000'000;
        --secs;
    }
    std::int64_t days = secs / 86400;
    std::int64_t sod = secs % 86400;
    if (sod < 0) {
        sod += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    const std::int64_t z = days + 719468;
    // Days now count from 0000-03-01, which puts a leap day at the end of its year. An era is 400
    // years or 146097 days; subtracting 146096 makes the division round down for negative z.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, and five of them span 153 days. Day 0 of 1970 has era 4, yoe
    // 369 and doy 306, so mp is 10, d is 1 and m is 1.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so the calendar year is one higher: 1969
    // becomes 1970.
    if (m <= 2) ++y;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%09lld", static_cast<long long>(y),
                  static_cast<long long>(m), static_cast<long long>(d), static_cast<long long>(sod / 3600),
                  static_cast<long long>(sod / 60 % 60), static_cast<long long>(sod % 60),
                  static_cast<long long>(frac));
    return buf;
}

}  // namespace kaldex
