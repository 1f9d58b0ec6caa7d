#pragma once
// Account secrets are never kept: the server stores and looks up their
// SHA-256, and digests name uploads so a repeated one is recognised.

#include <string>
#include <string_view>

namespace server {

std::string sha256_hex(std::string_view bytes);

}  // namespace server
