// The window toolkit in this process: fonts across dpi changes, labels changed at run time, the
// hand cursor of a clickable label, one-copy painting of the parts that repaint on a timer, and
// the notification-area icon's size.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness_win.h"
#include "ui/application_win.h"
#include "ui/button_win.h"
#include "ui/combo_box_win.h"
#include "ui/dpi.h"
#include "ui/form_win.h"
#include "ui/label_win.h"
#include "ui/list_box_win.h"
#include "ui/notify_icon_win.h"
#include "ui/shape_win.h"

namespace qvtest {
namespace {

using quorvel::UniqueGdiObject;
using quorvel::ui::DesignRect;
using quorvel::ui::scaleToDpi;
namespace ui = quorvel::ui;

// Runs the application's one-time set-up at most once per test process: every test builds windows
// after calling it, and the static flag turns every later call into a no-op.
void initApplication() {
  static bool done = false;
  if (done) return;
  done = true;
  ui::Application::instance().initialize(::GetModuleHandleW(nullptr));
}

// Client size of the test form in design units; sendDpiChanged passes it through scaleToDpi to
// build the suggested window rectangle for each dpi.
constexpr int kTestWidth = 200, kTestHeight = 140;

// A topmost tool window, so screen grabs see it above other windows and it stays off the taskbar;
// WS_CLIPCHILDREN keeps the form's own painting off its controls.
ui::FormStyle testStyle() {
  ui::FormStyle s;
  s.className = L"QvTestForm";  // never the main window's class: the other tests look for that
  s.style = WS_POPUP | WS_BORDER | WS_CLIPCHILDREN;
  s.exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
  s.clientWidth = kTestWidth;
  s.clientHeight = kTestHeight;
  return s;
}

// A form of this process with one control of each kind that holds a font.
struct TestForm {
  // Adds every control first and creates the window handles last; the tests then work with the
  // controls' handles.
  TestForm() {
    initApplication();
    form = std::make_unique<ui::Form>(nullptr, "TestForm", testStyle());
    plain = &form->add<ui::Label>("Plain", DesignRect{4, 4, 190, 16}, u"Quorvel 123");
    bold = &form->add<ui::Label>("Bold", DesignRect{4, 24, 190, 16}, u"Quorvel 123", ui::Label::Align::Left,
                                 RGB(0, 0, 0), true);
    // The only clickable label, the one the cursor test expects to show the hand.
    link = &form->add<ui::Label>("Link", DesignRect{4, 44, 190, 16}, u"Quorvel", ui::Label::Align::Center,
                                 RGB(0, 0, 255), false, /*clickable=*/true);
    // The one control given its own face, Courier New at height -12, which the dpi test checks by
    // name.
    list = &form->add<ui::ListBox>("List", DesignRect{4, 64, 90, 40}, 15, L"Courier New", -12);
    combo =
        &form->add<ui::ComboBox>("Combo", DesignRect{100, 64, 90, 22}, std::vector<std::u16string>{u"PNG"});
    button = &form->add<ui::Button>("Button", DesignRect{100, 90, 90, 25}, u"OK");
    swatch = &form->add<ui::Shape>("Swatch", DesignRect{4, 118, 15, 15}, ui::Shape::Kind::Rectangle,
                                   RGB(0, 128, 0));
    form->createHandle(nullptr);
  }
  // Moves without resizing and shows without taking activation; UpdateWindow paints at once so a
  // following screen grab finds the content.
  void showAt(int x, int y) {
    ::SetWindowPos(form->handle(), HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    ::ShowWindow(form->handle(), SW_SHOWNOACTIVATE);
    ::UpdateWindow(form->handle());
  }
  // Owns the controls; the raw pointers below point into it and stay valid only as long as it
  // lives.
  std::unique_ptr<ui::Form> form;
  ui::Label *plain, *bold, *link;
  ui::ListBox* list;
  ui::ComboBox* combo;
  ui::Button* button;
  ui::Shape* swatch;
};

// Builds the suggested rectangle WM_DPICHANGED carries: the window's current top-left, sized from
// the design client size scaled to the new dpi. A window that handles the message returns 0, so
// true means it was handled.
bool sendDpiChanged(HWND hwnd, int dpi) {
  RECT r;
  ::GetWindowRect(hwnd, &r);
  r.right = r.left + scaleToDpi(kTestWidth, dpi);
  r.bottom = r.top + scaleToDpi(kTestHeight, dpi);
  return ::SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&r)) == 0;
}

// Watches every message a control receives: the font it was last given must still exist then.
struct FontWatch {
  std::string name;
  // The font the control was last handed, seeded by the test with its current font.
  HFONT held = nullptr;
  // WM_SETFONT messages seen since the test last reset the count.
  int fontsReceived = 0;
  // Collected here and reported after the subclass is removed, rather than failing from inside the
  // window procedure.
  std::vector<std::string> faults;

