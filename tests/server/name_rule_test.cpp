// The server's display-name rule: what a public board takes, what it
// refuses and why, and which names it holds to be one.

#include "server/name_rule.h"

#include <gtest/gtest.h>

#include "server/request_readers.h"

namespace server {
namespace {

std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

const std::string kAcute = "\xcc\x81", kGrave = "\xcc\x80", kDiaeresis = "\xcc\x88", kTilde = "\xcc\x83";
const std::string kComposedE = "\xc3\xa9";  // é as one character

TEST(NameRule, TakesWhatDrawsAndRefusesTheRestNamingTheRule) {
    struct Case {
        std::string name, problem;  // problem: a part of the refusal, "" when taken
    };
    const Case cases[] = {
        {"Ann", ""},
        {"Zo\xc3\xab \xc3\x85ngstr\xc3\xb6m", ""},  // Zoë Ångström
        {"\xe7\x8e\xa9\xe5\xae\xb6\xe4\xb8\x80\xe5\x8f\xb7", ""},
        {"a b-c_d.e'f", ""},
        // स्त्री: its marks between its letters
        {"\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x8d\xe0\xa4\xb0\xe0\xa5\x80", ""},
        {"e" + kAcute + kGrave, ""},  // two marks on a letter
        {"x" + kAcute + kGrave + kTilde, "more than 2 combining marks"},
        {"Ann" + repeated(kDiaeresis, 12), "more than 2 combining marks"},
        {kAcute + "Ann", "starts with a combining mark"},
        {"\xe3\x85\xa4", "invisible"},                 // U+3164 HANGUL FILLER alone
        {"Ann\xe3\x85\xa4\xe3\x85\xa4", "invisible"},  // and after a name
        {"\xef\xbe\xa0\xef\xbe\xa0", "invisible"},     // U+FFA0 HALFWIDTH HANGUL FILLER
        {"Ann\xe1\x85\x9f", "invisible"},              // U+115F HANGUL CHOSEONG FILLER
        {"\xe2\xa0\x80\xe2\xa0\x80", "invisible"},     // U+2800 BRAILLE PATTERN BLANK
        {"Ann\xf0\x9d\x85\x99", "invisible"},          // U+1D159 MUSICAL SYMBOL NULL NOTEHEAD
        {"An\xe2\x80\x8bn", "invisible"},              // zero-width space
        {"An\xe2\x80\x8dn", "invisible"},              // zero-width joiner
        {"An\xc2\xadn", "invisible"},                  // soft hyphen
        {"An\xe2\x80\xaen", "invisible"},              // right-to-left override
        {"An\xd8\x9cn", "invisible"},                  // Arabic letter mark
        {"Ann\xef\xb8\x8f", "invisible"},              // variation selector 16
        {"Ann\xcd\x8f", "invisible"},                  // combining grapheme joiner
        {"Ann\xf3\xa0\x80\x81", "invisible"},          // language tag
        {"An\nn", "control"},
        {"An\x7fn", "control"},
        {"An\xc2\x85n", "control"},        // C1 control
        {"An\xe2\x80\xa8n", "invisible"},  // line separator
        {"An\xee\x80\x80n", "private-use or unassigned"},
        {"An\xf0\xb2\x8e\xb0n", "private-use or unassigned"},  // U+323B0, not assigned in Unicode 15
        {"An\xef\xbf\xbfn", "private-use or unassigned"},      // a noncharacter
        {"Ann\xc2\xa0Lee", "a space other than the plain one"},
        {"Ann\xe3\x80\x80Lee", "a space other than the plain one"},
        {"Ann\xe2\x80\x83Lee", "a space other than the plain one"},
        {" Ann", "starts with a space"},
        {"An  n", "two in a row"},
        {"Ann ", "ends with a space"},
        {"A", "2 to 24 characters"},
        {std::string(24, 'x'), ""},
        {std::string(25, 'x'), "2 to 24 characters"},
        {std::string(5000, 'x'), "2 to 24 characters"},
        {"\xc3\x28", "not valid UTF-8"},
        {"\xc0\xaf\xc0\xaf", "not valid UTF-8"},          // overlong
        {"\xed\xa0\x80\xed\xb0\x80", "not valid UTF-8"},  // a surrogate pair written as UTF-8
    };
    for (const Case& c : cases) {
        const CheckedName got = check_display_name(c.name);
        if (c.problem.empty()) {
            EXPECT_EQ(got.error, "") << c.name;
            EXPECT_FALSE(got.name.empty()) << c.name;
        } else {
            EXPECT_NE(got.error.find(c.problem), std::string::npos) << c.name << ": " << got.error;
            EXPECT_TRUE(got.name.empty()) << c.name;
        }
        EXPECT_EQ(name_problem(c.name), got.error) << c.name;
    }
}

TEST(NameRule, KeepsTheComposedFormAndCountsItsCharacters) {
    struct Case {
        std::string typed, kept, problem;
    };
    const std::string decomposed = "e" + kAcute;  // é as a letter and its mark
    const Case cases[] = {
        {"Ren" + decomposed, "Ren" + kComposedE, ""},
        {"Ren" + kComposedE, "Ren" + kComposedE, ""},
        // 24 letters with a mark each are 48 code points typed, 24 characters composed.
        {repeated(decomposed, 24), repeated(kComposedE, 24), ""},
        {repeated(decomposed, 25), "", "2 to 24 characters"},
        // The Ohm sign composes to the Greek capital omega.
        {"\xe2\x84\xa6m", "\xce\xa9m", ""},
        // Composing first: é with two more marks is one letter and two marks.
        {decomposed + kGrave + kTilde, kComposedE + kGrave + kTilde, ""},
        // A mark nothing composes with still counts.
        {"q" + kAcute + kGrave + kTilde, "", "more than 2 combining marks"},
    };
    for (const Case& c : cases) {
        const CheckedName got = check_display_name(c.typed);
        EXPECT_EQ(got.name, c.kept) << c.typed;
        if (c.problem.empty())
            EXPECT_EQ(got.error, "") << c.typed;
        else
            EXPECT_NE(got.error.find(c.problem), std::string::npos) << c.typed << ": " << got.error;
    }
    EXPECT_EQ(read_name_request(R"({"name": "Rene\u0301"})", true).name, "Ren" + kComposedE);
}

TEST(NameKeys, NamesThatLookAlikeAreOneAndOthersAreNot) {
    struct Case {
        std::string a, b;
        bool one;
    };
    const Case cases[] = {
        {"Root", "R\xd0\xbe\xd0\xbet", true},  // Cyrillic о twice
        {"Root", "ROOT", true},
        {"Root", "root", true},
        {"Root", "R00t", true},      // zeros for O
        {"PayPal", "PayPaI", true},  // a capital I for the l
        {"NICK", "nick", true},
        {"BOB", "\xd0\x92\xd0\x9e\xd0\x92", true},  // Cyrillic ВОВ
        {"Ren" + kComposedE, "Rene" + kAcute, true},
        {"Root", "Roots", false},
        {"Ann", "Anne", false},
        {"Ann", "Bob", false},
        {"Ro ot", "Root", false},
    };
    for (const Case& c : cases) {
        const NameKeys a = name_keys(c.a), b = name_keys(c.b);
        const bool one = a.skeleton == b.skeleton || a.cased_skeleton == b.cased_skeleton;
        EXPECT_EQ(one, c.one) << c.a << " / " << c.b;
    }
    // A kept name broken under the rule still has keys.
    EXPECT_FALSE(name_keys("\xe3\x85\xa4\xc3\x28").skeleton.empty());
}

}  // namespace
}  // namespace server
