#pragma once
// The rules of the translation table file (resources/translate.txt), checked by the tests on the
// file and on the resource built from it.
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// Everything wrong with the bytes of a translation table file, one readable line per problem;
// empty when the file is well-formed.
std::vector<std::string> checkTranslationFormat(std::string_view bytes);

}  // namespace quorvel
