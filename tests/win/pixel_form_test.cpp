// Windows that draw themselves over the screen: placed in physical pixels anywhere on the virtual
// screen, kept there across dpi changes, shaped by a region, driven by typed hooks; and bitmaps
// that move from owner to owner.
#include <windows.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "harness_win.h"
#include "ui/application_win.h"
#include "ui/bitmap_win.h"
#include "ui/pixel_form_win.h"

namespace qvtest {
namespace {

namespace ui = quorvel::ui;

void initApplication() {
  static bool done = false;
  if (done) return;
  done = true;
  ui::Application::instance().initialize(::GetModuleHandleW(nullptr));
}

// Every form built here has no parent and gets its window before it is returned, so tests can use
// handle() at once; initApplication keeps the application initialised only once however many forms
// are made.
std::unique_ptr<ui::PixelForm> newForm() {
  initApplication();
  auto form = std::make_unique<ui::PixelForm>(nullptr, "Pixel", ui::pixelFormStyle(L"QvTestPixelForm"));
  form->createHandle(nullptr);
  return form;
}

// RECT has no equality operator, so all four edges are compared by hand.
bool sameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(PixelForm, StaysAtItsPhysicalBoundsAnywhereAndAcrossDpiChanges) {
  auto form = newForm();
  EXPECT_EQ(::GetClassLongPtrW(form->handle(), GCLP_HCURSOR),
            reinterpret_cast<LONG_PTR>(::LoadCursorW(nullptr, IDC_CROSS)));
  EXPECT_TRUE(::GetWindowLongW(form->handle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  // A rectangle with a negative origin (left of and above the primary monitor), a one-pixel one
  // and a large one; setBounds takes a size, so {-300, -200, 500, 400} is passed as 800 x 600.
  for (const RECT want : {RECT{-300, -200, 500, 400}, RECT{17, 23, 18, 24}, RECT{100, 50, 3940, 2210}}) {
    form->setBounds(want.left, want.top, want.right - want.left, want.bottom - want.top);
    EXPECT_TRUE(sameRect(form->bounds(), want)) << want.left << "," << want.top;
    for (int dpi : {192, 144, 96}) {
      // The suggested rectangle is deliberately far from `want`: the bounds must stay as they were
      // set, while the form still takes the new dpi from the message.
      RECT suggested{0, 0, 10, 10};  // what the system would offer for the new monitor
      ::SendMessageW(form->handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));
      EXPECT_EQ(form->dpi(), dpi);
      EXPECT_TRUE(sameRect(form->bounds(), want)) << want.left << "," << want.top << " at " << dpi << " dpi";
    }
  }
}

TEST(PixelForm, ARegionLeavesOnlyWhatItHolds) {
  auto form = newForm();
  form->setBounds(40, 40, 50, 30);
  // The ring is the 50 x 30 rectangle less its inside from (1, 1) to (49, 29), leaving a one-pixel
  // border.
  quorvel::UniqueRegion ring(::CreateRectRgn(0, 0, 50, 30));
  quorvel::UniqueRegion inner(::CreateRectRgn(1, 1, 49, 29));
  ::CombineRgn(ring.get(), ring.get(), inner.get(), RGN_DIFF);
  form->setRegion(std::move(ring));
  // An empty region serves only as the destination that GetWindowRgn copies the window's region
  // into.
  quorvel::UniqueRegion now(::CreateRectRgn(0, 0, 0, 0));
  ASSERT_NE(::GetWindowRgn(form->handle(), now.get()), ERROR);
  // Border points such as (0, 0) and (49, 15) stay in the window; (1, 1) and (25, 15) lie inside
  // the hole and are cut away.
  EXPECT_TRUE(::PtInRegion(now.get(), 0, 0));
  EXPECT_TRUE(::PtInRegion(now.get(), 49, 15));
  EXPECT_FALSE(::PtInRegion(now.get(), 1, 1));
  EXPECT_FALSE(::PtInRegion(now.get(), 25, 15));
}

TEST(PixelForm, HooksSeePaintMouseWithCaptureAndKeys) {
  auto form = newForm();
  int paints = 0;
  std::vector<ui::MouseEvent> downs, moves, ups;
  std::vector<UINT> keys;
  form->onPaint = [&](HDC dc, const RECT& dirty) {
    ++paints;
    ::FillRect(dc, &dirty, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  };
  form->onButtonDown = [&](const ui::MouseEvent& e) { downs.push_back(e); };
  form->onMouseMove = [&](const ui::MouseEvent& e) { moves.push_back(e); };
  form->onButtonUp = [&](const ui::MouseEvent& e) { ups.push_back(e); };
  // Records every key and answers true only for Escape.
  form->onKeyDown = [&](UINT vk) {
    keys.push_back(vk);
    return vk == VK_ESCAPE;
  };
  form->setBounds(100, 100, 200, 150);
  HWND before = ::GetForegroundWindow();
  form->showNoActivate();
  form->bringToTop();
  EXPECT_EQ(::GetForegroundWindow(), before) << "shown without activation";
  ASSERT_TRUE(waitFor([&] { return paints > 0; }));

  ::SetForegroundWindow(form->handle());
  ASSERT_TRUE(waitFor([&] { return ::GetForegroundWindow() == form->handle(); }));
  // Screen (150, 160) less the form's origin (100, 100) gives client (50, 60).
  mouseMoveTo(150, 160);
  mouseButton(0, true);
  ASSERT_TRUE(waitFor([&] { return downs.size() == 1; }));
  EXPECT_EQ(downs[0].button, 0);
  EXPECT_EQ(downs[0].client.x, 50);
  EXPECT_EQ(downs[0].client.y, 60);
  // Outside the window, the captured mouse still reports to it. (Wine now and then hands a window
  // a stale pointer position after a move it was sent: the move is sent again until it arrives.)
  ASSERT_TRUE(waitFor([&] {
    // Screen (400, 350) is outside the 200 x 150 form; client x 300 shows the captured mouse still
    // reports there, at client y 250.
    if (!moves.empty() && moves.back().client.x == 300) return true;
    mouseMoveTo(400, 350);
    return false;
  }));
  EXPECT_EQ(moves.back().client.y, 250);
  mouseButton(0, false);
  ASSERT_TRUE(waitFor([&] { return ups.size() == 1; }));
  EXPECT_EQ(ups[0].client.x, 300);
  EXPECT_NE(::GetCapture(), form->handle()) << "the capture ends with the last button";

  // A second click, with button 1, is checked by its button only, on the last down and up seen.
  mouseMoveTo(150, 160);
  mouseButton(1, true);
  mouseButton(1, false);
  ASSERT_TRUE(waitFor([&] { return ups.size() == 2; }));
  EXPECT_EQ(downs.back().button, 1);
  EXPECT_EQ(ups.back().button, 1);

  pressKey(VK_ESCAPE);
  pressKey('A');
  ASSERT_TRUE(waitFor([&] { return keys.size() >= 2; }));
  EXPECT_EQ(keys[0], static_cast<UINT>(VK_ESCAPE));
  EXPECT_EQ(keys[1], static_cast<UINT>('A'));
}

TEST(Bitmap, MovesItsPixelsAndSurfaceToTheNewOwner) {
  ui::Bitmap a(3, 2);
  a.bits()[0] = 0x12;
  ::SetPixel(a.dc(), 2, 1, RGB(10, 20, 30));
  const HBITMAP handle = a.handle();
  ui::Bitmap b(std::move(a));
  // The moved-from bitmap is left with width 0 and no handle, while the handle, the bits and the
  // surface's pixels go with the move.
  EXPECT_EQ(a.width(), 0);
  EXPECT_EQ(a.handle(), nullptr);
  EXPECT_EQ(b.handle(), handle);
  EXPECT_EQ(b.bits()[0], 0x12);
  EXPECT_EQ(::GetPixel(b.dc(), 2, 1), RGB(10, 20, 30));
  // Move assignment replaces the 5 x 5 bitmap: c takes b's width of 3 and its pixel.
  ui::Bitmap c(5, 5);
  c = std::move(b);
  EXPECT_EQ(c.width(), 3);
  EXPECT_EQ(::GetPixel(c.dc(), 2, 1), RGB(10, 20, 30));
}

}  // namespace
}  // namespace qvtest
