/*
 * Reads a spin edit's text as an int and keeps values within a range, with no window involved.
 */
#include "ui/spin_value.h"

#include <algorithm>

#include "support/strings.h"

namespace quorvel::ui {

int spinValueOf(std::u16string_view text, int fallback) {
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == u'-' || text.front() == u'+')) {
    negative = text.front() == u'-';
    text.remove_prefix(1);
  }
  // Example: " -17 " trims to "-17", the sign is taken off, 17 parses, and -17 comes back.
  const auto magnitude = parseDecimal(text);
  if (!magnitude) return fallback;
  return negative ? -*magnitude : *magnitude;
}

int clampSpinValue(int value, int minValue, int maxValue) {
  // std::clamp needs minValue not above maxValue.
  return std::clamp(value, minValue, maxValue);
}

}  // namespace quorvel::ui
