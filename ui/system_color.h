#pragma once
#include <cstdint>

namespace quorvel::ui {

// A colour of the toolkit's windows: a fixed red-green-blue value (0x00BBGGRR, as Windows writes
// it) or one of the system's colours, named by its index and looked up each time a window paints.
// The chrome (the background of a form, a label, a panel, a list, the texts on it) uses the system's
// colours, so a contrast theme or a change of the system's colours reaches every window at once; a
// colour that stands for something (a captured pixel, the area frame, the recording badge, a link)
// is content and stays fixed.
using Color = std::uint32_t;

inline constexpr Color kSystemColorTag = 0xFF000000u;

constexpr Color systemColor(int index) {
  return kSystemColorTag | (static_cast<Color>(index) & 0xFFu);
}
constexpr bool isSystemColor(Color c) {
  return (c & 0xFF000000u) == kSystemColorTag;
}
constexpr int systemColorIndex(Color c) {
  return static_cast<int>(c & 0xFFu);
}

// The system's colours the toolkit uses, with Windows' indices (COLOR_WINDOW ...).
inline constexpr Color clWindow = systemColor(5);
inline constexpr Color clWindowText = systemColor(8);
inline constexpr Color clHighlight = systemColor(13);
inline constexpr Color clHighlightText = systemColor(14);
inline constexpr Color clBtnFace = systemColor(15);
inline constexpr Color clGrayText = systemColor(17);
inline constexpr Color clBtnText = systemColor(18);

// The system's text colour made for a system background: a button face's text on the button face,
// the window's text elsewhere.
constexpr Color textColorOn(Color background) {
  return background == clBtnFace ? clBtnText : clWindowText;
}

// The system's colours are a contrast theme's (or the user's own) rather than the default white
// window with black text: the contrast flag says so, or the colours do (Wine changes the colours but
// never reports the flag). Windows then draws its controls without their visual style, in the
// system's colours, and so do ours.
constexpr bool contrastColors(bool contrastFlag, std::uint32_t window, std::uint32_t windowText) {
  return contrastFlag || (window & 0xFFFFFFu) != 0xFFFFFFu || (windowText & 0xFFFFFFu) != 0;
}

// The red-green-blue value of `c`: a fixed colour as it is, a system colour from `lookup(index)`.
template <class Lookup>
std::uint32_t resolveColor(Color c, Lookup&& lookup) {
  return isSystemColor(c) ? static_cast<std::uint32_t>(lookup(systemColorIndex(c))) & 0x00FFFFFFu : c;
}

}  // namespace quorvel::ui
