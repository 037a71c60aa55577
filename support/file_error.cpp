/*
 * Appends the path to an error message unless the message already contains it, compared without
 * regard to ASCII case.
 */
#include "support/file_error.h"

#include <algorithm>

namespace quorvel {

namespace {
// Only A to Z are lowered; other bytes, including UTF-8 sequences, must match exactly.
char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
bool containsIgnoringCase(const std::string& text, const std::string& part) {
  return std::search(text.begin(), text.end(), part.begin(), part.end(),
                     [](char a, char b) { return asciiLower(a) == asciiLower(b); }) != text.end();
}
}  // namespace

std::string namingFile(const std::string& message, const std::string& path) {
  // "Access is denied." with path "C:\a.txt" gives "Access is denied.\r\nC:\a.txt". An empty path
  // leaves the message as it is, and an empty message gives the path alone.
  if (path.empty() || containsIgnoringCase(message, path)) return message;
  if (message.empty()) return path;
  return message + "\r\n" + path;
}

}  // namespace quorvel
