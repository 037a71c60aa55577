#pragma once
#include <string>
#include <string_view>

namespace quorvel {

// Resolves the escapes of a JSON string's text: \" \' \/ \\ give the character, \b \f \n \r \t
// their control characters, \uXXXX the UTF-16 code unit (so a surrogate pair written as two
// escapes gives the pair), a backslash before anything else gives nothing, and a backslash at
// the very end is dropped.
std::u16string JsonUnescape(std::u16string_view text);

}  // namespace quorvel
