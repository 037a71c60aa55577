// The start-up check for a newer version against an update service the test runs on 127.0.0.1:
// the request, the prompt and its notice, the follow-up, retries and the ways out.
#include <gtest/gtest.h>

#include <oleacc.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "harness_win.h"
#include "http_server_win.h"
#include "stand_in_opener_win.h"
#include "support/registry_win.h"
#include "support/wide_strings_win.h"

namespace qvtest {
namespace {

class UpdateCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    clearSettings();
    setSetting(L"language", std::wstring(L"ko"));
  }
  void TearDown() override {
    endAllInstances();
    ::SetEnvironmentVariableW(L"QUORVEL_UPDATE_URL", L"http://127.0.0.1:9/api.init.php");
  }
  static void useServer(const HttpServer& server) {
    ::SetEnvironmentVariableW(
        L"QUORVEL_UPDATE_URL",
        (L"http://127.0.0.1:" + std::to_wstring(server.port()) + L"/api.init.php").c_str());
  }
  static HWND waitForPrompt(DWORD pid) {
    HWND dialog = nullptr;
    waitFor(
        [&] {
          return (dialog = windowOfClass(pid, L"TUpdateDialog")) != nullptr && ::IsWindowVisible(dialog);
        },
        20s);
    return dialog;
  }
  // The place of a control in its dialog: left and top in client coordinates.
  static POINT placeOf(HWND control) {
    RECT r;
    ::GetWindowRect(control, &r);
    POINT p{r.left, r.top};
    ::ScreenToClient(::GetParent(control), &p);
    return p;
  }
  static void click(HWND button) { ::PostMessageW(button, BM_CLICK, 0, 0); }
  StandInOpener opener;
};

std::string userIdInRegistry() {
  quorvel::RegistryKey key(L"Software\\Brevisco", KEY_READ);
  const auto id = key.readString(L"BUID");
  return id ? quorvel::wideToUtf8(*id) : std::string();
}

TEST_F(UpdateCheck, SendsTheFourHeadersAndTheSameUserIdOnEveryStart) {
  quorvel::RegistryKey(L"Software\\Brevisco").remove(L"BUID");
  HttpServer server(200, "{}");
  useServer(server);
  std::string firstId;
  for (int start = 0; start < 2; ++start) {
    Quorvel q;
    ASSERT_TRUE(waitFor([&] { return server.requests().size() == std::size_t(start + 1); }, 20s));
    const auto r = server.requests().back();
    EXPECT_EQ(r.head.substr(0, r.head.find("\r\n")).substr(0, 18), "GET /api.init.php ");
    const std::string version = r.header("User-Version");
    int parts[4] = {-1, -1, -1, -1};
    EXPECT_EQ(std::sscanf(version.c_str(), "%d.%d.%d.%d", &parts[0], &parts[1], &parts[2], &parts[3]), 4)
        << version;
    EXPECT_EQ(r.header("User-Language").size(), 2u);
    EXPECT_EQ(r.header("User-Debug"), "false");
    const std::string id = r.header("User-Union");
    ASSERT_EQ(id.size(), 32u) << id;
    for (char c : id)
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << id;
    EXPECT_EQ(id, userIdInRegistry());
    if (start == 0) firstId = id;
    EXPECT_EQ(id, firstId) << "the id is made once";
    EXPECT_TRUE(q.process().running()) << "no address: no prompt, the program runs on";
  }
}

TEST_F(UpdateCheck, YesOpensTheDownloadAndClosesTheProgramNoKeepsIt) {
  HttpServer server(200, "{\"UPDATE\":\"http:\\/\\/127.0.0.1\\/Setup.exe\"}");
  useServer(server);
  {
    Quorvel q;
    const HWND prompt = waitForPrompt(q.pid());
    ASSERT_TRUE(prompt);
    // Wine's user locale here is English: the English prompt, the application title, no notice.
    const HWND no = childWithText(prompt, L"No");
    ASSERT_TRUE(no);
    ASSERT_TRUE(childWithText(prompt, L"Yes"));
    EXPECT_EQ(windowText(prompt), L"Quorvel");
    click(no);
    ASSERT_TRUE(waitFor([&] { return !::IsWindowVisible(prompt) || !::IsWindow(prompt); }));
    EXPECT_TRUE(q.process().running());
    EXPECT_EQ(opener.opened(), "");
  }
  Quorvel q;
  const HWND prompt = waitForPrompt(q.pid());
  ASSERT_TRUE(prompt);
  click(childWithText(prompt, L"Yes"));
  EXPECT_EQ(q.process().wait(20s), 0) << "accepting closes the program";
  EXPECT_TRUE(waitFor([&] {
    return opener.opened().find("http://127.0.0.1/Setup.exe") != std::string::npos;
  })) << opener.opened();
}

