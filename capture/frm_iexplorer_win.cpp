#include "capture/frm_iexplorer_win.h"

#include <exdisp.h>

#include <utility>

#include "support/module_path_win.h"
#include "support/registry_win.h"
#include "support/translate_win.h"
#include "ui/application_win.h"
#include "ui/translate_component_win.h"
#include "support/wide_strings_win.h"

namespace quorvel {

// Layout, design pixels at 96 dpi. Client area 695 x 572, Tahoma 11 px.
//   Panel1      panel, top, height 37, no bevel        the toolbar
//   Panel2      in Panel1, left, width 57              the navigation buttons
//   BtnBack     in Panel2, 0, 0, 25 x 37, disabled     left chevron 16 x 16
//   BtnForward  in Panel2, 25, 0, 25 x 37, disabled    right chevron 16 x 16
//   Panel3      in Panel1, the rest                    the address box
//   Edit1       in Panel3, 0, 8, height 21, "https://" as wide as Panel3
//   Panel4      in Panel1, right, width 8              right margin
//   WB          the client area under the toolbar
namespace {
constexpr int kToolbarHeight = 37, kButtonsWidth = 57, kMarginWidth = 8, kButtonWidth = 25;
constexpr int kEditTop = 8, kEditHeight = 21, kGlyphSize = 16;

ui::FormStyle explorerStyle() {
  ui::FormStyle s;
  s.className = L"TFrmIExplorer";
  s.style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  s.clientWidth = 695;
  s.clientHeight = 572;
  s.background = ui::clBtnFace;
  s.fontHeight = -11;
  s.fontFace = L"Tahoma";
  return s;
}

// A chevron of two strokes in a 16 x 16 glyph, pointing left or right, in the button face's text
// colour; grey when disabled.
void drawChevron(HDC dc, const RECT& glyph, bool enabled, bool left) {
  const int size = glyph.right - glyph.left;
  const int unit = size / 16 > 0 ? size / 16 : 1;
  const COLORREF color = ::GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  const UniquePen pen(::CreatePen(PS_SOLID, 2 * unit, color));
  const HGDIOBJ old = ::SelectObject(dc, pen.get());
  const int tipX = glyph.left + (left ? 5 : 11) * size / 16, backX = glyph.left + (left ? 10 : 6) * size / 16;
  const POINT points[] = {{backX, glyph.top + 3 * size / 16},
                          {tipX, glyph.top + 8 * size / 16},
                          {backX, glyph.top + 13 * size / 16}};
  ::Polyline(dc, points, 3);
  ::SelectObject(dc, old);
}

// Trims leading and trailing spaces and control characters.
std::wstring trimmed(const std::wstring& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && text[b] <= L' ') ++b;
  while (e > b && text[e - 1] <= L' ') --e;
  return text.substr(b, e - b);
}

void writeEmulationMode() {
  const std::wstring path = modulePath();
  const std::size_t slash = path.find_last_of(L"\\/");
  const std::wstring exe = slash == std::wstring::npos ? path : path.substr(slash + 1);
  RegistryKey(TFrmIExplorer::kEmulationKey).writeDword(exe, TFrmIExplorer::kEmulationMode);
}
}  // namespace

const wchar_t* const TFrmIExplorer::kUserAgent =
    L"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/128.0.0.0 "
    L"Safari/537.36 Edg/128.0.0.0";
const wchar_t* const TFrmIExplorer::kEmulationKey =
    L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";

TFrmIExplorer::TFrmIExplorer(ui::Component* owner, Host host)
    : ui::Form(owner, "FrmIExplorer", explorerStyle()), host_(std::move(host)) {
  setCaption(fromWide(ui::Application::instance().title()));
  Panel1 = &add<ui::Panel>("Panel1", ui::DesignRect{0, 0, 695, kToolbarHeight});
  Panel2 = &Panel1->add<ui::Panel>("Panel2", ui::DesignRect{0, 0, kButtonsWidth, kToolbarHeight});
  BtnBack = &Panel2->add<ui::SpeedButton>(
      "BtnBack", ui::DesignRect{0, 0, kButtonWidth, kToolbarHeight}, kGlyphSize,
      [](HDC dc, const RECT& g, bool enabled) { drawChevron(dc, g, enabled, true); });
  BtnForward = &Panel2->add<ui::SpeedButton>(
      "BtnForward", ui::DesignRect{kButtonWidth, 0, kButtonWidth, kToolbarHeight}, kGlyphSize,
      [](HDC dc, const RECT& g, bool enabled) { drawChevron(dc, g, enabled, false); });
  Panel3 = &Panel1->add<ui::Panel>(
      "Panel3", ui::DesignRect{kButtonsWidth, 0, 695 - kButtonsWidth - kMarginWidth, kToolbarHeight});
  Edit1 = &Panel3->add<ui::Edit>(
      "Edit1", ui::DesignRect{0, kEditTop, 695 - kButtonsWidth - kMarginWidth, kEditHeight}, u"https://");
  Panel4 =
      &Panel1->add<ui::Panel>("Panel4", ui::DesignRect{695 - kMarginWidth, 0, kMarginWidth, kToolbarHeight});
  for (ui::Panel* p : {Panel1, Panel2, Panel3, Panel4}) p->background = ui::clBtnFace;
  BrowserEvents::Handlers events;
  events.commandStateChange = [this](int command, bool enable) { WBCommandStateChange(command, enable); };
  events.newWindow = [this](bool& cancel) { WBNewWindow(cancel); };
  events.documentComplete = [this] { WBDocumentComplete(); };
  events.titleChange = [this](const std::wstring& text) { WBTitleChange(text); };
  WB = &add<TWebBrowser>("WB", std::move(events));
  BtnBack->onClick = [this] { BtnBackClick(); };
  BtnForward->onClick = [this] { BtnForwardClick(); };
  Edit1->onKeyDown = [this](UINT key) { return Edit1KeyDown(key); };

  // Created without an owner window.
  createHandle(nullptr);
  BtnBack->setEnabled(false);
  BtnForward->setEnabled(false);
  FormResize();
  centerOnScreen();
  hook_ = ui::Application::instance().addPreTranslate([this](MSG& msg) { return EventsShortCut(msg); });

  // 1. The texts. 2. The standards mode, before the first navigation. 3. The user agent.
  // 4. An empty page.
  TranslateComponent(*this, L"");
  writeEmulationMode();
  WB->SetUserAgent(kUserAgent);
  WB->Navigate(L"about:blank");
}

