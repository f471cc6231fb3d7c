#pragma once
// The "data" matrix of a CSV table written as MAT: every column side by side.

#include <complex>
#include <optional>
#include <type_traits>

#include "convert/mat_writer.h"
#include "kaldex/records.h"

namespace kaldex::convert {

/// The common element type of item's columns by numpy's promotion (Object when a column is
/// generic or holds date-times).
DType promoted_dtype(const CsvDataFile& item);

/// One sample cast to the common type of a matrix.
template <class To, class From>
To cast_sample(From v) {
    if constexpr (std::is_same_v<From, Float16Bits>) {
        return cast_sample<To>(float16_to_double(v));
    } else if constexpr (std::is_same_v<To, std::complex<float>> || std::is_same_v<To, std::complex<double>>) {
        using Part = typename To::value_type;
        if constexpr (std::is_same_v<From, std::complex<float>> || std::is_same_v<From, std::complex<double>>)
            return To(static_cast<Part>(v.real()), static_cast<Part>(v.imag()));
        else
            return To(static_cast<Part>(v), Part(0));
    } else if constexpr (std::is_same_v<From, std::complex<float>> || std::is_same_v<From, std::complex<double>>) {
        return static_cast<To>(v.real());  // never chosen: promotion keeps complex numbers complex
    } else {
        return static_cast<To>(v);
    }
}

/// The columns of item side by side in their common element type (numpy's promotion; generic
/// values when a column holds texts, date-times or other generic elements), or nothing when
/// there are no columns or their lengths differ. Columns of that very type are replaced in item
/// by views of the matrix, so a record that alone holds its columns frees each one as soon as it
/// has been copied: the table is then never held twice.
std::optional<ColumnMajorMatrix> take_data_matrix(CsvDataFile& item);

}  // namespace kaldex::convert
