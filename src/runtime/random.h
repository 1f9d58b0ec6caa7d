#pragma once
// The game's one random generator: xoshiro256** seeded through splitmix64,
// with every mapping to ranges written out here, so a seed gives the same
// waves, gems and puffs on every platform and standard library (the
// standard distributions and std::shuffle differ between libraries).

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace runtime {

class Random {
public:
    explicit Random(std::uint64_t seed = 0) { this->seed(seed); }

    void seed(std::uint64_t s);
    std::uint64_t next_u64();

    // Inclusive of both ends, given in either order; every value equally likely.
    std::int64_t irandom_range(std::int64_t a, std::int64_t b);
    // A 53-bit fraction times n: in [0, n), never n itself (0 when n is 0).
    double random(double n);

    // Each listed value equally likely, so a value listed twice is twice as likely.
    template <class T>
    const T& choose(const std::vector<T>& options) {
        if (options.empty()) throw std::invalid_argument("Random::choose needs at least one option");
        return options[static_cast<std::size_t>(irandom_range(0, static_cast<std::int64_t>(options.size()) - 1))];
    }

    // Fisher–Yates: each position from the back swaps with one at or before it.
    template <class T>
    void shuffle(std::vector<T>& v) {
        for (std::size_t i = v.size(); i > 1; --i) {
            const auto j = static_cast<std::size_t>(irandom_range(0, static_cast<std::int64_t>(i) - 1));
            using std::swap;
            swap(v[i - 1], v[j]);
        }
    }

private:
    std::uint64_t s_[4] = {};
};

}  // namespace runtime
