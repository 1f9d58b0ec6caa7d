#include "runtime/number_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

namespace runtime {
namespace {

// Call logs and labels kept from before compare these texts, so they must
// read exactly as a default stream prints the same numbers.
TEST(NumberText, ReadsAsADefaultStreamPrintsIt) {
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {0.0, -0.0, 1.0, -2.5, 12.0, 0.1, 1.0 / 3.0, 123456.0, 1234567.0, 1e-5, 2.5e-7, 1e21, -3e300,
                     std::numeric_limits<double>::denorm_min(), inf, -inf}) {
        std::ostringstream stream;
        stream << v;
        EXPECT_EQ(number_text(v), stream.str()) << v;
    }
    EXPECT_EQ(number_text(1234567.0), "1.23457e+06");
    EXPECT_EQ(number_text(480.5), "480.5");
}

}  // namespace
}  // namespace runtime
