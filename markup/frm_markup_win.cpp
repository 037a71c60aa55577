#include "markup/frm_markup_win.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "support/foreground_win.h"
#include "support/gdi_owners_win.h"
#include "support/handles_win.h"
#include "support/settings_win.h"
#include "support/tr_win.h"
#include "support/wide_strings_win.h"
#include "ui/exception_boundary_win.h"
#include "ui/message_box_win.h"
#include "ui/window_class_win.h"

namespace quorvel {

namespace {

ui::FormStyle markupStyle() {
  ui::FormStyle s = ui::pixelFormStyle(L"TFrmMarkup");
  // Above the floating windows (which are topmost too) and listed in the taskbar.
  s.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  s.exStyle = WS_EX_TOPMOST | WS_EX_APPWINDOW;
  s.cursor = IDC_ARROW;
  s.background = ::GetSysColor(COLOR_BTNFACE);
  return s;
}

markup::Choices storedChoices() {
  Settings stored;
  return {stored.read(settings::markupTool), stored.read(settings::markupColour),
          stored.read(settings::markupWidth)};
}

COLORREF colorRef(markup::Colour c) {
  return RGB(c.r, c.g, c.b);
}

RECT toRect(const PixelRect& r) {
  return {r.left, r.top, r.right, r.bottom};
}

// A frame of alternating black and white dots, visible on any picture.
void dottedFrame(HDC dc, const RECT& r) {
  const UniquePen pen(::CreatePen(PS_DOT, 1, RGB(0, 0, 0)));
  SelectObjectScope selectedPen(dc, pen.get());
  SelectObjectScope selectedBrush(dc, ::GetStockObject(NULL_BRUSH));
  ::SetBkMode(dc, OPAQUE);
  ::SetBkColor(dc, RGB(255, 255, 255));
  ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
}

void handleSquare(HDC dc, POINT centre, int half) {
  SelectObjectScope selectedPen(dc, ::GetStockObject(BLACK_PEN));
  SelectObjectScope selectedBrush(dc, ::GetStockObject(WHITE_BRUSH));
  ::Rectangle(dc, centre.x - half, centre.y - half, centre.x + half + 1, centre.y + half + 1);
}

}  // namespace

TFrmMarkup::TFrmMarkup(ui::Component* owner, const ImageView& picture, const RECT& where)
    : ui::PixelForm(owner, "FrmMarkup", markupStyle()),
      editor_(picture, &painter_, storedChoices()),
      stored_(editor_.choices()) {
  auto* ownerForm = dynamic_cast<ui::Form*>(owner);
  createHandle(ownerForm ? ownerForm->handle() : nullptr);
  setCaption(fromWide(tr(L"표시하기")));
  shown_.setSize(picture.width, picture.height);
  editor_.document().render(shown_.pixels());
  map_.pictureWidth = picture.width;
  map_.pictureHeight = picture.height;

  ui::ensureWindowClass(L"TMarkupView", &TFrmMarkup::viewProc, nullptr, 0, IDC_CROSS);
  ui::createWindow(0, L"TMarkupView", L"", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 0, 0, 1, 1,
                   handle(), nullptr, this);
  onPaint = [this](HDC dc, const RECT& dirty) { paintToolbar(dc, dirty); };
  onButtonDown = [this](const ui::MouseEvent& e) {
    if (e.button == 0) toolbarPress(e.client);
  };
  onKeyDown = [this](UINT key) { return keyDown(key); };
  onSize = [this](int, int) { layout(); };
  // The close box and Alt+F4 are a cancel: asked first when there is work to lose.
  onClosing = [this] {
    askCancel();
    return false;
  };

  // The work area of the picture's monitor: the whole picture shows there when it fits.
  // A picture with no place on the screen (a whole web page) opens where the pointer is.
  POINT pointer{};
  ::GetCursorPos(&pointer);
  auto mi = sizedStruct<MONITORINFO>();
  ::GetMonitorInfoW(::IsRectEmpty(&where) ? ::MonitorFromPoint(pointer, MONITOR_DEFAULTTONEAREST)
                                          : ::MonitorFromRect(&where, MONITOR_DEFAULTTONEAREST),
                    &mi);
  const RECT& work = mi.rcWork;
  setBounds(work.left, work.top, work.right - work.left, work.bottom - work.top);
  layout();
  editor_.takeChanged();
}

TFrmMarkup::~TFrmMarkup() {
  if (view_) ::SetWindowLongPtrW(view_, GWLP_USERDATA, 0);
}

std::optional<markup::Picture> TFrmMarkup::Execute() {
  showNoActivate();
  // The keys must reach the editor, also when a script started the capture.
  ForceForegroundWindow(handle());
  showModal();
  const markup::Choices used = editor_.choices();
  if (!(used == stored_)) {
    Settings stored;
    stored.write(settings::markupTool, used.tool);
    stored.write(settings::markupColour, used.colour);
    stored.write(settings::markupWidth, used.width);
  }
  return std::move(result_);
}

void TFrmMarkup::layout() {
  if (!view_) return;
  RECT client{};
  ::GetClientRect(handle(), &client);
  const int size = scale(24), gap = scale(4);
  buttons_ = markup::toolbarLayout(size, gap, scale(64));
  toolbarHeight_ = markup::toolbarHeight(size, gap);
  ::MoveWindow(view_, 0, toolbarHeight_, client.right, std::max(0L, client.bottom - toolbarHeight_), TRUE);
  ::InvalidateRect(handle(), nullptr, FALSE);
}

void TFrmMarkup::updateScrollBars() {
  if (layingOut_ || !view_) return;
  layingOut_ = true;
  // Showing or hiding one bar narrows or widens the view, which may call for the other.
  for (int round = 0; round < 3; ++round) {
    const int w = map_.viewWidth, h = map_.viewHeight;
    map_.clampScroll();
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    si.nMax = std::max(0, map_.contentWidth() - 1);
    si.nPage = UINT(std::max(0, map_.viewWidth));
    si.nPos = map_.scrollX;
    ::SetScrollInfo(view_, SB_HORZ, &si, TRUE);
    si.nMax = std::max(0, map_.contentHeight() - 1);
    si.nPage = UINT(std::max(0, map_.viewHeight));
    si.nPos = map_.scrollY;
    ::SetScrollInfo(view_, SB_VERT, &si, TRUE);
    if (w == map_.viewWidth && h == map_.viewHeight) break;
  }
  map_.clampScroll();
  layingOut_ = false;
  const int margin = int(std::ceil(scale(6) * 100.0 / map_.zoom));
  editor_.setTolerance(margin);
  editor_.setOverlayMargin(margin + 2);
}

void TFrmMarkup::scrollTo(int x, int y) {
  const int oldX = map_.scrollX, oldY = map_.scrollY;
  map_.scrollX = x;
  map_.scrollY = y;
  map_.clampScroll();
  if (map_.scrollX == oldX && map_.scrollY == oldY) return;
  updateScrollBars();
  ::InvalidateRect(view_, nullptr, FALSE);
}

void TFrmMarkup::scrollBy(int bar, WORD code, int amount) {
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ::GetScrollInfo(view_, bar, &si);
  const int page = int(si.nPage);
  int pos = bar == SB_HORZ ? map_.scrollX : map_.scrollY;
  switch (code) {
    case SB_LINEUP:
      pos -= scale(40);
      break;
    case SB_LINEDOWN:
      pos += scale(40);
      break;
    case SB_PAGEUP:
      pos -= page;
      break;
    case SB_PAGEDOWN:
      pos += page;
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      pos = si.nTrackPos;
      break;
    case SB_TOP:
      pos = 0;
      break;
    case SB_BOTTOM:
      pos = si.nMax;
      break;
    default:  // the wheel: `amount` view pixels
      pos += amount;
      break;
  }
  if (bar == SB_HORZ)
    scrollTo(pos, map_.scrollY);
  else
    scrollTo(map_.scrollX, pos);
}

void TFrmMarkup::zoomAt(int steps, POINT viewPoint) {
  if (!map_.zoomBy(steps, viewPoint.x, viewPoint.y)) return;
  updateScrollBars();
  ::InvalidateRect(view_, nullptr, FALSE);
}

markup::Point TFrmMarkup::pictureAt(LPARAM lp) const {
  return map_.toPicture(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
}

void TFrmMarkup::refresh(bool moving) {
  const markup::Document::Changes changes = editor_.takeChanges();
  const PixelRect& changed = changes.bounds;
  if (changed.empty() || !view_) return;
  if (moving && map_.zoom == 100 && editor_.inGesture() &&
      markup::kTools[editor_.choices().tool].tool != markup::Tool::kCrop) {
    // The pieces that may have changed, not the box they span: a growing outline's edges.
    const WindowDc dc(view_);
    if (!dc) return;
    for (const PixelRect& piece : changes.pieces)
      showChangedPixels(dc.get(), intersection(piece, {0, 0, map_.pictureWidth, map_.pictureHeight}));
    return;
  }
  // Only the part that changed is rendered and shown, at once.
  editor_.document().render(shown_.pixels(), changed);
  const PixelRect v = map_.toView(changed);
  const RECT r{v.left - 1, v.top - 1, v.right + 1, v.bottom + 1};
  ::InvalidateRect(view_, &r, FALSE);
  ::UpdateWindow(view_);
}

void TFrmMarkup::showChangedPixels(HDC dc, const PixelRect& area) {
  if (area.empty()) return;
  const WritableImageView pixels = shown_.pixels();
  const int w = area.width();
  before_.resize(std::size_t(w) * std::size_t(area.height()));
  for (int y = area.top; y < area.bottom; ++y)
    std::memcpy(&before_[std::size_t(y - area.top) * w], pixels.row(y) + std::ptrdiff_t(area.left) * 4,
                std::size_t(w) * 4);
  editor_.document().render(pixels, area);
  // The rows' changed stretches, runs of alike ones as one rectangle: a growing outline changes
  // its edges only, not the box it spans.
  int runTop = -1, runLeft = 0, runRight = 0;
  const auto flush = [&](int bottom) {
    if (runTop >= 0)
      ::BitBlt(dc, runLeft - map_.scrollX, runTop - map_.scrollY, runRight - runLeft, bottom - runTop,
               shown_.dc(), runLeft, runTop, SRCCOPY);
    runTop = -1;
  };
  for (int y = area.top; y < area.bottom; ++y) {
    const uint32_t* old = &before_[std::size_t(y - area.top) * w];
    const auto* now = reinterpret_cast<const uint32_t*>(pixels.row(y) + std::ptrdiff_t(area.left) * 4);
    int l = 0, r = w;
    while (l < w && old[l] == now[l]) ++l;
    if (l == w) {
      flush(y);
      continue;
    }
    while (old[r - 1] == now[r - 1]) --r;
    l += area.left;
    r += area.left;
    // A row whose stretch is close to the run's joins it (fewer copies), else the run is shown.
    if (runTop >= 0 && std::abs(l - runLeft) <= 16 && std::abs(r - runRight) <= 16) {
      runLeft = std::min(l, runLeft);
      runRight = std::max(r, runRight);
      continue;
    }
    flush(y);
    runTop = y;
    runLeft = l;
    runRight = r;
  }
  flush(area.bottom);
}

void TFrmMarkup::invalidateToolbar() {
  const RECT r{0, 0, width(), toolbarHeight_};
  ::InvalidateRect(handle(), &r, FALSE);
}

void TFrmMarkup::paintToolbar(HDC dc, const RECT& dirty) {
  ::FillRect(dc, &dirty, ::GetSysColorBrush(COLOR_BTNFACE));
  SelectObjectScope selectedFont(dc, font());
  ::SetBkMode(dc, TRANSPARENT);
  const markup::Choices& c = editor_.choices();
  const markup::Document& doc = editor_.document();
  for (const markup::ToolbarButton& b : buttons_) {
    RECT r = toRect(b.rect);
    const bool on = (b.kind == markup::ToolbarButton::tool && b.index == c.tool) ||
                    (b.kind == markup::ToolbarButton::colour && b.index == c.colour) ||
                    (b.kind == markup::ToolbarButton::width && b.index == c.width);
    const bool enabled = !((b.kind == markup::ToolbarButton::undo && !doc.canUndo()) ||
                           (b.kind == markup::ToolbarButton::redo && !doc.canRedo()));
    if (on) ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_HIGHLIGHT));
    ::DrawEdge(dc, &r, on ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    RECT inner = r;
    ::InflateRect(&inner, -scale(5), -scale(5));
    ::SetTextColor(dc, ::GetSysColor(!enabled ? COLOR_GRAYTEXT : on ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
    std::wstring text;
    switch (b.kind) {
      case markup::ToolbarButton::tool:
        text.assign(1, wchar_t(markup::kTools[b.index].key));
        break;
      case markup::ToolbarButton::colour: {
        const UniqueBrush brush(::CreateSolidBrush(colorRef(markup::kPalette[b.index])));
        ::FillRect(dc, &inner, brush.get());
        ::FrameRect(dc, &inner, static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH)));
        break;
      }
      case markup::ToolbarButton::width: {
        const int w = std::max(1, scale(markup::kWidths[b.index]) / 2 + (b.index == 0 ? 1 : 0));
        const int mid = (inner.top + inner.bottom) / 2;
        RECT line{inner.left, mid - w / 2, inner.right, mid - w / 2 + w};
        ::FillRect(dc, &line, ::GetSysColorBrush(on ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
        break;
      }
      case markup::ToolbarButton::undo:
      case markup::ToolbarButton::redo: {
        // An arrow pointing back (undo) or forward (redo).
        const bool back = b.kind == markup::ToolbarButton::undo;
        const int mid = (inner.top + inner.bottom) / 2, h = (inner.bottom - inner.top) / 2;
        const int tip = back ? inner.left : inner.right, base = back ? inner.left + h : inner.right - h;
        const POINT head[3] = {{tip, mid}, {base, mid - h}, {base, mid + h}};
        const UniqueBrush brush(::CreateSolidBrush(::GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT)));
        SelectObjectScope selectedBrush(dc, brush.get());
        SelectObjectScope selectedPen(dc, ::GetStockObject(NULL_PEN));
        ::Polygon(dc, head, 3);
        RECT shaft{back ? base : inner.left, mid - scale(2), back ? inner.right : base, mid + scale(2)};
        ::FillRect(dc, &shaft, brush.get());
        break;
      }
      case markup::ToolbarButton::deliver:
        text = tr(L"전달");
        break;
      case markup::ToolbarButton::cancel:
        text = tr(L"취소");
        break;
    }
    if (!text.empty())
      ::DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}

void TFrmMarkup::paintView(HDC dc, const RECT& dirty) {
  const PixelRect content = map_.toView({0, 0, map_.pictureWidth, map_.pictureHeight});
  const RECT picture = toRect(content);
  {
    const int saved = ::SaveDC(dc);
    ::ExcludeClipRect(dc, picture.left, picture.top, picture.right, picture.bottom);
    ::FillRect(dc, &dirty, ::GetSysColorBrush(COLOR_APPWORKSPACE));
    ::RestoreDC(dc, saved);
  }
  RECT part{};
  if (::IntersectRect(&part, &dirty, &picture)) {
    if (map_.zoom == 100) {
      ::BitBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, shown_.dc(),
               part.left + map_.scrollX, part.top + map_.scrollY, SRCCOPY);
    } else {
      const markup::Point a = map_.toPicture(part.left, part.top);
      const markup::Point b = map_.toPicture(part.right - 1, part.bottom - 1);
      const PixelRect src =
          intersection({a.x, a.y, b.x + 1, b.y + 1}, {0, 0, map_.pictureWidth, map_.pictureHeight});
      const PixelRect dst = map_.toView(src);
      ::SetStretchBltMode(dc, COLORONCOLOR);
      ::StretchBlt(dc, dst.left, dst.top, dst.width(), dst.height(), shown_.dc(), src.left, src.top,
                   src.width(), src.height(), SRCCOPY);
    }
  }
  paintOverlay(dc);
}

void TFrmMarkup::paintOverlay(HDC dc) {
  const markup::Document& doc = editor_.document();
  const int half = scale(3);
  const auto viewPoint = [&](markup::Point p) {
    const PixelRect v = map_.toView({p.x, p.y, p.x + 1, p.y + 1});
    return POINT{v.left, v.top};
  };
  if (doc.crop()) {
    RECT r = toRect(map_.toView(*doc.crop()));
    dottedFrame(dc, r);
    if (markup::kTools[editor_.choices().tool].tool == markup::Tool::kCrop) {
      markup::Mark box;
      box.kind = markup::Tool::kRectangle;
      box.points = {{doc.crop()->left, doc.crop()->top}, {doc.crop()->right, doc.crop()->bottom}};
      for (const markup::Point p : markup::handles(box)) handleSquare(dc, viewPoint(p), half);
    }
  }
  const PixelRect selected = editor_.selectionBox();
  if (!selected.empty()) {
    RECT r = toRect(map_.toView(selected));
    ::InflateRect(&r, 1, 1);
    dottedFrame(dc, r);
    for (const markup::Point p : markup::handles(doc.marks()[*doc.selection()]))
      handleSquare(dc, viewPoint(p), half);
  }
  const PixelRect typing = editor_.typingBox();
  if (!typing.empty()) {
    RECT r = toRect(map_.toView(typing));
    ::InflateRect(&r, 2, 2);
    dottedFrame(dc, r);
  }
}

void TFrmMarkup::toolbarPress(POINT client) {
  const markup::ToolbarButton* b = markup::buttonAt(buttons_, client.x, client.y);
  if (!b) return;
  switch (b->kind) {
    case markup::ToolbarButton::tool:
      editor_.chooseTool(b->index);
      break;
    case markup::ToolbarButton::colour:
      editor_.chooseColour(b->index);
      break;
    case markup::ToolbarButton::width:
      editor_.chooseWidth(b->index);
      break;
    case markup::ToolbarButton::undo:
      editor_.undo();
      break;
    case markup::ToolbarButton::redo:
      editor_.redo();
      break;
    case markup::ToolbarButton::deliver:
      deliver();
      return;
    case markup::ToolbarButton::cancel:
      askCancel();
      return;
  }
  refresh();
  invalidateToolbar();
}

bool TFrmMarkup::keyDown(UINT key) {
  if (::GetKeyState(VK_MENU) < 0 || key == VK_SHIFT || key == VK_CONTROL) return false;
  const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
  run(editor_.key(int(key), ctrl));
  refresh();
  invalidateToolbar();
  return true;
}

void TFrmMarkup::run(markup::Editor::Command command) {
  switch (command) {
    case markup::Editor::Command::none:
      return;
    case markup::Editor::Command::deliver:
      deliver();
      return;
    case markup::Editor::Command::copy:
      editor_.finishTyping();
      refresh();
      if (onCopy) onCopy(editor_.document().deliver());
      return;
    case markup::Editor::Command::cancel:
    case markup::Editor::Command::confirmCancel:
      askCancel();
      return;
  }
}

void TFrmMarkup::deliver() {
  editor_.finishTyping();
  const markup::Document& doc = editor_.document();
  result_ = doc.deliver();
  origin_ = doc.crop() ? markup::Point{doc.crop()->left, doc.crop()->top} : markup::Point{};
  hide();
}

void TFrmMarkup::askCancel() {
  if (editor_.hasWork() &&
      ui::messageBox(tr(L"표시한 내용을 버리고 닫을까요?"), toWide(caption()),
                     MB_YESNO | MB_ICONQUESTION | MB_TOPMOST | MB_SETFOREGROUND) != IDYES) {
    // The box belonged to the application window, which the system may have left active.
    ForceForegroundWindow(handle());
    return;
  }
  result_.reset();
  hide();
}

LRESULT TFrmMarkup::handleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CHAR:
      editor_.typeChar(static_cast<char16_t>(wp));
      refresh();
      return 0;
    case WM_MOUSEWHEEL: {
      POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      ::ScreenToClient(view_, &at);
      const int delta = GET_WHEEL_DELTA_WPARAM(wp);
      const WORD keys = GET_KEYSTATE_WPARAM(wp);
      if (keys & MK_CONTROL)
        zoomAt(delta > 0 ? 1 : -1, at);
      else
        scrollBy((keys & MK_SHIFT) ? SB_HORZ : SB_VERT, 0xFFFF, -delta * scale(40) / WHEEL_DELTA);
      return 0;
    }
    default:
      return ui::PixelForm::handleMessage(msg, wp, lp);
  }
}

