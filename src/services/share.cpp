#include "services/share.h"

#include <array>
#include <charconv>
#include <cmath>

#include "core/number_text.h"
#include "core/release_config.h"
#include "runtime/world.h"

namespace gyrelle {
namespace {

// The characters the share text encodes, in the table's order. The percent
// sign leads so the codes brought in by later rows are never encoded again;
// as no code brings in any other listed character, one pass that replaces
// each listed character by its code gives the same result as the row-by-row
// replacement.
constexpr std::array<char32_t, 47> kEncoded = {
    U'%',      U'"',      U'#',      U'$',      U'!',      U'&',      U'\'',     U'(',      U')',      U'*',
    U'+',      U',',      U'-',      U'.',      U'/',      U':',      U';',      U'<',      U'=',      U'>',
    U'?',      U'@',      U'[',      U'\\',     U']',      U'^',      U'_',      U'`',      U'{',      U'|',
    U'}',      U'~',      U'\u00A2', U'\u00A3', U'\u00A5', U'\u00A7', U'\u00AB', U'\u00AC', U'\u00AF', U'\u00BA',
    U'\u00B1', U'\u00AA', U'\u00B5', U'\u00BB', U'\u00BC', U'\u00BD', U'\u00BF',
};

bool is_encoded(char32_t c) {
    for (char32_t e : kEncoded)
        if (e == c) return true;
    return false;
}

void append_code(std::string& out, char32_t c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[(c >> 4) & 0xF];
    out += kHex[c & 0xF];
}

std::string whole_number(double v) {
    return whole_number_text(v);
}

// An id as plain digits: a tweet id is far beyond the range where the
// shortest form would switch to an exponent.
std::string id_text(double id) {
    std::array<char, 400> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), id, std::chars_format::fixed);
    return {buf.data(), r.ptr};
}

void open(runtime::World& world, const std::string& address) {
    world.open_url(address, "_blank");
}

}  // namespace

std::string encode_share_text(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            if (is_encoded(b))
                append_code(out, b);
            else
                out += utf8[i];
            continue;
        }
        // The listed characters beyond ASCII all lie in U+00A0..U+00BF, which
        // UTF-8 writes as 0xC2 and one continuation byte. Any other byte
        // (other characters, stray continuation bytes, broken sequences) is
        // copied as it is: 0xC2 is never a continuation byte, so a pair found
        // here always is one whole character.
        if (b == 0xC2 && i + 1 < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[i + 1]);
            if ((next & 0xC0) == 0x80 && is_encoded(next)) {
                append_code(out, next);
                ++i;
                continue;
            }
        }
        out += utf8[i];
    }
    return out;
}

std::string score_tweet_text(double jumps) {
    return "I got " + whole_number(jumps) + " in #Gyrelle! check my name on leader boards";
}

std::string score_facebook_text(double jumps) {
    return "WOHA, I got " + whole_number(jumps) + "!in Gyrelle Go check my name on leaderboard :)";
}

void share_tweet(runtime::World& world, const std::string& text, const std::string& link) {
    std::string address = release_config().twitter_base + "/intent/tweet?text=" + encode_share_text(text);
    if (!link.empty()) address += "&url=" + encode_share_text(link);
    open(world, address);
}

void share_follow(runtime::World& world, const std::string& account) {
    open(world, release_config().twitter_base + "/intent/user?screen_name=" + account);
}

void share_favorite(runtime::World& world, double tweet_id) {
    open(world, release_config().twitter_base + "/intent/favorite?tweet_id=" + id_text(tweet_id));
}

void share_retweet(runtime::World& world, double tweet_id) {
    open(world, release_config().twitter_base + "/intent/retweet?tweet_id=" + id_text(tweet_id));
}

// The sharer's u must be one address: Facebook reads the page behind it and
// takes no prefilled text. So u carries the link, encoded with the share
// table so that its own ?, & and = stay inside the value; the text is left
// out. Quoting text and link together unencoded would break the address at
// the first space or ampersand. With no link the text is shared instead, so
// the page still opens with something in it.
void share_facebook_post(runtime::World& world, const std::string& text, const std::string& link) {
    const std::string& value = link.empty() ? text : link;
    open(world, release_config().facebook_sharer_base + "/sharer/sharer.php?u=" + encode_share_text(value));
}

}  // namespace gyrelle
