/*
 * Shows the mark-up editor as a topmost popup window covering the work area of the picture's
 * monitor, with a row of owner-drawn toolbar buttons above a scrolling and zooming child view of
 * the picture. Pointer and key messages are turned into Editor calls in picture points through
 * ViewMap; after each call refresh takes the editor's changes, renders them into the shown_ bitmap
 * and repaints only those view pixels, and paintOverlay draws the crop, selection and typing
 * frames over them. updateButtons then brings the buttons' enabled state, chosen state and
 * accessible state up to date. Execute shows the window modally until deliver or askCancel hides
 * it, then stores the changed choices and returns the delivered picture, or none. The static
 * window procedures reach this object through the view's user data and the buttons' subclass data,
 * both cleared when the windows or this object go away.
 */
#include "markup/frm_markup_win.h"

#include <commctrl.h>
#include <windowsx.h>
#include <oleacc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "support/foreground_win.h"
#include "support/gdi_owners_win.h"
#include "support/handles_win.h"
#include "support/settings_win.h"
#include "support/tr_win.h"
#include "support/wide_strings_win.h"
#include "ui/accessible_win.h"
#include "ui/exception_boundary_win.h"
#include "ui/message_box_win.h"
#include "ui/window_class_win.h"

namespace quorvel {

namespace {

// The toolbar buttons' control identifiers: this one for the first, then one up for each.
constexpr int kFirstButtonId = 100;

ui::FormStyle markupStyle() {
  ui::FormStyle s = ui::pixelFormStyle(L"TFrmMarkup");
  // Above the floating windows (which are topmost too) and listed in the taskbar.
  s.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  s.exStyle = WS_EX_TOPMOST | WS_EX_APPWINDOW;
  s.cursor = IDC_ARROW;
  // The button face colour matches the fill that paintToolbar gives the toolbar.
  s.background = ::GetSysColor(COLOR_BTNFACE);
  return s;
}

// The raw stored values; the Editor's constructor passes them through validChoices, so settings
// outside their lists become the defaults.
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
  // A dotted pen on an opaque white background fills the gaps between black dots with white, which
  // makes the alternating frame; the null brush leaves the inside unpainted.
  const UniquePen pen(::CreatePen(PS_DOT, 1, RGB(0, 0, 0)));
  SelectObjectScope selectedPen(dc, pen.get());
  SelectObjectScope selectedBrush(dc, ::GetStockObject(NULL_BRUSH));
  ::SetBkMode(dc, OPAQUE);
  ::SetBkColor(dc, RGB(255, 255, 255));
  ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
}

// Rectangle leaves out its right and bottom edges, hence the + 1: half 3 gives a 7-pixel square
// centred on the point.
void handleSquare(HDC dc, POINT centre, int half) {
  SelectObjectScope selectedPen(dc, ::GetStockObject(BLACK_PEN));
  SelectObjectScope selectedBrush(dc, ::GetStockObject(WHITE_BRUSH));
  ::Rectangle(dc, centre.x - half, centre.y - half, centre.x + half + 1, centre.y + half + 1);
}

// A tool's glyph in `box`, drawn in `ink` on `paper`: what the tool draws, in small.
void toolGlyph(HDC dc, std::optional<markup::Tool> tool, const RECT& box, COLORREF ink, COLORREF paper) {
  // The pen is a seventh of the box's width, at least 1; at() scales by integers, so in a box 14
  // wide at(8, y) lies 8 * 14 / 16 = 7 pixels in.
  const int w = box.right - box.left, h = box.bottom - box.top;
  // Points on a grid of 16 by 16 over the box.
  const auto at = [&](int x, int y) { return POINT{box.left + x * w / 16, box.top + y * h / 16}; };
  const UniquePen pen(::CreatePen(PS_SOLID, std::max(1, w / 7), ink));
  const UniqueBrush brush(::CreateSolidBrush(ink));
  SelectObjectScope selectedPen(dc, pen.get());
  SelectObjectScope selectedBrush(dc, ::GetStockObject(NULL_BRUSH));
  const auto polyline = [&](std::initializer_list<POINT> points) {
    ::Polyline(dc, points.begin(), int(points.size()));
  };
  const auto filled = [&](std::initializer_list<POINT> points) {
    SelectObjectScope inkBrush(dc, brush.get());
    SelectObjectScope noPen(dc, ::GetStockObject(NULL_PEN));
    ::Polygon(dc, points.begin(), int(points.size()));
  };
  // FillRect ignores the selected pen and brush and fills with the ink brush directly.
  const auto block = [&](int l, int t, int r, int b) {
    const POINT a = at(l, t), z = at(r, b);
    const RECT rect{a.x, a.y, z.x, z.y};
    ::FillRect(dc, &rect, brush.get());
  };
  if (!tool) {  // select: the arrow pointer
    filled({at(3, 0), at(3, 14), at(6, 11), at(9, 16), at(11, 15), at(8, 10), at(13, 10)});
    return;
  }
  switch (*tool) {
    case markup::Tool::kRectangle: {
      const POINT a = at(1, 3), z = at(15, 13);
      ::Rectangle(dc, a.x, a.y, z.x, z.y);
      break;
    }
    case markup::Tool::kHighlighter: {
      // A marker's broad stroke over a line of text.
      block(0, 4, 16, 12);
      // The paper-coloured strip cut through the middle of the block stands for the line of text
      // under the marker.
      const POINT a = at(2, 7), z = at(14, 9);
      const RECT text{a.x, a.y, z.x, z.y};
      const UniqueBrush paperBrush(::CreateSolidBrush(paper));
      ::FillRect(dc, &text, paperBrush.get());
      break;
    }
    case markup::Tool::kEllipse: {
      const POINT a = at(0, 3), z = at(16, 14);
      ::Ellipse(dc, a.x, a.y, z.x, z.y);
      break;
    }
    case markup::Tool::kLine:
      polyline({at(1, 15), at(15, 1)});
      break;
    case markup::Tool::kArrow:
      polyline({at(1, 15), at(12, 4)});
      filled({at(16, 0), at(7, 2), at(14, 9)});
      break;
    case markup::Tool::kPen:
      polyline({at(0, 12), at(3, 5), at(6, 11), at(9, 4), at(12, 10), at(15, 3)});
      break;
    case markup::Tool::kText:
      block(2, 1, 14, 4);
      block(6, 1, 10, 15);
      break;
    case markup::Tool::kStep: {
      // A filled circle with a 1 in it.
      SelectObjectScope inkBrush(dc, brush.get());
      const POINT a = at(0, 0), z = at(16, 16);
      ::Ellipse(dc, a.x, a.y, z.x, z.y);
      const UniqueBrush paperBrush(::CreateSolidBrush(paper));
      // The stem runs from (7, 3) to (10, 13) on the grid; the flag spans from x 5 to the stem's
      // left and from the stem's top to y 5, a small block left of the stem's top.
      const POINT s = at(7, 3), e = at(10, 13), f = at(5, 5);
      const RECT stem{s.x, s.y, e.x, e.y}, flag{f.x, s.y, s.x, f.y};
      ::FillRect(dc, &stem, paperBrush.get());
      ::FillRect(dc, &flag, paperBrush.get());
      break;
    }
    case markup::Tool::kPixelate:
      // A 4 by 4 checkerboard of 4-unit cells on the 16-unit grid, filled where row + col is even.
      for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
          if ((row + col) % 2 == 0) block(col * 4, row * 4, col * 4 + 4, row * 4 + 4);
      break;
    case markup::Tool::kCrop:
      polyline({at(4, 0), at(4, 12), at(16, 12)});
      polyline({at(0, 4), at(12, 4), at(12, 16)});
      break;
  }
}

}  // namespace

