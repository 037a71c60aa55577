/*
 * Cuts pieces into lines, keeping an unfinished line in pending_ between calls and afterCr_ across
 * piece boundaries.
 */
#include "support/line_splitter.h"

namespace quorvel {

void LineSplitter::feed(std::string_view piece) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const char c = piece[i];
    // A LF just after the CR that ended a line ends nothing: pieces "a\r" and "\nb" give "a"
    // finished once, then "b" unfinished.
    if (c == '\n' && afterCr_ && i == start && pending_.empty()) {
      afterCr_ = false;  // the LF of a CR LF
      start = i + 1;
      continue;
    }
    afterCr_ = c == '\r';
    if (c != '\r' && c != '\n') continue;
    pending_.append(piece.substr(start, i - start));
    sink_(pending_, true);
    pending_.clear();
    start = i + 1;
  }
  pending_.append(piece.substr(start));
  if (!pending_.empty()) sink_(pending_, false);
}

void LineSplitter::finish() {
  if (!pending_.empty()) sink_(pending_, true);
  pending_.clear();
  afterCr_ = false;
}

}  // namespace quorvel