  // The check runs before a WM_SETFONT is recorded, so on the very message that hands over a new
  // font the previous one must still exist: a control whose old font was deleted before the new
  // one arrived shows up here.
  static LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    auto* self = reinterpret_cast<FontWatch*>(ref);
    if (self->held && ::GetObjectType(self->held) != OBJ_FONT)
      self->faults.push_back((std::ostringstream() << self->name << " got message 0x" << std::hex << msg
                                                   << " holding a deleted font")
                                 .str());
    if (msg == WM_SETFONT) {
      self->held = reinterpret_cast<HFONT>(wp);
      ++self->fontsReceived;
    }
    // Every message goes on to the control, so it behaves as it would without the watch.
    return ::DefSubclassProc(h, msg, wp, lp);
  }
};

// If the control holds no font, GetObjectW fails and the zeroed LOGFONT comes back: height 0,
// empty face.
LOGFONTW fontOf(HWND h) {
  LOGFONTW lf{};
  ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(h, WM_GETFONT, 0, 0)), sizeof(lf), &lf);
  return lf;
}

TEST(Toolkit, ControlsGetTheNewFontBeforeTheOldGoesAndItFollowsTheDpi) {
  TestForm t;
  struct Watched {
    ui::Control* control;
    const wchar_t* face;  // empty: the form's
    bool bold;
  } watched[] = {{t.plain, L"", false},           {t.bold, L"", true},   {t.link, L"", false},
                 {t.list, L"Courier New", false}, {t.combo, L"", false}, {t.button, L"", false}};
  // Heap-allocated so that each FontWatch address handed to SetWindowSubclass stays fixed while
  // the vector grows.
  std::vector<std::unique_ptr<FontWatch>> watches;
  for (const auto& w : watched) {
    auto watch = std::make_unique<FontWatch>();
    watch->name = w.control->name();
    // Seeds the watch with the control's current font, so the first dpi change already checks that
    // this font outlives the switch.
    watch->held = reinterpret_cast<HFONT>(::SendMessageW(w.control->handle(), WM_GETFONT, 0, 0));
    ASSERT_TRUE(watch->held) << watch->name;
    ::SetWindowSubclass(w.control->handle(), &FontWatch::proc, 99, reinterpret_cast<DWORD_PTR>(watch.get()));
    watches.push_back(std::move(watch));
  }
  t.showAt(40, 40);
  // Goes up, then down, and ends at 96, so fonts both grow and shrink and the form finishes at 96
  // dpi.
  for (int dpi : {144, 192, 120, 96}) {
    SCOPED_TRACE(testing::Message() << dpi << " dpi");
    // Reset so that each dpi step on its own must deliver at least one new font to every control.
    for (auto& w : watches) w->fontsReceived = 0;
    ASSERT_TRUE(sendDpiChanged(t.form->handle(), dpi));
    // The repaints after the change, now.
    ::RedrawWindow(t.form->handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    for (std::size_t i = 0; i < watches.size(); ++i) {
      const FontWatch& w = *watches[i];
      EXPECT_GE(w.fontsReceived, 1) << w.name;
      const LOGFONTW lf = fontOf(watched[i].control->handle());
      // Every watched control, not only the list created at -12, must end at the height -12 scaled
      // to this dpi.
      EXPECT_EQ(lf.lfHeight, scaleToDpi(-12, dpi)) << w.name;
      EXPECT_EQ(lf.lfWeight >= FW_BOLD, watched[i].bold) << w.name;
      // An empty face skips the face comparison.
      if (*watched[i].face) {
        EXPECT_STREQ(lf.lfFaceName, watched[i].face) << w.name;
      }
    }
  }
  // Turning a label bold and back swaps its font the same way.
  t.plain->setBold(true);
  // The watches are still installed, so a deleted font used during these swaps is recorded as a
  // fault too.
  EXPECT_GE(fontOf(t.plain->handle()).lfWeight, FW_BOLD);
  t.plain->setBold(false);
  EXPECT_LT(fontOf(t.plain->handle()).lfWeight, FW_BOLD);
  // Removed before leaving: watches is destroyed before t, so a subclass left in place would read
  // a freed FontWatch while the form's windows are destroyed.
  for (const auto& w : watched) ::RemoveWindowSubclass(w.control->handle(), &FontWatch::proc, 99);
  for (const auto& w : watches)
    for (const auto& fault : w->faults) ADD_FAILURE() << fault;
}

// Counts of the screen pixels in a window's client area: near-black, near-red, and the colour at
// the top-left corner (the background).
struct Ink {
  int black = 0, red = 0, background = 0;
  // Raw value of pixel (0,0) in the 0xRRGGBB layout inkOf decodes.
  uint32_t corner = 0;
};
// Maps both corners of the client rectangle to screen coordinates and grabs that area. Dark means
// every channel below 96 and red means R above 160 with G and B below 96: 0x4A4A4A counts as
// black, 0xC03030 as red.
Ink inkOf(HWND h) {
  RECT r;
  ::GetClientRect(h, &r);
  ::MapWindowPoints(h, nullptr, reinterpret_cast<POINT*>(&r), 2);
  const Image shot = grabScreen(r);
  Ink ink;
  ink.corner = shot.pixel(0, 0);
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const uint32_t c = shot.pixel(x, y);
      const int R = (c >> 16) & 0xFF, G = (c >> 8) & 0xFF, B = c & 0xFF;
      if (R < 96 && G < 96 && B < 96) ++ink.black;
      if (R > 160 && G < 96 && B < 96) ++ink.red;
      if (c == ink.corner) ++ink.background;
    }
  return ink;
}