// The window's handle is created before its child windows, and shown_ is rendered in full once
// before any change, so later refreshes need only render what changed.
TFrmMarkup::TFrmMarkup(ui::Component* owner, const ImageView& picture, const RECT& where)
    : ui::PixelForm(owner, "FrmMarkup", markupStyle()),
      editor_(picture, &painter_, storedChoices()),
      stored_(editor_.choices()) {
  auto* ownerForm = dynamic_cast<ui::Form*>(owner);
  createHandle(ownerForm ? ownerForm->handle() : nullptr);
  setCaption(fromWide(tr(L"표시하기")));
  // shown_ holds the rendered picture at one pixel per point; paintView copies or stretches from
  // it.
  shown_.setSize(picture.width, picture.height);
  editor_.document().render(shown_.pixels());
  map_.pictureWidth = picture.width;
  map_.pictureHeight = picture.height;

  // The buttons first: the Tab order is the order of creation, the toolbar before the picture.
  createButtons();
  ui::ensureWindowClass(L"TMarkupView", &TFrmMarkup::viewProc, nullptr, 0, IDC_CROSS);
  ui::createWindow(0, L"TMarkupView", tr(L"표시하기").c_str(),
                   WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_HSCROLL | WS_VSCROLL, 0, 0, 1, 1, handle(),
                   nullptr, this);
  createTooltips();
  onPaint = [this](HDC dc, const RECT& dirty) { paintToolbar(dc, dirty); };
  onKeyDown = [this](UINT key) { return keyDown(key); };
  // Activated again, the window gives the focus back to the control that had it.
  onActivate = [this](bool active) {
    if (active) return;
    HWND focus = ::GetFocus();
    if (focus && ::IsChild(handle(), focus)) lastFocus_ = focus;
  };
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
  // An empty `where` picks the monitor nearest the pointer instead of the one that holds the
  // picture.
  auto mi = sizedStruct<MONITORINFO>();
  ::GetMonitorInfoW(::IsRectEmpty(&where) ? ::MonitorFromPoint(pointer, MONITOR_DEFAULTTONEAREST)
                                          : ::MonitorFromRect(&where, MONITOR_DEFAULTTONEAREST),
                    &mi);
  const RECT& work = mi.rcWork;
  setBounds(work.left, work.top, work.right - work.left, work.bottom - work.top);
  layout();
  updateButtons();
  // shown_ already holds the whole rendered picture, so the changes pending from construction are
  // taken and dropped, and the editor's remembered overlay starts from the current frames.
  editor_.takeChanged();
}

