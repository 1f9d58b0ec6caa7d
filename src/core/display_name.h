#pragma once
// The light check of a player's display name that the game's Rename field
// keeps while typing, here and in the browser: valid UTF-8, 2 to 24
// characters, none of the usual control, format, invisible or blank
// characters, at most 2 combining marks of the common blocks on a
// character, no space at either end and no run of spaces. The server's
// rule (src/server/name_rule.h, with all of Unicode's tables) decides, and
// the game shows its refusal.

#include <cstddef>
#include <string>
#include <string_view>

namespace app::online {

inline constexpr std::size_t kMinNameChars = 2;
inline constexpr std::size_t kMaxNameChars = 24;

// The next code point of valid, shortest-form UTF-8 at `i` (moving `i` past it), or -1.
inline long next_code_point(std::string_view s, std::size_t& i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return -1;
    long cp = len == 1 ? c : len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        if ((b(i + k) >> 6) != 2) return -1;
        cp = (cp << 6) | (b(i + k) & 0x3f);
    }
    static constexpr long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return -1;
    i += len;
    return cp;
}

// Characters that draw nothing or reorder the text around them: controls,
// format characters, the Hangul fillers, the blank Braille cell, variation
// selectors, private use; and spaces other than the plain one, which a
// board could not tell from it.
inline bool invisible_code_point(long cp) {
    return cp < 0x20 || (cp >= 0x7f && cp <= 0xa0) || cp == 0xad || cp == 0x34f || cp == 0x61c || cp == 0x115f ||
           cp == 0x1160 || cp == 0x1680 || cp == 0x17b4 || cp == 0x17b5 || (cp >= 0x180b && cp <= 0x180f) ||
           (cp >= 0x2000 && cp <= 0x200f) || (cp >= 0x2028 && cp <= 0x202f) || (cp >= 0x205f && cp <= 0x206f) ||
           cp == 0x2800 || cp == 0x3000 || cp == 0x3164 || (cp >= 0xfe00 && cp <= 0xfe0f) || cp == 0xfeff ||
           cp == 0xffa0 || (cp >= 0xfff0 && cp <= 0xffff) || (cp >= 0xe000 && cp <= 0xf8ff) ||
           (cp >= 0x1d173 && cp <= 0x1d17a) || cp >= 0xe0000;
}

inline constexpr int kMaxMarksOnACharacter = 2;

// The combining marks of the blocks made of them (accents, and the marks
// stacked to make text spill over its neighbours).
inline bool combining_mark(long cp) {
    return (cp >= 0x300 && cp <= 0x36f) || (cp >= 0x1ab0 && cp <= 0x1aff) || (cp >= 0x1dc0 && cp <= 0x1dff) ||
           (cp >= 0x20d0 && cp <= 0x20ff) || (cp >= 0xfe20 && cp <= 0xfe2f);
}

// Characters in `s`, or -1 when it is not valid UTF-8.
inline long name_length(std::string_view s) {
    long n = 0;
    for (std::size_t i = 0; i < s.size(); ++n)
        if (next_code_point(s, i) < 0) return -1;
    return n;
}

// What is wrong with `name` as a display name, or "" when nothing is.
inline std::string display_name_problem(std::string_view name) {
    std::size_t chars = 0;
    long previous = -1;
    int marks = 0;
    for (std::size_t i = 0; i < name.size();) {
        const long cp = next_code_point(name, i);
        if (cp < 0) return "the name is not valid UTF-8";
        if (invisible_code_point(cp)) return "the name holds a control or invisible character";
        if (cp == ' ' && (chars == 0 || previous == ' ')) return "the name starts with a space or holds two in a row";
        marks = combining_mark(cp) ? marks + 1 : 0;
        if (marks > 0 && chars == 0) return "the name starts with a combining mark";
        if (marks > kMaxMarksOnACharacter)
            return "the name stacks more than " + std::to_string(kMaxMarksOnACharacter) +
                   " combining marks on one character";
        previous = cp;
        ++chars;
    }
    if (previous == ' ') return "the name ends with a space";
    if (chars < kMinNameChars || chars > kMaxNameChars)
        return "the name must be " + std::to_string(kMinNameChars) + " to " + std::to_string(kMaxNameChars) +
               " characters long";
    return "";
}

}  // namespace app::online
