// What the encoder (ffmpeg.exe) prints: its output cut into lines from pieces of any size, the
// progress lines' time, and the device listing's first sound input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "record/ffmpeg_command.h"
#include "support/line_splitter.h"

using namespace quorvel;

namespace {

// The lines as a reader of the whole output sees them: ends at CR, LF, or one CR LF pair.
std::vector<std::string> wholeLines(const std::string& output) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < output.size(); ++i) {
    const char c = output[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < output.size() && output[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  std::vector<std::size_t> cuts;
  for (int i = data.ConsumeIntegralInRange<int>(0, 8); i > 0; --i)
    cuts.push_back(data.ConsumeIntegral<uint8_t>());
  const std::string output = data.ConsumeRemainingBytesAsString();

  std::vector<std::string> finished;
  std::string unfinished;
  LineSplitter splitter([&](std::string_view line, bool whole) {
    if (whole) {
      finished.emplace_back(line);
      unfinished.clear();
    } else {
      unfinished = line;
    }
  });
  std::size_t at = 0;
  for (const std::size_t cut : cuts) {
    const std::size_t n = std::min(cut, output.size() - at);
    splitter.feed(std::string_view(output).substr(at, n));
    at += n;
  }
  splitter.feed(std::string_view(output).substr(at));
  splitter.finish();
  FUZZ_CHECK(finished == wholeLines(output));

  for (const std::string& line : finished) {
    const std::optional<std::string> time = progressTime(line);
    if (time)
      FUZZ_CHECK(!time->empty() && time->find(' ') == std::string::npos &&
                 line.find(*time) != std::string::npos);
  }
  const std::u16string listing(output.begin(), output.end());
  const std::u16string device = firstAudioDevice(listing);
  FUZZ_CHECK(device.size() <= listing.size());
  return 0;
}