TEST(Toolkit, LabelsTakeColourBackgroundAndBoldAtRunTime) {
  TestForm t;
  t.showAt(40, 40);
  HWND label = t.plain->handle();
  // Waits until the label has painted at least some dark text.
  ASSERT_TRUE(waitFor([&] { return inkOf(label).black > 10; })) << "black text on white";
  // Baseline count of dark pixels at the regular weight.
  const int plainInk = inkOf(label).black;

  t.plain->setColor(RGB(255, 0, 0));
  EXPECT_TRUE(waitFor([&] {
    const Ink i = inkOf(label);
    // No dark pixel may remain, so the whole text was repainted in the new colour.
    return i.red > 10 && i.black == 0;
  })) << "the text turned red";

  t.plain->setColor(RGB(0, 0, 0));
  t.plain->setBold(true);
  // Bold must add more than a fifth: with plainInk 100 the threshold is 100*6/5 = 120, so at least
  // 121 dark pixels.
  EXPECT_TRUE(waitFor([&] { return inkOf(label).black > plainInk * 6 / 5; }))
      << "bold strokes: " << inkOf(label).black << " dark pixels against " << plainInk;

  t.plain->setBackground(RGB(0, 0, 255));
  // The corner shows the background; 0x0000FF is blue in the layout inkOf reads.
  EXPECT_TRUE(waitFor([&] { return inkOf(label).corner == 0x0000FF; })) << "blue background";
}

