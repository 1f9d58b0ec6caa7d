#include "runtime/file_seal.h"

#include <array>
#include <charconv>
#include <nlohmann/json.hpp>
#include <optional>

#include "runtime/storage.h"

namespace runtime {
namespace {

using nlohmann::json;

constexpr std::string_view kLineMark = "; checksum=";
// A text file the game writes starts with this line, so one cut short
// before its checksum is told from one written before checksums were kept.
constexpr std::string_view kTextHeader = "; this file ends with its checksum\n";

std::array<std::uint32_t, 256> crc_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

// A JSON object that can be taken apart safely: nesting too deep for the
// game is left to the file's own judge, which refuses it.
bool starts_as_object(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string::npos && text[first] == '{' && !Storage::nested_too_deeply(text);
}

// What the checksum of a JSON file covers: its object, without the
// checksum, written compactly; so the indenting is free to change.
std::string canonical(const json& object) {
    return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string pretty(const json& object) {
    return object.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string with_final_newline(std::string text) {
    if (!text.empty() && text.back() != '\n') text += '\n';
    return text;
}

// Where the checksum line of a text file starts, and the number it holds.
struct LineMark {
    std::size_t at = std::string::npos;
    std::optional<std::uint32_t> value;
};

LineMark find_line_mark(const std::string& text) {
    LineMark mark;
    std::size_t end = text.size();
    if (end > 0 && text[end - 1] == '\n') --end;
    const std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
    const std::size_t line = (start == std::string::npos || end == 0) ? 0 : start + 1;
    if (std::string_view(text).substr(line, kLineMark.size()) != kLineMark) return mark;
    mark.at = line;
    const char* first = text.data() + line + kLineMark.size();
    const char* last = text.data() + end;
    std::uint32_t v = 0;
    const auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec == std::errc{} && ptr == last && first != last) mark.value = v;
    return mark;
}

}  // namespace

std::uint32_t crc32(std::string_view bytes) {
    static const std::array<std::uint32_t, 256> table = crc_table();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char ch : bytes) c = table[(c ^ static_cast<unsigned char>(ch)) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string seal(const std::string& content) {
    if (starts_as_object(content)) {
        json doc = Storage::parse_map_text(content);
        if (doc.is_object()) {
            doc.erase(kChecksumKey);
            doc[kChecksumKey] = crc32(canonical(doc));
            return pretty(doc);
        }
    }
    std::string body = content;
    if (const LineMark mark = find_line_mark(body); mark.at != std::string::npos) body.erase(mark.at);
    if (body.rfind(kTextHeader, 0) != 0) body.insert(0, kTextHeader);
    // The checksum covers the text exactly; a text that does not end its
    // last line gets one ended before the checksum's, which unseal tells
    // apart by the checksum itself.
    const std::string sum = std::to_string(crc32(body));
    if (!body.empty() && body.back() != '\n') body += '\n';
    return body + std::string(kLineMark) + sum + "\n";
}

Unsealed unseal(const std::string& bytes) {
    Unsealed u;
    if (starts_as_object(bytes)) {
        json doc = Storage::parse_map_text(bytes);
        if (doc.is_object() && !doc.contains(kChecksumKey)) {
            u.content = bytes;
            return u;
        }
        if (doc.is_object()) {
            u.sealed = true;
            const json& sum = doc[kChecksumKey];
            const bool readable = sum.is_number_unsigned() && sum.get<std::uint64_t>() <= 0xFFFFFFFFu;
            const std::uint32_t claimed = readable ? static_cast<std::uint32_t>(sum.get<std::uint64_t>()) : 0;
            doc.erase(kChecksumKey);
            if (!readable)
                u.problem = "its checksum is not a checksum";
            else if (crc32(canonical(doc)) != claimed)
                u.problem = "its checksum does not match its contents";
            u.content = pretty(doc);
            return u;
        }
        // Not JSON after all: a text file with a damaged first line, say.
    }
    const LineMark mark = find_line_mark(bytes);
    const bool headed = bytes.rfind(kTextHeader, 0) == 0;
    if (mark.at == std::string::npos) {
        u.content = bytes;
        // A checksum that is no longer on a line of its own (the line break
        // before it changed) still says the file had one; so does the first
        // line of a file cut short before its checksum.
        if (headed || bytes.find(kLineMark.substr(2)) != std::string::npos) {
            u.sealed = true;
            u.problem = headed ? "it is cut short (its checksum is missing)" : "its checksum line is damaged";
        }
        return u;
    }
    u.sealed = true;
    u.content = bytes.substr(0, mark.at);
    if (!mark.value) {
        u.problem = "its checksum is not a checksum";
    } else if (crc32(u.content) != *mark.value) {
        const bool unended =
            !u.content.empty() && crc32(std::string_view(u.content).substr(0, u.content.size() - 1)) == *mark.value;
        if (unended)
            u.content.pop_back();
        else
            u.problem = "its checksum does not match its contents";
    }
    if (u.content.rfind(kTextHeader, 0) == 0) u.content.erase(0, kTextHeader.size());
    return u;
}

bool same_contents(const std::string& a, const std::string& b) {
    if (a == b) return true;
    const Unsealed ua = unseal(a), ub = unseal(b);
    if (!ua.problem.empty() || !ub.problem.empty()) return false;
    if (starts_as_object(ua.content) && starts_as_object(ub.content)) {
        const json ja = Storage::parse_map_text(ua.content), jb = Storage::parse_map_text(ub.content);
        if (ja.is_object() && jb.is_object()) return ja == jb;
    }
    return with_final_newline(ua.content) == with_final_newline(ub.content);
}

}  // namespace runtime
