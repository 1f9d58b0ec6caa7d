#include "runtime/random.h"

#include <cmath>

namespace runtime {

namespace {

std::uint64_t rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

std::uint64_t splitmix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

__extension__ using u128 = unsigned __int128;

}  // namespace

// splitmix64 spreads any seed, 0 included, over the whole state; xoshiro
// must never start from all zeros, which splitmix64 does not produce.
void Random::seed(std::uint64_t s) {
    for (std::uint64_t& word : s_) word = splitmix64(s);
}

std::uint64_t Random::next_u64() {
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

// Lemire's multiply-and-reject: the high word of x * span is uniform over
// [0, span) once the few low words that would favour some values are
// thrown away, which costs a division only in the rare near-miss case.
std::int64_t Random::irandom_range(std::int64_t a, std::int64_t b) {
    if (a > b) std::swap(a, b);
    const std::uint64_t span = static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a) + 1;
    if (span == 0) return static_cast<std::int64_t>(next_u64());  // the whole 64-bit range
    u128 product = static_cast<u128>(next_u64()) * span;
    auto low = static_cast<std::uint64_t>(product);
    if (low < span) {
        const std::uint64_t threshold = (0 - span) % span;  // 2^64 mod span
        while (low < threshold) {
            product = static_cast<u128>(next_u64()) * span;
            low = static_cast<std::uint64_t>(product);
        }
    }
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(product >> 64));
}

double Random::random(double n) {
    const double fraction = static_cast<double>(next_u64() >> 11) * 0x1.0p-53;
    const double r = fraction * n;
    // The product can round up to n itself; the end stays excluded.
    if ((n > 0 && r >= n) || (n < 0 && r <= n)) return std::nextafter(n, 0.0);
    return r;
}

}  // namespace runtime
