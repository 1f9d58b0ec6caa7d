/*
 * Signs session tickets and checks them with HMAC-SHA256, and draws their keys, ids and seeds from
 * OpenSSL's random source. A signed ticket is its body followed by the signature in hex. Signing
 * and checking must use the same key and body text, or a ticket is refused.
 */
#include "server/tickets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace server {
namespace {

std::string hex(const unsigned char* bytes, std::size_t size) {
    static const char* const digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        // High half first: byte 0xA7 gives digits[10], then digits[7], so "a7".
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string random_hex(std::size_t bytes) {
    unsigned char buf[64];
    // RAND_bytes returns 1 on success; a request past 64 bytes would overrun buf, so it throws
    // too.
    if (bytes > sizeof buf || RAND_bytes(buf, static_cast<int>(bytes)) != 1)
        throw std::runtime_error("the system's random source failed");
    return hex(buf, bytes);
}

std::string hmac_hex(const std::string& key, const std::string& text) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
         text.size(), out, &size);
    return hex(out, size);
}

}  // namespace

std::string TicketSigner::sign(const app::online::TicketFields& t) const {
    const std::string body = app::online::ticket_body(t);
    return body + hmac_hex(key_, body);
}

std::optional<app::online::TicketFields> TicketSigner::check(std::string_view text) const {
    auto t = app::online::read_ticket(text);
    if (!t) return std::nullopt;
    // Computed over the body rebuilt from the parsed fields, so ticket_body must reproduce exactly
    // what sign() covered.
    const std::string expected = hmac_hex(key_, app::online::ticket_body(*t));
    const std::string given = app::online::ticket_signature(text);
    // CRYPTO_memcmp takes one length for both buffers, so the sizes must match first.
    if (given.size() != expected.size() || CRYPTO_memcmp(given.data(), expected.data(), given.size()) != 0)
        return std::nullopt;
    return t;
}

std::string new_ticket_key() {
    return random_hex(32);
}

std::string new_ticket_id() {
    return random_hex(8);
}

std::uint64_t new_ticket_seed() {
    std::uint64_t seed = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&seed), sizeof seed) != 1)
        throw std::runtime_error("the system's random source failed");
    return seed;
}

}  // namespace server