// Control identifiers are kFirstButtonId + i, and the subclass carries i and this object, so both
// WM_COMMAND and buttonProc can find the button's index.
void TFrmMarkup::createButtons() {
  buttons_ = markup::toolbarLayout(scale(24), scale(4), scale(64));
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    const markup::ToolbarButton& b = buttons_[i];
    HWND w = ui::createWindow(0, L"BUTTON", toWide(markup::buttonName(b.kind, b.index)).c_str(),
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, b.rect.left, b.rect.top,
                              b.rect.width(), b.rect.height(), handle(),
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstButtonId + i)));
    ::SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font()), FALSE);
    ::SetWindowSubclass(w, &TFrmMarkup::buttonProc, i, reinterpret_cast<DWORD_PTR>(this));
    buttonWindows_.push_back(w);
  }
  // Every entry starts at 0, so the first updateButtons reports the chosen buttons' state.
  shownChosen_.assign(buttons_.size(), 0);
}

// The tooltip is owned by this window and kept above it with WS_EX_TOPMOST, as this window is
// topmost too.
void TFrmMarkup::createTooltips() {
  tooltip_ =
      ui::createWindow(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                       CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, handle());
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    // The tooltip keeps its own copy of the text.
    std::wstring text = toWide(markup::buttonName(buttons_[i].kind, buttons_[i].index));
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // With TTF_IDISHWND the tool is the whole button window named by uId; TTF_SUBCLASS lets the
    // tooltip watch that window's mouse messages itself.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = handle();
    tool.uId = reinterpret_cast<UINT_PTR>(buttonWindows_[i]);
    tool.lpszText = text.data();
    ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

// Cleared user data makes viewProc find no object and fall back to default handling.
TFrmMarkup::~TFrmMarkup() {
  if (view_) ::SetWindowLongPtrW(view_, GWLP_USERDATA, 0);
  // The windows go after this object: they must not call it any more.
  for (std::size_t i = 0; i < buttonWindows_.size(); ++i)
    if (buttonWindows_[i]) ::RemoveWindowSubclass(buttonWindows_[i], &TFrmMarkup::buttonProc, i);
}

// The window is shown without activation and then brought to the foreground explicitly; showModal
// returns once deliver or askCancel hides it.
std::optional<markup::Picture> TFrmMarkup::Execute() {
  showNoActivate();
  // The keys must reach the editor, also when a script started the capture.
  ForceForegroundWindow(handle());
  showModal();
  const markup::Choices used = editor_.choices();
  // Choices are written back only when they differ from those the editor started with.
  if (!(used == stored_)) {
    Settings stored;
    stored.write(settings::markupTool, used.tool);
    stored.write(settings::markupColour, used.colour);
    stored.write(settings::markupWidth, used.width);
  }
  return std::move(result_);
}

// Nothing is laid out until the view exists; the view's own WM_SIZE then updates map_ and the
// scroll bars.
void TFrmMarkup::layout() {
  if (!view_) return;
  RECT client{};
  ::GetClientRect(handle(), &client);
  const int size = scale(24), gap = scale(4);
  buttons_ = markup::toolbarLayout(size, gap, scale(64));
  toolbarHeight_ = markup::toolbarHeight(size, gap);
  // The button windows are moved and their fonts set again, since the scaled sizes and font() may
  // differ from those at creation.
  for (std::size_t i = 0; i < buttons_.size() && i < buttonWindows_.size(); ++i) {
    const PixelRect& r = buttons_[i].rect;
    ::MoveWindow(buttonWindows_[i], r.left, r.top, r.width(), r.height(), TRUE);
    ::SendMessageW(buttonWindows_[i], WM_SETFONT, reinterpret_cast<WPARAM>(font()), FALSE);
  }
  ::MoveWindow(view_, 0, toolbarHeight_, client.right, std::max(0L, client.bottom - toolbarHeight_), TRUE);
  ::InvalidateRect(handle(), nullptr, FALSE);
}

// Showing or hiding a scroll bar resizes the view, whose WM_SIZE calls back into this method;
// layingOut_ stops that nested call, and the loop repeats up to three times until the view's size
// stops changing.
void TFrmMarkup::updateScrollBars() {
  if (layingOut_ || !view_) return;
  layingOut_ = true;
  // Showing or hiding one bar narrows or widens the view, which may call for the other.
  for (int round = 0; round < 3; ++round) {
    const int w = map_.viewWidth, h = map_.viewHeight;
    map_.clampScroll();
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    // nMax is inclusive, hence the - 1; a page as large as the content hides the bar.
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
  // The pointer's reach is 6 scaled view pixels turned into picture points, rounded up: with
  // scale(6) = 6 at zoom 50, ceil(600 / 50) = 12 points. The overlay margin adds 2 so that handle
  // squares drawn around the frames are repainted with them.
  const int margin = int(std::ceil(scale(6) * 100.0 / map_.zoom));
  editor_.setTolerance(margin);
  editor_.setOverlayMargin(margin + 2);
}

// When clamping leaves the scroll where it was, nothing is repainted.
void TFrmMarkup::scrollTo(int x, int y) {
  const int oldX = map_.scrollX, oldY = map_.scrollY;
  map_.scrollX = x;
  map_.scrollY = y;
  map_.clampScroll();
  if (map_.scrollX == oldX && map_.scrollY == oldY) return;
  updateScrollBars();
  ::InvalidateRect(view_, nullptr, FALSE);
}

// A line is 40 scaled pixels; SB_BOTTOM asks for nMax, which clampScroll brings down to the last
// position where the picture still fills the view.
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

// GET_X_LPARAM and GET_Y_LPARAM keep the sign, so positions left of or above the view during a
// capture give negative coordinates.
markup::Point TFrmMarkup::pictureAt(LPARAM lp) const {
  return map_.toPicture(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
}

void TFrmMarkup::refresh(bool moving) {
  const markup::Document::Changes changes = editor_.takeChanges();
  const PixelRect& changed = changes.bounds;
  if (changed.empty() || !view_) return;
  // During a drag at 100%, with a tool other than crop, the changed pixels are copied straight to
  // the view's DC without going through WM_PAINT, which needs the one-to-one pixel mapping. The
  // crop tool's frame and handles are drawn only by paintOverlay, so crop drags take the painted
  // path.
  if (moving && map_.zoom == 100 && editor_.inGesture() &&
      markup::kTools[editor_.choices().tool].tool != markup::Tool::kCrop) {
    // The pieces that may have changed, not the box they span: a growing outline's edges.
    const WindowDc dc(view_);
    // The pieces are cut to the picture first, since the editor's overlay rectangles may reach
    // beyond it.
    if (!dc) return;
    for (const PixelRect& piece : changes.pieces)
      showChangedPixels(dc.get(), intersection(piece, {0, 0, map_.pictureWidth, map_.pictureHeight}));
    return;
  }
  // Only the part that changed is rendered and shown, at once.
  editor_.document().render(shown_.pixels(), changed);
  // The view rectangle is widened by one pixel on each side, and UpdateWindow paints it at once
  // instead of waiting for the next WM_PAINT.
  const PixelRect v = map_.toView(changed);
  const RECT r{v.left - 1, v.top - 1, v.right + 1, v.bottom + 1};
  ::InvalidateRect(view_, &r, FALSE);
  ::UpdateWindow(view_);
}

// The area's current pixels are saved in before_, the area is rendered, and each row is compared
// with its saved copy. Only the rows' changed stretches are copied to the view, offset by the
// scroll.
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
    // Each changed row is narrowed to the stretch from its first to its last differing pixel; the
    // search from the right stops at or before that first difference, so it cannot run past the
    // row's start.
    int l = 0, r = w;
    while (l < w && old[l] == now[l]) ++l;
    // A row with no change ends the current run, so a run always covers adjacent rows.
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

// The strip under the toolbar where paintToolbar draws the focus bar.
void TFrmMarkup::invalidateFocusBar() {
  const RECT r{0, toolbarHeight_ - scale(3), width(), toolbarHeight_};
  ::InvalidateRect(handle(), &r, FALSE);
}

// The focus bar is drawn only when the window's keyboard cues are shown, as for the buttons' focus
// rectangles.
bool TFrmMarkup::focusShown() const {
  return (::SendMessageW(handle(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) == 0;
}

void TFrmMarkup::repaintAll() {
  ::RedrawWindow(handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// Only tool, colour and width buttons can be chosen; undo, redo, deliver and cancel never are.
bool TFrmMarkup::chosen(const markup::ToolbarButton& b) const {
  const markup::Choices& c = editor_.choices();
  return (b.kind == markup::ToolbarButton::tool && b.index == c.tool) ||
         (b.kind == markup::ToolbarButton::colour && b.index == c.colour) ||
         (b.kind == markup::ToolbarButton::width && b.index == c.width);
}

void TFrmMarkup::paintToolbar(HDC dc, const RECT& dirty) {
  ::FillRect(dc, &dirty, ::GetSysColorBrush(COLOR_BTNFACE));
  // The picture has the focus: a bar in the selection colour along its top edge.
  if (view_ && ::GetFocus() == view_ && focusShown()) {
    const RECT bar{0, toolbarHeight_ - scale(3), width(), toolbarHeight_ - scale(1)};
    ::FillRect(dc, &bar, ::GetSysColorBrush(COLOR_HIGHLIGHT));
  }
}

// The button's index comes from its control identifier; a chosen button is filled in the selection
// colour and drawn sunken like a pushed one.
void TFrmMarkup::drawButton(const DRAWITEMSTRUCT& dis) {
  const std::size_t i = dis.CtlID - kFirstButtonId;
  if (i >= buttons_.size()) return;
  const markup::ToolbarButton& b = buttons_[i];
  HDC dc = dis.hDC;
  RECT r = dis.rcItem;
  const bool on = chosen(b);
  const bool enabled = (dis.itemState & ODS_DISABLED) == 0;
  const bool pushed = (dis.itemState & ODS_SELECTED) != 0;
  ::FillRect(dc, &r, ::GetSysColorBrush(on ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
  ::DrawEdge(dc, &r, on || pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  RECT inner = r;
  ::InflateRect(&inner, -scale(5), -scale(5));
  const COLORREF ink = ::GetSysColor(!enabled ? COLOR_GRAYTEXT : on ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
  const COLORREF paper = ::GetSysColor(on ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
  SelectObjectScope selectedFont(dc, font());
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, ink);
  std::wstring text;
  switch (b.kind) {
    case markup::ToolbarButton::tool:
      toolGlyph(dc, markup::kTools[b.index].tool, inner, ink, paper);
      break;
    case markup::ToolbarButton::colour: {
      // The colour itself is content: it keeps its own, framed in the text colour.
      const UniqueBrush brush(::CreateSolidBrush(colorRef(markup::kPalette[b.index])));
      ::FillRect(dc, &inner, brush.get());
      const UniqueBrush frame(::CreateSolidBrush(ink));
      ::FrameRect(dc, &inner, frame.get());
      break;
    }
    case markup::ToolbarButton::width: {
      // The line is half the width's scaled pixels thick, at least 1, plus one on the first
      // button: a scaled width of 4 gives 2, or 3 on the first button. It is centred on the middle
      // row.
      const int w = std::max(1, scale(markup::kWidths[b.index]) / 2 + (b.index == 0 ? 1 : 0));
      const int mid = (inner.top + inner.bottom) / 2;
      RECT line{inner.left, mid - w / 2, inner.right, mid - w / 2 + w};
      const UniqueBrush brush(::CreateSolidBrush(ink));
      ::FillRect(dc, &line, brush.get());
      break;
    }
    case markup::ToolbarButton::undo:
    case markup::ToolbarButton::redo: {
      // An arrow pointing back (undo) or forward (redo).
      const bool back = b.kind == markup::ToolbarButton::undo;
      // The head is a triangle as tall as the inner box, with its tip at one side; the shaft, 4
      // scaled pixels thick, runs from the head's base to the other side.
      const int mid = (inner.top + inner.bottom) / 2, h = (inner.bottom - inner.top) / 2;
      const int tip = back ? inner.left : inner.right, base = back ? inner.left + h : inner.right - h;
      const POINT head[3] = {{tip, mid}, {base, mid - h}, {base, mid + h}};
      const UniqueBrush brush(::CreateSolidBrush(ink));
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
  // The focus rectangle appears only while the button has the focus and keyboard cues are on.
  if ((dis.itemState & ODS_FOCUS) && !(dis.itemState & ODS_NOFOCUSRECT)) {
    RECT f = r;
    ::InflateRect(&f, -scale(3), -scale(3));
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    ::DrawFocusRect(dc, &f);
  }
}

// The background outside the picture is filled with the picture clipped out; SaveDC and RestoreDC
// put the clip back before the picture is copied.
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
    // At 100% the view pixels copy one to one from shown_, offset by the scroll.
    if (map_.zoom == 100) {
      ::BitBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, shown_.dc(),
               part.left + map_.scrollX, part.top + map_.scrollY, SRCCOPY);
    } else {
      // Otherwise the picture points under the dirty area's corners are found, cut to the picture
      // and stretched onto their own view rectangle, which may reach a little past the dirty area.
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
  // The frames are drawn last so that the picture never covers them.
  paintOverlay(dc);
}

void TFrmMarkup::paintOverlay(HDC dc) {
  const markup::Document& doc = editor_.document();
  const int half = scale(3);
  // A picture point's view pixel is the top-left of its 1-by-1 rectangle in the view.
  const auto viewPoint = [&](markup::Point p) {
    const PixelRect v = map_.toView({p.x, p.y, p.x + 1, p.y + 1});
    return POINT{v.left, v.top};
  };
  if (doc.crop()) {
    RECT r = toRect(map_.toView(*doc.crop()));
    dottedFrame(dc, r);
    // The crop's handles appear only with the crop tool; they are the handles of a rectangle mark
    // with the crop's corners.
    if (markup::kTools[editor_.choices().tool].tool == markup::Tool::kCrop) {
      markup::Mark box;
      box.kind = markup::Tool::kRectangle;
      box.points = {{doc.crop()->left, doc.crop()->top}, {doc.crop()->right, doc.crop()->bottom}};
      for (const markup::Point p : markup::handles(box)) handleSquare(dc, viewPoint(p), half);
    }
  }
  // selectionBox is empty during a gesture, so the frame and handles show only between gestures.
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

void TFrmMarkup::press(std::size_t index, bool withKeyboard) {
  if (index >= buttons_.size()) return;
  const markup::ToolbarButton& b = buttons_[index];
  // (Undone to the start, the undo button is disabled and hands the focus on: taken before.)
  const bool clickedHere = !withKeyboard && ::GetFocus() == buttonWindows_[index];
  switch (b.kind) {
    case markup::ToolbarButton::tool:
      editor_.chooseTool(b.index);
      break;
    case markup::ToolbarButton::colour:
      editor_.chooseColour(b.index);
      break;
    case markup::ToolbarButton::width:
      editor_.chooseWidth(b.index);
      break;
    case markup::ToolbarButton::undo:
      editor_.undo();
      break;
    case markup::ToolbarButton::redo:
      editor_.redo();
      break;
    // deliver and cancel may hide the window, so they return without refreshing.
    case markup::ToolbarButton::deliver:
      deliver();
      return;
    case markup::ToolbarButton::cancel:
      askCancel();
      return;
  }
  refresh();
  updateButtons();
  // A click gives the keys back to the picture, as a toolbar does.
  if (clickedHere && view_) ::SetFocus(view_);
}

// Called after every input, so undo and redo follow the history and the chosen buttons follow the
// editor's choices.
void TFrmMarkup::updateButtons() {
  const markup::Document& doc = editor_.document();
  for (std::size_t i = 0; i < buttons_.size() && i < buttonWindows_.size(); ++i) {
    const markup::ToolbarButton& b = buttons_[i];
    HWND w = buttonWindows_[i];
    const bool enabled = !((b.kind == markup::ToolbarButton::undo && !doc.canUndo()) ||
                           (b.kind == markup::ToolbarButton::redo && !doc.canRedo()));
    if (enabled != (::IsWindowEnabled(w) != FALSE)) {
      // A disabled window loses the focus: it goes on to the next control first.
      if (!enabled && ::GetFocus() == w) ::SetFocus(::GetNextDlgTabItem(handle(), w, FALSE));
      ::EnableWindow(w, enabled);
    }
    const char on = chosen(b) ? 1 : 0;
    if (on != shownChosen_[i]) {
      // The user data is what the button's WM_GETOBJECT answer reads to report it checked; the
      // event tells accessibility clients to read it again.
      shownChosen_[i] = on;
      ::SetWindowLongPtrW(w, GWLP_USERDATA, on);  // what the accessible object reads
      ::NotifyWinEvent(EVENT_OBJECT_STATECHANGE, w, OBJID_CLIENT, CHILDID_SELF);
    }
    ::InvalidateRect(w, nullptr, FALSE);
  }
}

// Alt combinations and Shift or Ctrl on their own are left to default handling by returning false.
bool TFrmMarkup::keyDown(UINT key) {
  if (::GetKeyState(VK_MENU) < 0 || key == VK_SHIFT || key == VK_CONTROL) return false;
  const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
  run(editor_.key(int(key), ctrl));
  refresh();
  // deliver or askCancel may have hidden the window, in which case the buttons are left as they
  // are.
  if (visible()) updateButtons();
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
      // The text being typed is committed and shown first, so the copied picture holds it; the
      // editor stays open.
      editor_.finishTyping();
      refresh();
      if (onCopy) onCopy(editor_.document().deliver());
      return;
    case markup::Editor::Command::cancel:
    case markup::Editor::Command::confirmCancel:
      // askCancel asks only when there is work, so both commands lead there.
      askCancel();
      return;
  }
}

void TFrmMarkup::deliver() {
  editor_.finishTyping();
  const markup::Document& doc = editor_.document();
  result_ = doc.deliver();
  // origin_ is the delivered picture's top-left within the captured picture: the crop's corner, or
  // (0, 0).
  origin_ = doc.crop() ? markup::Point{doc.crop()->left, doc.crop()->top} : markup::Point{};
  hide();
}

void TFrmMarkup::askCancel() {
  // Without work the window closes at once; a "no" keeps it open.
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

// Characters typed go to the editor; keys reach it from the view and the buttons.
LRESULT TFrmMarkup::handleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CHAR:
      editor_.typeChar(static_cast<char16_t>(wp));
      refresh();
      return 0;
    case WM_SETFOCUS:
      // The keys go to a control: the one that had them, else the picture.
      if (HWND to =
              lastFocus_ && ::IsWindow(lastFocus_) && ::IsWindowEnabled(lastFocus_) ? lastFocus_ : view_)
        ::SetFocus(to);
      return 0;
    case WM_DRAWITEM: {
      const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      if (dis->CtlType != ODT_BUTTON) break;
      drawButton(*dis);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      // A nonzero lp marks the message as coming from a control; only clicks of the toolbar's
      // buttons are taken.
      if (lp && HIWORD(wp) == BN_CLICKED && id >= kFirstButtonId &&
          id < kFirstButtonId + int(buttonWindows_.size())) {
        press(std::size_t(id - kFirstButtonId), false);
        return 0;
      }
      break;
    }
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
    case WM_THEMECHANGED:
      // A contrast theme or new system colours: the toolbar and the buttons draw in them.
      repaintAll();
      break;
    case WM_UPDATEUISTATE:
      invalidateFocusBar();
      break;
    case WM_MOUSEWHEEL: {
      // The wheel's position comes in screen coordinates and is turned into the view's. Ctrl zooms
      // one step about that point; otherwise one notch scrolls 40 scaled pixels, down for a
      // negative delta (-120 gives +scale(40)), sideways with Shift. 0xFFFF falls into scrollBy's
      // default case.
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
      break;
  }
  return ui::PixelForm::handleMessage(msg, wp, lp);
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
      // The view's new client size, which ViewMap uses for clamping and the scroll bars.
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
      // A scroll bar's code; the wheel goes through handleMessage instead.
      scrollBy(msg == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wp), 0);
      return 0;
    case WM_MOUSEWHEEL:
      return handleMessage(msg, wp, lp);
    case WM_GETDLGCODE: {
      // Every key is the editor's but Tab, which moves on to the toolbar.
      const auto* m = reinterpret_cast<const MSG*>(lp);
      if (m && m->message == WM_KEYDOWN && m->wParam == VK_TAB) return 0;
      return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // A key the editor does not take, such as one with Alt held, goes to default handling.
      if (keyDown(static_cast<UINT>(wp))) return 0;
      return ::DefWindowProcW(view_, msg, wp, lp);
    case WM_CHAR:
      return handleMessage(msg, wp, lp);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      invalidateFocusBar();
      return 0;
    // Shift is read from the message (what it was at the move), and whether this window holds
    // the mouse from a flag of its own: asking the system on every move costs a round trip to it.
    case WM_LBUTTONDOWN:
      // The capture keeps moves and the release arriving when the pointer leaves the view; the
      // point is also taken as the last move.
      lastMove_ = pictureAt(lp);
      ::SetCapture(view_);
      dragging_ = true;
      ::SetFocus(view_);
      editor_.press(pictureAt(lp), (wp & MK_SHIFT) != 0);
      refresh();
      updateButtons();
      return 0;
    case WM_MOUSEMOVE:
      // Moves that land on the same picture point as the last are skipped, as happens often when
      // zoomed in.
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
        updateButtons();
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the mouse in the middle of a drag: that drag is dropped.
      dragging_ = false;
      if (editor_.inGesture()) {
        // Escape through the editor cancels the drag; the editor's inGesture is false while
        // typing, so a text being typed is kept.
        editor_.key(markup::kEscape, false);
        refresh();
      }
      return 0;
    default:
      return ::DefWindowProcW(view_, msg, wp, lp);
  }
}

// Handles the keys and accessibility of one toolbar button, found by its index.
LRESULT TFrmMarkup::buttonMessage(std::size_t index, UINT msg, WPARAM wp, LPARAM lp) {
  HWND self = buttonWindows_[index];
  switch (msg) {
    case WM_GETDLGCODE: {
      // Tab moves on; every other key is the toolbar's (Enter presses the button, Escape cancels,
      // the letters pick tools), not the dialog handling's.
      const auto* m = reinterpret_cast<const MSG*>(lp);
      if (m && (m->message == WM_KEYDOWN || m->message == WM_CHAR) && m->wParam != VK_TAB)
        return DLGC_BUTTON | DLGC_WANTALLKEYS;
      break;
    }
    case WM_KEYDOWN:
      switch (wp) {
        case VK_TAB:
          break;
        case VK_SPACE:
        case VK_RETURN:
          if (::GetKeyState(VK_CONTROL) < 0 || ::GetKeyState(VK_MENU) < 0) break;
          press(index, true);
          return 0;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          // Within the group, past disabled buttons.
          const int step = wp == VK_LEFT || wp == VK_UP ? -1 : 1;
          std::size_t to = index;
          do to = markup::neighbourInGroup(buttons_, to, step);
          while (to != index && !::IsWindowEnabled(buttonWindows_[to]));
          ::SetFocus(buttonWindows_[to]);
          return 0;
        }
        default:
          if (keyDown(static_cast<UINT>(wp))) return 0;
          break;
      }
      break;
    case WM_KEYUP:
      // The button was already pressed on the key's going down, so the default click on release is
      // kept from pressing it a second time.
      if (wp == VK_SPACE) return 0;  // pressed on the key's going down
      break;
    case WM_CHAR:
      // Characters are kept from the button: the keys were already handled in WM_KEYDOWN.
      return 0;
    case WM_GETOBJECT: {
      // The role the button plays: one of a group (a tool, colour or width) is a radio button,
      // ticked while it is the chosen one (its window's user data); a command is a push button.
      const bool choice = buttons_[index].kind <= markup::ToolbarButton::width;
      if (const LRESULT answer = ui::answerGetObject(self, wp, lp, lifetime(), [self, choice] {
            ui::AccessibleFacts facts;
            facts.role = choice ? ROLE_SYSTEM_RADIOBUTTON : ROLE_SYSTEM_PUSHBUTTON;
            if (choice && ::GetWindowLongPtrW(self, GWLP_USERDATA) != 0) facts.state = STATE_SYSTEM_CHECKED;
            return facts;
          }))
        return answer;
      break;
    }
    case WM_NCDESTROY:
      ::RemoveWindowSubclass(self, &TFrmMarkup::buttonProc, index);
      // The null entry also makes buttonProc and the destructor skip this button from now on.
      buttonWindows_[index] = nullptr;
      break;
    default:
      break;
  }
  return ::DefSubclassProc(self, msg, wp, lp);
}

LRESULT CALLBACK TFrmMarkup::buttonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR index,
                                        DWORD_PTR data) noexcept {
  auto* self = reinterpret_cast<TFrmMarkup*>(data);
  // A message for a window that no longer matches its index goes to default handling.
  if (!self || index >= self->buttonWindows_.size() || self->buttonWindows_[index] != hwnd)
    return ::DefSubclassProc(hwnd, msg, wp, lp);
  return ui::dispatch(
      hwnd, [&] { return self->buttonMessage(index, msg, wp, lp); },
      [&] { return ::DefSubclassProc(hwnd, msg, wp, lp); });
}

LRESULT CALLBACK TFrmMarkup::viewProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  // WM_NCCREATE carries this object from createWindow's creation parameter; it is stored before
  // any other message needs it, and view_ is set then.
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<TFrmMarkup*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    if (self) self->view_ = hwnd;
  }
  auto* self = reinterpret_cast<TFrmMarkup*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // At the window's end the link is cleared both ways, so neither side can reach the other
  // afterwards.
  if (msg == WM_NCDESTROY) {
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    if (self) self->view_ = nullptr;
    return ::DefWindowProcW(hwnd, msg, wp, lp);
  }
  if (!self || msg == WM_NCCREATE) return ::DefWindowProcW(hwnd, msg, wp, lp);
  return ui::dispatch(hwnd, msg, wp, lp, [&] { return self->viewMessage(msg, wp, lp); });
}

}  // namespace quorvel
