// The server's readers of client requests: the first byte picks the reader,
// the rest is the request. Any bytes either read or are refused with a
// reason; what reads keeps every promise its reader makes.

#include <cstdlib>
#include <string>

#include "server/request_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
        case 0: {
            const server::NameRequest r = server::read_name_request(text, (data[0] & 4) != 0);
            if (r.ok() && r.name && !server::name_problem(*r.name).empty()) std::abort();
            break;
        }
        case 1: {
            const server::SessionUpload r = server::read_session_upload(text, 4096);
            if (!r.ok()) break;
            if (r.replay.size() > 4096 || r.scores.size() > server::kMaxClaims) std::abort();
            for (const char c : r.replay)
                if (c != '\n' && c != '\r' && c != '\t' && (c < 0x20 || c > 0x7e)) std::abort();
            for (const auto& p : r.scores)
                if (p.board.empty() || p.board.size() > 64) std::abort();
            break;
        }
        case 2: {
            if (const auto secret = server::bearer_secret(text); secret && secret->size() != server::kSecretHexChars)
                std::abort();
            break;
        }
        default: {
            const std::size_t cut = text.find('&');
            const std::string first = text.substr(0, cut), limit = cut == std::string::npos ? "" : text.substr(cut + 1);
            const server::Range r = server::read_range(&first, cut == std::string::npos ? nullptr : &limit);
            if (r.ok() && (r.first < 1 || r.limit < 1 || r.limit > server::kMaxListed)) std::abort();
        }
    }
    return 0;
}
