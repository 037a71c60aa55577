// Contrast themes: the forms, labels, panels, lists and dialogs paint with the system's colours and
// follow a change of them at once, while the program runs; the colours that are content (the area
// frame's red ring and dark-red header) stay. The change is made as a contrast theme makes it, with
// SetSysColors, and always undone at the end, also when a check fails.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "harness_win.h"
#include "http_server_win.h"
#include "ui/application_win.h"
#include "ui/check_box_win.h"
#include "ui/dpi.h"
#include "ui/form_win.h"
#include "ui/label_win.h"
#include "ui/list_box_win.h"
#include "ui/panel_win.h"
#include "ui/shape_win.h"

namespace qvtest {
namespace {

namespace ui = quorvel::ui;
using quorvel::ui::DesignRect;

using SysColors = std::vector<std::pair<int, COLORREF>>;

// A contrast theme after Windows' "High Contrast Black": a black window with yellow text. The
// button face is set apart from the window (dark blue, white text), so that each surface shows which
// of the two it takes.
const SysColors kContrast = {
    {COLOR_WINDOW, RGB(0, 0, 0)},
    {COLOR_WINDOWTEXT, RGB(255, 255, 0)},
    {COLOR_BTNFACE, RGB(0, 0, 0x60)},
    {COLOR_BTNTEXT, RGB(255, 255, 255)},
    {COLOR_HIGHLIGHT, RGB(0x1A, 0xEB, 0xFF)},
    {COLOR_HIGHLIGHTTEXT, RGB(0, 0, 0)},
    {COLOR_GRAYTEXT, RGB(0x3F, 0xF2, 0x3F)},
    {COLOR_BTNSHADOW, RGB(0x80, 0x80, 0x80)},
    {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)},
    {COLOR_3DLIGHT, RGB(0xC0, 0xC0, 0xC0)},
    {COLOR_3DDKSHADOW, RGB(0x40, 0x40, 0x40)},
};

// The system's colours switched for a test, and switched back to what they were when it ends, even
// when it fails. With a window of the program, its thread makes the same change (through the
// message hook in sys_colors.dll): Wine keeps each process's own copy of the colours.
class SwitchedColors {
 public:
  explicit SwitchedColors(HWND program = nullptr) : program_(program) {
    for (const auto& [index, color] : kContrast) original_.emplace_back(index, ::GetSysColor(index));
    if (!program_) return;
    module_ = ::LoadLibraryW((testFolder() + L"\\sys_colors\\sys_colors.dll").c_str());
    if (!module_) return;
    stage_ = reinterpret_cast<Stage>(reinterpret_cast<void*>(::GetProcAddress(module_, "stageSysColors")));
    applied_ =
        reinterpret_cast<Applied>(reinterpret_cast<void*>(::GetProcAddress(module_, "sysColorsApplied")));
    const auto proc =
        reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(::GetProcAddress(module_, "applySysColors")));
    if (stage_ && applied_ && proc)
      hook_ =
          ::SetWindowsHookExW(WH_GETMESSAGE, proc, module_, ::GetWindowThreadProcessId(program_, nullptr));
  }
  ~SwitchedColors() {
    restore();
    if (hook_) ::UnhookWindowsHookEx(hook_);
    if (module_) ::FreeLibrary(module_);
  }
  SwitchedColors(const SwitchedColors&) = delete;
  SwitchedColors& operator=(const SwitchedColors&) = delete;

  bool ready() const { return !program_ || hook_; }
  bool toContrast() { return apply(kContrast); }
  bool restore() { return apply(original_); }

 private:
  using Stage = void (*)(int, const int*, const COLORREF*);
  using Applied = LONG (*)();