TEST(Toolkit, OnlyAClickableLabelShowsTheHandCursor) {
  TestForm t;
  HCURSOR hand = ::LoadCursorW(nullptr, IDC_HAND), arrow = ::LoadCursorW(nullptr, IDC_ARROW);
  struct Row {
    ui::Label* label;
    HCURSOR expected;
  } rows[] = {{t.link, hand}, {t.plain, arrow}};
  // Clears the cursor first, so what GetCursor returns is whatever handling WM_SETCURSOR set, not
  // a leftover.
  for (const auto& r : rows) {
    ::SetCursor(nullptr);
    // What Windows sends the window under the pointer when the mouse moves over it.
    ::SendMessageW(r.label->handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(r.label->handle()),
                   MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(::GetCursor(), r.expected) << r.label->name();
  }
}

// The drawing operations a window does on a device context for one message, recorded in a
// metafile: the kinds of the records that put pixels on the surface.
std::vector<DWORD> drawingRecords(HWND h, UINT msg) {
  // The screen DC serves only as the reference device for the metafile and is released right
  // after.
  HDC screen = ::GetDC(nullptr);
  HDC meta = ::CreateEnhMetaFileW(screen, nullptr, nullptr, nullptr);
  ::ReleaseDC(nullptr, screen);
  ::SendMessageW(h, msg, reinterpret_cast<WPARAM>(meta), msg == WM_PRINTCLIENT ? PRF_CLIENT : 0);
  HENHMETAFILE emf = ::CloseEnhMetaFile(meta);
  // Only records that put pixels; state records such as selections, colours and clipping are left
  // out, so the list counts drawing operations. Static, so the capture-free callback below can
  // reach it.
  static const std::set<DWORD> drawing = {
      EMR_POLYBEZIER,
      EMR_POLYGON,
      EMR_POLYLINE,
      EMR_POLYBEZIERTO,
      EMR_POLYLINETO,
      EMR_POLYPOLYLINE,
      EMR_POLYPOLYGON,
      EMR_SETPIXELV,
      EMR_ANGLEARC,
      EMR_ELLIPSE,
      EMR_RECTANGLE,
      EMR_ROUNDRECT,
      EMR_ARC,
      EMR_CHORD,
      EMR_PIE,
      EMR_EXTFLOODFILL,
      EMR_LINETO,
      EMR_ARCTO,
      EMR_POLYDRAW,
      EMR_FILLPATH,
      EMR_STROKEANDFILLPATH,
      EMR_STROKEPATH,
      EMR_FILLRGN,
      EMR_FRAMERGN,
      EMR_INVERTRGN,
      EMR_PAINTRGN,
      EMR_BITBLT,
      EMR_STRETCHBLT,
      EMR_MASKBLT,
      EMR_PLGBLT,
      EMR_SETDIBITSTODEVICE,
      EMR_STRETCHDIBITS,
      EMR_EXTTEXTOUTA,
      EMR_EXTTEXTOUTW,
      EMR_POLYBEZIER16,
      EMR_POLYGON16,
      EMR_POLYLINE16,
      EMR_POLYBEZIERTO16,
      EMR_POLYLINETO16,
      EMR_POLYPOLYLINE16,
      EMR_POLYPOLYGON16,
      EMR_POLYDRAW16,
      EMR_POLYTEXTOUTA,
      EMR_POLYTEXTOUTW,
      EMR_ALPHABLEND,
      EMR_TRANSPARENTBLT,
      EMR_GRADIENTFILL,
  };
  std::vector<DWORD> kinds;
  ::EnumEnhMetaFile(
      nullptr, emf,
      [](HDC, HANDLETABLE*, const ENHMETARECORD* rec, int, LPARAM lp) -> int {
        // Returning 1 continues the enumeration through every record.
        if (drawing.count(rec->iType)) reinterpret_cast<std::vector<DWORD>*>(lp)->push_back(rec->iType);
        return 1;
      },
      &kinds, nullptr);
  ::DeleteEnhMetaFile(emf);
  return kinds;
}

TEST(Toolkit, PartsThatRepaintOnATimerReachTheScreenInOneCopy) {
  TestForm t;
  auto* circle = &t.form->add<ui::Shape>("Circle", DesignRect{24, 118, 15, 15}, ui::Shape::Kind::Circle,
                                         RGB(255, 0, 0), RGB(255, 0, 0));
  circle->layout();
  // The colour swatch, a recording badge and the labels that show the colour code and the time.
  for (ui::Control* c : std::initializer_list<ui::Control*>{t.swatch, circle, t.plain, t.bold}) {
    // An erase drawn on its own would reach the screen before the paint, a visible step on every
    // timer repaint.
    EXPECT_TRUE(drawingRecords(c->handle(), WM_ERASEBKGND).empty())
        << c->name() << ": the background is not erased apart";
    const std::vector<DWORD> paint = drawingRecords(c->handle(), WM_PRINTCLIENT);
    // A single bit-block copy means the control composes off screen and copies once; ASSERT so
    // paint[0] exists below.
    ASSERT_EQ(paint.size(), 1u) << c->name() << ": one copy, not a fill and a drawing";
    EXPECT_TRUE(paint[0] == EMR_BITBLT || paint[0] == EMR_STRETCHBLT) << c->name() << ": " << paint[0];
  }
}

// GetIconInfo hands out bitmaps the caller must delete; the two holders free them on every return.
// A monochrome icon has no colour bitmap, so the mask, which has the same width, is measured.
int iconWidth(HICON icon) {
  ICONINFO info{};
  if (!::GetIconInfo(icon, &info)) return 0;
  UniqueGdiObject color(info.hbmColor), mask(info.hbmMask);
  BITMAP bm{};
  ::GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bm), &bm);
  return bm.bmWidth;
}

TEST(Toolkit, TheNotificationIconIsLoadedAtTheSmallIconSizeOfItsDpi) {
  initApplication();
  ui::Component owner(nullptr, "Owner");
  auto& tray = owner.add<ui::NotifyIcon>("Tray", ::GetModuleHandleW(nullptr), 1);
  ASSERT_TRUE(tray.icon());
  // The first icon must already match the small-icon width for the tray's own dpi.
  EXPECT_EQ(iconWidth(tray.icon()), ::GetSystemMetricsForDpi(SM_CXSMICON, static_cast<UINT>(tray.dpi())));
  std::set<int> sizes;
  for (int dpi : {144, 192, 96}) {
    RECT suggested{0, 0, 0, 0};
    ::SendMessageW(tray.handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(tray.dpi(), dpi);
    const int want = ::GetSystemMetricsForDpi(SM_CXSMICON, static_cast<UINT>(dpi));
    EXPECT_EQ(iconWidth(tray.icon()), want) << dpi << " dpi";
    sizes.insert(want);
  }
  // When every dpi gives one width, the checks above cannot tell a reloaded icon from the old one.
  if (sizes.size() < 2) GTEST_SKIP() << "this system gives one small-icon size for every dpi";
}

}  // namespace
}  // namespace qvtest
