#pragma once
// The area frame's arithmetic, in physical pixels: the frame is a header band of height h over a
// 6-pixel ring around a hollow interior, and the interior is what an area capture copies.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The ring's width and the 12-pixel sums do not scale with the dpi; the header does.
inline constexpr int kRingWidth = 6;
inline constexpr int kHeaderDesignHeight = 25;
// The smallest interior the frame takes, in both directions.
inline constexpr int kMinInterior = 2;
// The size dialog's fields hold 64 ... 9999.
inline constexpr int kSizeFieldMin = 64;
inline constexpr int kSizeFieldMax = 9999;

struct AreaRect {
  int left = 0, top = 0, width = 0, height = 0;
  friend bool operator==(const AreaRect&, const AreaRect&) = default;
};

struct AreaSize {
  int width = 0, height = 0;
  friend bool operator==(const AreaSize&, const AreaSize&) = default;
};

// Outer size around an interior: (w + 12) x (h + header + 12).
AreaSize outerFromInterior(AreaSize interior, int header);
AreaSize interiorFromOuter(AreaSize outer, int header);
// The interior on the screen of a frame whose outer rectangle is `outer`.
AreaRect interiorRect(const AreaRect& outer, int header);
// A proposed outer size brought to the smallest frame: an interior under 2 becomes 2.
AreaSize limitOuter(AreaSize outer, int header);

// The ring's pulse: the darkening in percent and whether it grows. One tick of 100 ms answers
// the percent the brush takes now and moves the state on: 0, 5, ... 45, 40, ... 5, 0, ...
struct Pulse {
  int percent = 0;
  bool increasing = true;
  int tick();
};
// A colour channel darkened by `percent`: c - c * percent / 100, the product rounded as the
// system's MulDiv rounds (halves away from zero).
int darkenChannel(int channel, int percent);
// 0x00BBGGRR (as the system keeps colours) darkened channel by channel.
uint32_t darkenColor(uint32_t colorRef, int percent);

// The system's hit-test codes the frame answers with.
enum HitTest : int {
  kHitNowhere = 0,
  kHitCaption = 2,
  kHitLeft = 10,
  kHitRight = 11,
  kHitTop = 12,
  kHitTopLeft = 13,
  kHitTopRight = 14,
  kHitBottom = 15,
  kHitBottomLeft = 16,
  kHitBottomRight = 17,
};
// The answer for a client point (x, y) of a frame with client size cw x ch and header height h:
// the left and top sizing bands are 6 deep, the right and bottom ones 5; the innermost column of
// the right ring and the innermost row of the bottom ring move the frame, as the interior would.
HitTest frameHitTest(int x, int y, int cw, int ch, int header);

// Which header parts show at an outer width.
struct HeaderParts {
  bool recording = false;  // the recording label's middle panel: over 292
  bool close = false;      // the close glyph's panel: over 112
  bool size = false;       // the size label: over 64
  friend bool operator==(const HeaderParts&, const HeaderParts&) = default;
};
HeaderParts headerPartsFor(int outerWidth);

// Whether r lies strictly inside the virtual screen `screen` (given as left, top, width, height):
// a rectangle touching any edge is not.
bool strictlyInside(const AreaRect& r, const AreaRect& screen);
// The frame's place when the stored one is unusable: a 480 x 360 interior whose outer corner sits
// at ((primary width - 480) div 2, (primary height - 360) div 2).
AreaRect defaultArea(int primaryWidth, int primaryHeight);

// "%dx%d", as the size label and the preset menu items show sizes.
std::u16string sizeCaption(int width, int height);
// The recording label's text while nothing records.
inline constexpr char16_t kRecordingIdleCaption[] = u"[REC] 00:00:00";

// The close glyph's side for a dpi: the largest of the stored sizes (16, 24, 32, 48) that fits in
// the 16 design pixels scaled to that dpi; 16 below 96 dpi.
int closeGlyphSize(int scaledSide);
// The close glyph: a white diagonal cross on transparent, as premultiplied BGRA rows (side x side).
std::vector<uint8_t> closeGlyphPixels(int side);

}  // namespace quorvel
