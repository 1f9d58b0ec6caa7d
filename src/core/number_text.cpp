#include "core/number_text.h"

#include <cmath>
#include <cstdint>

namespace gyrelle {

std::string whole_number_text(double value) {
    if (std::isnan(value)) return "0";
    constexpr double kLimit = 999'999'999'999'999.0;  // far beyond any real score, exact in a double
    const double whole = std::floor(value);
    const double shown = whole > kLimit ? kLimit : whole < -kLimit ? -kLimit : whole;
    return std::to_string(static_cast<std::int64_t>(shown));
}

}  // namespace gyrelle
