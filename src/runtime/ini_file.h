#pragma once
// A small settings file of `[section]` and `key=value` lines, read and
// written as real numbers. The file is opened, read or written, and closed
// at once; the text is kept line by line so that comments, blank lines and
// keys this game does not know survive a rewrite.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/storage.h"

namespace runtime {

class IniFile {
public:
    static constexpr std::size_t kMaxBytes = 64 * 1024;

    // Reads and parses the file if it exists; missing reads as its good
    // backup, else as empty. A damaged file is set aside like the map files
    // (its backup used if good). With `section` given, a file that holds no
    // number in that section (emptied, cut short before its first value) is
    // damaged too, so it never replaces a good backup.
    IniFile(Storage& storage, std::string name, const std::string& section = {});
    ~IniFile();  // closes
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // `fallback` when the key is missing or its value is not a finite number.
    double read_real(const std::string& section, const std::string& key, double fallback) const;
    // Non-finite values, and names that would break the line format, are ignored.
    void write_real(const std::string& section, const std::string& key, double value);
    // Writes the file atomically if anything changed; idempotent.
    void close();

    // The fault finder of settings files: "" when `text` can be one.
    static std::string fault(const std::string& text);
    // Also wants a number in `section` when that is not empty.
    static FaultFinder fault_for(const std::string& section);
    // Shortest decimal text that reads back as exactly `value`: 1, 0, 46123.5.
    static std::string format_value(double value);
    // A finite number written as the whole of `text`, optionally in quotes.
    static std::optional<double> parse_value(std::string_view text);

private:
    // Where `key` of `section` is, or where a new one belongs.
    struct Place {
        std::optional<std::size_t> entry;        // the line holding the key
        std::optional<std::size_t> section_end;  // after the section's last non-blank line
    };
    Place find(const std::string& section, const std::string& key) const;

    Storage& storage_;
    std::string name_;
    FaultFinder fault_;
    std::vector<std::string> lines_;
    bool dirty_ = false;
};

}  // namespace runtime
