// The MAT writer's own layout of numeric arrays and its deflate on every core: files read back
// by our reader value for value, compressed or not; streams that any inflater reads.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/parallel_for.h"
#include "convert/mat_writer.h"
#include "convert/zlib_stream.h"
#include "kaldex/mat.h"
#include "kaldex/output_file.h"
#include "mat/matio_handles.h"
#include "test_support.h"

namespace kaldex {
namespace {

constexpr std::size_t MB = std::size_t{1} << 20;

/// Bytes that compress somewhat, as measured data does: a small alphabet in no fixed order.
std::vector<std::byte> sample_bytes(std::size_t n) {
    std::vector<std::byte> out(n);
    // A fixed start value makes the bytes the same on every run. The unsigned arithmetic wraps at
    // 2^32, and the top byte is used because the low bits of such a generator repeat after short
    // periods.
    std::uint32_t state = 12345;
    for (std::byte& b : out) {
        state = state * 1664525u + 1013904223u;
        b = std::byte((state >> 24) % 23);
    }
    return out;
}

// Hands the same kind of data over in differently cut spans and lets zlib's own uncompress judge
// the result, so the output must be one complete zlib stream wherever the cuts fall.
TEST(ParallelDeflate, EveryCutOfTheInputInflatesToTheSameBytes) {
    // More pieces than one window holds, so that windows follow one another.
    const std::size_t many = (2 * detail::worker_count() + 3) * MB;
    // The cases cover no span at all, empty spans alone and between others, and cuts beside a 1
    // MiB boundary: MB - 1, 1 and MB + 1 add up to 2 MiB and one byte.
    const std::vector<std::vector<std::size_t>> cases{
        {}, {0}, {1}, {5, 0, 7}, {MB - 1, 1, MB + 1}, {3 * MB + 17, 40}, {many}};
    for (const auto& sizes : cases) {
        SCOPED_TRACE(::testing::PrintToString(sizes));
        std::size_t total = 0;
        for (std::size_t s : sizes) total += s;
        const std::vector<std::byte> all = sample_bytes(total);
        convert::ByteSpans spans;
        std::size_t at = 0;
        for (std::size_t s : sizes) {
            // A span only points into all, which therefore has to stay alive and unchanged until
            // the deflate call returns.
            spans.emplace_back(all.data() + at, s);
            at += s;
        }
        std::vector<std::byte> stream;
        // The output arrives in parts that are appended in the order of the calls; the returned
        // length must equal the sum of those parts.
        const std::uint64_t length = convert::deflate_in_parallel(
            spans, 1, [&](std::span<const std::byte> part) { stream.insert(stream.end(), part.begin(), part.end()); });
        EXPECT_EQ(length, stream.size());
        // The spare byte lets a result that is one byte too long show up as a wrong size, and
        // keeps the buffer from being empty when total is 0.
        std::vector<std::byte> back(total + 1);
        // uncompress reads the capacity from back_size and writes the inflated length back into
        // it, which is why the buffer is resized only afterwards.
        uLongf back_size = static_cast<uLongf>(back.size());
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &back_size,
                             reinterpret_cast<const Bytef*>(stream.data()), static_cast<uLong>(stream.size())),
                  Z_OK);
        back.resize(back_size);
        EXPECT_TRUE(back == all);
    }
}

template <class T>
Array numbers(DType dtype, std::vector<T> values, std::optional<Shape> shape = {}) {
    return Array::from_vector(dtype, std::move(values), std::move(shape));
}

TEST(MatWriter, NumericArraysReadBackExactlyWithAndWithoutCompression) {
    std::vector<double> longer(300'000);  // several pieces of the compressed stream
    for (std::size_t i = 0; i < longer.size(); ++i) longer[i] = static_cast<double>(i % 977) * 0.125 - 3;
    convert::MatVariables variables;
    variables.insert_or_assign("b", Array::from_vector(DType::Bool, std::vector<std::uint8_t>{1, 0, 1}));
    variables.insert_or_assign("i8", numbers<std::int8_t>(DType::Int8, {-128, 0, 127}));
    variables.insert_or_assign("u16", numbers<std::uint16_t>(DType::UInt16, {65535, 1}));
    variables.insert_or_assign("i32", numbers<std::int32_t>(DType::Int32, {-5, 1 << 30}));
    // The largest 64-bit value has no exact double, so a detour through double would change it.
    variables.insert_or_assign("u64", numbers<std::uint64_t>(DType::UInt64, {~std::uint64_t{0}, 0, 7}));
    variables.insert_or_assign("single", numbers<float>(DType::Float32, {0.1f, -2.5f}));
    variables.insert_or_assign("a_longer_name", Array::from_doubles(longer));
    // The values are row-major here, while MAT files store columns first: the file holds 1, 4, 2,
    // 5, 3, 6 and the reader has to turn that back.
    variables.insert_or_assign("grid", numbers<std::int16_t>(DType::Int16, {1, 2, 3, 4, 5, 6}, Shape{2, 3}));
    variables.insert_or_assign("none", Array::from_doubles({}));
    variables.insert_or_assign("note", Value(std::string("between the arrays")));
    // A table's two columns back to back: MATLAB's 3 x 2 matrix [1 4; 2 5; 3 6].
    variables.insert_or_assign("data", convert::ColumnMajorMatrix{Array::from_doubles({1, 2, 3, 4, 5, 6}), 3, 2});
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "uncompressed");
        testing::TempDir dir;
        {
            // The braces end the output file and the hook before the file is read back.
            const mat::MatioMessages hook;
            OutputFile out(dir / "v.mat");
            convert::write_mat_variables(out, variables, compressed);
        }
        const MatFile back = read_mat_file(dir / "v.mat", false);
        EXPECT_EQ(back.variable_names(), variables.keys());
        for (const auto& [name, entry] : variables) {
            SCOPED_TRACE(name);
            // "data" holds a ColumnMajorMatrix and no Value, so get_if gives null for it and it is
            // checked after the loop.
            if (const auto* value = std::get_if<Value>(&entry)) {
                EXPECT_EQ(back.variables.at(name), *value);
            }
        }
        // The columns 1, 2, 3 and 4, 5, 6 come back as the rows (1, 4), (2, 5), (3, 6).
        EXPECT_EQ(back.variables.at("data"), Value(Array::from_doubles({1, 4, 2, 5, 3, 6}, Shape{3, 2})));
    }
}

}  // namespace
}  // namespace kaldex
