#pragma once
// The recognised text as the text file holds it.
#include <string>
#include <vector>

namespace quorvel {

// Every line followed by CR LF, the last one too; no lines give no text at all.
std::u16string joinTextLines(const std::vector<std::u16string>& lines);

}  // namespace quorvel