  // True once this process and the program's thread have the colours.
  bool apply(const SysColors& colors) {
    std::vector<int> indices;
    std::vector<COLORREF> values;
    for (const auto& [index, color] : colors) {
      indices.push_back(index);
      values.push_back(color);
    }
    const int n = static_cast<int>(colors.size());
    bool done = ::SetSysColors(n, indices.data(), values.data()) != FALSE;
    if (hook_ && ::IsWindow(program_)) {
      stage_(n, indices.data(), values.data());
      const LONG before = applied_();
      static const UINT message = ::RegisterWindowMessageW(L"QuorvelTestSysColors");
      done = ::PostMessageW(program_, message, 0, 0) && waitFor([&] { return applied_() > before; }) && done;
    }
    return done;
  }

  HWND program_;
  SysColors original_;
  HMODULE module_ = nullptr;
  HHOOK hook_ = nullptr;
  Stage stage_ = nullptr;
  Applied applied_ = nullptr;
};

uint32_t screenPixelOf(COLORREF c) {
  return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

// A part of a window that must be readable: most of it in its background colour, and (for a text)
// some pixels exactly in its text colour. A picker with the focus shows its item selected: the
// highlight's pair stands in for the window's then.
struct Surface {
  std::string name;
  RECT screen;
  int background, text = -1;
  int altBackground = -1, altText = -1;
};

RECT screenRectOf(HWND h, int inset = 0) {
  RECT r{};
  ::GetWindowRect(h, &r);
  ::InflateRect(&r, -inset, -inset);
  return r;
}

// The strip of a window's client area along its left edge, `width` physical pixels wide.
RECT leftStrip(HWND h, int width) {
  RECT c{};
  ::GetClientRect(h, &c);
  POINT origin{0, 0};
  ::ClientToScreen(h, &origin);
  return RECT{origin.x, origin.y, origin.x + width, origin.y + c.bottom};
}

// The caption of the first group frame among the window's children: the top strip of the frame.
std::vector<Surface> groupCaption(HWND window, const std::string& name, int background, int text) {
  for (HWND b : childrenOfClass(window, L"Button")) {
    if ((::GetWindowLongW(b, GWL_STYLE) & BS_TYPEMASK) != BS_GROUPBOX) continue;
    const RECT r = screenRectOf(b);
    const int dpi = static_cast<int>(::GetDpiForWindow(b));
    return {{name,
             RECT{r.left + ui::scaleToDpi(4, dpi), r.top, r.left + ui::scaleToDpi(60, dpi),
                  r.top + ui::scaleToDpi(14, dpi)},
             background, text}};
  }
  return {{name + " (not found)", RECT{}, background, text}};
}

std::vector<Surface> operator+(std::vector<Surface> a, const std::vector<Surface>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Empty when the surface is readable in the system's colours as they are now; else what is wrong.
std::string fault(const Surface& s) {
  const Image shot = grabScreen(s.screen);
  const int area = shot.width * shot.height;
  if (area <= 0) return s.name + ": nothing on the screen";
  const auto count = [&](int index) {
    if (index < 0) return 0;
    const uint32_t want = screenPixelOf(::GetSysColor(index));
    int n = 0;
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x) n += shot.pixel(x, y) == want;
    return n;
  };
  const auto fits = [&](int background, int text, int& backPixels, int& textPixels) {
    backPixels = count(background);
    textPixels = text < 0 ? 0 : count(text);
    return backPixels * 5 >= area * 2 && (text < 0 || textPixels >= 3);
  };
  int back = 0, text = 0, altBack = 0, altText = 0;
  if (fits(s.background, s.text, back, text)) return {};
  if (s.altBackground >= 0 && fits(s.altBackground, s.altText, altBack, altText)) return {};
  std::ostringstream out;
  out << s.name << ": " << back << " of " << area << " pixels in the background colour " << std::hex
      << ::GetSysColor(s.background) << std::dec;
  if (s.text >= 0)
    out << ", " << text << " in the text colour " << std::hex << ::GetSysColor(s.text) << std::dec;
  if (s.altBackground >= 0) out << " (selected: " << altBack << " and " << altText << ")";
  return out.str();
}

// Waits until every surface is readable, then reports the ones that are not.
void expectReadable(const std::vector<Surface>& surfaces, const char* theme) {
  std::string faults;
  waitFor([&] {
    faults.clear();
    for (const Surface& s : surfaces) {
      const std::string f = fault(s);
      if (!f.empty()) faults += "\n  " + f;
    }
    return faults.empty();
  });
  EXPECT_TRUE(faults.empty()) << "in the " << theme << " colours:" << faults;
}

// The toolkit's own controls in this process: each paints with the system's colours, a change
// of them reaches all at once, and a change of the contrast setting paints everything again.
class ToolkitForm {
 public:
  ToolkitForm() {
    ui::Application::instance().initialize(::GetModuleHandleW(nullptr));
    ui::FormStyle s;
    s.className = L"QvContrastForm";
    s.style = WS_POPUP | WS_BORDER | WS_CLIPCHILDREN;
    s.exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    s.clientWidth = 240;
    s.clientHeight = 150;
    form = std::make_unique<ui::Form>(nullptr, "ContrastForm", s);
    label = &form->add<ui::Label>("Label", DesignRect{20, 4, 200, 16}, u"Quorvel 123 WWW");
    list = &form->add<ui::ListBox>("List", DesignRect{20, 24, 90, 50}, 15, L"", 0);
    check = &form->add<ui::CheckBox>("Check", DesignRect{120, 24, 110, 17}, u"Quorvel WWW");
    panel = &form->add<ui::Panel>("Panel", DesignRect{20, 80, 210, 64});
    panel->background = ui::clBtnFace;
    onPanel = &panel->add<ui::Label>("OnPanel", DesignRect{4, 4, 130, 16}, u"Quorvel 123 WWW");
    onPanel->setBackground(ui::clBtnFace);
    circle = &panel->add<ui::Shape>("Circle", DesignRect{140, 4, 60, 40}, ui::Shape::Kind::Circle,
                                    RGB(255, 0, 0), RGB(255, 0, 0));
    form->createHandle(nullptr);
    ::SetWindowPos(form->handle(), HWND_TOPMOST, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    ::ShowWindow(form->handle(), SW_SHOWNOACTIVATE);
    ::UpdateWindow(form->handle());
  }

  std::vector<Surface> surfaces() const {
    const int edge = form->scale(16);
    RECT c = screenRectOf(circle->handle());
    return {
        {"form", leftStrip(form->handle(), edge), COLOR_WINDOW},
        {"label", screenRectOf(label->handle()), COLOR_WINDOW, COLOR_WINDOWTEXT},
        {"empty list", screenRectOf(list->handle(), 2), COLOR_WINDOW},
        {"check box", screenRectOf(check->handle()), COLOR_WINDOW, COLOR_WINDOWTEXT},
        {"panel", RECT{c.right, c.top, c.right + form->scale(6), c.bottom}, COLOR_BTNFACE},
        {"label on the panel", screenRectOf(onPanel->handle()), COLOR_BTNFACE, COLOR_BTNTEXT},
        // Around a circle shows what it stands on.
        {"corner of a circle", RECT{c.left, c.top, c.left + 3, c.top + 3}, COLOR_BTNFACE},
    };
  }

  std::unique_ptr<ui::Form> form;
  ui::Label *label, *onPanel;
  ui::ListBox* list;
  ui::CheckBox* check;
  ui::Panel* panel;
  ui::Shape* circle;
};

TEST(Contrast, ToolkitControlsFollowTheSystemColoursAndComeBack) {
  ToolkitForm t;
  SwitchedColors colors;
  expectReadable(t.surfaces(), "default");
  EXPECT_EQ(screenPixelOf(::GetSysColor(COLOR_WINDOW)), 0xFFFFFFu) << "the default theme's window is white";

  ASSERT_TRUE(colors.toContrast());
  ASSERT_EQ(::GetSysColor(COLOR_WINDOW), RGB(0, 0, 0)) << "SetSysColors changed nothing";
  expectReadable(t.surfaces(), "contrast");
  // The circle is content: red in every theme.
  const RECT c = screenRectOf(t.circle->handle());
  const int cx = (c.left + c.right) / 2, cy = (c.top + c.bottom) / 2;
  EXPECT_EQ(grabScreen(RECT{cx, cy, cx + 1, cy + 1}).pixel(0, 0), 0xFF0000u);

  ASSERT_TRUE(colors.restore());
  expectReadable(t.surfaces(), "restored");
}

// Counts the paints a window receives.
struct PaintCount {
  explicit PaintCount(HWND h) : hwnd(h) {
    ::SetWindowSubclass(h, &proc, 7, reinterpret_cast<DWORD_PTR>(this));
  }
  ~PaintCount() { ::RemoveWindowSubclass(hwnd, &proc, 7); }
  static LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    if (msg == WM_PAINT) ++reinterpret_cast<PaintCount*>(ref)->paints;
    return ::DefSubclassProc(h, msg, wp, lp);
  }
  HWND hwnd;
  int paints = 0;
};

TEST(Contrast, AContrastSettingChangePaintsEveryControlAgain) {
  ToolkitForm t;
  // What Windows sends when a contrast theme is turned on or off: the flag (under Wine it never
  // reads back as set, so the colours are what the program follows) and the theme's colour set.
  const std::wstring immersive = L"ImmersiveColorSet";
  struct Row {
    const char* what;
    WPARAM wp;
    LPARAM lp;
  };
  const Row rows[] = {
      {"SPI_SETHIGHCONTRAST", SPI_SETHIGHCONTRAST, 0},
      {"ImmersiveColorSet", 0, reinterpret_cast<LPARAM>(immersive.c_str())},
  };
  for (const Row& row : rows) {
    ASSERT_TRUE(waitFor([&] { return !::GetUpdateRect(t.label->handle(), nullptr, FALSE); }));
    PaintCount label(t.label->handle()), onPanel(t.onPanel->handle());
    ::SendMessageW(t.form->handle(), WM_SETTINGCHANGE, row.wp, row.lp);
    EXPECT_TRUE(waitFor([&] { return label.paints > 0 && onPanel.paints > 0; }))
        << row.what << ": the label painted " << label.paints << " times, the one on the panel "
        << onPanel.paints;
  }
}

// The program's windows, while it runs.
class ContrastProgram : public ::testing::Test {
 protected:
  void SetUp() override { startFromSettings(L"en", 0); }
  void TearDown() override { endAllInstances(); }
};

std::vector<Surface> mainWindowSurfaces(HWND main) {
  std::vector<Surface> s;
  const int dpi = static_cast<int>(::GetDpiForWindow(main));
  const int margin = ui::scaleToDpi(6, dpi);
  s.push_back({"main window", leftStrip(main, margin), COLOR_WINDOW});
  int n = 0;
  for (HWND label : childrenOfClass(main, L"Static"))
    if (::IsWindowVisible(label) && !windowText(label).empty() && n++ < 2)
      s.push_back({"label \"" + std::string(windowText(label).begin(), windowText(label).end()) + "\"",
                   screenRectOf(label), COLOR_WINDOW, COLOR_WINDOWTEXT});
  const int button = ::GetSystemMetricsForDpi(SM_CXVSCROLL, static_cast<UINT>(dpi));
  n = 0;
  for (HWND picker : pickers(main)) {
    if (!::IsWindowVisible(picker)) continue;
    RECT r = screenRectOf(picker, 3);
    r.right -= button;
    s.push_back({"picker " + std::to_string(n++), r, COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_HIGHLIGHT,
                 COLOR_HIGHLIGHTTEXT});
  }
  return s;
}

TEST_F(ContrastProgram, EveryWindowFollowsTheSystemColoursWhileTheProgramRuns) {
  Quorvel q;
  ASSERT_TRUE(q.hwnd());
  SwitchedColors colors(q.hwnd());
  ASSERT_TRUE(colors.ready()) << "the colour hook could not be installed on the program";

  // The area frame (content: its colours stay) and the size dialog, shown as the frame's menu
  // shows it (the way there is the area frame tests' business).
  ASSERT_TRUE(pickItem(pickers(q.hwnd())[0], 1));
  HWND frame = nullptr, sizeDialog = nullptr;
  ASSERT_TRUE(waitFor([&] { return (frame = visibleWindowOfClass(q.pid(), L"TFrmArea")) != nullptr; }));
  ASSERT_TRUE((sizeDialog = windowOfClass(q.pid(), L"TFrmSize")) != nullptr);
  ::SetWindowPos(sizeDialog, HWND_TOPMOST, 700, 60, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // Apart from each other: the main window, the dialog, the frame, and the middle of the screen
  // for the hotkey dialog.
  ::SetWindowPos(q.hwnd(), nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::SetWindowPos(frame, nullptr, 60, 640, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE);

  const auto surfaces = [&] {
    std::vector<Surface> s = mainWindowSurfaces(q.hwnd());
    const int dpi = static_cast<int>(::GetDpiForWindow(sizeDialog));
    s.push_back({"size dialog", leftStrip(sizeDialog, ui::scaleToDpi(6, dpi)), COLOR_BTNFACE});
    const auto labels = childrenOfClass(sizeDialog, L"Static");
    if (!labels.empty())
      s.push_back({"size dialog's label", screenRectOf(labels[0]), COLOR_BTNFACE, COLOR_BTNTEXT});
    return s;
  };
  // The frame's outline stays red and its header dark red in every theme.
  const auto frameKeepsItsColours = [&] {
    const RECT f = screenRectOf(frame);
    const int dpi = static_cast<int>(::GetDpiForWindow(frame));
    const int header = ui::scaleToDpi(25, dpi);
    return grabScreen(RECT{f.left, f.top + header + 20, f.left + 1, f.top + header + 21}).pixel(0, 0) ==
               0xFF0000u &&
           grabScreen(RECT{f.left + 2, f.top + 2, f.left + 3, f.top + 3}).pixel(0, 0) == 0x400000u;
  };

  expectReadable(surfaces(), "default");
  EXPECT_TRUE(waitFor(frameKeepsItsColours));

  ASSERT_TRUE(colors.toContrast());
  // The group frames' captions too: Wine keeps its visual style, which would draw them in its own
  // dark text, where Windows turns the styles off.
  expectReadable(
      surfaces() + groupCaption(sizeDialog, "size dialog's group caption", COLOR_BTNFACE, COLOR_BTNTEXT),
      "contrast");
  EXPECT_TRUE(waitFor(frameKeepsItsColours)) << "the area frame keeps its own colours";
  ::ShowWindow(sizeDialog, SW_HIDE);

  // The hotkey dialog, opened while the contrast theme is on.
  HWND hotkey = windowOfClass(q.pid(), L"TFrmHotKey");
  ASSERT_TRUE(hotkey);
  ASSERT_TRUE(chooseFromTrayMenu(q.pid(), {3}));
  ASSERT_TRUE(waitFor([&] { return ::IsWindowVisible(hotkey) != FALSE; }));
  const auto hotkeySurfaces = [&] {
    const int dpi = static_cast<int>(::GetDpiForWindow(hotkey));
    std::vector<Surface> s{{"hotkey dialog", leftStrip(hotkey, ui::scaleToDpi(6, dpi)), COLOR_WINDOW}};
    if (HWND shift = childWithText(hotkey, L"Shift"))
      s.push_back({"hotkey dialog's check box", screenRectOf(shift), COLOR_WINDOW, COLOR_WINDOWTEXT});
    return s;
  };
  expectReadable(hotkeySurfaces() +
                     groupCaption(hotkey, "hotkey dialog's group caption", COLOR_WINDOW, COLOR_WINDOWTEXT),
                 "contrast");

  // Back to the default theme: white again, without a restart.
  ASSERT_TRUE(colors.restore());
  EXPECT_EQ(screenPixelOf(::GetSysColor(COLOR_WINDOW)), 0xFFFFFFu);
  expectReadable(hotkeySurfaces(), "restored");
  pressKey(VK_ESCAPE);
  EXPECT_TRUE(waitFor([&] { return !::IsWindowVisible(hotkey); }));
  ::ShowWindow(sizeDialog, SW_SHOWNOACTIVATE);
  expectReadable(surfaces(), "restored");
  EXPECT_TRUE(waitFor(frameKeepsItsColours));
  ::ShowWindow(sizeDialog, SW_HIDE);
  EXPECT_TRUE(q.process().running());
}

// The update prompt, shown at start by an update service of the test's own, with a notice to tick.
TEST_F(ContrastProgram, TheUpdatePromptFollowsTheSystemColours) {
  HttpServer server(200,
                    "{\"update\":\"http:\\/\\/127.0.0.1\\/Setup.exe\",\"info\":{\"style\":\"hold\","
                    "\"text\":\"Do not ask again WWW\",\"url\":\"\"}}");
  struct ServiceAddress {
    explicit ServiceAddress(int port) {
      ::SetEnvironmentVariableW(L"QUORVEL_UPDATE_URL",
                                (L"http://127.0.0.1:" + std::to_wstring(port) + L"/api.init.php").c_str());
    }
    ~ServiceAddress() {
      ::SetEnvironmentVariableW(L"QUORVEL_UPDATE_URL", L"http://127.0.0.1:9/api.init.php");
    }
  } address(server.port());
  Quorvel q;
  HWND prompt = nullptr;
  ASSERT_TRUE(waitFor(
      [&] {
        return (prompt = windowOfClass(q.pid(), L"TUpdateDialog")) != nullptr && ::IsWindowVisible(prompt);
      },
      20s));
  SwitchedColors colors(prompt);
  ASSERT_TRUE(colors.ready()) << "the colour hook could not be installed on the program";
  ::SetWindowPos(prompt, nullptr, 400, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::SetWindowPos(q.hwnd(), nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  const auto surfaces = [&] {
    const int dpi = static_cast<int>(::GetDpiForWindow(prompt));
    std::vector<Surface> s{{"update prompt", leftStrip(prompt, ui::scaleToDpi(6, dpi)), COLOR_WINDOW}};
    for (HWND h : childrenOfClass(prompt, L"Static")) {
      if ((::GetWindowLongW(h, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        // The icon's corners lie outside its triangle: they show what it stands on.
        const RECT r = screenRectOf(h);
        s.push_back({"the icon's corner", RECT{r.left, r.top, r.left + 2, r.top + 2}, COLOR_WINDOW});
      } else if (!windowText(h).empty() && s.size() < 3) {
        s.push_back({"the prompt's text", screenRectOf(h), COLOR_WINDOW, COLOR_WINDOWTEXT});
      }
    }
    for (HWND b : childrenOfClass(prompt, L"Button"))
      if ((::GetWindowLongW(b, GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX)
        s.push_back({"the notice's check box", screenRectOf(b), COLOR_WINDOW, COLOR_WINDOWTEXT});
    return s;
  };
  EXPECT_EQ(surfaces().size(), 4u) << "the prompt, its icon, its text and the notice";
  expectReadable(surfaces(), "default");
  ASSERT_TRUE(colors.toContrast());
  expectReadable(surfaces(), "contrast");
  ASSERT_TRUE(colors.restore());
  expectReadable(surfaces(), "restored");
  ::PostMessageW(prompt, WM_CLOSE, 0, 0);
  EXPECT_TRUE(waitFor([&] { return !::IsWindowVisible(prompt) || !::IsWindow(prompt); }));
}

}  // namespace
}  // namespace qvtest
