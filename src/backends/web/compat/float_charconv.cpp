/*
 * Formats a double by trying snprintf at rising precision until strtod reads the same value back,
 * then respells those digits in plain notation. Every to_chars path ends in copy_out, which
 * reports a buffer that is too small and writes nothing to it. Parsing marks the longest prefix
 * the format allows with decimal_end, then gives strtod a copy of just that part. Infinities and
 * NaN are handled before either path, because the digit code expects finite values.
 */
#include "backends/web/compat/float_charconv.h"

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using std::chars_format;
using std::errc;

bool round_trips(const char* text, double value) {
    return std::strtod(text, nullptr) == value;
}

// The shortest "%.*e" text that reads back as `value`: the fewest
// significant digits that still name it.
std::string shortest_scientific(double value) {
    char buf[64];
    // p counts the digits after the point, so p = 16 gives 17 significant digits, enough to name
    // any double; a finite value therefore returns inside the loop. 0.1 stops at p = 0 as 1e-01.
    // NaN would never compare equal, so callers filter it out first.
    for (int p = 0; p <= 17; ++p) {
        std::snprintf(buf, sizeof buf, "%.*e", p, value);
        if (round_trips(buf, value)) return buf;
    }
    return buf;
}

// The same digits in plain notation: 1.2345e+03 -> 1234.5, 1.5e-03 -> 0.0015,
// 1.2e+20 -> 120000000000000000000 (zeros, not the exact binary value).
std::string shortest_fixed(double value) {
    const std::string sci = shortest_scientific(value);
    const std::size_t e = sci.find('e');
    // Relies on the 'e' that printf writes for a finite value; atoi takes the sign too, so "+03"
    // gives 3.
    const int exponent = std::atoi(sci.c_str() + e + 1);
    std::string sign, digits;
    for (std::size_t i = 0; i < e; ++i) {
        if (sci[i] == '-')
            sign = "-";
        else if (std::isdigit(static_cast<unsigned char>(sci[i])))
            digits += sci[i];
    }
    const int point = exponent + 1;  // digits before the decimal point
    // 1.5e-03 has digits 15 and point -2, so two zeros go between "0." and the digits: 0.0015.
    if (point <= 0) return sign + "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    // 1.2e+20 has digits 12 and point 21, so 19 zeros follow. A point equal to the digit count
    // adds none and leaves a whole number.
    if (point >= static_cast<int>(digits.size()))
        return sign + digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
    return sign + digits.substr(0, static_cast<std::size_t>(point)) + "." +
           digits.substr(static_cast<std::size_t>(point));
}

std::to_chars_result copy_out(char* first, char* last, const std::string& s) {
    // On failure the result points at last, as to_chars reports it. The text gets no terminating
    // zero, so callers must use the returned pointer as its end.
    if (static_cast<std::size_t>(last - first) < s.size()) return {last, errc::value_too_large};
    std::memcpy(first, s.data(), s.size());
    return {first + s.size(), errc{}};
}

std::string special(double value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    return value < 0 ? "-inf" : "inf";
}

// Ignores case in the input only, so word has to be given in lower case. The length check comes
// first so that nothing at or past last is read.
bool starts_with_word(const char* p, const char* last, const char* word) {
    const std::size_t n = std::strlen(word);
    if (static_cast<std::size_t>(last - p) < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(p[i])) != word[i]) return false;
    return true;
}

// The end of the longest decimal number at `p` in the style `fmt` allows, or `p`.
const char* decimal_end(const char* p, const char* last, chars_format fmt) {
    const char* q = p;
    const auto digits = [&] {
        const char* start = q;
        while (q < last && std::isdigit(static_cast<unsigned char>(*q))) ++q;
        return q > start;
    };
    const bool whole = digits();
    bool fraction = false;
    if (q < last && *q == '.') {
        ++q;
        fraction = digits();
    }
    if (!whole && !fraction) return p;
    // general holds the fixed and scientific bits together, hence the mask test; with fixed alone,
    // "1e5" ends after the 1.
    if ((fmt & chars_format::scientific) == chars_format::scientific && q < last && (*q == 'e' || *q == 'E')) {
        const char* mark = q++;
        if (q < last && (*q == '+' || *q == '-')) ++q;
        if (!digits()) q = mark;  // "1e" is just 1
    } else if (fmt == chars_format::scientific) {
        return p;  // scientific alone demands an exponent
    }
    return q;
}

}  // namespace

_LIBCPP_BEGIN_NAMESPACE_STD

to_chars_result to_chars(char* first, char* last, double value) {
    if (!std::isfinite(value)) return copy_out(first, last, special(value));
    // printf writes at least two exponent digits ("1e+05"), as to_chars does.
    const std::string sci = shortest_scientific(value);
    const std::string fixed = shortest_fixed(value);
    // Plain notation wins ties: 10000 and 1e+04 are both five characters, so 10000 is written,
    // while 100000 becomes 1e+05.
    return copy_out(first, last, fixed.size() <= sci.size() ? fixed : sci);
}

to_chars_result to_chars(char* first, char* last, double value, chars_format fmt) {
    if (!std::isfinite(value)) return copy_out(first, last, special(value));
    if (fmt == chars_format::fixed) return copy_out(first, last, shortest_fixed(value));
    if (fmt == chars_format::scientific) return copy_out(first, last, shortest_scientific(value));
    return to_chars(first, last, value);
}

// value is written only on success. When no number is found the result points back at first,
// before any minus sign.
from_chars_result from_chars(const char* first, const char* last, double& value, chars_format fmt) {
    const char* p = first;
    const bool negative = p < last && *p == '-';
    if (negative) ++p;
    if (starts_with_word(p, last, "nan")) {
        value = negative ? -NAN : NAN;
        return {p + 3, errc{}};
    }
    if (starts_with_word(p, last, "inf")) {
        value = negative ? -INFINITY : INFINITY;
        return {starts_with_word(p, last, "infinity") ? p + 8 : p + 3, errc{}};
    }
    const char* end = decimal_end(p, last, fmt);
    if (end == p) return {first, errc::invalid_argument};
    // strtod needs a terminated string and would read past last. The copy also stops it from
    // taking forms decimal_end refuses: "0x10" is cut to "0". It starts at first so that the minus
    // sign is kept.
    const std::string text(first, end);
    errno = 0;
    const double parsed = std::strtod(text.c_str(), nullptr);
    // ERANGE alone is not enough, since strtod may also set it for tiny results that are still
    // usable; only overflow to infinity or underflow to zero counts as a failure.
    if (errno == ERANGE && (std::isinf(parsed) || parsed == 0)) return {end, errc::result_out_of_range};
    value = parsed;
    return {end, errc{}};
}

_LIBCPP_END_NAMESPACE_STD

#endif
