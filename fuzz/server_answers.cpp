// The update service's and the image service's answers, and the cutting and unescaping they are
// read with: markers and answers of any content.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "net/upload_request.h"
#include "support/json_unescape.h"
#include "support/text_between.h"
#include "net/update_answer.h"

using namespace quorvel;

// Splits the input into a start marker of up to 8 bytes, an end marker of up to 4, a status and
// the rest as the answer body.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  const std::u16string start = fuzz::widened(data.ConsumeRandomLengthString(8));
  const std::u16string end = fuzz::widened(data.ConsumeRandomLengthString(4));
  // Half the runs take 200, so the upload answer's success path is reached often; the others take
  // any int, negative ones included.
  const int status = data.ConsumeBool() ? 200 : data.ConsumeIntegral<int>();
  const std::string rest = data.ConsumeRemainingBytesAsString();
  const std::u16string body = fuzz::widened(rest);

  const std::u16string cut = ExtractBetween<char16_t>(body, start, end);
  // Whatever is cut out must be a piece of the body, the empty string included.
  FUZZ_CHECK(cut.size() <= body.size() && body.find(cut) != std::u16string::npos);
  const std::u16string plain = JsonUnescape(body);
  // Unescaping never lengthens the text, whatever its escapes.
  FUZZ_CHECK(plain.size() <= body.size());
  const std::u16string wide = JsonUnescape(fuzz::utf16Units(rest));
  FUZZ_CHECK(wide.size() <= rest.size() / 2);

  const UpdateAnswer answer = readUpdateAnswer(body);
  (void)answer.stayOnTop();
  (void)answer.hasNoticeArea();
  (void)isWebAddress(answer.update);
  const std::u16string address = uploadedAddress(status, body);
  // Any status other than 200 must give an empty address.
  FUZZ_CHECK(address.empty() || (status == 200 && isWebAddress(address)));
  return 0;
}
