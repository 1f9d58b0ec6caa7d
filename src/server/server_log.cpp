/*
 * Turns text of unknown origin into text fit for a single stderr line. One scanner walks the
 * bytes: ASCII is judged directly, while a byte of 0x80 or more is first decoded as UTF-8, then
 * kept or escaped. A flag adds the stricter rules for a field. The line writer applies the looser
 * ones, which leave backslashes alone, so a field escaped beforehand passes through it unchanged.
 */
#include "server/server_log.h"

#include <cstdint>
#include <cstdio>

namespace server {
namespace {

void hex_byte(std::string& out, unsigned char c) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
}

// The length of the well-formed UTF-8 sequence at `i` (shortest form, no
// surrogates, at most U+10FFFF) and its code point; 0 when there is none.
std::size_t utf8_at(std::string_view s, std::size_t i, std::uint32_t& cp) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = b(0);
    std::size_t n = 0;
    std::uint32_t min = 0;
    // 0xc0 and 0xc1 could only begin overlong forms of ASCII, so the range starts at 0xc2.
    if (c >= 0xc2 && c <= 0xdf) {
        n = 2, cp = c & 0x1fu, min = 0x80;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3, cp = c & 0x0fu, min = 0x800;
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4, cp = c & 0x07u, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before the loop could read past it.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xc0) != 0x80) return 0;
        cp = (cp << 6) | (b(k) & 0x3fu);
    }
    // The bytes e0 80 80 decode to 0, below the three-byte minimum of 0x800, so they are refused
    // as overlong.
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
    return n;
}

// C1 controls, line and paragraph separators, and the marks that reorder
// the text around them when the log is read.
bool hidden_code_point(std::uint32_t cp) {
    return (cp >= 0x80 && cp <= 0x9f) || cp == 0x2028 || cp == 0x2029 || (cp >= 0x202a && cp <= 0x202e) ||
           (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200e || cp == 0x200f || cp == 0x061c;
}

std::string escaped(std::string_view s, bool field) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            std::uint32_t cp = 0;
            const std::size_t n = utf8_at(s, i, cp);
            if (n == 0) {
                // Only this byte is consumed, so a valid sequence starting at the very next one is
                // still recognised.
                hex_byte(out, c);
                ++i;
            } else {
                if (hidden_code_point(cp)) {
                    char buf[16];
                    std::snprintf(buf, sizeof buf, "\\u{%04x}", static_cast<unsigned>(cp));
                    out += buf;
                } else {
                    out.append(s.substr(i, n));
                }
                i += n;
            }
            continue;
        }
        ++i;
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f || (field && (c == ' ' || c == '\\' || c == '"'))) {
            hex_byte(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    if (field && out.empty()) out = "\"\"";  // an empty field still holds its place
    return out;
}

}  // namespace

std::string log_safe(std::string_view text) {
    return escaped(text, false);
}

std::string log_field(std::string_view text) {
    return escaped(text, true);
}

void log_line(std::string_view line) {
    const std::string safe = log_safe(line);
    std::fprintf(stderr, "gyrelle-server: %s\n", safe.c_str());
    std::fflush(stderr);
}

}  // namespace server
