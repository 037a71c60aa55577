// The copy-data command: any UTF-16 text, read up to its NUL within the message's size, and the
// same text arriving as UTF-8 and converted.
#include <cstddef>
#include <cstdint>

#include "app/command.h"
#include "fuzz/fuzz_support.h"
#include "support/strings.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  const bool asUtf8 = data.ConsumeBool();
  const std::size_t limit = data.ConsumeIntegralInRange<std::size_t>(0, size);
  const std::string rest = data.ConsumeRemainingBytesAsString();
  const std::u16string buffer = asUtf8 ? toUtf16(rest) : fuzz::utf16Units(rest);
  const std::u16string_view text = boundedText(buffer.data(), std::min(limit, buffer.size()));
  FUZZ_CHECK(text.size() <= buffer.size() && text.find(u'\0') == std::u16string_view::npos);
  const RemoteCommand command = parseRemoteCommand(text);
  // Only the exact words are commands: a text without them never starts anything.
  if (command == RemoteCommand::Capture)
    FUZZ_CHECK(text.find(u"capture") != std::u16string_view::npos ||
               text.find(u"\\u") != std::u16string_view::npos);
  if (command == RemoteCommand::About)
    FUZZ_CHECK(text.find(u"about") != std::u16string_view::npos ||
               text.find(u"\\u") != std::u16string_view::npos);
  return 0;
}
