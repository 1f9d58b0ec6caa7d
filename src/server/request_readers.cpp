#include "server/request_readers.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace server {
namespace {

using nlohmann::json;

// The next code point of valid, shortest-form UTF-8, or -1.
long next_code_point(std::string_view s, std::size_t& i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return -1;
    long cp = len == 1 ? c : len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
    for (int k = 1; k < len; ++k) {
        if ((b(i + k) >> 6) != 2) return -1;
        cp = (cp << 6) | (b(i + k) & 0x3f);
    }
    static const long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return -1;
    i += static_cast<std::size_t>(len);
    return cp;
}

// Characters that draw nothing or reorder the text around them.
bool invisible(long cp) {
    return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f) || cp == 0xad || (cp >= 0x200b && cp <= 0x200f) ||
           (cp >= 0x2028 && cp <= 0x202e) || (cp >= 0x2060 && cp <= 0x206f) || cp == 0xfeff ||
           (cp >= 0xfff0 && cp <= 0xffff) || (cp >= 0xe000 && cp <= 0xf8ff) || cp >= 0xe0000;
}

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

std::optional<json> parse_object(std::string_view body, std::string& error) {
    json j = json::parse(body.begin(), body.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "the body is not a JSON object";
        return std::nullopt;
    }
    return j;
}

}  // namespace

std::string name_problem(std::string_view name) {
    std::size_t chars = 0;
    long previous = -1;
    for (std::size_t i = 0; i < name.size();) {
        const long cp = next_code_point(name, i);
        if (cp < 0) return "the name is not valid UTF-8";
        if (invisible(cp)) return "the name holds a control or invisible character";
        if (cp == ' ' && (chars == 0 || previous == ' ')) return "the name starts with a space or holds two in a row";
        previous = cp;
        ++chars;
    }
    if (previous == ' ') return "the name ends with a space";
    if (chars < kMinNameChars || chars > kMaxNameChars)
        return "the name must be " + std::to_string(kMinNameChars) + " to " + std::to_string(kMaxNameChars) +
               " characters long";
    return "";
}

std::optional<std::string> bearer_secret(std::string_view header) {
    constexpr std::string_view prefix = "Bearer ";
    if (header.size() != prefix.size() + kSecretHexChars || header.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    const std::string_view secret = header.substr(prefix.size());
    for (const char c : secret)
        if (!is_hex(c)) return std::nullopt;
    return std::string(secret);
}

NameRequest read_name_request(std::string_view body, bool name_required) {
    NameRequest r;
    if (body.empty() && !name_required) return r;
    auto j = parse_object(body, r.error);
    if (!j) return r;
    if (!j->contains("name")) {
        if (name_required) r.error = "the body lacks \"name\"";
        return r;
    }
    const json& n = (*j)["name"];
    if (!n.is_string()) {
        r.error = "\"name\" is not a text";
        return r;
    }
    r.name = n.get<std::string>();
    r.error = name_problem(*r.name);
    return r;
}

SessionUpload read_session_upload(std::string_view body, std::size_t max_replay_bytes) {
    SessionUpload r;
    auto j = parse_object(body, r.error);
    if (!j) return r;
    if (!j->contains("replay") || !(*j)["replay"].is_string()) {
        r.error = "the body lacks the \"replay\" text";
        return r;
    }
    r.replay = (*j)["replay"].get<std::string>();
    if (r.replay.size() > max_replay_bytes) {
        r.error = "the replay is larger than " + std::to_string(max_replay_bytes) + " bytes";
        return r;
    }
    for (const char c : r.replay)
        if (c != '\n' && c != '\r' && c != '\t' && (c < 0x20 || c > 0x7e)) {
            r.error = "the replay holds bytes the game never writes";
            return r;
        }
    if (j->contains("scores")) {
        const json& s = (*j)["scores"];
        if (!s.is_array() || s.size() > kMaxClaims) {
            r.error = "\"scores\" is not a list of at most " + std::to_string(kMaxClaims) + " posts";
            return r;
        }
        for (const json& p : s) {
            if (!p.is_object() || !p.contains("board") || !p["board"].is_string() || !p.contains("score") ||
                !p["score"].is_number() || !std::isfinite(p["score"].get<double>())) {
                r.error = "every score is {\"board\": text, \"score\": number}";
                return r;
            }
            const std::string board = p["board"].get<std::string>();
            if (board.empty() || board.size() > 64) {
                r.error = "a board name is empty or too long";
                return r;
            }
            r.scores.push_back({board, p["score"].get<double>()});
        }
    }
    return r;
}

Range read_range(const std::string* first, const std::string* limit) {
    Range r;
    auto number = [&](const std::string* text, int low, int high, int& out, const char* what) {
        if (!text) return true;
        int v = 0;
        const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
        if (ec != std::errc{} || end != text->data() + text->size() || v < low || v > high) {
            r.error = std::string(what) + " must be a whole number from " + std::to_string(low) + " to " +
                      std::to_string(high);
            return false;
        }
        out = v;
        return true;
    };
    if (number(limit, 1, kMaxListed, r.limit, "limit")) number(first, 1, 1 << 30, r.first, "first");
    return r;
}

}  // namespace server
