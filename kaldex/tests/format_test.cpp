/*
 * Checks the text that numbers, containers, shapes and times are turned into, character by
 * character. Single values go through the plain forms, while display wraps them in a Value and
 * adds quotes and brackets for texts, lists, structs and arrays. The expected texts follow
 * Python's conventions, such as True, None and (1000,). Precision follows the type of the value,
 * so a narrow real must not be widened before it is printed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kaldex/array.h"
#include "kaldex/format.h"
#include "kaldex/value.h"

namespace kaldex {
namespace {

// Whole reals keep a ".0" to set them apart from integers. The exponent form starts at 1e16 and
// below 0.0001, so 1234567890123456.0 is written out but 1e-05 is not.
TEST(PlainForm, RealsUseShortestRoundTripText) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1000.0, "1000.0"},   {0.001, "0.001"},    {0.1 + 0.2, "0.30000000000000004"},
        {1e-05, "1e-05"},     {1.5e20, "1.5e+20"}, {-32768.0, "-32768.0"},
        {0.0001, "0.0001"},   {1e16, "1e+16"},     {1234567890123456.0, "1234567890123456.0"},
        {-0.0, "-0.0"},       {5.0, "5.0"},        {2.5e-300, "2.5e-300"},
        {NAN, "nan"},         {INFINITY, "inf"},   {-INFINITY, "-inf"},
        {123.456, "123.456"}, {1e100, "1e+100"},
    };
    for (const auto& c : cases) EXPECT_EQ(plain(c.value), c.text) << c.text;
}

// Widened to double, 0.1f would print as 0.10000000149011612. Half-precision values near 65504 lie
// 32 apart, so the shorter 65500 still reads back as the same value.
TEST(PlainForm, NarrowRealsKeepTheirOwnPrecision) {
    EXPECT_EQ(plain(0.1f), "0.1");
    EXPECT_EQ(plain(3.4028235e38f), "3.4028235e+38");
    EXPECT_EQ(plain_float16(double_to_float16(0.1)), "0.1");
    EXPECT_EQ(plain_float16(double_to_float16(65504.0)), "65500.0");
    EXPECT_EQ(plain_float16(double_to_float16(1.0)), "1.0");
}

TEST(PlainForm, IntegersBooleansAndComplex) {
    EXPECT_EQ(plain(std::int64_t{-32768}), "-32768");
    // This value needs the unsigned path, as the same bits read as a signed number would be -1.
    EXPECT_EQ(plain(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(plain(true), "True");
    EXPECT_EQ(plain_complex(1.0, 2.0), "(1+2j)");
    EXPECT_EQ(plain_complex(1.5, -0.5), "(1.5-0.5j)");
    // A real part of zero is left out together with the brackets, and whole parts have no ".0"
    // here.
    EXPECT_EQ(plain_complex(0.0, 2.0), "2j");
    // complex64 parts print at their own precision, in the same form as complex128 ones.
    EXPECT_EQ(plain_complex(0.1f, -2.0f, DType::Complex64), "(0.1-2j)");
    const std::complex<float> c64[] = {{1.0f, 2.0f}, {0.0f, 0.1f}};
    EXPECT_EQ(display(Value(Array::from_vector(DType::Complex64, std::vector<std::complex<float>>(c64, c64 + 2)))),
              "[(1+2j), 0.1j]");
}

// Single quotes are the default. Double quotes are used when the text holds a single quote only,
// and with both kinds present the single ones are escaped.
TEST(DisplayForm, QuotesEscapesAndContainers) {
    EXPECT_EQ(quoted("abc"), "'abc'");
    EXPECT_EQ(quoted("it's"), "\"it's\"");
    EXPECT_EQ(quoted("it's \"x\""), "'it\\'s \"x\"'");
    EXPECT_EQ(quoted("a\\b\n\r\t"), "'a\\\\b\\n\\r\\t'");
    Struct s;
    s.insert_or_assign("units", Value("V"));
    s.insert_or_assign("fs", Value(1000.0));
    s.insert_or_assign("ok", Value(true));
    s.insert_or_assign("none", Value());
    // The fields appear in the order they were inserted.
    EXPECT_EQ(display(Value(s)), "{'units': 'V', 'fs': 1000.0, 'ok': True, 'none': None}");
    EXPECT_EQ(display(Value(List{Value("a"), Value(std::int64_t{2})})), "['a', 2]");
    // An array of one element keeps its brackets, while the scalar below prints bare and at
    // float32 precision.
    EXPECT_EQ(display(Value(Array::from_vector(DType::Int64, std::vector<std::int64_t>{1000}))), "[1000]");
    EXPECT_EQ(display(Value(Array::scalar(DType::Float32, 0.1f))), "0.1");
}

TEST(ListAndShapeForms, MatchTheMessageConventions) {
    EXPECT_EQ(list_form({}), "[]");
    EXPECT_EQ(list_form({"a", "b"}), "['a', 'b']");
    // A shape with one dimension needs the trailing comma, as in a Python tuple.
    EXPECT_EQ(shape_form({1000}), "(1000,)");
    EXPECT_EQ(shape_form({3, 1000}), "(3, 1000)");
    EXPECT_EQ(shape_form({}), "()");
}

TEST(CFormats, GeneralForm) {
    EXPECT_EQ(format_g(1e6), "1e+06");
    EXPECT_EQ(format_g(0.001), "0.001");
    EXPECT_EQ(format_g(NAN), "nan");
    // Six significant digits are kept, so the value is rounded here, unlike in the plain form.
    EXPECT_EQ(format_g(123456789.0), "1.23457e+08");
}

TEST(IsoDatetime, CivilDatesAndNotATime) {
    EXPECT_EQ(iso_datetime(0), "1970-01-01T00:00:00.000000000");
    EXPECT_EQ(iso_datetime(1'700'000'000'123'456'789), "2023-11-14T22:13:20.123456789");
    // Times before 1970 must round down to the earlier second. Cutting toward zero would leave a
    // negative fraction instead of .999999999.
    EXPECT_EQ(iso_datetime(-1), "1969-12-31T23:59:59.999999999");
    EXPECT_EQ(iso_datetime(NOT_A_TIME), "NaT");
}

}  // namespace
}  // namespace kaldex
