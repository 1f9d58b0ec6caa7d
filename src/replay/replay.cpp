#include "replay/replay.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>

#include "replay/player_files.h"
#include "runtime/clock.h"
#include "runtime/file_read.h"
#include "runtime/file_write.h"
#include "runtime/storage.h"
#include "runtime/text_lines.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using runtime::InputEvent;

std::string number_text(double v) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc{} ? std::string(buf, end) : std::string("0");
}

const char* key_name(runtime::Key k) {
    switch (k) {
        case runtime::Key::space:
            return "space";
        case runtime::Key::enter:
            return "enter";
        case runtime::Key::back:
            return "back";
        default:
            return "up";
    }
}

template <class T>
bool whole_number(const std::string& s, T& out) {
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads one header line (the words after '#'); returns an error text or "".
std::string read_header_line(const std::vector<std::string>& w, const std::string& rest, ReplayHeader& h,
                             std::vector<std::string>& seen) {
    const std::string& key = w[0];
    if (key == std::string(kSavedOnExitLine).substr(2)) {
        if (w.size() != 1) return "'" + key + "' takes nothing more";
        h.saved_on_exit = true;
        return "";
    }
    static const char* const known[] = {"seed", "now",    "os",      "display", "frames",    "player",
                                        "file", "ticket", "version", "rules",   "utc-offset"};
    if (std::find(std::begin(known), std::end(known), key) == std::end(known)) return "";  // a plain comment
    if (key != "file" && key != "player") {
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) return "'" + key + "' is given twice";
        seen.push_back(key);
        if (w.size() != 2) return "'" + key + "' takes one value";
    }
    const std::string& v = w.size() > 1 ? w[1] : key;
    if (key == "seed") {
        if (!whole_number(v, h.seed)) return "the seed '" + v + "' is not a whole number of 0 or more";
    } else if (key == "now") {
        const auto t = runtime::Clock::parse_iso(v);
        if (!t) return "'" + v + "' is not a date and time as YYYY-MM-DDTHH:MM:SS";
        h.now = *t;
    } else if (key == "os") {
        if (v != "desktop" && v != "android") return "the os '" + v + "' is neither 'desktop' nor 'android'";
        h.android = v == "android";
    } else if (key == "display") {
        if (!parse_display_size(v, h.display)) return "'" + v + "' is not a display size as WxH";
    } else if (key == "frames") {
        long n = 0;
        if (!whole_number(v, n) || n < 1) return "'" + v + "' is not a frame count of 1 or more";
        h.frames = n;
    } else if (key == "ticket" || key == "version" || key == "rules") {
        // Plain characters only: what the server wrote, or the game's own name for itself.
        if (v.size() > 256 || !std::all_of(v.begin(), v.end(), [](char c) { return c > 0x20 && c < 0x7f; }))
            return "the " + key + " '" + v + "' is not one";
        (key == "ticket" ? h.ticket : key == "version" ? h.version : h.rules) = v;
    } else if (key == "utc-offset") {
        int minutes = 0;
        const bool negative = !v.empty() && v[0] == '-';
        if (!whole_number(negative ? v.substr(1) : v, minutes) || minutes > 18 * 60)
            return "'" + v + "' is not an offset from UTC in minutes";
        h.utc_offset_minutes = negative ? -minutes : minutes;
    } else if (key == "player") {
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) return "'player' is given twice";
        seen.push_back(key);
        std::string_view quoted(rest);
        quoted.remove_prefix(rest.find("player") + 6);
        while (!quoted.empty() && quoted.front() == ' ') quoted.remove_prefix(1);
        while (!quoted.empty() && (quoted.back() == ' ' || quoted.back() == '\r')) quoted.remove_suffix(1);
        auto name = unquote_bytes(quoted);
        if (!name || name->empty() || name->find('\0') != std::string::npos) return "the player is not a quoted name";
        h.player = std::move(*name);
    } else {  // file NAME "bytes"
        if (w.size() < 3) return "'file' takes a name and its quoted contents";
        const std::string& name = w[1];
        const auto& names = carried_names();
        if (std::find(names.begin(), names.end(), name) == names.end()) return "'" + name + "' is not a save file";
        for (const SavedFile& f : h.files)
            if (f.name == name) return "the file '" + name + "' is given twice";
        // The contents are the rest of the line after the name.
        const std::size_t at = rest.find(name, rest.find("file") + 4);
        std::string_view quoted(rest);
        quoted.remove_prefix(at + name.size());
        while (!quoted.empty() && quoted.front() == ' ') quoted.remove_prefix(1);
        while (!quoted.empty() && (quoted.back() == ' ' || quoted.back() == '\r')) quoted.remove_suffix(1);
        auto bytes = unquote_bytes(quoted);
        if (!bytes) return "the contents of '" + name + "' are not a well-formed quoted text";
        h.files.push_back({name, std::move(*bytes)});
    }
    return "";
}

}  // namespace

