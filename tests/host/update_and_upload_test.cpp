// The update service's answer and request, the upload's request and answer, and the progress
// bar's place: everything of the two that does not need the network.
#include <gtest/gtest.h>

#include <string>

#include "net/upload_request.h"
#include "support/strings.h"
#include "net/update_answer.h"

namespace quorvel {
namespace {

TEST(UpdateAnswer, ReadsEveryFieldAndTheNoticeUpToItsFirstBrace) {
  const UpdateAnswer a = readUpdateAnswer(
      u"{\"update\":\"https:\\/\\/dl.example\\/q.exe\",\"INFO\":{\"style\":\"note\",\"text\":\"caf\\u00e9 "
      u"\\\"news\\\"\","
      u"\"flag\":\"x stayontop\",\"url\":\"https:\\/\\/example\\/n\"},\"tail\":\"ignored\"}");
  EXPECT_EQ(toUtf8(a.update), "https://dl.example/q.exe");
  EXPECT_EQ(toUtf8(a.style), "note");
  EXPECT_EQ(toUtf8(a.text), "caf\xC3\xA9 \"news\"");
  EXPECT_TRUE(a.stayOnTop());
  EXPECT_EQ(toUtf8(a.url), "https://example/n");

  // A closing brace inside the notice text cuts the notice there: what follows is not read.
  const UpdateAnswer cut = readUpdateAnswer(u"{\"info\":{\"text\":\"a}b\",\"style\":\"hold\"}}");
  // The notice is kept raw from just after its opening brace up to the first closing brace, here
  // `"text":"a`, so "style", which lies past that brace, stays empty.
  EXPECT_EQ(toUtf8(cut.info), "\"text\":\"a");
  EXPECT_EQ(cut.style, u"");
  EXPECT_FALSE(cut.hasNoticeArea());

  // The flag word is compared as written, so upper case "STAYONTOP" does not set stay-on-top.
  EXPECT_FALSE(readUpdateAnswer(u"{\"info\":{\"flag\":\"STAYONTOP\"}}").stayOnTop())
      << "the word as written only";
  // A marker is found only as `"update":` with nothing between the quote and the colon; the spaced
  // form here leaves both fields empty.
  const UpdateAnswer none = readUpdateAnswer(u"garbage \"update\" : \"x\"");
  EXPECT_EQ(none.update, u"") << "no white space inside a marker";
  EXPECT_EQ(none.info, u"");
}

// Accepted: an http or https scheme in any case, followed by a host. Rejected: an empty host, a
// space or quote in the address, any other scheme, local and network paths, and bare words.
TEST(UpdateAnswer, OnlyWebAddressesMayBeOpened) {
  for (const char16_t* ok : {u"http://example.com/", u"https://dl.example/q.exe?v=1", u"HTTPS://Example/x"})
    EXPECT_TRUE(isWebAddress(ok)) << toUtf8(ok);
  for (const char16_t* bad : {u"", u"C:\\Windows\\System32\\calc.exe", u"file:///C:/x", u"calc", u"ftp://x/",
                              u"javascript:alert(1)", u"https://", u"http:///path", u"https://x/a b",
                              u"https://x/\"&calc", u"\\\\server\\share", u"mailto:a@b"})
    EXPECT_FALSE(isWebAddress(bad)) << toUtf8(bad);
}

// Index 1 is the yes button, 2 the no button and 0 the message. German and Korean have their own
// text, while Portuguese and an empty language code fall back to English.
TEST(UpdateAnswer, PromptInTheUsersLanguageWithEnglishForTheRest) {
  EXPECT_EQ(toUtf8(UpdatePromptText(u"de", 1)), "Ja");
  EXPECT_EQ(toUtf8(UpdatePromptText(u"ko", 2)), "아니오");
  EXPECT_EQ(toUtf8(UpdatePromptText(u"pt", 1)), "Yes");
  EXPECT_EQ(toUtf8(UpdatePromptText(u"", 2)), "No");
  EXPECT_EQ(toUtf8(UpdatePromptText(u"en", 0)).substr(0, 32), "This program has been updated.\r\r");
  EXPECT_EQ(toUtf8(UpdatePromptText(u"it", 0)).substr(0, 4), "\xC3\x88 d");
}

TEST(UpdateAnswer, UserIdAndHeaders) {
  // The id is laid out as 8 hex digits of the first number (00001A2B), then the date as yymmdd
  // (260304), 4 hex digits of the second number (FFFE), the time as hhmmss (000509), and 8 hex
  // digits of the last number (2147483646 is 7FFFFFFE): 8+6+4+6+8 = 32 characters, with the hours
  // at offset 18.
  const std::string id = NewUserId(0x1A2B, 0xFFFE, 2147483646u, LocalTime{2026, 3, 4, 0, 5, 9});
  EXPECT_EQ(id, "00001A2B260304FFFE0005097FFFFFFE");
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.substr(18, 2), "00") << "hours five minutes after midnight";
  // The order is fixed: version, language, debug flag and then the id. Only the language header's
  // name is checked here.
  const HeaderList h = updateRequestHeaders("1.2.3.4", "ko", id);
  ASSERT_EQ(h.size(), 4u);
  EXPECT_EQ(h[0], (std::pair<std::string, std::string>{"User-Version", "1.2.3.4"}));
  EXPECT_EQ(h[1].first, "User-Language");
  EXPECT_EQ(h[2], (std::pair<std::string, std::string>{"User-Debug", "false"}));
  EXPECT_EQ(h[3], (std::pair<std::string, std::string>{"User-Union", id}));
  EXPECT_EQ(holdRequestHeaders("1.2.3.4"),
            (HeaderList{{"User-Version", "1.2.3.4"}, {"User-Command", "hold"}}));
}

TEST(Upload, TheBodyIsThePngInsideTheMultipartFrame) {
  // The boundary ends in the two numbers as 8 hex digits each, 0xAB as 000000AB and 2147483646 as
  // 7FFFFFFE.
  const std::string boundary = uploadBoundary(0xAB, 2147483646u);
  EXPECT_EQ(boundary.substr(boundary.size() - 16), "000000AB7FFFFFFE");
  // The explicit length keeps the NUL byte, so the body must carry binary data through unchanged.
  const std::string png("\x89PNG\r\n\x1a\n\0rest", 13);
  const auto body = uploadBody(png, boundary);
  const std::string want = "--" + boundary +
                           "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"quorvel.png\"\r\n"
                           "Content-Type: image/png\r\n\r\n" +
                           png + "\r\n--" + boundary + "--\r\n";
  EXPECT_EQ(std::string(body.begin(), body.end()), want);
  EXPECT_EQ(uploadHeaders("img.example", 80, boundary),
            "Host: img.example:80\r\nContent-Type: multipart/form-data; boundary=" + boundary + "\r\n");
}

// An address comes back only when the status is 200, the body holds `"status":"success"` with no
// space, and the url passes isWebAddress. In every other case the result is empty.
TEST(Upload, OnlyASuccessfulAnswerGivesAWebAddress) {
  struct Row {
    int status;
    const char16_t* body;
    const char* want;
  } rows[] = {
      {200, u"{\"status\":\"success\",\"url\":\"https:\\/\\/img.example\\/a.png\"}",
       "https://img.example/a.png"},
      {200, u"{\"status\":\"failed\",\"url\":\"https://img.example/a.png\"}", ""},
      {200, u"{\"status\": \"success\",\"url\":\"https://img.example/a.png\"}",
       ""},  // written exactly so only
      {500, u"{\"status\":\"success\",\"url\":\"https://img.example/a.png\"}", ""},
      {200, u"{\"status\":\"success\",\"url\":\"C:\\\\Windows\\\\calc.exe\"}", ""},  // not a web address
      {200, u"{\"status\":\"success\"}", ""},
  };
  for (const auto& r : rows) EXPECT_EQ(toUtf8(uploadedAddress(r.status, r.body)), r.want) << toUtf8(r.body);
}

// These three cases use a 30-pixel bar on a 1920 by 1080 screen.
TEST(Upload, TheProgressBarSitsOnABottomTaskbarOrAtTheBottom) {
  // A taskbar whose top is at 1040, 1920 wide and 40 high, puts the bar directly above it, from
  // 1010 to 1040.
  const BarPlace bottom = progressBarPlace(1920, 1080, true, 1040, 1920, 40);
  EXPECT_EQ(bottom.top, 1010);
  EXPECT_EQ(bottom.bottom, 1040);
  // A taskbar at the top, a narrow one at the left and one filling the screen are all passed over,
  // so the bar falls to the screen's last 30 rows, 1050 to 1080.
  for (const auto& [top, right, height] :
       {std::tuple{0, 1920, 40}, std::tuple{0, 60, 1080}, std::tuple{0, 1920, 1080}}) {
    const BarPlace p = progressBarPlace(1920, 1080, true, top, right, height);
    EXPECT_EQ(p.top, 1050);
    EXPECT_EQ(p.bottom, 1080);
  }
  EXPECT_EQ(progressBarPlace(1920, 1080, false, 0, 0, 0).top, 1050) << "no taskbar";
}

}  // namespace
}  // namespace quorvel
