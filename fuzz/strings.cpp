// UTF-8 and UTF-16 in both directions, ill-formed input included, and plain decimal numbers.
#include <charconv>
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "support/strings.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(bytes), size);
  // Once converted, text is well-formed: it goes back and forth unchanged.
  const std::u16string wide = toUtf16(text);
  FUZZ_CHECK(toUtf16(toUtf8(wide)) == wide);
  const std::u16string units = fuzz::utf16Units(text);
  const std::string narrow = toUtf8(units);
  FUZZ_CHECK(toUtf8(toUtf16(narrow)) == narrow);
  FUZZ_CHECK(toUtf16(narrow).size() == units.size());  // each unit, or each pair, stays one place

  // A decimal number is digits alone that fit an int; anything else is nothing.
  const std::string_view digits(text.data(), std::min<std::size_t>(size, 12));
  const std::optional<int> parsed = parseDecimal(digits);
  int expected = 0;
  const bool allDigits = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), expected);
  if (allDigits && error == std::errc{} && end == digits.data() + digits.size()) {
    FUZZ_CHECK(parsed && *parsed == expected);
  } else {
    FUZZ_CHECK(!parsed);
  }
  return 0;
}
