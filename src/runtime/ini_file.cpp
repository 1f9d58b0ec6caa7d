/*
 * Holds a settings file as raw text lines and parses them afresh on each lookup, so a write
 * changes just the line it concerns. The constructor loads the text through the storage, with a
 * fault finder to judge it. find() locates a key or the spot for a new one, and read_real() and
 * write_real() act on its answer. Writes stay in memory until close() joins the lines and hands
 * them to the storage; the destructor calls close() too, so the storage must outlive the object.
 */
#include "runtime/ini_file.h"

#include <charconv>
#include <cmath>

namespace runtime {

namespace {

// Strips spaces and tabs only. The result points into the caller's text and lasts no longer than
// it does.
std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

bool is_comment(std::string_view trimmed) {
    return !trimmed.empty() && (trimmed.front() == ';' || trimmed.front() == '#');
}

// The section named by a `[name]` line.
std::optional<std::string_view> section_of(std::string_view trimmed) {
    // The size test comes first because front() and back() need a non-empty view. `[]` yields the
    // empty name, which differs from nullopt: it is a header, for the unnamed section.
    if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') return std::nullopt;
    return trim(trimmed.substr(1, trimmed.size() - 2));
}

struct Entry {
    std::string_view key, value;
};

// Headers are ruled out before the search for '=', so `[a=b]` is a section and not a key. The
// first '=' splits the line: `a=b=c` gives key `a` and value `b=c`.
std::optional<Entry> entry_of(std::string_view trimmed) {
    if (is_comment(trimmed) || section_of(trimmed)) return std::nullopt;
    const auto eq = trimmed.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return Entry{trim(trimmed.substr(0, eq)), trim(trimmed.substr(eq + 1))};
}

// Names that could not be read back as written are refused.
bool writable_section(std::string_view s) {
    return s.find_first_of("[]\r\n") == std::string_view::npos && trim(s) == s;
}
// A key containing '=' would be cut short on reading, and one starting with ';' or '#' would turn
// its line into a comment. Outer blanks are refused because entry_of() trims them, so the key
// would never match again.
bool writable_key(std::string_view k) {
    return !k.empty() && k.find_first_of("=\r\n") == std::string_view::npos && trim(k) == k && !is_comment(k) &&
           k.front() != '[';
}

std::vector<std::string> split_lines(const std::string& text) {
    std::string_view rest = text;
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);  // editors' byte order mark
    std::vector<std::string> lines;
    while (!rest.empty()) {
        const auto nl = rest.find('\n');
        // Without a further newline nl is npos and substr takes all that is left. "a\nb\n" gives
        // two lines, not a third empty one, so the newline close() puts after each line does not
        // make the file grow.
        std::string_view line = rest.substr(0, nl);
        // Every carriage return that ends a line goes: one kept would turn into
        // a line ending of its own when the file is written back ("\n" only).
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    return lines;
}

}  // namespace

std::string IniFile::fault(const std::string& text) {
    if (text.size() > kMaxBytes) return "it is larger than 64 KiB";
    for (const char c : text) {
        // Plain char may be signed; the cast keeps UTF-8 bytes from 0x80 up out of the control
        // range, so they pass.
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t' && c != '\n' && c != '\r') || u == 0x7F) return "it holds binary data";
    }
    return "";
}

std::string IniFile::format_value(double value) {
    char buf[64];
    // to_chars ignores the locale, so the decimal point is the one from_chars expects. It adds no
    // terminator, hence the string built from two pointers.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc{} ? std::string(buf, end) : std::string("0");
}

std::optional<double> IniFile::parse_value(std::string_view text) {
    text = trim(text);
    // The size test stops a lone quote from serving as both the opening and the closing one.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = trim(text.substr(1, text.size() - 2));
    // from_chars does not accept a leading plus sign.
    if (text.size() > 1 && text.front() == '+') text.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character it cannot use, so `12abc` is caught by comparing end
    // with the end of the text. It also accepts `inf` and `nan`, which isfinite turns away.
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty() || !std::isfinite(v)) return std::nullopt;
    return v;
}

FaultFinder IniFile::fault_for(const std::string& section) {
    if (section.empty()) return fault;
    // The section name is captured by value because the returned function outlives this call.
    return [section](const std::string& text) -> std::string {
        if (std::string f = fault(text); !f.empty()) return f;
        // Points into the vector the loop below iterates over, which lives until that loop ends.
        std::string_view current;
        for (const std::string& line : split_lines(text)) {
            const std::string_view trimmed = trim(line);
            if (const auto name = section_of(trimmed)) {
                current = *name;
                continue;
            }
            if (current != section) continue;
            if (const auto entry = entry_of(trimmed); entry && parse_value(entry->value)) return "";
        }
        return "it holds no value in [" + section + "]";
    };
}

IniFile::IniFile(Storage& storage, std::string name, const std::string& section)
    : storage_(storage), name_(std::move(name)), fault_(fault_for(section)) {
    if (const auto text = storage_.load_checked(name_, kMaxBytes, fault_)) lines_ = split_lines(*text);
}

IniFile::~IniFile() {
    close();
}

// Scans every line, since a section may appear more than once. With the lines `[a]`, `x=1`, blank,
// `[b]`, looking for `y` in `a` sets section_end to 1 at the header and 2 after `x=1`; the blank
// is skipped, so a new key goes in at index 2, ahead of the blank.
IniFile::Place IniFile::find(const std::string& section, const std::string& key) const {
    Place place;
    // Keys above the first header belong to the unnamed section "".
    std::string_view current;
    // The unnamed section needs no header, so it always has a place: the top of the file if
    // nothing precedes the first header.
    if (section.empty()) place.section_end = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::string_view line = trim(lines_[i]);
        if (const auto name = section_of(line)) {
            current = *name;
            if (current == section && !place.section_end) place.section_end = i + 1;
            continue;
        }
        if (current != section || line.empty()) continue;
        // The first occurrence decides, for reading and writing alike.
        if (const auto entry = entry_of(line); entry && entry->key == key && !place.entry) place.entry = i;
        if (place.section_end && *place.section_end <= i) place.section_end = i + 1;
    }
    return place;
}

double IniFile::read_real(const std::string& section, const std::string& key, double fallback) const {
    const Place place = find(section, key);
    if (!place.entry) return fallback;
    // find() only reports lines that entry_of() accepted, so its result can be dereferenced
    // unchecked.
    return parse_value(entry_of(trim(lines_[*place.entry]))->value).value_or(fallback);
}

void IniFile::write_real(const std::string& section, const std::string& key, double value) {
    if (!std::isfinite(value) || !writable_section(section) || !writable_key(key)) return;
    const std::string line = key + "=" + format_value(value);
    const Place place = find(section, key);
    if (place.entry) {
        // An identical line leaves dirty_ alone, so close() has nothing to write. The comparison
        // is of text: `x = 1` becomes `x=1` even when the number is the same.
        if (lines_[*place.entry] == line) return;
        lines_[*place.entry] = line;
    } else if (place.section_end) {
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(*place.section_end), line);
    } else {
        // Sets the new section off with a blank line, unless the file is empty or already ends in
        // one.
        if (!lines_.empty() && !trim(lines_.back()).empty()) lines_.emplace_back();
        lines_.push_back("[" + section + "]");
        lines_.push_back(line);
    }
    dirty_ = true;
}

void IniFile::close() {
    if (!dirty_) return;
    dirty_ = false;  // one attempt: a failed write is logged by the storage
    std::string text;
    for (const std::string& line : lines_) text += line + "\n";
    storage_.write_text(name_, text, fault_);
}

}  // namespace runtime
