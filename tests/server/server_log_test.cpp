// What the server logs from clients can never start a line of its own or
// pass for other fields.

#include "server/server_log.h"

#include <gtest/gtest.h>

namespace server {
namespace {

// log_safe() keeps text readable within a line, leaving spaces, quotes and backslashes alone;
// log_field() escapes those too, so that a value stays one word.
TEST(LogEscaping, NothingAClientSendsSplitsOrDisguisesALine) {
    struct Case {
        std::string text, safe, field;
    };
    // Valid UTF-8 letters stay, while control characters, line separators and direction overrides
    // are escaped by code point or byte. Of an invalid sequence only the bad bytes are escaped:
    // \xc3\x28 keeps its "(". The NUL row gives its length, or the string would end at the NUL. An
    // empty field becomes "" to remain visible.
    const Case cases[] = {
        {"/v1/health", "/v1/health", "/v1/health"},
        {"/v1/x\ngyrelle-server: forged", "/v1/x\\ngyrelle-server: forged", "/v1/x\\ngyrelle-server:\\x20forged"},
        {"a\rb\tc", "a\\rb\\tc", "a\\rb\\tc"},
        {std::string("nul\0x", 5), "nul\\x00x", "nul\\x00x"},
        {"esc\x1b[2Jdel\x7f", "esc\\x1b[2Jdel\\x7f", "esc\\x1b[2Jdel\\x7f"},
        {"C1 \xc2\x85 NEL", "C1 \\u{0085} NEL", "C1\\x20\\u{0085}\\x20NEL"},
        {"line\xe2\x80\xa8sep", "line\\u{2028}sep", "line\\u{2028}sep"},
        {"para\xe2\x80\xa9sep", "para\\u{2029}sep", "para\\u{2029}sep"},
        {"rtl\xe2\x80\xaeoverride", "rtl\\u{202e}override", "rtl\\u{202e}override"},
        {"Zo\xc3\xab \xe7\x8e\xa9", "Zo\xc3\xab \xe7\x8e\xa9", "Zo\xc3\xab\\x20\xe7\x8e\xa9"},  // UTF-8 kept
        {"bad \xc3\x28 \xff", "bad \\xc3( \\xff", "bad\\x20\\xc3(\\x20\\xff"},
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf", "overlong\\x20\\xc0\\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80", "surrogate\\x20\\xed\\xa0\\x80"},
        {"cut \xe2\x80", "cut \\xe2\\x80", "cut\\x20\\xe2\\x80"},
        {"back\\slash \"q\"", "back\\slash \"q\"", "back\\x5cslash\\x20\\x22q\\x22"},
        {"", "", "\"\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(log_safe(c.text), c.safe) << c.text;
        EXPECT_EQ(log_field(c.text), c.field) << c.text;
        // Bytes of UTF-8 letters are negative where char is signed, hence the first half; a space
        // or control character fails both.
        for (const char ch : log_field(c.text)) EXPECT_TRUE(ch < 0 || ch > ' ') << c.text;
    }
}

}  // namespace
}  // namespace server
