#pragma once
// The arithmetic of a number field (a spin edit), kept apart from its window.
#include <string_view>

namespace quorvel::ui {

// The number a field's text holds: an optional sign and decimal digits, blanks around them
// allowed. Anything else (letters, nothing, a number too large for an int) reads as `fallback`.
int spinValueOf(std::u16string_view text, int fallback);
// A value brought into min ... max.
int clampSpinValue(int value, int minValue, int maxValue);

}  // namespace quorvel::ui
