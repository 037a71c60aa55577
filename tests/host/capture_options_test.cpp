/*
 * Tests how command-line words and JSON message text become CaptureOptions and back again.
 * parseCaptureArguments fills an options struct and returns fault text, which is empty when the
 * words are fine. misfit returns non-empty text when the options clash with a mode and destination
 * pair. captureCommandText writes the options into a capture command that parseRemoteCommand still
 * recognises and parseCaptureMembers reads back. answerText and parseAnswer carry a CaptureAnswer
 * there and back. Fault texts are matched only by a fragment, so the wording around the quoted
 * fragments may change freely.
 */
#include "app/capture_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command.h"
#include "support/strings.h"

namespace quorvel {
namespace {

// Builds UTF-16 argument lists from ASCII literals, because parseCaptureArguments takes u16string
// words.
std::vector<std::u16string> words(std::initializer_list<const char*> list) {
  std::vector<std::u16string> out;
  for (const char* w : list) out.push_back(toUtf16(w));
  return out;
}

TEST(CaptureArguments, ReadTheOptionsOrNameTheFault) {
  // An empty optional means no word gave that field. Delay 0 and an empty out are the defaults.
  // The rows show that the file type comes from the text after the last dot of the file name, not
  // of the directory: "C:\a.b\shot.webp" gives dsWebP, while "C:\a.b\shot" has no type. The match
  // ignores case, so JPEG gives dsJPG. "-" gives dsPNG unless --to names a format. Delay takes
  // whole numbers up to 60, and 61 is refused.
  struct Row {
    std::vector<std::u16string> args;
    std::optional<CaptureMode> mode;
    std::optional<Destination> destination;
    std::u16string out;
    int delay;
    std::string fault;  // a part of the fault's text, or empty when the words are fine
  } rows[] = {
      {words({}), {}, {}, u"", 0, ""},
      {words({"--mode", "full"}), cmFullScreen, {}, u"", 0, ""},
      {words({"--mode", "color", "--to", "floating"}), cmColorPicker, dsFloating, u"", 0, ""},
      {words({"--to", "clipboard", "--delay", "3"}), {}, dsClipboard, u"", 3, ""},
      {words({"--out", "C:\\a\\shot.JPEG"}), {}, dsJPG, u"C:\\a\\shot.JPEG", 0, ""},
      {words({"--out", "C:\\a.b\\shot.webp", "--mode", "drag"}), cmDrag, dsWebP, u"C:\\a.b\\shot.webp", 0,
       ""},
      {words({"--out", "-"}), {}, dsPNG, u"-", 0, ""},
      {words({"--out", "-", "--to", "bmp"}), {}, dsBMP, u"-", 0, ""},
      {words({"--to", "gif", "--out", "x.png"}), {}, dsGIF, u"x.png", 0, ""},  // --to decides the format
      {words({"--delay", "60"}), {}, {}, u"", 60, ""},
      {words({"--delay", "61"}), {}, {}, u"", 0, "--delay takes"},
      {words({"--delay", "-1"}), {}, {}, u"", 0, "--delay takes"},
      {words({"--delay", "1.5"}), {}, {}, u"", 0, "--delay takes"},
      {words({"--delay"}), {}, {}, u"", 0, "needs a value"},
      {words({"--mode", "Full"}), {}, {}, u"", 0, "--mode takes"},
      {words({"--to", "tiff"}), {}, {}, u"", 0, "--to takes"},
      {words({"--out", "C:\\a.b\\shot"}), {}, {}, u"", 0, "names no known file type"},
      {words({"--out", "shot.tiff"}), {}, {}, u"", 0, "names no known file type"},
      {words({"--out", "shot.clipboard"}), {}, {}, u"", 0, "names no known file type"},
      {words({"--mode", "full", "--mode", "area"}), {}, {}, u"", 0, "twice"},
      {words({"--verbose"}), {}, {}, u"", 0, "unknown option"},
      {words({"full"}), {}, {}, u"", 0, "unknown option"},
  };
  for (const Row& r : rows) {
    CaptureOptions options;
    // The field checks are skipped for fault rows, so what the options hold after a failed parse
    // is left open.
    const std::string fault = parseCaptureArguments(r.args, options);
    std::string line;
    // The joined words head every failure message, so the failing row can be told apart.
    for (const auto& w : r.args) line += toUtf8(w) + " ";
    // A non-empty expected fault only has to appear somewhere inside the returned text.
    if (!r.fault.empty()) {
      EXPECT_NE(fault.find(r.fault), std::string::npos) << line << "-> " << fault;
      continue;
    }
    EXPECT_EQ(fault, "") << line;
    EXPECT_EQ(options.mode, r.mode) << line;
    EXPECT_EQ(options.destination, r.destination) << line;
    EXPECT_EQ(options.out, r.out) << line;
    EXPECT_EQ(options.delaySeconds, r.delay) << line;
  }
}

TEST(CaptureArguments, OptionsThatDoNotFitTheirModeOrDestinationAreNamed) {
  // none keeps the defaults, file writes to a path, stdoutImage writes to "-", and delayed waits
  // five seconds.
  CaptureOptions file, stdoutImage, none, delayed;
  file.out = u"C:\\x";
  stdoutImage.out = u"-";
  delayed.delaySeconds = 5;
  struct Row {
    CaptureMode mode;
    Destination destination;
    // A reference to the locals above, which outlive the rows array.
    const CaptureOptions& options;
    bool fits;
  } rows[] = {
      {cmDrag, dsMP4, none, false},  // only the screen and the area frame record
      {cmFullScreen, dsMP4, none, true},
      {cmArea, dsMP4, file, true},
      {cmWebPage, dsFloating, none, false},
      {cmFullScreen, dsClipboard, file, false},
      {cmFullScreen, dsPrinter, file, false},
      {cmFullScreen, dsTXT, file, true},
      {cmFullScreen, dsTXT, stdoutImage, false},
      {cmFullScreen, dsMP4, delayed, false},
      {cmFullScreen, dsWebP, stdoutImage, true},
      {cmColorPicker, dsMP4, none, true},  // the colour picker refuses nothing
      {cmColorPicker, dsPNG, file, false},
  };
  for (const Row& r : rows)
    EXPECT_EQ(misfit(r.mode, r.destination, r.options).empty(), r.fits)
        << toUtf8(modeName(r.mode)) << " " << toUtf8(destinationName(r.destination));
}

TEST(CaptureMessage, CarriesTheOptionsAndThePlainCommandStaysPlain) {
  // Default options produce exactly the bare command object, with no extra members.
  EXPECT_EQ(captureCommandText({}), u"{\"command\":\"capture\"}");

  CaptureOptions options;
  options.mode = cmWindowControl;
  options.destination = dsJPG;
  // Spaces, quotes and backslashes in the path check that the JSON string escaping survives the
  // round trip.
  options.out = u"C:\\Bilder\\Schirm \"1\".jpg";
  options.delaySeconds = 7;
  options.reply = true;
  const std::u16string text = captureCommandText(options);
  EXPECT_EQ(parseRemoteCommand(text), RemoteCommand::Capture);  // the instance still decides by "command"
  CaptureOptions back;
  // ASSERT stops the test here, because the fields of back mean nothing after a failed parse.
  ASSERT_EQ(parseCaptureMembers(text, back), "");
  EXPECT_EQ(back.mode, options.mode);
  EXPECT_EQ(back.destination, options.destination);
  EXPECT_EQ(back.out, options.out);
  EXPECT_EQ(back.delaySeconds, 7);
  EXPECT_TRUE(back.reply);
}

TEST(CaptureMessage, MembersItKnowsMustHoldValuesItCanTake) {
  struct Row {
    const char16_t* text;
    bool fine;
  } rows[] = {
      {u"{\"command\":\"capture\",\"colour\":\"red\",\"n\":1e999}", true},  // unknown members are ignored
      {u"{\"command\":\"capture\",\"delay\":0}", true},
      {u"{\"command\":\"capture\",\"delay\":61}", false},
      {u"{\"command\":\"capture\",\"delay\":-2}", false},
      {u"{\"command\":\"capture\",\"delay\":2.5}", false},
      {u"{\"command\":\"capture\",\"delay\":\"2\"}", false},
      {u"{\"command\":\"capture\",\"delay\":99999999999999999999}", false},
      {u"{\"command\":\"capture\",\"mode\":\"screen\"}", false},
      {u"{\"command\":\"capture\",\"mode\":3}", false},
      {u"{\"command\":\"capture\",\"to\":\"PNG\"}", false},
      {u"{\"command\":\"capture\",\"out\":\"\"}", false},
      {u"{\"command\":\"capture\",\"out\":null}", false},
  };
  for (const Row& r : rows) {
    CaptureOptions options;
    EXPECT_EQ(parseCaptureMembers(r.text, options).empty(), r.fine) << toUtf8(r.text);
  }
  CaptureOptions options;
  ASSERT_EQ(parseCaptureMembers(u"{\"command\":\"capture\",\"delay\":12}", options), "");
  EXPECT_EQ(options.delaySeconds, 12);
  EXPECT_TRUE(options.any());  // a delay alone is an option too
}

TEST(CaptureMessage, AnswersGoThereAndBack) {
  // Round trips a non-ASCII path, an empty text and a failure message, so done and text must both
  // come back unchanged.
  for (const CaptureAnswer& a :
       {CaptureAnswer{true, u"C:\\Users\\박\\Desktop\\Q-1.png"}, CaptureAnswer{true, u""},
        CaptureAnswer{false, u"The system cannot find the path specified."}}) {
    const auto back = parseAnswer(answerText(a));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->done, a.done);
    EXPECT_EQ(back->text, a.text);
  }
  // An unknown result word and a text that is not JSON both give an empty answer.
  EXPECT_FALSE(parseAnswer(u"{\"result\":\"maybe\"}"));
  EXPECT_FALSE(parseAnswer(u"done"));
}

}  // namespace
}  // namespace quorvel
