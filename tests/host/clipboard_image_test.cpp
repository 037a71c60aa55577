/*
 * Tests the 24-bit DIB writer and PromisedImage, which keeps its own copy of a BGRA image for the
 * clipboard formats it has promised and renders them on request. FakePort records every
 * ClipboardPort call, so a test can compare the exact sequence: open, the ownership check, one put
 * per owed format, then close. The tests show that the copy is released once every format is
 * rendered, on drop, and after renderAll whatever its outcome.
 */
#include "output/clipboard_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

// Reads a little-endian 32-bit value. The top byte is cast first so the shift by 24 does not go
// through signed int.
uint32_t u32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

TEST(ClipboardImage, DibIsBottomUp24BitWithPaddedRows) {
  // Widths whose rows need 0, 3, 2 and 1 bytes of padding.
  for (const int width : {4, 1, 2, 3}) {
    SCOPED_TRACE(width);
    const int height = 3;
    std::vector<uint8_t> bgra(std::size_t(width) * height * 4);
    // Gives each byte a different value, so a byte copied to the wrong place shows up.
    for (std::size_t i = 0; i < bgra.size(); ++i) bgra[i] = uint8_t(i * 7 + 1);
    const ImageView image{bgra.data(), width, height, width * 4};
    // DIB rows are rounded up to a multiple of 4 bytes. For example, width 2 gives 6 bytes, which
    // become 8, with 2 bytes of padding.
    const std::size_t rowBytes = (std::size_t(width) * 3 + 3) / 4 * 4;
    ASSERT_EQ(dib24Size(width, height), 40 + rowBytes * height);
    // The 0xAA fill makes any header, pixel or padding byte the writer skips show up.
    std::vector<uint8_t> dib(dib24Size(width, height), 0xAA);
    writeDib24(image, dib.data());
    EXPECT_EQ(u32(&dib[0]), 40u);
    EXPECT_EQ(u32(&dib[4]), uint32_t(width));
    EXPECT_EQ(u32(&dib[8]), uint32_t(height)) << "positive height: rows bottom-up";
    EXPECT_EQ(dib[12] | dib[13] << 8, 1);
    EXPECT_EQ(dib[14] | dib[15] << 8, 24);
    EXPECT_EQ(u32(&dib[16]), 0u) << "BI_RGB";
    EXPECT_EQ(u32(&dib[20]), rowBytes * height);
    for (int i = 24; i < 40; ++i) EXPECT_EQ(dib[i], 0) << "no resolution, no palette";
    for (int y = 0; y < height; ++y) {
      // Rows are stored bottom-up, so image row y sits at DIB row height-1-y.
      const uint8_t* row = &dib[40 + rowBytes * std::size_t(height - 1 - y)];
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(row[x * 3 + c], image.row(y)[x * 4 + c]) << x << "," << y;
      for (std::size_t pad = std::size_t(width) * 3; pad < rowBytes; ++pad) EXPECT_EQ(row[pad], 0);
    }
  }
}

// The clipboard as the owner sees it while it renders everything it owes.
struct FakePort : ClipboardPort {
  // These flags decide what open, stillOwner and put return.
  bool opens = true, owner = true, puts = true;
  std::vector<std::string> calls;
  bool open() override {
    calls.push_back("open");
    return opens;
  }
  bool stillOwner() override {
    calls.push_back("owner?");
    return owner;
  }
  bool put(unsigned format, const ImageView& image) override {
    calls.push_back("put " + std::to_string(format) + " " + std::to_string(image.width) + "x" +
                    std::to_string(image.height));
    return puts;
  }
  void close() override { calls.push_back("close"); }
};

TEST(ClipboardImage, RenderAllPlacesWhatIsOwedOnlyWhileStillTheOwner) {
  // renderedBefore lists formats already made on request, which renderAll then skips. When the
  // ownership check fails, the port is closed without any put and the call still returns true. A
  // failing put does not stop the later puts, but the result becomes false.
  struct Row {
    const char* what;
    bool opens, owner, puts;
    std::vector<unsigned> renderedBefore;
    std::vector<std::string> calls;
    bool result;
  } rows[] = {
      {"both owed", true, true, true, {}, {"open", "owner?", "put 8 2x1", "put 49300 2x1", "close"}, true},
      {"one made on request already",
       true,
       true,
       true,
       {8},
       {"open", "owner?", "put 49300 2x1", "close"},
       true},
      // Windows would add our formats to the other program's contents: nothing is placed.
      {"another owner took over", true, false, true, {}, {"open", "owner?", "close"}, true},
      {"the clipboard stays closed", false, true, true, {}, {"open"}, false},
      {"a format cannot be made",
       true,
       true,
       false,
       {},
       {"open", "owner?", "put 8 2x1", "put 49300 2x1", "close"},
       false},
  };
  const uint8_t pixels[8] = {1, 2, 3, 0, 4, 5, 6, 0};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    PromisedImage image;
    // A 2x1 image with a stride of 8 bytes, promised in formats 8 and 49300.
    image.hold({pixels, 2, 1, 8}, {8, 49300});
    for (unsigned f : r.renderedBefore) image.rendered(f);
    FakePort port;
    port.opens = r.opens, port.owner = r.owner, port.puts = r.puts;
    EXPECT_EQ(image.renderAll(port), r.result);
    EXPECT_EQ(port.calls, r.calls);
    EXPECT_FALSE(image.holds()) << "the copy goes in every case";
  }
}

TEST(ClipboardImage, TheCopyLastsUntilEveryFormatIsMadeOrTheContentsAreReplaced) {
  std::vector<uint8_t> pixels = {10, 20, 30, 0, 40, 50, 60, 0};
  PromisedImage image;
  image.hold({pixels.data(), 1, 2, 4}, {8, 49300});
  // Clearing the caller's buffer proves that hold took a copy of its own.
  pixels.assign(pixels.size(), 0);  // the caller frees its bitmap
  ASSERT_TRUE(image.holds());
  EXPECT_EQ(image.view().row(1)[1], 50) << "a copy of its own";
  // Each rendered format stops being owed, and the copy goes once the last owed format is
  // rendered.
  image.rendered(8);
  EXPECT_FALSE(image.owes(8));
  EXPECT_TRUE(image.owes(49300));
  image.rendered(8);  // asked twice: nothing changes
  EXPECT_TRUE(image.holds());
  image.rendered(49300);
  EXPECT_FALSE(image.holds());

  // drop clears both the copy and the owed formats, so renderAll has nothing to do.
  image.hold({pixels.data(), 1, 2, 4}, {8});
  image.drop();
  EXPECT_FALSE(image.holds());
  EXPECT_FALSE(image.owes(8));
  FakePort port;
  EXPECT_TRUE(image.renderAll(port)) << "nothing owed: the clipboard is not touched";
  EXPECT_TRUE(port.calls.empty());
}

}  // namespace
}  // namespace quorvel
