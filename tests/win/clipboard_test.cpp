// The clipboard destination: what another reader finds there, and the notice when another
// program holds the clipboard open.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <thread>

#include "harness_win.h"
#include "output/save_win.h"
#include "support/translate.h"
#include "pattern_bitmap_win.h"
#include "ui/application_win.h"

namespace qvtest {
namespace {

using quorvel::ui::Application;
using quorvel::ui::Bitmap;

constexpr wchar_t kBusyNotice[] = L"클립보드 사용을 방지하는 프로그램이 실행중입니다.";

// Runs `read` on another thread with the clipboard open there, as another program would. This
// thread keeps answering its windows meanwhile: the image's formats are made on request by the
// window that owns the clipboard, which lives on this thread.
bool readClipboardElsewhere(const std::function<void()>& read) {
  std::atomic<bool> opened{false}, finished{false};
  std::thread reader([&] {
    opened = waitFor([] { return ::OpenClipboard(nullptr) != FALSE; }, 5s);
    if (opened) {
      read();
      ::CloseClipboard();
    }
    finished = true;
  });
  waitFor([&] { return finished.load(); }, 60s);
  reader.join();
  return opened;
}

std::wstring clipboardText() {
  std::wstring text;
  readClipboardElsewhere([&] {
    if (HANDLE h = ::GetClipboardData(CF_UNICODETEXT)) {
      const auto* p = static_cast<const wchar_t*>(::GlobalLock(h));
      if (p) text.assign(p, ::wcsnlen(p, ::GlobalSize(h) / sizeof(wchar_t)));
      ::GlobalUnlock(h);
    }
  });
  return text;
}

std::vector<uint8_t> clipboardBytes(UINT format) {
  std::vector<uint8_t> bytes;
  readClipboardElsewhere([&] {
    if (HANDLE h = ::GetClipboardData(format)) {
      const auto* p = static_cast<const uint8_t*>(::GlobalLock(h));
      if (p) bytes.assign(p, p + ::GlobalSize(h));
      ::GlobalUnlock(h);
    }
  });
  return bytes;
}

class Clipboard : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The application window owns the clipboard's contents and the notice, as in the program.
    Application& app = Application::instance();
    if (!app.handle()) app.initialize(::GetModuleHandleW(nullptr));
    if (app.title().empty()) app.setTitle(L"Quorvel");
  }
  // The notice is read in Korean, whatever language an earlier test of this process chose.
  Clipboard() : picture(41, 17) {
    paintPattern(picture);
    quorvel::setCurrentLanguage(u"ko");
  }
  Bitmap picture;
};

