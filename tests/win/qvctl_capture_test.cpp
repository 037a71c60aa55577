// qvctl's one-off captures: a mode, a destination, a file and a delay of their own, the saved
// path printed, the failures told to the script, and the stored choices left as they were.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "harness_win.h"
#include "qvctl_run_win.h"

namespace qvtest {
namespace {

// Each byte of `text` becomes one wide character, so the result equals the printed path only while
// qvctl prints ASCII, as the temporary folders here give.
std::wstring widen(const std::string& text) {
  return std::wstring(text.begin(), text.end());
}

// Whether an image file holds exactly the screen's pattern over `r`.
::testing::AssertionResult holdsPattern(const std::wstring& path, const RECT& r) {
  // The image's size must equal the rectangle's, and each pixel (x, y) is compared with the
  // pattern at the screen point (r.left + x, r.top + y); the first mismatch ends the check. For r
  // = {100, 100, 500, 400} the image must be 400x300, and its pixel (0, 0) must be colorAt(100,
  // 100).
  Image image;
  if (!decodeImage(path, image)) return ::testing::AssertionFailure() << "cannot decode the image";
  if (image.width != r.right - r.left || image.height != r.bottom - r.top)
    return ::testing::AssertionFailure() << "size " << image.width << "x" << image.height;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.pixel(x, y) != PatternWindow::colorAt(r.left + x, r.top + y))
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs";
  return ::testing::AssertionSuccess();
}

// One instance and one save folder serve every test of the suite, so each test must leave the
// stored choices as it found them, which expectChoicesUnmoved checks.
class QvctlCapture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    startFromSettings(L"en", 1, folder_->path());  // PNG of the full screen, stored
    // The instance starts only after the settings are written, so it reads the folder and choices
    // set just above.
    instance_ = new Quorvel;
  }
  static void TearDownTestSuite() {
    // The instance goes before its folder, and endAllInstances then ends whatever instance a test
    // left running.
    delete instance_;
    delete folder_;
    endAllInstances();
  }
  void SetUp() override {
    ASSERT_TRUE(::IsWindow(instance_->hwnd()));
    POINT pt{};
    ::GetCursorPos(&pt);
    // The monitor nearest the pointer is the one the tests take a full-screen capture to cover.
    auto mi = quorvel::sizedStruct<MONITORINFO>();
    ::GetMonitorInfoW(::MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST), &mi);
    monitor = mi.rcMonitor;
  }
  // The stored choices and the pickers are where the settings put them.
  void expectChoicesUnmoved() {
    // 99 stays when a setting cannot be read, and the && then makes the expectation pass: only a
    // stored, non-zero value fails it.
    DWORD area = 99, saveTo = 99;
    EXPECT_FALSE(readSetting(L"area", area) && area != 0) << area;
    EXPECT_FALSE(readSetting(L"saveto", saveTo) && saveTo != 0) << saveTo;
    const auto list = pickers(instance_->hwnd());
    ASSERT_GE(list.size(), 2u);
    // Index 0 in both pickers matches a stored area and destination of 0 or none.
    EXPECT_EQ(::SendMessageW(list[0], CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(::SendMessageW(list[1], CB_GETCURSEL, 0, 0), 0);
  }
  static TempFolder* folder_;
  static Quorvel* instance_;
  RECT monitor{};
};
TempFolder* QvctlCapture::folder_ = nullptr;
Quorvel* QvctlCapture::instance_ = nullptr;

TEST_F(QvctlCapture, EachFileDestinationSavesTheScreenAndPrintsThePath) {
  PatternWindow pattern(monitor);
  ASSERT_TRUE(pattern.waitShown());
  const std::wstring folder = folder_->path();
  struct Row {
    std::wstring args;
    std::wstring expectedFile;  // empty: a new name in the save folder
    const wchar_t* format;      // the container the file holds
    bool exact;                 // lossless: the pixels are the screen's
  } rows[] = {
      {L"--to png", L"", L"png", true},
      {L"--to bmp", L"", L"bmp", true},
      {L"--to jpg", L"", L"jpeg", false},
      {L"--to gif --mode full", L"", L"gif", false},
      {L"--out \"" + folder + L"\\named shot.png\"", folder + L"\\named shot.png", L"png", true},
      {L"--out \"" + folder + L"\\by extension.JPEG\"", folder + L"\\by extension.JPEG", L"jpeg", false},
      {L"--to bmp --out \"" + folder + L"\\kind from --to.png\"", folder + L"\\kind from --to.png", L"bmp",
       true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.args.begin(), r.args.end()));
    const QvctlRun run = runQvctl(L"capture " + r.args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::wstring printed = widen(firstLine(run.out));
    // stdout must be exactly the path and one CRLF.
    EXPECT_EQ(run.out, firstLine(run.out) + "\r\n") << "one line, nothing else";
    if (!r.expectedFile.empty()) {
      EXPECT_EQ(printed, r.expectedFile);
    }
    // Rows without a named file must also print a full path, one inside the save folder.
    EXPECT_EQ(printed.rfind(folder + L"\\", 0), 0u) << "a full path in the folder";
    Image image;
    std::wstring format;
    ASSERT_TRUE(decodeImage(printed, image, &format));
    EXPECT_EQ(format, r.format);
    if (r.exact) {
      EXPECT_TRUE(holdsPattern(printed, monitor));
    } else {
      EXPECT_EQ(image.width, monitor.right - monitor.left);
    }
  }
  EXPECT_EQ(findMessageBox(instance_->pid()), nullptr);
  expectChoicesUnmoved();
}

TEST_F(QvctlCapture, TheModesThatNeedNoHandTakeTheirOwnPicture) {
  PatternWindow pattern(RECT{100, 100, 500, 400});
  ASSERT_TRUE(pattern.waitShown());
  // With the pointer inside the pattern window, "control" mode takes that window, so its picture
  // must equal the window's rectangle.
  mouseMoveTo(300, 250);  // the control under the pointer is the pattern window
  RECT window{};
  ::GetWindowRect(pattern.hwnd(), &window);
  struct Row {
    const wchar_t* mode;
    RECT expected;  // empty: only a picture of some size
  } rows[] = {{L"control", window}, {L"area", {}}, {L"window", {}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.mode, r.mode + wcslen(r.mode)));
    const QvctlRun run = runQvctl(std::wstring(L"capture --to png --mode ") + r.mode);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Image image;
    ASSERT_TRUE(decodeImage(widen(firstLine(run.out)), image));
    EXPECT_GT(image.width * image.height, 0);
    // Rows with an empty RECT have right == left and skip the pixel check.
    if (r.expected.right > r.expected.left) {
      EXPECT_TRUE(holdsPattern(widen(firstLine(run.out)), r.expected));
    }
  }
  expectChoicesUnmoved();
}

