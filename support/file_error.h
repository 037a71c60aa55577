#pragma once
#include <string>

namespace quorvel {

// The text of a failure on a file: `message` as it is when it names the file's full path already
// (in any case, as the file system compares names), otherwise followed by the path on a line of
// its own, so that a system text such as "Access is denied." says which file it was. UTF-8.
std::string namingFile(const std::string& message, const std::string& path);

}  // namespace quorvel
