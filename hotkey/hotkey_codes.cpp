/*
 * Lists the keys the hotkey picker offers and converts between the stored 16-bit shortcut code,
 * its parts, the registration modifier flags and a readable name. The list's order is the picker's
 * item order, so hotKeyEntryIndex serves as a picker index.
 */
#include "hotkey/hotkey_codes.h"

namespace quorvel {

const std::vector<HotKeyEntry>& hotKeyEntries() {
  // Built once on first call, so every caller sees the same 50 entries.
  static const std::vector<HotKeyEntry> entries = [] {
    std::vector<HotKeyEntry> list;
    list.push_back({u"PrintScreen", 0x2C});
    // A letter's virtual-key code equals its uppercase character code, so 'A' is 0x41.
    for (char16_t c = u'A'; c <= u'Z'; ++c) list.push_back({std::u16string(1, c), static_cast<uint8_t>(c)});
    // Digits run 1 to 9 and then 0, as on the keyboard's top row.
    for (char16_t c = u'1'; c <= u'9'; ++c) list.push_back({std::u16string(1, c), static_cast<uint8_t>(c)});
    list.push_back({u"0", 0x30});
    for (int i = 1; i <= 12; ++i) {
      std::u16string name = u"F";
      for (char c : std::to_string(i)) name += static_cast<char16_t>(c);
      // F1 is 0x70, so F12 is 0x7B.
      list.push_back({name, static_cast<uint8_t>(0x70 + i - 1)});
    }
    list.push_back({u"DEL", 0x2E});
    return list;
  }();
  return entries;
}

HotKeyParts splitHotKey(uint32_t code) {
  // Only bits 0-7 and the three modifier bits are read; any other bit is ignored.
  return {static_cast<uint8_t>(code & 0xFF), (code & kShiftBit) != 0, (code & kCtrlBit) != 0,
          (code & kAltBit) != 0};
}

uint16_t composeHotKey(const HotKeyParts& parts) {
  return static_cast<uint16_t>(parts.vk | (parts.alt ? kAltBit : 0) | (parts.ctrl ? kCtrlBit : 0) |
                               (parts.shift ? kShiftBit : 0));
}

unsigned hotKeyModifiers(uint32_t code) {
  const HotKeyParts p = splitHotKey(code);
  // For example, 0xE02C (Alt, Ctrl, Shift, PrintScreen) gives 1 | 2 | 4 = 7.
  return (p.alt ? 1u : 0u) | (p.ctrl ? 2u : 0u) | (p.shift ? 4u : 0u);
}

int hotKeyEntryIndex(uint8_t vk) {
  const auto& entries = hotKeyEntries();
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].vk == vk) return static_cast<int>(i);
  return -1;
}

std::u16string hotKeyName(uint32_t code) {
  const HotKeyParts p = splitHotKey(code);
  std::u16string name;
  if (p.ctrl) name += u"Ctrl+";
  if (p.alt) name += u"Alt+";
  if (p.shift) name += u"Shift+";
  // Modifiers are always named in the order Ctrl, Alt, Shift.
  if (const int index = hotKeyEntryIndex(p.vk); index >= 0) return name + hotKeyEntries()[index].name;
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  // Two uppercase hex digits: a virtual key of 0x91 gives "0x91".
  return name + u"0x" + kDigits[p.vk >> 4] + kDigits[p.vk & 0xF];
}

}  // namespace quorvel
