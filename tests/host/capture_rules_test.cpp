#include "app/capture_rules.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(CaptureRules, RefusedPairs) {
  for (int mode = 0; mode <= 6; ++mode)
    for (int dest = -1; dest <= 11; ++dest) {
      bool expected = false;
      if (mode != cmColorPicker) {
        expected = (dest == dsMP4 && mode != cmFullScreen && mode != cmArea) ||
                   (dest == dsFloating && mode == cmWebPage);
      }
      EXPECT_EQ(isRefusedPair(mode, dest), expected) << "mode " << mode << " destination " << dest;
    }
  EXPECT_TRUE(isRefusedPair(cmDrag, dsMP4));
  EXPECT_TRUE(isRefusedPair(cmWebPage, dsFloating));
  EXPECT_FALSE(isRefusedPair(cmWebPage, dsPNG));
  EXPECT_FALSE(isRefusedPair(cmColorPicker, dsMP4));
}

TEST(CaptureRules, TheMarkupEditorOpensForEveryPictureButOnlyWhenTurnedOn) {
  for (int mode = -1; mode <= 7; ++mode)
    for (int dest = -1; dest <= 11; ++dest) {
      const bool picture = mode >= cmFullScreen && mode <= cmWebPage && dest >= dsPNG && dest <= dsFloating;
      EXPECT_FALSE(opensMarkup(mode, dest, false)) << "off: nothing changes";
      EXPECT_EQ(opensMarkup(mode, dest, true), picture && dest != dsMP4)
          << "mode " << mode << " destination " << dest;
    }
  EXPECT_TRUE(opensMarkup(cmDrag, dsTXT, true));
  EXPECT_TRUE(opensMarkup(cmWindowControl, dsFloating, true));
  EXPECT_FALSE(opensMarkup(cmColorPicker, dsPNG, true));
  EXPECT_FALSE(opensMarkup(cmFullScreen, dsMP4, true));
}

TEST(CaptureRules, ImageDestinationsAreTheirFileFormatsAndNamedByThem) {
  const struct {
    int destination;
    ImageFileType type;
    std::u16string_view extension;
  } rows[] = {
      {dsPNG, ImageFileType::PNG, u"png"},    {dsJPG, ImageFileType::JPG, u"jpg"},
      {dsGIF, ImageFileType::GIF, u"gif"},    {dsBMP, ImageFileType::BMP, u"bmp"},
      {dsWebP, ImageFileType::WebP, u"webp"}, {dsMP4, ImageFileType::None, u""},
      {dsTXT, ImageFileType::None, u""},      {dsClipboard, ImageFileType::None, u""},
      {dsFloating, ImageFileType::None, u""}, {-1, ImageFileType::None, u""},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(imageFileTypeOf(r.destination), r.type) << r.destination;
    EXPECT_EQ(extensionOf(imageFileTypeOf(r.destination)), r.extension) << r.destination;
  }
}

TEST(CaptureRules, StoredModeAndQuality) {
  const int modes[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {5, 0}, {6, 0}, {-1, 0}};
  for (const auto& m : modes) EXPECT_EQ(storedMode(m[0]), m[1]) << m[0];
  struct Row {
    std::u16string text;
    int q;
  } rows[] = {{u"100", 100}, {u"90", 90}, {u"70", 70}, {u"60", 60},
              {u"", 90},     {u"x", 90},  {u"-5", 90}, {u"99999999999", 90}};
  for (const auto& r : rows) EXPECT_EQ(qualityFromText(r.text), r.q);
}

}  // namespace
}  // namespace quorvel
