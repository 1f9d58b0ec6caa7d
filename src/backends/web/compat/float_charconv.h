#pragma once
// The libc++ of Debian's Emscripten (LLVM 14) has no floating-point
// std::to_chars / std::from_chars, which the runtime uses for its settings
// files. The web build force-includes this header so those calls compile and
// behave as in C++17: shortest round-trip output, "C"-locale parsing of the
// longest decimal prefix. Nothing outside the web build sees it.

#include <charconv>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000

_LIBCPP_BEGIN_NAMESPACE_STD

to_chars_result to_chars(char* first, char* last, double value);
to_chars_result to_chars(char* first, char* last, double value, chars_format fmt);
from_chars_result from_chars(const char* first, const char* last, double& value,
                             chars_format fmt = chars_format::general);

_LIBCPP_END_NAMESPACE_STD

#endif
