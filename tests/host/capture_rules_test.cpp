/*
 * Checks the capture rule functions over every mode index and destination index, turned into
 * values by captureModeAt and destinationAt, against closed-form expectations. The rules covered
 * are refused pairs, when the markup editor opens, when encoding happens during the copy, the file
 * type and extension of each destination, stored mode numbers, and quality read from text. The
 * spot checks after each loop pin single cases independently of the formulas.
 */
#include "app/capture_rules.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(CaptureRules, RefusedPairs) {
  for (int m = 0; m < kCaptureModes; ++m)
    for (int d = 0; d < kDestinations; ++d) {
      const CaptureMode mode = *captureModeAt(m);
      const Destination dest = *destinationAt(d);
      bool expected = false;
      // The colour picker is never refused. Other modes are refused MP4 unless they are full
      // screen or area, and floating is refused only for web page.
      if (mode != cmColorPicker) {
        expected = (dest == dsMP4 && mode != cmFullScreen && mode != cmArea) ||
                   (dest == dsFloating && mode == cmWebPage);
      }
      EXPECT_EQ(isRefusedPair(mode, dest), expected) << "mode " << m << " destination " << d;
    }
  EXPECT_TRUE(isRefusedPair(cmDrag, dsMP4));
  EXPECT_TRUE(isRefusedPair(cmWebPage, dsFloating));
  EXPECT_FALSE(isRefusedPair(cmWebPage, dsPNG));
  EXPECT_FALSE(isRefusedPair(cmColorPicker, dsMP4));
}

TEST(CaptureRules, TheMarkupEditorOpensForEveryPictureButOnlyWhenTurnedOn) {
  for (int m = 0; m < kCaptureModes; ++m)
    for (int d = 0; d < kDestinations; ++d) {
      const CaptureMode mode = *captureModeAt(m);
      const Destination dest = *destinationAt(d);
      const bool picture = mode != cmColorPicker;
      EXPECT_FALSE(opensMarkup(mode, dest, false)) << "off: nothing changes";
      // The expected value combines three conditions: markup is on, the mode is not the colour
      // picker, and the destination is not MP4.
      EXPECT_EQ(opensMarkup(mode, dest, true), picture && dest != dsMP4)
          << "mode " << m << " destination " << d;
    }
  EXPECT_TRUE(opensMarkup(cmDrag, dsTXT, true));
  EXPECT_TRUE(opensMarkup(cmWindowControl, dsFloating, true));
  EXPECT_FALSE(opensMarkup(cmColorPicker, dsPNG, true));
  EXPECT_FALSE(opensMarkup(cmFullScreen, dsMP4, true));
}

TEST(CaptureRules, OnlyAScreenCopyStraightIntoAPngFileIsEncodedWhileCopying) {
  for (int m = 0; m < kCaptureModes; ++m)
    for (int d = 0; d < kDestinations; ++d)
      for (const bool markup : {false, true}) {
        const CaptureMode mode = *captureModeAt(m);
        const Destination dest = *destinationAt(d);
        // Four modes count as screen copies. Encoding during the copy also needs dsPNG and markup
        // turned off.
        const bool screenCopy =
            mode == cmFullScreen || mode == cmArea || mode == cmActiveWindow || mode == cmWindowControl;
        EXPECT_EQ(encodesWhileCopying(mode, dest, markup), screenCopy && dest == dsPNG && !markup)
            << "mode " << m << " destination " << d << " markup " << markup;
      }
}

TEST(CaptureRules, ImageDestinationsAreTheirFileFormatsAndNamedByThem) {
  const struct {
    Destination destination;
    ImageFileType type;
    std::u16string_view extension;
  } rows[] = {
      {dsPNG, ImageFileType::PNG, u"png"},    {dsJPG, ImageFileType::JPG, u"jpg"},
      {dsGIF, ImageFileType::GIF, u"gif"},    {dsBMP, ImageFileType::BMP, u"bmp"},
      {dsWebP, ImageFileType::WebP, u"webp"}, {dsMP4, ImageFileType::None, u""},
      {dsTXT, ImageFileType::None, u""},      {dsClipboard, ImageFileType::None, u""},
      {dsFloating, ImageFileType::None, u""}, {dsUpload, ImageFileType::None, u""},
  };
  // Only the five image destinations map to a file type. The others give None, whose extension is
  // empty.
  for (const auto& r : rows) {
    EXPECT_EQ(imageFileTypeOf(r.destination), r.type) << indexOf(r.destination);
    EXPECT_EQ(extensionOf(imageFileTypeOf(r.destination)), r.extension) << indexOf(r.destination);
  }
}

TEST(CaptureRules, StoredModeAndQuality) {
  // Pairs of {mode index, stored value}: indexes 0 to 3 store themselves and 4 to 6 store 0.
  const int modes[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {5, 0}, {6, 0}};
  for (const auto& m : modes) EXPECT_EQ(storedMode(*captureModeAt(m[0])), m[1]) << m[0];
  // Picker indexes outside the lists are no mode and no destination.
  for (int index : {-1, kCaptureModes}) EXPECT_FALSE(captureModeAt(index)) << index;
  for (int index : {-1, kDestinations}) EXPECT_FALSE(destinationAt(index)) << index;
  struct Row {
    std::u16string text;
    int q;
  } rows[] = {{u"100", 100}, {u"90", 90}, {u"70", 70}, {u"60", 60},
              {u"", 90},     {u"x", 90},  {u"-5", 90}, {u"99999999999", 90}};
  // The listed numbers pass through unchanged. Empty, non-numeric, negative and overflowing text
  // all fall back to 90.
  for (const auto& r : rows) EXPECT_EQ(qualityFromText(r.text), r.q);
}

}  // namespace
}  // namespace quorvel
