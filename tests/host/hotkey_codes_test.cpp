/*
 * Checks how a stored hotkey number splits into a virtual key and modifiers and goes back
 * together, the modifier flags derived from it, the 50 keys the picker offers, and the names shown
 * to users. The rows show the virtual key in the low byte, Shift as 0x2000, Ctrl as 0x4000 and Alt
 * as 0x8000.
 */
#include "hotkey/hotkey_codes.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(HotKeyCodes, SplitComposeAndFlags) {
  struct Row {
    uint32_t code;
    uint8_t vk;
    bool shift, ctrl, alt;
    // flags is the value expected from hotKeyModifiers; by the rows, Alt is 1, Ctrl is 2 and Shift
    // is 4, so Ctrl+Shift gives 6.
    unsigned flags;
  } rows[] = {
      {0x2C, 0x2C, false, false, false, 0},
      {0x2C + 0x4000 + 0x2000, 0x2C, true, true, false, 6},  // Ctrl+Shift+PrintScreen
      {0x41 + 0x8000, 0x41, false, false, true, 1},          // Alt+A
      {0x7B + 0xE000, 0x7B, true, true, true, 7},
      {0x2E + 0x2000, 0x2E, true, false, false, 4},
  };
  for (const auto& r : rows) {
    const HotKeyParts p = splitHotKey(r.code);
    EXPECT_EQ(p.vk, r.vk) << std::hex << r.code;
    EXPECT_EQ(p.shift, r.shift) << std::hex << r.code;
    EXPECT_EQ(p.ctrl, r.ctrl) << std::hex << r.code;
    EXPECT_EQ(p.alt, r.alt) << std::hex << r.code;
    EXPECT_EQ(hotKeyModifiers(r.code), r.flags) << std::hex << r.code;
    // composeHotKey must rebuild the exact number from the parts that splitHotKey returned.
    EXPECT_EQ(composeHotKey(p), r.code) << std::hex << r.code;
  }
  // Alt combinations are stored as numbers from 32768 up.
  EXPECT_GE(composeHotKey({0x41, false, false, true}), 32768);
}

// The expected order is PrintScreen, A to Z at 1 to 26, 1 to 9, 0 at 36, F1 to F12 at 37 to 48,
// and DEL last: 1 + 26 + 10 + 12 + 1 = 50.
TEST(HotKeyCodes, FiftyEntriesInPickerOrder) {
  const auto& e = hotKeyEntries();
  ASSERT_EQ(e.size(), 50u);
  EXPECT_EQ(e[0].name, u"PrintScreen");
  EXPECT_EQ(e[0].vk, 0x2C);
  EXPECT_EQ(e[1].name, u"A");
  EXPECT_EQ(e[26].name, u"Z");
  EXPECT_EQ(e[27].name, u"1");
  EXPECT_EQ(e[35].name, u"9");
  EXPECT_EQ(e[36].name, u"0");
  EXPECT_EQ(e[36].vk, 0x30);
  EXPECT_EQ(e[37].name, u"F1");
  EXPECT_EQ(e[37].vk, 0x70);
  EXPECT_EQ(e[48].name, u"F12");
  EXPECT_EQ(e[48].vk, 0x7B);
  EXPECT_EQ(e[49].name, u"DEL");
  EXPECT_EQ(e[49].vk, 0x2E);
  EXPECT_EQ(hotKeyEntryIndex(0x2C), 0);
  EXPECT_EQ(hotKeyEntryIndex(0x5A), 26);
  // A virtual key that the picker does not list maps to -1.
  EXPECT_EQ(hotKeyEntryIndex(0x20), -1);  // space is not offered
}

// Modifiers appear in the order Ctrl, Alt, Shift before the key, and a key the picker does not
// list is shown as its hex number.
TEST(HotKeyCodes, NamesAsTheUserReadsThem) {
  struct Row {
    uint32_t code;
    const char16_t* name;
  } rows[] = {
      {0x2C, u"PrintScreen"},
      {0x2C + 0x4000 + 0x2000, u"Ctrl+Shift+PrintScreen"},
      {0x41 + 0x8000, u"Alt+A"},
      {0x7B + 0xE000, u"Ctrl+Alt+Shift+F12"},
      {0x30, u"0"},
      {0x2E + 0x2000, u"Shift+DEL"},
      {0x91 + 0x4000, u"Ctrl+0x91"},  // not offered by the picker, yet stored
  };
  for (const auto& r : rows) {
    const std::u16string name = hotKeyName(r.code);
    // The name is narrowed character by character for the failure message only.
    EXPECT_TRUE(name == r.name) << std::hex << r.code << ": " << std::string(name.begin(), name.end());
  }
}

}  // namespace
}  // namespace quorvel