TFrmIExplorer::~TFrmIExplorer() {
  ui::Application::instance().removePreTranslate(hook_);
  // The control leaves its place while its window is still there.
  destroyOwned(WB);
}

void TFrmIExplorer::Show() {
  show();
  ::SetForegroundWindow(handle());
}

void TFrmIExplorer::Close() {
  closeWindow(false);
}

bool TFrmIExplorer::onCloseQuery() {
  closeWindow(true);
  return false;  // it goes through destroyLater, after the handler
}

void TFrmIExplorer::closeWindow(bool byUser) {
  if (closing_) return;
  closing_ = true;
  if (byUser && host_.closedByUser) host_.closedByUser();
  if (host_.closed) host_.closed();
  ui::Application::instance().destroyLater(*this);
}

void TFrmIExplorer::BtnBackClick() {
  WB->GoBack();
}

void TFrmIExplorer::BtnForwardClick() {
  WB->GoForward();
}

bool TFrmIExplorer::Edit1KeyDown(UINT key) {
  if (key != VK_RETURN) return false;
  WB->Navigate(trimmed(Edit1->text()));
  return true;
}

void TFrmIExplorer::WBCommandStateChange(int command, bool enable) {
  if (command == CSC_NAVIGATEFORWARD) BtnForward->setEnabled(enable);
  if (command == CSC_NAVIGATEBACK) BtnBack->setEnabled(enable);
}

void TFrmIExplorer::WBNewWindow(bool& cancel) {
  cancel = true;
}

void TFrmIExplorer::WBDocumentComplete() {
  const std::wstring url = WB->LocationURL();
  Edit1->setText(url == L"about:blank" ? L"https://" : url);
}

void TFrmIExplorer::WBTitleChange(const std::wstring& text) {
  if (text == L"about:blank")
    setCaption(fromWide(Translate(ui::Application::instance().title())));
  else
    setCaption(fromWide(text));
}

bool TFrmIExplorer::EventsShortCut(const MSG& msg) {
  // Alt+D: the key with the Alt flag (bit 29) of its key data, anywhere in the program.
  if (msg.message == WM_SYSKEYDOWN && msg.wParam == 0x44 && (msg.lParam & (1 << 29))) {
    if (visible()) Edit1->setFocus();  // a window that cannot take the focus now is left as it is
    return true;
  }
  return WB->translateAccelerator(const_cast<MSG&>(msg));
}

void TFrmIExplorer::FormResize() {
  if (!handle()) return;
  RECT client{};
  ::GetClientRect(handle(), &client);
  const int width = client.right, height = client.bottom;
  const int bar = scale(kToolbarHeight), left = scale(kButtonsWidth), margin = scale(kMarginWidth);
  const int middle = width - left - margin > 0 ? width - left - margin : 0;
  const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  ::SetWindowPos(Panel1->handle(), nullptr, 0, 0, width, bar, flags);
  ::SetWindowPos(Panel2->handle(), nullptr, 0, 0, left, bar, flags);
  ::SetWindowPos(Panel4->handle(), nullptr, width - margin, 0, margin, bar, flags);
  ::SetWindowPos(Panel3->handle(), nullptr, left, 0, middle, bar, flags);
  // The address box is as wide as its panel.
  ::SetWindowPos(Edit1->handle(), nullptr, 0, scale(kEditTop), middle, scale(kEditHeight), flags);
  WB->setClientBounds(RECT{0, bar, width, height > bar ? height : bar});
}

LRESULT TFrmIExplorer::handleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE:
      FormResize();
      return 0;
    case WM_DPICHANGED: {
      const LRESULT r = ui::Form::handleMessage(msg, wp, lp);
      FormResize();  // the layout has just put the controls at their design places
      return r;
    }
    default:
      return ui::Form::handleMessage(msg, wp, lp);
  }
}

}  // namespace quorvel