TEST_F(Clipboard, AnImageArrivesAsABitmapAndAsPng) {
  quorvel::BitmapToClipboard(picture);
  EXPECT_EQ(findMessageBox(::GetCurrentProcessId()), nullptr);

  Image dib;
  ASSERT_TRUE(decodeDib(clipboardBytes(CF_DIB), dib));
  EXPECT_EQ(mismatches(dib, picture), 0);

  const std::vector<uint8_t> png = clipboardBytes(::RegisterClipboardFormatW(L"PNG"));
  ASSERT_FALSE(png.empty());
  TempFolder folder;
  const std::wstring path = folder.path() + L"\\clip.png";
  std::ofstream(path.c_str(), std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
  Image decoded;
  ASSERT_TRUE(decodeImage(path, decoded));
  EXPECT_EQ(mismatches(decoded, picture), 0);
}

// Both formats of the clipboard, each checked against `expected` pixel for pixel.
void expectImageOnClipboard(const Bitmap& expected, const std::function<std::vector<uint8_t>(UINT)>& read) {
  Image dib;
  ASSERT_TRUE(decodeDib(read(CF_DIB), dib));
  EXPECT_EQ(mismatches(dib, expected), 0);
  Image png;
  ASSERT_TRUE(decodeImageBytes(read(::RegisterClipboardFormatW(L"PNG")), png));
  EXPECT_EQ(mismatches(png, expected), 0);
}

TEST_F(Clipboard, ANewImageReplacesTheOldOneInEveryFormat) {
  // The first image's bitmap is read, its PNG never: the second must leave nothing of it.
  quorvel::BitmapToClipboard(picture);
  Image first;
  ASSERT_TRUE(decodeDib(clipboardBytes(CF_DIB), first));
  Bitmap second(23, 30);
  paint(second, [](int x, int y) { return fewColors(x, y, 9); });
  quorvel::BitmapToClipboard(second);
  expectImageOnClipboard(second, clipboardBytes);
}

TEST_F(Clipboard, HandedOverAtTheEndEveryFormatStaysWithoutItsOwner) {
  // The program hands the image over before it ends: what was not asked for yet is made then, and
  // readers find every format once the owning window is gone.
  for (const bool readBefore : {false, true}) {
    SCOPED_TRACE(readBefore ? "bitmap read before" : "nothing read before");
    quorvel::BitmapToClipboard(picture);
    if (readBefore) {
      ASSERT_FALSE(clipboardBytes(CF_DIB).empty());
    }
    const HWND owner = ::GetClipboardOwner();
    ASSERT_NE(owner, nullptr);
    quorvel::HandOverClipboard();
    EXPECT_FALSE(::IsWindow(owner));
    expectImageOnClipboard(picture, readClipboard);
  }
}

TEST_F(Clipboard, TextArrivesAsUnicodeText) {
  for (const std::wstring text : {L"#1A2B3C", L"", L"색상 R:26 G:43 B:60"}) {
    quorvel::TextToClipboard(text);
    EXPECT_EQ(clipboardText(), text);
  }
}

// Another thread holds the clipboard open until released, the way another program would.
class ClipboardHolder {
 public:
  ClipboardHolder()
      : opened_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        release_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    thread_ = std::thread([this] {
      const bool open = waitFor([] { return ::OpenClipboard(nullptr) != FALSE; }, 5s);
      held_ = open;
      ::SetEvent(opened_.get());
      ::WaitForSingleObject(release_.get(), 60000);
      if (open) ::CloseClipboard();
    });
    ::WaitForSingleObject(opened_.get(), 10000);
  }
  ~ClipboardHolder() { release(); }
  void release() {
    ::SetEvent(release_.get());
    if (thread_.joinable()) thread_.join();
  }
  bool held() const { return held_; }

 private:
  quorvel::UniqueHandle opened_, release_;
  std::atomic<bool> held_{false};
  std::thread thread_;
};

struct Notice {
  std::wstring text, caption;
  HWND owner = nullptr;
  bool topmost = false;
};

TEST_F(Clipboard, WhileAnotherProgramHoldsItOneNoticeAndTheOldContentsStay) {
  struct Row {
    const char* what;
    std::function<void()> put;
  } rows[] = {
      {"image", [&] { quorvel::BitmapToClipboard(picture); }},
      {"text", [] { quorvel::TextToClipboard(L"new text"); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    quorvel::TextToClipboard(L"what was there before");
    ASSERT_EQ(clipboardText(), L"what was there before");

    ClipboardHolder holder;
    ASSERT_TRUE(holder.held());
    // The notice is modal on this thread; a second thread reads and closes every one that comes.
    std::atomic<bool> returned{false};
    std::vector<Notice> notices;
    std::thread watcher([&] {
      while (!returned) {
        HWND box = nullptr;
        if (!waitFor([&] { return returned || (box = findMessageBox(::GetCurrentProcessId())) != nullptr; },
                     20s) ||
            !box)
          continue;
        Notice n;
        waitFor([&] { return !(n.text = messageBoxText(box)).empty(); }, 2s);
        n.caption = windowText(box);
        n.owner = ::GetWindow(box, GW_OWNER);
        n.topmost = (::GetWindowLongW(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        notices.push_back(n);
        pressButton(box, IDOK);
        waitFor([&] { return !::IsWindow(box); }, 5s);
      }
    });
    r.put();  // returns, and raises nothing, once the notice is closed
    returned = true;
    watcher.join();
    holder.release();

    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, kBusyNotice);
    EXPECT_EQ(notices[0].caption, Application::instance().title());
    EXPECT_EQ(notices[0].owner, Application::instance().handle());
    if (messageBoxesHonourTopmost()) {
      EXPECT_TRUE(notices[0].topmost);
    } else
      std::cout << "[   NOTE   ] message boxes here do not become topmost (Wine); that flag is not checked\n";
    EXPECT_EQ(clipboardText(), L"what was there before");
    EXPECT_TRUE(clipboardBytes(CF_DIB).empty());
  }
}

}  // namespace
}  // namespace qvtest
