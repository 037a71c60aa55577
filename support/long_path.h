#pragma once
#include <string>
#include <string_view>

namespace quorvel {

// The longest path the system takes in its ordinary form, without the closing NUL.
constexpr std::size_t kMaxOrdinaryPath = 259;

// `path` in the form the system takes at any length ("\\?\C:\dir\file", "\\?\UNC\server\share\file")
// when it is too long for the ordinary form, so that a file whose own name fits can still be written
// through a longer temporary name beside it. That form takes the path literally, so separators
// become backslashes, repeated ones one, and "." and ".." steps are resolved here. Paths that fit,
// relative ones, and ones already in that form come back unchanged.
std::u16string longPathForm(std::u16string_view path);

}  // namespace quorvel
