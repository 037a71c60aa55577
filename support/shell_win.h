#pragma once
#include <string>

namespace quorvel {

// This executable's file version through a printf pattern taking four numbers (major, minor,
// release, build); "0.0.0.0" when the file has no version resource.
std::wstring GetVersionString(const std::wstring& pattern);
// Opens a document or web address with the shell's "open" verb; the result is not examined.
void ShellOpen(const std::wstring& target);

}  // namespace quorvel
