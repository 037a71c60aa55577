#pragma once
// Whether a capture shows the pointer, from the state the system reports for it.
#include <cstdint>

namespace quorvel {

// The pointer's flags as the system's cursor information reports them.
inline constexpr std::uint32_t kPointerShowing = 0x1;     // on the screen
inline constexpr std::uint32_t kPointerSuppressed = 0x2;  // not drawn: touch or pen input is in use

// Only a pointer that is on the screen is drawn into a capture: not a hidden one (no flag), and
// not one the system leaves undrawn while touch or pen input is used.
constexpr bool pointerShows(std::uint32_t flags) {
  return (flags & kPointerShowing) != 0 && (flags & kPointerSuppressed) == 0;
}

}  // namespace quorvel