std::string quote_bytes(const std::string& bytes) {
    static const char* const hex = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (u >= 0x20 && u < 0x7f) {
            out += c;
        } else {
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out + "\"";
}

std::optional<std::string> unquote_bytes(std::string_view q) {
    if (q.size() < 2 || q.front() != '"' || q.back() != '"') return std::nullopt;
    q = q.substr(1, q.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < q.size(); ++i) {
        const char c = q[i];
        if (c == '"') return std::nullopt;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= q.size()) return std::nullopt;
        switch (q[i]) {
            case '\\':
                out += '\\';
                break;
            case '"':
                out += '"';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'x': {
                if (i + 2 >= q.size()) return std::nullopt;
                const int hi = hex_digit(q[i + 1]), lo = hex_digit(q[i + 2]);
                if (hi < 0 || lo < 0) return std::nullopt;
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return out;
}

std::string format_header(const ReplayHeader& h) {
    std::string out = "# gyrelle-replay " + std::to_string(kReplayVersion) + "\n";
    out += "# seed " + std::to_string(h.seed) + "\n";
    out += "# now " + runtime::Clock::format_iso(h.now) + "\n";
    out += std::string("# os ") + (h.android ? "android" : "desktop") + "\n";
    out += "# display " + std::to_string(h.display.first) + "x" + std::to_string(h.display.second) + "\n";
    if (!h.version.empty()) out += "# version " + h.version + "\n";
    if (!h.rules.empty()) out += "# rules " + h.rules + "\n";
    if (!h.ticket.empty()) out += "# ticket " + h.ticket + "\n";
    if (h.utc_offset_minutes) out += "# utc-offset " + std::to_string(*h.utc_offset_minutes) + "\n";
    if (!h.player.empty()) out += "# player " + quote_bytes(h.player) + "\n";
    for (const SavedFile& f : h.files) out += "# file " + f.name + " " + quote_bytes(f.bytes) + "\n";
    return out;
}

std::string format_event(long frame, const InputEvent& e) {
    // Appended piece by piece: GCC 12 misreads `" " + std::string(...)` as an overlapping copy.
    std::string line = std::to_string(frame);
    auto word = [&line](const std::string& w) {
        line += ' ';
        line += w;
    };
    switch (e.type) {
        case InputEvent::Type::pointer_down:
        case InputEvent::Type::pointer_move:
        case InputEvent::Type::pointer_up:
            word(e.type == InputEvent::Type::pointer_down ? "down"
                 : e.type == InputEvent::Type::pointer_up ? "up"
                                                          : "move");
            word(number_text(e.x));
            word(number_text(e.y));
            if (e.device != 0) word(std::to_string(e.device));
            break;
        case InputEvent::Type::key_down:
        case InputEvent::Type::key_up:
            word("key");
            word(key_name(e.key));
            word(e.type == InputEvent::Type::key_down ? "down" : "up");
            break;
        case InputEvent::Type::background:
            word("background");
            break;
        case InputEvent::Type::display:
            word("display");
            word(std::to_string(static_cast<int>(e.x)) + "x" + std::to_string(static_cast<int>(e.y)));
            break;
    }
    return line;
}

ReplayResult parse_replay(const std::string& text) {
    ReplayResult r;
    ScriptResult events = parse_input_script(text);
    if (!events.error.empty()) {
        r.error = events.error;
        return r;
    }
    r.replay.script = std::move(events.script);

    int number = 0;
    bool magic = false;
    std::vector<std::string> seen;
    for (const std::string_view line : runtime::text_lines(text)) {
        ++number;
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string_view::npos) continue;
        if (line[first] != '#') {
            if (!magic) break;  // events before the header: not a replay
            continue;
        }
        const std::string rest(line.substr(first + 1));
        const std::vector<std::string> w = runtime::text_words(rest);
        if (w.empty()) continue;
        if (!magic) {
            if (w[0] != "gyrelle-replay") break;
            int version = 0;
            if (w.size() != 2 || !whole_number(w[1], version) || version != kReplayVersion) {
                r.error = "line " + std::to_string(number) + ": this replay's format is not version " +
                          std::to_string(kReplayVersion);
                return r;
            }
            magic = true;
            continue;
        }
        if (std::string err = read_header_line(w, rest, r.replay.header, seen); !err.empty()) {
            r.error = "line " + std::to_string(number) + ": " + err;
            return r;
        }
    }
    if (!magic) {
        r.error = "not a replay: its first line must be '# gyrelle-replay " + std::to_string(kReplayVersion) + "'";
        return r;
    }
    for (const char* needed : {"seed", "now"})
        if (std::find(seen.begin(), seen.end(), needed) == seen.end()) {
            r.error = std::string("the replay lacks its '# ") + needed + "' line";
            return r;
        }
    return r;
}

ReplayResult load_replay(const fs::path& file) {
    ReplayResult r;
    const std::optional<std::string> text = read_script_file(file, "the replay", r.error);
    if (!text) {
        r.unreadable = true;
        return r;
    }
    r = parse_replay(*text);
    if (!r.error.empty()) r.error = file.string() + ", " + r.error;
    return r;
}

const std::vector<std::string>& carried_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const char* base : {kProgressFile, kSettingsFile, kDailyFile, kServicesFile}) {
            n.emplace_back(base);
            n.push_back(std::string(base) + ".bak");
        }
        return n;
    }();
    return names;
}