TEST_F(QvctlCapture, WebPWithTheRealLibrary) {
  const std::wstring real = testFolder() + L"\\real_webp\\libwebp.dll", beside = programPath(L"libwebp.dll");
  if (::GetFileAttributesW(real.c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "no libwebp.dll in the build's real_webp folder: scripts/setup builds it";
  // The library is copied beside the program for this run only and deleted before any assertion
  // can end the test early.
  ASSERT_TRUE(::CopyFileW(real.c_str(), beside.c_str(), FALSE));
  const QvctlRun run = runQvctl(L"capture --to webp");
  ::DeleteFileW(beside.c_str());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::wstring printed = widen(firstLine(run.out));
  EXPECT_EQ(printed.substr(printed.size() - 5), L".webp");
  // The first 12 bytes hold "RIFF" at offset 0 and "WEBP" at offset 8, the start of a WebP file.
  char head[12] = {};
  {
    const quorvel::UniqueHandle h(
        ::CreateFileW(printed.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    DWORD read = 0;
    ::ReadFile(h.get(), head, sizeof head, &read, nullptr);
    ASSERT_EQ(read, sizeof head);
  }
  EXPECT_EQ(std::string(head, 4), "RIFF");
  EXPECT_EQ(std::string(head + 8, 4), "WEBP");
}

TEST_F(QvctlCapture, TheImageGoesToStandardOutput) {
  PatternWindow pattern(monitor);
  ASSERT_TRUE(pattern.waitShown());
  const auto before = folder_->files();
  // With --out - the image bytes go to standard output; they are written to a file here because
  // decodeImage reads from a path.
  for (const auto& [args, format] : {std::pair{L"--out -", L"png"}, std::pair{L"--out - --to bmp", L"bmp"}}) {
    SCOPED_TRACE(std::string(args, args + wcslen(args)));
    const QvctlRun run = runQvctl(std::wstring(L"capture ") + args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    TempFolder out;
    const std::wstring copy = out.path() + L"\\stdout.bin";
    {
      const quorvel::UniqueHandle h(
          ::CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
      DWORD written = 0;
      ::WriteFile(h.get(), run.out.data(), static_cast<DWORD>(run.out.size()), &written, nullptr);
    }
    Image image;
    std::wstring container;
    ASSERT_TRUE(decodeImage(copy, image, &container)) << run.out.size() << " bytes";
    EXPECT_EQ(container, format);
    EXPECT_TRUE(holdsPattern(copy, monitor));
  }
  EXPECT_EQ(folder_->files(), before) << "nothing is left in the save folder";
}

TEST_F(QvctlCapture, TheClipboardAndTheColourAnswerWithoutAFile) {
  PatternWindow pattern(monitor);
  ASSERT_TRUE(pattern.waitShown());
  const auto before = folder_->files();
  QvctlRun run = runQvctl(L"capture --to clipboard");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  // Copying to the clipboard prints nothing, so the test waits for a bitmap to appear on the
  // clipboard.
  ASSERT_TRUE(waitFor([] { return ::IsClipboardFormatAvailable(CF_DIB) != FALSE; }));

  POINT pt{};
  ::GetCursorPos(&pt);
  run = runQvctl(L"capture --mode color");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Six hex digits and the terminator fit in 8 chars: a colorAt value of 0x1A2B3C is expected as
  // "1A2B3C".
  char code[8];
  std::snprintf(code, sizeof code, "%06X", PatternWindow::colorAt(pt.x, pt.y));
  EXPECT_EQ(firstLine(run.out), code) << "the colour under the pointer";
  EXPECT_EQ(folder_->files(), before);
  expectChoicesUnmoved();
}

TEST_F(QvctlCapture, TheDelayIsTheInstancesAndQvctlReturnsAfterTheCapture) {
  const auto begin = std::chrono::steady_clock::now();
  // qvctl returns only once the instance has taken the picture, so the measured time includes the
  // 2-second delay.
  const QvctlRun run = runQvctl(L"capture --delay 2 --to png");
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_GE(took, 2000) << "not before the delay";
  const std::wstring printed = widen(firstLine(run.out));
  EXPECT_NE(::GetFileAttributesW(printed.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(QvctlCapture, FaultsAndFailuresAreToldWithTheirExitCodes) {
  const std::wstring folder = folder_->path();
  struct Row {
    std::wstring args;
    int exitCode;
    const char* told;  // a part of what stderr says
  } rows[] = {
      {L"--to tiff", 64, "usage:"},
      {L"--mode", 64, "usage:"},
      {L"--delay 61", 64, "--delay takes"},
      {L"--out \"" + folder + L"\\no type\"", 64, "names no known file type"},
      {L"--colour red", 64, "unknown option"},
      {L"--to mp4 --mode drag", 1, "not supported"},
      {L"--to clipboard --out \"" + folder + L"\\x.png\"", 1, "makes no file"},
      {L"--out \"" + folder + L"\\missing\\x.png\"", 1, "qvctl: "},  // the system's own text
      {L"--mode web", 1, "no page"},
  };
  const auto before = folder_->files();
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.args.begin(), r.args.end()));
    const QvctlRun run = runQvctl(L"capture " + r.args);
    EXPECT_EQ(run.exitCode, r.exitCode);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(r.told), std::string::npos) << run.err;
  }
  EXPECT_EQ(folder_->files(), before) << "nothing is left behind";
  EXPECT_EQ(findMessageBox(instance_->pid()), nullptr) << "a scripted capture shows no box";
  expectChoicesUnmoved();
}

TEST_F(QvctlCapture, ADragCancelledWithEscapeIsAFailureNamedCancelled) {
  const auto before = folder_->files();
  // Started without waiting, because the drag waits for a key the test presses while qvctl still
  // runs.
  QvctlProcess drag(L"capture --mode drag --to png");
  HWND overlay = nullptr;
  ASSERT_TRUE(
      waitFor([&] { return (overlay = visibleWindowOfClass(instance_->pid(), L"TFrmDrag")) != nullptr; }));
  // Escape is pressed only once the overlay is foreground, so that the key reaches it.
  ASSERT_TRUE(waitFor([&] { return ::GetForegroundWindow() == overlay; }));
  pressKey(VK_ESCAPE);
  const QvctlRun run = drag.finish(30s);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("cancelled"), std::string::npos) << run.err;
  EXPECT_EQ(folder_->files(), before);
}

// Outside the fixture: with every instance ended qvctl finds none, and 2 is the exit code for
// that.
TEST(QvctlCaptureAlone, NoInstanceIsTwo) {
  endAllInstances();
  const QvctlRun run = runQvctl(L"capture --to png");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("not running"), std::string::npos);
}

}  // namespace
}  // namespace qvtest
