// The floating-point <charconv> stand-in must write and read exactly what
// the desktop's standard library does (the expected texts come from it).

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace {

std::string shortest(double v) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    EXPECT_EQ(r.ec, std::errc{});
    return {buf, r.ptr};
}

std::string fixed(double v) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    EXPECT_EQ(r.ec, std::errc{});
    return {buf, r.ptr};
}

TEST(FloatCharconv, WritesTheShortestTextThatReadsBack) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.0, "1"},
        {0.1, "0.1"},
        {123000, "123000"},
        {1e20, "1e+20"},
        {1234.5678, "1234.5678"},
        {-2.5, "-2.5"},
        {1e-7, "1e-07"},
        {100000, "1e+05"},
        {1e15, "1e+15"},
        {5e-324, "5e-324"},
        {0.30000000000000004, "0.30000000000000004"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {-0.0, "-0"},
        {0.0, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(shortest(c.value), c.text) << c.value;
}

TEST(FloatCharconv, FixedUsesTheShortestDigitsPaddedWithZeros) {
    EXPECT_EQ(fixed(1e20), "100000000000000000000");
    EXPECT_EQ(fixed(1e-7), "0.0000001");
    EXPECT_EQ(fixed(123456789012345678.0), "123456789012345680");
    EXPECT_EQ(fixed(1234567890123456789.0), "1234567890123456800");
    EXPECT_EQ(fixed(33.333333333333336), "33.333333333333336");
}

TEST(FloatCharconv, ReadsTheLongestDecimalPrefix) {
    const struct {
        const char* text;
        std::errc ec;
        int used;
        double value;  // -7 where the value must stay untouched
    } cases[] = {
        {"12.5", std::errc{}, 4, 12.5},
        {"1e3x", std::errc{}, 3, 1000},
        {"abc", std::errc::invalid_argument, 0, -7},
        {"+1", std::errc::invalid_argument, 0, -7},
        {" 1", std::errc::invalid_argument, 0, -7},
        {"0x10", std::errc{}, 1, 0},
        {".5", std::errc{}, 2, 0.5},
        {"5.", std::errc{}, 2, 5},
        {"1e", std::errc{}, 1, 1},
        {"1e999", std::errc::result_out_of_range, 5, -7},
        {"1e-400", std::errc::result_out_of_range, 6, -7},
        {"-0", std::errc{}, 2, 0},
    };
    for (const auto& c : cases) {
        double v = -7;
        const auto r = std::from_chars(c.text, c.text + std::strlen(c.text), v);
        EXPECT_EQ(r.ec, c.ec) << c.text;
        EXPECT_EQ(r.ptr - c.text, c.used) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(FloatCharconv, ReadsInfinityAndNan) {
    double v = 0;
    const char inf[] = "-infinity";
    EXPECT_EQ(std::from_chars(inf, inf + 9, v).ptr, inf + 9);
    EXPECT_TRUE(std::isinf(v) && v < 0);
    const char nan[] = "nan";
    EXPECT_EQ(std::from_chars(nan, nan + 3, v).ptr, nan + 3);
    EXPECT_TRUE(std::isnan(v));
}

TEST(FloatCharconv, RoundTripsWhatItWrites) {
    for (double v : {3.141592653589793, 2.0 / 3.0, 1e-300, 6.02214076e23, 0.1 + 0.2, 228.0, 1e308}) {
        const std::string text = shortest(v);
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(back, v) << text;
    }
}

}  // namespace
