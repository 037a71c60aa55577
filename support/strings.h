#pragma once
#include <climits>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// UTF-8 <-> UTF-16. Ill-formed input is replaced with U+FFFD rather than rejected.
std::string toUtf8(std::u16string_view text);
std::u16string toUtf16(std::string_view text);

// The text of a UTF-16 buffer that should end in a NUL: up to the first NUL, and never past
// `maxChars` characters even when no NUL comes.
std::u16string_view boundedText(const char16_t* data, std::size_t maxChars);

// A plain decimal number: one or more ASCII digits, no sign, space or prefix, that fits an int.
// Nothing for anything else.
template <class Char>
std::optional<int> parseDecimal(std::basic_string_view<Char> text) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (const Char c : text) {
    if (c < Char('0') || c > Char('9')) return std::nullopt;
    const int digit = static_cast<int>(c - Char('0'));
    if (value > (INT_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace quorvel
