#pragma once
#include <cstddef>
#include <string>

namespace quorvel {

// Writes the bytes to a temporary file beside `path` and moves it over `path` only when it is
// complete, so a failure never leaves a half-written or empty file at that name. The temporary
// file has a name no other write uses and is removed whenever the write fails; the folder cannot
// be moved or removed while the write lasts. Throws quorvel::Error with the system's text.
void writeFileReplacing(const std::wstring& path, const void* data, std::size_t size);

}  // namespace quorvel
