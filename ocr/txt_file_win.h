#pragma once
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The text in the code page `codePage` (the system's ANSI code page by default); a character the
// code page has no sign for becomes the code page's own replacement character.
std::string toCodePage(std::wstring_view text, UINT codePage = CP_ACP);

// Creates or replaces `fileName` with the lines, each followed by CR LF, in the system's ANSI code
// page without a byte-order mark; no lines give an empty file. Raises quorvel::Error with the
// system's text, leaving whatever was there before.
void LinesToTXTFile(const std::vector<std::wstring>& lines, const std::wstring& fileName);

}  // namespace quorvel
