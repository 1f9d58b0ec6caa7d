#pragma once
// How the server tells its operator what happens: one line on stderr, named
// after the program (one call, so lines from its threads never interleave).
// Every part of the server reports through this.
//
// Much of what is logged comes from clients (paths, methods, text that
// database messages quote), so nothing logged may start a line of its own
// or hide what follows: log_line escapes whatever could split or disguise a
// line, and log_field makes one space-free token of a client's value.

#include <string>
#include <string_view>

namespace server {

// Control characters (C0, DEL, C1), the Unicode line and paragraph
// separators, bidirectional overrides and bytes that are not UTF-8 become
// \n, \r, \t or \xNN (\u{NNNN} for the code points); the rest is kept.
std::string log_safe(std::string_view text);
// As log_safe, and also the space, the backslash and the double quote, so
// the field reads back as one token and every escape as written.
std::string log_field(std::string_view text);

void log_line(std::string_view line);

}  // namespace server
