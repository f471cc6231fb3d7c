/*
 * Checks how arrays share or copy their buffer, how single elements are read from them, and which
 * element type a column gets once missing entries come into play. The arrays are built in memory,
 * so no test here touches a file. The first test looks at views and bounds, the second at reads
 * through the generic, text and numeric accessors. The last passes values with a presence mask to
 * column_to_vector and inspects the resulting vector.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kaldex/array.h"
#include "kaldex/column.h"
#include "kaldex/value.h"

namespace kaldex {
namespace {

TEST(ArrayViews, RowsAndSlicesShareTheBufferColumnsCopy) {
    const Array m = Array::from_vector(DType::Int32, std::vector<std::int32_t>{0, 1, 2, 10, 11, 12}, Shape{2, 3});
    const Array row = m.row(1);
    EXPECT_EQ(row.store().get(), m.store().get());
    EXPECT_EQ(row.shape(), Shape{3});
    EXPECT_EQ(row.values<std::int32_t>()[0], 10);
    const Array col = m.column(2);
    EXPECT_EQ(col.values<std::int32_t>()[1], 12);
    EXPECT_EQ(col.dtype(), DType::Int32);
    // The slice covers flat positions 2 to 4, that is 2, 10 and 11, so it runs across the row
    // boundary and its index 2 is 11.
    EXPECT_EQ(m.flat_slice(2, 3).at(2).as_int(), 11);
    EXPECT_THROW(m.flat_slice(5, 2), std::out_of_range);
    EXPECT_THROW(m.reshape(Shape{4}), std::invalid_argument);
}

TEST(ArrayElements, GenericAndNumericAccess) {
    TextVectorBuilder b;
    b.push("a");
    b.push_absent();
    b.push("ccc");
    const Array texts = b.finish();
    EXPECT_EQ(texts.dtype_name(), "object");
    EXPECT_EQ(texts.at(0).as_text(), "a");
    EXPECT_TRUE(texts.at(1).is_absent());
    std::string_view view;
    EXPECT_TRUE(texts.text_at(2, view));
    EXPECT_EQ(view, "ccc");

    const Array c = Array::from_vector(DType::Complex64, std::vector<std::complex<float>>{{3, 4}});
    // The real value of a complex element is its magnitude: sqrt(9 + 16) = 5, not the real part 3.
    EXPECT_EQ(c.real_at(0), 5.0);
    const Array t = Array::datetimes({NOT_A_TIME, 5});
    EXPECT_TRUE(std::isnan(t.real_at(0)));
    EXPECT_EQ(t.at(1).as_datetime().ns, 5);
    EXPECT_EQ(Array::scalar(DType::Float16, double_to_float16(1.5)).real_at(0), 1.5);
}

TEST(ColumnRule, MissingEntriesDecideTheVectorType) {
    const Array ints = Array::from_vector(DType::Int16, std::vector<std::int16_t>{1, 2, 3});
    EXPECT_EQ(column_to_vector({ints, {}}).dtype(), DType::Int16);
    // In the mask, 1 means present and 0 missing. Integers have no value to spare for a gap, so
    // one missing entry turns the Int16 column into doubles with NaN at index 1.
    const Array widened = column_to_vector({ints, {1, 0, 1}});
    EXPECT_EQ(widened.dtype(), DType::Float64);
    EXPECT_TRUE(std::isnan(widened.values<double>()[1]));
    EXPECT_EQ(widened.values<double>()[2], 3.0);

    const Array bools = Array::from_vector(DType::Bool, std::vector<std::uint8_t>{1, 0});
    EXPECT_EQ(column_to_vector({bools, {}}).dtype(), DType::Bool);
    EXPECT_EQ(column_to_vector({bools, {0, 1}}).values<double>()[1], 0.0);

    const Array floats = Array::from_vector(DType::Float32, std::vector<float>{0.5f, 1.5f});
    // Float32 widens to Float64 even with an empty mask, unlike Int16 and Bool, which keep their
    // type when nothing is missing.
    const Array wide = column_to_vector({floats, {}});
    EXPECT_EQ(wide.dtype(), DType::Float64);
    EXPECT_EQ(wide.values<double>()[1], 1.5);

    const Array times = column_to_vector({Array::datetimes({7, 8}), {1, 0}});
    EXPECT_EQ(times.dtype(), DType::DateTime);
    EXPECT_EQ(times.values<std::int64_t>()[1], NOT_A_TIME);

    const Array durations = Array::from_vector(DType::TimeDelta, std::vector<std::int64_t>{1, 2});
    // Datetimes mark a gap with NOT_A_TIME and keep their type, while durations with a gap fall
    // back to generic objects holding an absent entry.
    const Array generic = column_to_vector({durations, {1, 0}});
    EXPECT_EQ(generic.dtype(), DType::Object);
    EXPECT_TRUE(generic.at(1).is_absent());
}

}  // namespace
}  // namespace kaldex
