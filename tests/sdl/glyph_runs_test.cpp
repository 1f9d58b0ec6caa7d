#include "backends/sdl/glyph_runs.h"

#include <gtest/gtest.h>

using namespace runtime::sdl;

TEST(GlyphRuns, SplitsWhereTheFontChanges) {
    const auto heart_from_fallback = [](char32_t cp) { return cp == 0x2665; };
    const auto runs = split_glyph_runs("3 \u2665\u2665 left", heart_from_fallback);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].text, "3 ");
    EXPECT_FALSE(runs[0].fallback);
    EXPECT_EQ(runs[1].text, "\u2665\u2665");
    EXPECT_TRUE(runs[1].fallback);
    EXPECT_EQ(runs[2].text, " left");
    EXPECT_TRUE(split_glyph_runs("", heart_from_fallback).empty());
}

TEST(GlyphRuns, DecodesUtf8AndSurvivesBrokenBytes) {
    const struct {
        std::string text;
        std::vector<char32_t> expected;
    } cases[] = {{"aé", {'a', 0xE9}},
                 {"\u2665", {0x2665}},
                 {"\xF0\x9F\x98\x80", {0x1F600}},
                 {"\xE2\x99", {0xFFFD, 0xFFFD}},  // cut short
                 {"\xFFz", {0xFFFD, 'z'}}};
    for (const auto& c : cases) {
        std::vector<char32_t> got;
        for (std::size_t pos = 0; pos < c.text.size();) got.push_back(next_code_point(c.text, pos));
        EXPECT_EQ(got, c.expected) << c.text;
    }
}

TEST(GlyphRuns, SplitsLines) {
    EXPECT_EQ(split_lines("a\nbc\n"), (std::vector<std::string>{"a", "bc", ""}));
    EXPECT_EQ(split_lines(""), (std::vector<std::string>{""}));
}
