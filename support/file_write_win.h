#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel {

// Writes the bytes to a temporary file beside `path` and moves it over `path` only when it is
// complete, so a failure never leaves a half-written or empty file at that name. The temporary
// file has a name no other write uses and is removed whenever the write fails; the folder cannot
// be moved or removed while the write lasts. Throws quorvel::Error with the system's text, followed
// by the path on a line of its own where the text does not name it.
void writeFileReplacing(const std::wstring& path, const void* data, std::size_t size);

// Appends the bytes to the end of `path`, creating it when missing. Throws quorvel::Error with
// the system's text and the path, as above.
void appendToFile(const std::wstring& path, std::string_view bytes);

}  // namespace quorvel