std::vector<SavedFile> read_saved_files(const fs::path& data_dir) {
    std::vector<SavedFile> files;
    for (const std::string& name : carried_names()) {
        std::error_code ec;
        if (!fs::is_regular_file(data_dir / name, ec)) continue;
        // One byte past the storage's limit keeps an oversized file oversized.
        runtime::FileRead read = runtime::read_file_start(data_dir / name, runtime::Storage::kMaxMapBytes + 1);
        if (!read.found) continue;
        files.push_back({name, std::move(*read.text)});
    }
    return files;
}

bool restore_saved_files(const fs::path& data_dir, const std::vector<SavedFile>& files, std::string& error) {
    std::error_code ec;
    bool empty = true;
    for (fs::directory_iterator it(data_dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename() != kLockFile) empty = false;  // the lock a run takes is no save
    if (!empty) {
        error = "the data folder " + data_dir.string() + " is not empty; a replay starts from its recorded saves only";
        return false;
    }
    fs::create_directories(data_dir, ec);
    if (!fs::is_directory(data_dir, ec)) {
        error = "cannot create the data folder " + data_dir.string();
        return false;
    }
    for (const SavedFile& f : files) {
        const fs::path file = data_dir / f.name;
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        const bool written = fd >= 0 && runtime::write_all(fd, f.bytes);
        if (fd >= 0) ::close(fd);
        if (!written) {
            error = "cannot write " + file.string();
            return false;
        }
    }
    return true;
}

ReplayWriter::~ReplayWriter() {
    if (fd_ >= 0) ::close(fd_);
}

bool ReplayWriter::write(const std::string& text) {
    if (runtime::write_all(fd_, text)) return true;
    failed_ = true;
    return false;
}

bool ReplayWriter::open(const fs::path& file, const ReplayHeader& header, std::string& error) {
    file_ = file;
    fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ < 0 || !write(format_header(header))) {
        error = "cannot write the replay " + file.string() + (fd_ < 0 ? std::string(": ") + std::strerror(errno) : "");
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

void ReplayWriter::record(long frame, const std::vector<InputEvent>& events) {
    if (fd_ < 0 || events.empty()) return;
    // Straight to the file, frame by frame: a run that ends badly still leaves what it played.
    std::string lines;
    for (const InputEvent& e : events) lines += format_event(frame, e) + '\n';
    write(lines);
}

bool ReplayWriter::sync() {
    return fd_ >= 0 && !failed_ && ::fsync(fd_) == 0;
}

std::function<bool()> ReplayWriter::sync_later() const {
    const int fd = fd_ >= 0 && !failed_ ? ::dup(fd_) : -1;
    if (fd < 0) return [] { return false; };
    // Its own descriptor of the same file: closing the replay cannot pull it away.
    const std::shared_ptr<int> own(new int(fd), [](const int* p) {
        ::close(*p);
        delete p;
    });
    return [own] { return ::fsync(*own) == 0; };
}

bool ReplayWriter::finish(long last_frame, bool saved_on_exit, std::string& error) {
    if (fd_ < 0) return true;
    std::string end = "# frames " + std::to_string(last_frame) + "\n";
    if (saved_on_exit) end += std::string(kSavedOnExitLine) + "\n";
    const bool written = write(end) && !failed_;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!written || !closed) {
        error = "writing the replay " + file_.string() + " failed";
        return false;
    }
    return true;
}

}  // namespace app