LRESULT TFrmMarkup::viewMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_PAINT: {
      const PaintDc dc(view_);
      if (dc) paintView(dc.get(), dc.info().rcPaint);
      return 0;
    }
    case WM_SIZE:
      map_.viewWidth = LOWORD(lp);
      map_.viewHeight = HIWORD(lp);
      updateScrollBars();
      ::InvalidateRect(view_, nullptr, FALSE);
      return 0;
    case WM_SETCURSOR:
      // The picture's own cross, without asking the parent on every move.
      if (LOWORD(lp) == HTCLIENT) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_CROSS));
        return TRUE;
      }
      return ::DefWindowProcW(view_, msg, wp, lp);
    case WM_HSCROLL:
    case WM_VSCROLL:
      scrollBy(msg == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wp), 0);
      return 0;
    case WM_MOUSEWHEEL:
      return handleMessage(msg, wp, lp);
    // Shift is read from the message (what it was at the move), and whether this window holds
    // the mouse from a flag of its own: asking the system on every move costs a round trip to it.
    case WM_LBUTTONDOWN:
      lastMove_ = pictureAt(lp);
      ::SetCapture(view_);
      dragging_ = true;
      ::SetFocus(handle());
      editor_.press(pictureAt(lp), (wp & MK_SHIFT) != 0);
      refresh();
      invalidateToolbar();
      return 0;
    case WM_MOUSEMOVE:
      if (dragging_ && !(pictureAt(lp) == lastMove_)) {
        lastMove_ = pictureAt(lp);
        editor_.move(pictureAt(lp), (wp & MK_SHIFT) != 0);
        refresh(true);
      }
      return 0;
    case WM_LBUTTONUP:
      if (dragging_) {
        dragging_ = false;
        editor_.release(pictureAt(lp), (wp & MK_SHIFT) != 0);
        refresh();
        ::ReleaseCapture();
        invalidateToolbar();
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the mouse in the middle of a drag: that drag is dropped.
      dragging_ = false;
      if (editor_.inGesture()) {
        editor_.key(markup::kEscape, false);
        refresh();
      }
      return 0;
    default:
      return ::DefWindowProcW(view_, msg, wp, lp);
  }
}

LRESULT CALLBACK TFrmMarkup::viewProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<TFrmMarkup*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    if (self) self->view_ = hwnd;
  }
  auto* self = reinterpret_cast<TFrmMarkup*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (msg == WM_NCDESTROY) {
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    if (self) self->view_ = nullptr;
    return ::DefWindowProcW(hwnd, msg, wp, lp);
  }
  if (!self || msg == WM_NCCREATE) return ::DefWindowProcW(hwnd, msg, wp, lp);
  return ui::dispatch(hwnd, msg, wp, lp, [&] { return self->viewMessage(msg, wp, lp); });
}

}  // namespace quorvel