// No is the default answer, with the default mark: Enter and Escape both answer it. The warning
// icon stands on the dialog's white.
TEST_F(UpdateCheck, EnterAndEscapeAnswerNoAndTheIconStandsOnWhite) {
  HttpServer server(200, "{\"update\":\"http:\\/\\/127.0.0.1\\/Setup.exe\"}");
  useServer(server);
  for (const WORD key : {WORD(VK_RETURN), WORD(VK_ESCAPE)}) {
    Quorvel q;
    const HWND prompt = waitForPrompt(q.pid());
    ASSERT_TRUE(prompt);
    const HWND no = childWithText(prompt, L"No"), yes = childWithText(prompt, L"Yes");
    ASSERT_TRUE(no && yes);
    EXPECT_EQ(::GetWindowLongW(no, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON) << "No shows the default mark";
    EXPECT_EQ(::GetWindowLongW(yes, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
    HWND icon = nullptr;
    for (HWND h : childrenOfClass(prompt, L"Static"))
      if ((::GetWindowLongW(h, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) icon = h;
    ASSERT_TRUE(icon);
    RECT r;
    ::GetWindowRect(icon, &r);
    // The icon's corners lie outside its triangle: they show what it stands on.
    EXPECT_TRUE(waitFor([&] {
      const Image shot = grabScreen(r);
      return shot.width > 0 && shot.pixel(0, 0) == 0xFFFFFF && shot.pixel(shot.width - 1, 0) == 0xFFFFFF &&
             shot.pixel(0, shot.height - 1) == 0xFFFFFF &&
             shot.pixel(shot.width - 1, shot.height - 1) == 0xFFFFFF;
    })) << "the icon stands on grey";
    ASSERT_TRUE(waitFor([&] { return ::GetForegroundWindow() == prompt; }));
    pressKey(key);
    ASSERT_TRUE(waitFor([&] { return !::IsWindowVisible(prompt) || !::IsWindow(prompt); })) << key;
    EXPECT_TRUE(q.process().running()) << key << " answers No: the program runs on";
    EXPECT_EQ(opener.opened(), "");
  }
}

// From the keyboard: the prompt opens on its default answer (No); Tab goes between the answers and
// comes round; each tells a screen reader its name and that it is a button.
TEST_F(UpdateCheck, TabGoesBetweenTheAnswersWhichAreNamedForScreenReaders) {
  HttpServer server(200, "{\"update\":\"http:\\/\\/127.0.0.1\\/Setup.exe\"}");
  useServer(server);
  Quorvel q;
  const HWND prompt = waitForPrompt(q.pid());
  ASSERT_TRUE(prompt);
  const HWND no = childWithText(prompt, L"No"), yes = childWithText(prompt, L"Yes");
  ASSERT_TRUE(no && yes);
  ASSERT_TRUE(waitFor([&] { return ::GetForegroundWindow() == prompt; }));
  EXPECT_TRUE(waitFor([&] { return focusOf(prompt) == no; })) << describeWindow(focusOf(prompt));
  const std::vector<HWND> stops = {yes, no};
  const auto forward = tabWalk(prompt, 2);
  EXPECT_TRUE(goesRound(stops, no, forward, false)) << "Tab visited " << describeWindows(forward);
  const auto backward = tabWalk(prompt, 2, /*backwards=*/true);
  EXPECT_TRUE(goesRound(stops, no, backward, true)) << "Shift+Tab visited " << describeWindows(backward);
  for (HWND h : stops) {
    const AccessibleInfo info = accessibleInfo(h);
    EXPECT_EQ(info.name, windowText(h));
    EXPECT_EQ(info.role, ROLE_SYSTEM_PUSHBUTTON);
  }
  pressKey(VK_ESCAPE);
  ASSERT_TRUE(waitFor([&] { return !::IsWindowVisible(prompt) || !::IsWindow(prompt); }));
  EXPECT_TRUE(q.process().running()) << "Escape answers No";
}

TEST_F(UpdateCheck, AHoldNoticeTickedSendsTheFollowUpWhateverTheAnswer) {
  HttpServer server(200,
                    "{\"update\":\"https://127.0.0.1/new\",\"info\":{\"style\":\"hold\",\"text\":\"Do not "
                    "remind me \\\"today\\\"\",\"flag\":\"\",\"url\":\"\"}}");
  useServer(server);
  Quorvel q;
  const HWND prompt = waitForPrompt(q.pid());
  ASSERT_TRUE(prompt);
  const HWND box = childWithText(prompt, L"Do not remind me \"today\"");
  ASSERT_TRUE(box);
  EXPECT_EQ(classNameOf(box), L"Button");
  // The notice area below the buttons, counted up from the window's outer bottom edge (96 dpi):
  // the check box at 66 and the separator line at 76, the window 40 taller than without it.
  RECT outer;
  ::GetWindowRect(prompt, &outer);
  const int height = outer.bottom - outer.top;
  EXPECT_EQ(placeOf(box).x, 10);
  EXPECT_EQ(placeOf(box).y, height - 66);
  RECT boxRect;
  ::GetWindowRect(box, &boxRect);
  EXPECT_EQ(boxRect.right - boxRect.left, outer.right - outer.left);
  const HWND no = childWithText(prompt, L"No");
  RECT noRect;
  ::GetWindowRect(no, &noRect);
  EXPECT_LT(placeOf(no).y + (noRect.bottom - noRect.top), height - 76)
      << "the buttons stand above the separator";

  ::SendMessageW(box, BM_CLICK, 0, 0);
  click(no);
  ASSERT_TRUE(waitFor([&] { return server.requests().size() == 2u; }, 20s));
  const auto follow = server.requests()[1];
  EXPECT_EQ(follow.header("User-Command"), "hold");
  EXPECT_EQ(follow.header("User-Version"), server.requests()[0].header("User-Version"));
  EXPECT_EQ(follow.header("User-Union"), "");
  EXPECT_EQ(follow.header("User-Language"), "");
  EXPECT_TRUE(q.process().running());
  EXPECT_EQ(opener.opened(), "");
}

TEST_F(UpdateCheck, ANoteNoticeOpensOnlyWebAddressesAndKeepsThePromptOpen) {
  const struct {
    const char* url;
    bool opens;
  } rows[] = {{"http:\\/\\/127.0.0.1\\/notice?a=1", true},
              {"C:\\\\windows\\\\notepad.exe", false},
              {"file:\\/\\/\\/C:\\/x.txt", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.url);
    ::DeleteFileW(opener.log.c_str());
    HttpServer server(200, std::string("{\"update\":\"http://127.0.0.1/new\",\"info\":{\"style\":\"note\",") +
                               "\"text\":\"What is new\",\"url\":\"" + row.url + "\"}}");
    useServer(server);
    Quorvel q;
    const HWND prompt = waitForPrompt(q.pid());
    ASSERT_TRUE(prompt);
    const HWND link = childWithText(prompt, L"What is new");
    ASSERT_TRUE(link);
    RECT outer, r;
    ::GetWindowRect(prompt, &outer);
    EXPECT_EQ(placeOf(link).y, (outer.bottom - outer.top) - 66);
    ::GetWindowRect(link, &r);
    ::SetForegroundWindow(prompt);
    mouseMoveTo(r.left + 5, (r.top + r.bottom) / 2);
    mouseButton(0, true);
    mouseButton(0, false);
    if (row.opens) {
      EXPECT_TRUE(waitFor([&] {
        return opener.opened().find("http://127.0.0.1/notice?a=1") != std::string::npos;
      })) << opener.opened();
    } else {
      // The click is handled on the program's thread before it answers this message.
      ::SendMessageTimeoutW(prompt, WM_NULL, 0, 0, SMTO_NORMAL, 5000, nullptr);
      EXPECT_EQ(opener.opened(), "");
    }
    EXPECT_TRUE(::IsWindowVisible(prompt)) << "the link does not close the prompt";
    click(childWithText(prompt, L"No"));
  }
}

TEST_F(UpdateCheck, StayOnTopWithAHiddenWindowGivesAPromptOfItsOwn) {
  const struct {
    const char* flag;
    const wchar_t* args;
    bool topmost, alone;
  } rows[] = {{"big stayontop now", L"/start", true, true},
              {"stayontop", L"", true, false},
              {"STAYONTOP", L"/start", false, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.flag);
    HttpServer server(200,
                      std::string("{\"update\":\"http://127.0.0.1/new\",\"info\":{\"style\":\"other\",") +
                          "\"text\":\"x\",\"flag\":\"" + row.flag + "\"}}");
    useServer(server);
    Quorvel q(row.args, std::wstring(row.args).empty());
    const HWND prompt = waitForPrompt(q.pid());
    ASSERT_TRUE(prompt);
    const LONG_PTR ex = ::GetWindowLongPtrW(prompt, GWL_EXSTYLE);
    EXPECT_EQ((ex & WS_EX_TOPMOST) != 0, row.topmost);
    EXPECT_EQ(::GetWindow(prompt, GW_OWNER) == nullptr, row.alone);
    EXPECT_EQ((ex & WS_EX_APPWINDOW) != 0, row.alone);
    // (Its own small icon is not checked: Wine answers WM_GETICON from another process with none.)
    // Another style only reserves the notice area: no notice control.
    EXPECT_FALSE(childWithText(prompt, L"x"));
    click(childWithText(prompt, L"No"));
  }
}

TEST_F(UpdateCheck, AnswersWithoutAWebAddressPromptNothing) {
  const char* rows[] = {
      "<html>502 Bad Gateway</html>",
      "{\"update\":\"\"}",
      "{\"update\":\"C:\\\\Windows\\\\notepad.exe\"}",
      "{\"update\":\"javascript:alert(1)\"}",
  };
  for (const char* body : rows) {
    SCOPED_TRACE(body);
    HttpServer server(200, body);
    useServer(server);
    Quorvel q;
    ASSERT_TRUE(waitFor([&] { return server.requests().size() == 1u; }, 20s));
    // The answer is handed to the program's thread, which answers this message after it.
    ::SendMessageTimeoutW(q.hwnd(), WM_NULL, 0, 0, SMTO_NORMAL, 5000, nullptr);
    EXPECT_FALSE(windowOfClass(q.pid(), L"TUpdateDialog"));
    EXPECT_TRUE(q.process().running());
  }
  EXPECT_EQ(opener.opened(), "");
}

TEST_F(UpdateCheck, AClosingBraceInsideTheNoticeEndsIt) {
  HttpServer server(
      200,
      "{\"update\":\"http://127.0.0.1/new\",\"info\":{\"style\":\"hold\",\"text\":\"a}b\",\"flag\":"
      "\"stayontop\"}}");
  useServer(server);
  Quorvel q;
  const HWND prompt = waitForPrompt(q.pid());
  ASSERT_TRUE(prompt);
  // The notice ends at "a": the text has no closing quote left (no caption), the flag is gone.
  EXPECT_FALSE(::GetWindowLongPtrW(prompt, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_FALSE(childWithText(prompt, L"a}b"));
  click(childWithText(prompt, L"No"));
}

TEST_F(UpdateCheck, AServiceThatIsDownIsAskedAgainAndTheProgramStillQuitsAtOnce) {
  HttpServer server(0, "");  // every connection dropped without an answer
  useServer(server);
  Quorvel q;
  ASSERT_TRUE(waitFor([&] { return server.requests().size() >= 3u; }, 20s)) << "retried a second apart";
  // Quitting waits for the end with a deadline far below the minute of retries left.
  q.quit();
  EXPECT_EQ(q.process().wait(1s), 0) << "the retry wait does not hold the exit (99: killed)";
}

}  // namespace
}  // namespace qvtest
