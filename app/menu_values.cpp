/*
 * Turns choice-menu component names into values: two functions strip a fixed prefix and read the
 * rest, and languageIndex finds a code's place in kLanguageCodes.
 */
#include "app/menu_values.h"

#include "support/strings.h"

namespace quorvel {

std::optional<int> numberAfter(std::string_view name, std::string_view prefix) {
  if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
  return parseDecimal(name.substr(prefix.size()));
}

std::string languageCodeOf(std::string_view name) {
  constexpr std::string_view prefix = "ChkLang";
  if (name.substr(0, prefix.size()) != prefix) return {};
  std::string code(name.substr(prefix.size()));
  // Only ASCII capitals are lowered, so ChkLangZh gives "zh".
  for (char& c : code)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return code;
}

int languageIndex(std::string_view code) {
  for (int i = 0; i < 7; ++i)
    if (kLanguageCodes[i] == code) return i;
  return -1;
}

}  // namespace quorvel
