#pragma once
// Numbers the player sees (scores, gem counts) as whole numbers. A value
// read from a damaged or edited file can be absurd; it is shown clamped to
// the range a counter can hold instead of overflowing the conversion.

#include <string>

namespace gyrelle {

std::string whole_number_text(double value);

}  // namespace gyrelle
