// The translation table: any bytes as the resource, then look-ups of texts from it and from the
// input in several languages.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "support/translate.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  const std::u16string asked = fuzz::widened(data.ConsumeRandomLengthString(16));
  const std::u16string language = fuzz::widened(data.ConsumeRandomLengthString(3));
  const std::string resource = data.ConsumeRemainingBytesAsString();
  const TranslationTable table = TranslationTable::parse(resource);
  for (const std::u16string_view lang : {std::u16string_view(language), std::u16string_view(u"en"),
                                         std::u16string_view(u"ko"), std::u16string_view()}) {
    const std::u16string shown = table.translate(asked, lang);
    // A text the table does not know comes back as itself, with backslash-n as CR.
    if (table.empty()) FUZZ_CHECK(shown.size() <= asked.size());
    (void)table.translate(u"\uCEA1\uCCD0", lang);
    (void)table.translate(shown, lang);
  }
  return 0;
}
