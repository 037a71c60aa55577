/*
 * Checks pointerShows over a table of flag words: the pointer is drawn only when the showing bit
 * is set and the suppressed bit is clear, and any other bit changes nothing.
 */
#include "capture/pointer.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(Pointer, IsDrawnOnlyWhileItShows) {
  struct Row {
    const char* name;
    std::uint32_t flags;
    bool drawn;
  } rows[] = {
      {"hidden", 0, false},
      {"showing", kPointerShowing, true},
      {"suppressed by touch or pen input", kPointerSuppressed, false},
      {"showing and suppressed at once", kPointerShowing | kPointerSuppressed, false},
      {"showing, with a flag this program does not know", kPointerShowing | 0x100, true},
      {"only a flag this program does not know", 0x100, false},
  };
  for (const Row& r : rows) EXPECT_EQ(pointerShows(r.flags), r.drawn) << r.name;
}

}  // namespace
}  // namespace quorvel
