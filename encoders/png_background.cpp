/*
 * Encodes the PNG on a thread started by the constructor; the thread stores either the bytes or
 * the thrown exception, and finish hands over one of them after joining.
 */
#include "encoders/png_background.h"

#include "encoders/png_writer.h"
#include "support/error.h"

namespace quorvel {

BackgroundPng::BackgroundPng(const ImageView& picture, int threads) : picture_(picture) {
  thread_ = std::thread([this, threads] {
    try {
      file_ = encodePng(picture_, threads, rows_);
    } catch (...) {
      error_ = std::current_exception();
    }
  });
}

BackgroundPng::~BackgroundPng() {
  if (!thread_.joinable()) return;
  // Failing the gate before joining ends an encoding still waiting for rows.
  rows_.fail("The picture was not finished.");
  thread_.join();
}

std::vector<uint8_t> BackgroundPng::finish() {
  if (!thread_.joinable()) throw Error("The PNG file was taken already.");
  thread_.join();
  if (error_) std::rethrow_exception(error_);
  return std::move(file_);
}

}  // namespace quorvel
