// The mark-up document under any sequence of the window's calls: gestures with every tool, moves,
// resizes, deletes, text and style changes, crops, undo and redo, at any points (far outside the
// picture too). After each call: the pixels outside the changed rectangle are as they were, a
// random part rendered alone equals that part of the full render, and nothing is written outside
// the part or the picture. At the end, undoing everything gives back the captured picture exactly,
// and the delivered picture is the crop rectangle of the render.
//
// The input: the picture's size and pixels, then one call per few bytes.
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "markup/document.h"

using namespace quorvel;
using namespace quorvel::markup;

namespace {

// Text drawing whose result depends only on absolute pixel position, text length and colour, so a
// part rendered alone must match the same pixels of the full render exactly.
class PatternPainter : public TextPainter {
 public:
  Point measure(std::u16string_view text, int pixelHeight) const override {
    // Each character is half the pixel height wide: "ab" at height 10 measures 10 x 10.
    return {int(text.size()) * pixelHeight / 2, pixelHeight};
  }
  void draw(const Canvas& canvas, const PixelRect& box, std::u16string_view text, int,
            Colour colour) const override {
    // The document must hand draw a box that covers the whole canvas area; a canvas with zero
    // width is exempt from this check.
    FUZZ_CHECK(canvas.view.width == 0 || intersection(canvas.area(), box) == canvas.area());
    const PixelRect r = intersection(box, canvas.area());
    // Writes are clipped to the canvas here, so a write found outside a rendered part comes from
    // the document, not from this painter.
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if ((x + 2 * y + int(text.size())) % 3 == 0) {
          uint8_t* p = canvas.pixel(x, y);
          p[0] = colour.b, p[1] = colour.g, p[2] = colour.r;
        }
  }
};

std::vector<uint8_t> renderAll(const Document& doc) {
  // A packed BGRA buffer, stride width * 4, zeroed first so it compares byte for byte with the
  // packed copy of the captured picture.
  std::vector<uint8_t> out(std::size_t(doc.width()) * doc.height() * 4, 0);
  doc.render(WritableImageView{out.data(), doc.width(), doc.height(), doc.width() * 4});
  return out;
}

Point somePoint(FuzzedDataProvider& data, const Document& doc) {
  // Mostly points within 20 pixels of the picture; one case in sixteen is any pair of ints, and
  // another is the extreme pair (int max, int min).
  switch (data.ConsumeIntegralInRange<int>(0, 15)) {
    case 0:
      return {data.ConsumeIntegral<int>(), data.ConsumeIntegral<int>()};
    case 1:
      return {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
    default:
      return {data.ConsumeIntegralInRange<int>(-20, doc.width() + 20),
              data.ConsumeIntegralInRange<int>(-20, doc.height() + 20)};
  }
}

// A part of the picture (reaching outside it too) rendered alone into a framed view.
void checkPart(FuzzedDataProvider& data, const Document& doc, const std::vector<uint8_t>& full) {
  // The part starts up to 8 pixels before the picture and up to 4 past its far edge, and is 1 to
  // 40 pixels each way, so it often reaches outside the picture.
  const int l = data.ConsumeIntegralInRange<int>(-8, doc.width() + 4);
  const int t = data.ConsumeIntegralInRange<int>(-8, doc.height() + 4);
  const PixelRect r{l, t, l + data.ConsumeIntegralInRange<int>(1, 40),
                    t + data.ConsumeIntegralInRange<int>(1, 40)};
  // A one-pixel frame of 0xC3 surrounds the part: a 3 x 2 part gets a 5 x 4 buffer, and the canvas
  // starts at row 1, column 1, at byte (5 + 1) * 4 = 24.
  const int pw = r.width() + 2, ph = r.height() + 2;
  std::vector<uint8_t> buffer(std::size_t(pw) * ph * 4, 0xC3);
  doc.render(
      Canvas{{buffer.data() + (std::size_t(pw) + 1) * 4, r.width(), r.height(), pw * 4}, r.left, r.top});
  for (int y = 0; y < ph; ++y)
    for (int x = 0; x < pw; ++x) {
      const int px = r.left + x - 1, py = r.top + y - 1;
      const uint8_t* got = &buffer[(std::size_t(y) * pw + x) * 4];
      const bool inPart = x >= 1 && y >= 1 && x < pw - 1 && y < ph - 1;
      // Pixels in both the part and the picture must equal the full render; the frame and the
      // part's pixels outside the picture must keep 0xC3, showing nothing was written there.
      if (inPart && px >= 0 && py >= 0 && px < doc.width() && py < doc.height())
        FUZZ_CHECK(std::memcmp(got, &full[(std::size_t(py) * doc.width() + px) * 4], 4) == 0);
      else
        FUZZ_CHECK(got[0] == 0xC3 && got[1] == 0xC3 && got[2] == 0xC3 && got[3] == 0xC3);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  const fuzz::FuzzPicture picture = fuzz::makePicture(data, 96, 72);
  std::vector<uint8_t> original(std::size_t(picture.width) * picture.height * 4);
  // A packed copy drops any row padding, so it can be compared with renders and with the result of
  // undoing everything.
  copyPixels(picture.view(), {original.data(), picture.width, picture.height, picture.width * 4});
  const PatternPainter painter;
  Document doc(picture.view(), &painter);
  std::vector<uint8_t> before = renderAll(doc);
  FUZZ_CHECK(before == original);

  for (int call = 0; call < 64 && data.remaining_bytes() > 0; ++call) {
    // Taken on every call, though only movePointer and release use it.
    const bool shift = data.ConsumeBool();
    switch (data.ConsumeIntegralInRange<int>(0, 12)) {
      case 0:
      case 1: {
        const Tool tool = Tool(data.ConsumeIntegralInRange<int>(0, int(Tool::kCrop)));
        const Style style{data.ConsumeIntegralInRange<int>(-1, 8), data.ConsumeIntegralInRange<int>(-1, 3)};
        doc.startTool(tool, somePoint(data, doc), style, u"ab");
        break;
      }
      case 2:
      case 3:
        doc.movePointer(somePoint(data, doc), shift);
        break;
      case 4:
        doc.release(somePoint(data, doc), shift);
        break;
      case 5:
        doc.cancelGesture();
        break;
      case 6:
        doc.startMove(somePoint(data, doc), data.ConsumeIntegralInRange<int>(0, 8));
        break;
      case 7:
        doc.startResize(somePoint(data, doc), data.ConsumeIntegralInRange<int>(0, 8));
        break;
      case 8:
        // The index can equal the number of marks, one past the last, so calls with an index no
        // mark has are made too.
        doc.select(data.ConsumeIntegralInRange<std::size_t>(0, doc.marks().size()));
        doc.deleteSelected();
        break;
      case 9: {
        const std::size_t i = data.ConsumeIntegralInRange<std::size_t>(0, doc.marks().size());
        if (data.ConsumeBool())
          doc.setText(i, std::u16string(data.ConsumeIntegralInRange<std::size_t>(0, 6), u'w'));
        else
          doc.restyle(i, {data.ConsumeIntegralInRange<int>(0, 7), data.ConsumeIntegralInRange<int>(0, 2)});
        break;
      }
      case 10: {
        const Point a = somePoint(data, doc), b = somePoint(data, doc);
        // The corners may be in any order and outside the picture; the other branch clears the
        // crop.
        doc.setCrop(data.ConsumeBool() ? std::optional<PixelRect>{} : PixelRect{a.x, a.y, b.x, b.y});
        break;
      }
      case 11:
        doc.undo();
        break;
      case 12:
        doc.redo();
        break;
    }
    // Every pixel outside the rectangle this call reports as changed must equal the previous
    // render.
    const PixelRect changed = doc.takeChanged();
    const std::vector<uint8_t> after = renderAll(doc);
    for (int y = 0; y < doc.height(); ++y)
      for (int x = 0; x < doc.width(); ++x)
        if (!changed.contains(x, y)) {
          const std::size_t at = (std::size_t(y) * doc.width() + x) * 4;
          FUZZ_CHECK(std::memcmp(&after[at], &before[at], 4) == 0);
        }
    checkPart(data, doc, after);
    before = after;
  }

  const Picture delivered = doc.deliver();
  // Without a crop, the whole picture is delivered.
  const PixelRect crop = doc.crop().value_or(doc.bounds());
  FUZZ_CHECK(delivered.width == crop.width() && delivered.height == crop.height());
  for (int y = 0; y < crop.height(); ++y)
    FUZZ_CHECK(std::memcmp(&delivered.bgra[std::size_t(y) * crop.width() * 4],
                           &before[(std::size_t(y + crop.top) * doc.width() + crop.left) * 4],
                           std::size_t(crop.width()) * 4) == 0);

  // Any unfinished gesture is dropped first, then undo runs until it reports that nothing is left.
  doc.cancelGesture();
  while (doc.undo()) {
  }
  FUZZ_CHECK(doc.marks().empty() && !doc.crop());
  // Undoing everything must give back the captured picture byte for byte.
  FUZZ_CHECK(renderAll(doc) == original);
  return 0;
}
