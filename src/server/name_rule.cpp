#include "server/name_rule.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uspoof.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <optional>
#include <stdexcept>

namespace server {
namespace {

// Longer than any name of 24 characters can be before NFC (a character
// and the marks it composes with), so a huge body is not normalised.
constexpr std::size_t kMaxNameBytes = 1024;

// Runs an ICU function that fills a UTF-16 buffer, growing it once when it was short.
template <class Fill>
std::optional<std::u16string> icu_text(Fill fill) {
    std::u16string out(64, u'\0');
    UErrorCode e = U_ZERO_ERROR;
    std::int32_t n = fill(out.data(), static_cast<std::int32_t>(out.size()), &e);
    if (e == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<std::size_t>(n), u'\0');
        e = U_ZERO_ERROR;
        n = fill(out.data(), n, &e);
    }
    if (U_FAILURE(e)) return std::nullopt;
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// nullopt when `text` is not valid UTF-8 (broken, overlong, a surrogate);
// with `substitute`, such bytes become U+FFFD instead.
std::optional<std::u16string> from_utf8(std::string_view text, bool substitute = false) {
    return icu_text([&](UChar* dest, std::int32_t capacity, UErrorCode* e) {
        std::int32_t n = 0;
        if (substitute)
            u_strFromUTF8WithSub(dest, capacity, &n, text.data(), static_cast<std::int32_t>(text.size()), 0xfffd,
                                 nullptr, e);
        else
            u_strFromUTF8(dest, capacity, &n, text.data(), static_cast<std::int32_t>(text.size()), e);
        return n;
    });
}

std::string to_utf8(const std::u16string& text) {
    std::string out(text.size() * 3, '\0');  // every UTF-16 unit takes at most 3 bytes
    UErrorCode e = U_ZERO_ERROR;
    std::int32_t n = 0;
    u_strToUTF8(out.data(), static_cast<std::int32_t>(out.size()), &n, text.data(),
                static_cast<std::int32_t>(text.size()), &e);
    out.resize(U_SUCCESS(e) ? static_cast<std::size_t>(n) : 0);
    return out;
}

std::optional<std::u16string> nfc(const std::u16string& text) {
    UErrorCode e = U_ZERO_ERROR;
    const UNormalizer2* composed = unorm2_getNFCInstance(&e);
    if (U_FAILURE(e)) return std::nullopt;
    return icu_text([&](UChar* dest, std::int32_t capacity, UErrorCode* err) {
        return unorm2_normalize(composed, text.data(), static_cast<std::int32_t>(text.size()), dest, capacity, err);
    });
}

std::u16string must(std::optional<std::u16string> text) {
    if (!text) throw std::runtime_error("ICU cannot work on a display name");
    return std::move(*text);
}

std::u16string folded(const std::u16string& text) {
    return must(icu_text([&](UChar* dest, std::int32_t capacity, UErrorCode* e) {
        return u_strFoldCase(dest, capacity, text.data(), static_cast<std::int32_t>(text.size()), U_FOLD_CASE_DEFAULT,
                             e);
    }));
}

// One checker for every thread: ICU's skeleton takes it const, which is safe to share.
const USpoofChecker* spoof_checker() {
    static const icu::LocalUSpoofCheckerPointer checker = [] {
        UErrorCode e = U_ZERO_ERROR;
        icu::LocalUSpoofCheckerPointer c(uspoof_open(&e));
        if (U_FAILURE(e)) c.adoptInstead(nullptr);
        return c;
    }();
    if (checker.isNull()) throw std::runtime_error("ICU cannot open its confusables");
    return checker.getAlias();
}

std::u16string skeleton(const std::u16string& text) {
    const USpoofChecker* checker = spoof_checker();
    return must(icu_text([&](UChar* dest, std::int32_t capacity, UErrorCode* e) {
        return uspoof_getSkeleton(checker, 0, text.data(), static_cast<std::int32_t>(text.size()), dest, capacity, e);
    }));
}

// What a board shows as nothing, or as nothing certain: controls, format
// characters (bidirectional overrides, zero-width joiners), the code points
// Unicode asks renderers to ignore (the Hangul fillers, variation
// selectors), private use, and what is not assigned yet.
bool draws_nothing(UChar32 c) {
    switch (u_charType(c)) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_PRIVATE_USE_CHAR:
        case U_SURROGATE:
        case U_UNASSIGNED:
            return true;
        default:
            break;
    }
    // Two printable symbols are blank by design, and Unicode has no property
    // saying so: the empty Braille cell and the musical null notehead.
    return u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || c == 0x2800 || c == 0x1d159;
}

bool is_mark(UChar32 c) {
    return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
}

CheckedName refused(std::string why) {
    return {"", std::move(why)};
}

std::string length_problem() {
    return "the name must be " + std::to_string(kMinNameLength) + " to " + std::to_string(kMaxNameLength) +
           " characters long";
}

}  // namespace

CheckedName check_display_name(std::string_view text) {
    if (text.size() > kMaxNameBytes) return refused(length_problem());
    const auto utf16 = from_utf8(text);
    if (!utf16) return refused("the name is not valid UTF-8");
    const auto name = nfc(*utf16);
    if (!name) return refused("the name cannot be read as Unicode");
    const auto length = static_cast<std::int32_t>(name->size());
    std::size_t chars = 0;
    int marks = 0;
    UChar32 previous = -1;
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U16_NEXT(name->data(), i, length, c);
        if (draws_nothing(c)) {
            const auto type = u_charType(c);
            return refused(type == U_PRIVATE_USE_CHAR || type == U_UNASSIGNED
                               ? "the name holds a private-use or unassigned character"
                               : "the name holds a control, format or invisible character");
        }
        if (c != ' ' && u_isUWhiteSpace(c)) return refused("the name holds a space other than the plain one");
        if (c == ' ' && (chars == 0 || previous == ' '))
            return refused("the name starts with a space or holds two in a row");
        if (is_mark(c)) {
            if (chars == 0) return refused("the name starts with a combining mark");
            if (++marks > kMaxMarksOnACharacter)
                return refused("the name stacks more than " + std::to_string(kMaxMarksOnACharacter) +
                               " combining marks on one character");
        } else {
            marks = 0;
        }
        previous = c;
        ++chars;
    }
    if (previous == ' ') return refused("the name ends with a space");
    if (chars < kMinNameLength || chars > kMaxNameLength) return refused(length_problem());
    return {to_utf8(*name), ""};
}

NameKeys name_keys(std::string_view name) {
    const std::u16string text = must(nfc(must(from_utf8(name, /*substitute=*/true))));
    return {to_utf8(skeleton(folded(text))), to_utf8(skeleton(folded(skeleton(text))))};
}

}  // namespace server
