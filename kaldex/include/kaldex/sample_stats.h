#pragma once
// Min, max and mean of an array's samples, taken on its own element type and on several cores.

#include <cmath>
#include <cstddef>

#include "kaldex/array.h"

namespace kaldex {

struct SampleStats {
    double min = NAN, max = NAN, mean = NAN;
    std::size_t count = 0;  // the entries that took part
};

/// Min, max and mean of the samples as 64-bit reals (complex by magnitude, a time by its count of
/// units), over the entries that are not NaN (nor a missing time): a column with missing entries
/// still gets its extremes; none left, or an array of Values, gives count 0 and nan. The sum is
/// taken block by block in a fixed order, so the mean is the same on any number of cores.
SampleStats sample_stats(const Array& samples);

}  // namespace kaldex
