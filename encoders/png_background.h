#pragma once
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

#include "support/image_view.h"
#include "support/row_gate.h"

namespace quorvel {

// A PNG file encoded on threads of its own while the picture is still being filled: the encoding
// starts at construction and takes each band of rows as soon as rows() has it, so that it hides
// behind the copy. The picture must outlive this object and its rows must not change once told
// final. Destroying it without finish() (the copy failed) stops the encoding and waits for it.
class BackgroundPng {
 public:
  explicit BackgroundPng(const ImageView& picture, int threads = 0);
  ~BackgroundPng();
  BackgroundPng(const BackgroundPng&) = delete;
  BackgroundPng& operator=(const BackgroundPng&) = delete;

  // Where the copy tells which rows are final.
  RowGate& rows() { return rows_; }
  // Waits for the encoding and returns the file's bytes: exactly encodePng's for the finished
  // picture. Throws what the encoding threw (the gate's Error when the copy gave up). Once only.
  std::vector<uint8_t> finish();

 private:
  ImageView picture_;
  RowGate rows_;
  std::vector<uint8_t> file_;
  std::exception_ptr error_;
  std::thread thread_;
};

}  // namespace quorvel
