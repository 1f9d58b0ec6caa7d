#pragma once
// Every file the game keeps carries a checksum of its own contents, so a
// file that a failing disk, a cut-short copy or a flipped bit changed is
// known to be damaged rather than loaded with changed values. A JSON
// object keeps it under the key "checksum" (a number, so that the file
// stays a map of numbers to anything that reads it); any other text ends
// with a line "; checksum=N", a comment to a settings reader. Files
// written before checksums were kept have none and are taken as they are.

#include <cstdint>
#include <string>
#include <string_view>

namespace runtime {

// CRC-32 (the polynomial of zlib, PNG and Ethernet): it tells every change
// of one bit, and of any run of bits up to 32 long.
std::uint32_t crc32(std::string_view bytes);

inline constexpr const char* kChecksumKey = "checksum";

// `content` as it is written to the disk, checksum included. A JSON object
// comes back pretty-printed with its keys sorted, as the game writes its
// JSON files; an earlier checksum in the content is replaced.
std::string seal(const std::string& content);

struct Unsealed {
    std::string content;  // the text without its checksum
    bool sealed = false;  // it carried a checksum
    std::string problem;  // why the checksum does not hold, "" when it does (or there is none)
};
// The contents of what `seal` wrote, its checksum checked and taken out.
Unsealed unseal(const std::string& bytes);

// Whether two files hold the same contents, whatever their checksums say:
// a file written before checksums matches the same contents written since.
bool same_contents(const std::string& a, const std::string& b);

}  // namespace runtime
