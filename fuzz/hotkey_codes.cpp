// Stored hotkey codes of any value (the registry may hold anything): split, composed again, and
// turned into registration flags and a picker position.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "hotkey/hotkey_codes.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  while (data.remaining_bytes() >= 4) {
    const uint32_t code = data.ConsumeIntegral<uint32_t>();
    const HotKeyParts parts = splitHotKey(code);
    const uint16_t again = composeHotKey(parts);
    // Only the key and the three modifier bits are kept; the rest of a stored value is noise.
    FUZZ_CHECK(again == (code & (0xFFu | kShiftBit | kCtrlBit | kAltBit)));
    FUZZ_CHECK(splitHotKey(again).vk == parts.vk);
    const unsigned flags = hotKeyModifiers(code);
    FUZZ_CHECK(flags <= 7 && ((flags & 1) != 0) == parts.alt && ((flags & 2) != 0) == parts.ctrl &&
               ((flags & 4) != 0) == parts.shift);
    const int index = hotKeyEntryIndex(parts.vk);
    FUZZ_CHECK(index >= -1 && index < static_cast<int>(hotKeyEntries().size()));
    if (index >= 0) FUZZ_CHECK(hotKeyEntries()[static_cast<std::size_t>(index)].vk == parts.vk);
  }
  return 0;
}
