/*
 * Hashes bytes with OpenSSL's SHA-256 and writes the digest as 64 lower-case hex digits.
 */
#include "server/secret_hash.h"

#include <openssl/evp.h>

namespace server {

std::string sha256_hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
    static const char* const hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        // The high half goes first: the byte 0xa7 becomes "a7".
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

}  // namespace server
