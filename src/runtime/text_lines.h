#pragma once
// Text taken a line or a word at a time, as std::getline and `>>` take it
// from a stream, without one: a stream brings all of iostreams and the
// locales with it, which would otherwise be a tenth of the browser's module.

#include <string>
#include <string_view>
#include <vector>

namespace runtime {

// The lines of `text` without their '\n', as std::getline splits them: a
// last line without its '\n' is a line, nothing after a final '\n' is not.
inline std::vector<std::string_view> text_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The words of `text`, as `>>` into a std::string splits them: at the "C"
// locale's white space.
inline std::vector<std::string> text_words(std::string_view text) {
    constexpr std::string_view kSpace = " \t\n\v\f\r";
    std::vector<std::string> words;
    for (std::size_t at = text.find_first_not_of(kSpace); at != std::string_view::npos;) {
        const std::size_t end = text.find_first_of(kSpace, at);
        words.emplace_back(text.substr(at, end - at));
        at = end == std::string_view::npos ? end : text.find_first_not_of(kSpace, end);
    }
    return words;
}

}  // namespace runtime
