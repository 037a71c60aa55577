#pragma once
// Splits a child program's output, arriving in pieces of any size, into lines.
#include <functional>
#include <string>
#include <string_view>

namespace quorvel {

// Lines end at CR, at LF, or at a CR LF pair, which counts once even when its two bytes arrive
// in different pieces. After each piece, the unfinished rest (a line still being written, such
// as a progress line that is rewritten in place) is reported too, marked as unfinished; it is
// reported again, whole, once its end arrives.
class LineSplitter {
 public:
  // line: the text without its end; finished: false for the unfinished rest of a piece.
  using Sink = std::function<void(std::string_view line, bool finished)>;
  explicit LineSplitter(Sink sink) : sink_(std::move(sink)) {}

  void feed(std::string_view piece);
  // The output has ended: a last line without an end is reported as finished.
  void finish();

 private:
  Sink sink_;
  std::string pending_;
  bool afterCr_ = false;  // the last byte seen was a CR: a LF next belongs to it
};

}  // namespace quorvel
