#include "ui/system_color.h"

#include <gtest/gtest.h>

namespace quorvel::ui {
namespace {

TEST(SystemColor, ASystemColourIsLookedUpWhenResolvedAndAFixedOneStaysAsItIs) {
  // A stand-in for the system's table: index 5 (the window) black, 8 (its text) yellow.
  const auto contrast = [](int index) -> std::uint32_t {
    return index == 5 ? 0x000000u : index == 8 ? 0x00FFFFu : 0x123456u;
  };
  const auto classic = [](int index) -> std::uint32_t { return index == 5 ? 0xFFFFFFu : 0x000000u; };
  struct Row {
    Color color;
    std::uint32_t contrast, classic;
  };
  const Row rows[] = {
      {clWindow, 0x000000u, 0xFFFFFFu},
      {clWindowText, 0x00FFFFu, 0x000000u},
      {clBtnFace, 0x123456u, 0x000000u},
      // Fixed colours, white and black among them, are content: no theme changes them.
      {0x0000FFu, 0x0000FFu, 0x0000FFu},
      {0xFFFFFFu, 0xFFFFFFu, 0xFFFFFFu},
      {0x000000u, 0x000000u, 0x000000u},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(resolveColor(r.color, contrast), r.contrast) << std::hex << r.color;
    EXPECT_EQ(resolveColor(r.color, classic), r.classic) << std::hex << r.color;
  }
}

TEST(SystemColor, TheTagTellsSystemColoursFromEveryFixedOne) {
  for (int index = 0; index < 31; ++index) {
    EXPECT_TRUE(isSystemColor(systemColor(index)));
    EXPECT_EQ(systemColorIndex(systemColor(index)), index);
  }
  for (Color fixed : {0x000000u, 0xFFFFFFu, 0x3399FFu, 0x00CCCCCCu}) EXPECT_FALSE(isSystemColor(fixed));
  // Whatever a lookup answers beyond 24 bits does not leak into the colour.
  EXPECT_EQ(resolveColor(clWindow, [](int) { return 0xAB00FF00u; }), 0x0000FF00u);
}

TEST(SystemColor, TextTakesTheSystemsColourMadeForItsBackground) {
  EXPECT_EQ(textColorOn(clBtnFace), clBtnText);
  EXPECT_EQ(textColorOn(clWindow), clWindowText);
  EXPECT_EQ(textColorOn(0x400000u), clWindowText);
}

TEST(SystemColor, ContrastIsTheFlagOrColoursOtherThanTheDefaultWhiteAndBlack) {
  struct Row {
    bool flag;
    std::uint32_t window, text;
    bool contrast;
  };
  const Row rows[] = {
      {false, 0xFFFFFFu, 0x000000u, false},     // the default theme
      {true, 0xFFFFFFu, 0x000000u, true},       // "High Contrast White" on Windows
      {false, 0x000000u, 0x00FFFFu, true},      // the colours alone, as Wine reports a contrast theme
      {false, 0xFFFFFFu, 0x800000u, true},      // the user's own text colour
      {false, 0x3FFFFFFu, 0xFF000000u, false},  // bits beyond the colour do not count
  };
  for (const Row& r : rows)
    EXPECT_EQ(contrastColors(r.flag, r.window, r.text), r.contrast)
        << r.flag << " " << std::hex << r.window << " " << r.text;
}

}  // namespace
}  // namespace quorvel::ui
