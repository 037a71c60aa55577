#include "update/update_dialog_win.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "support/gdi_owners_win.h"
#include "support/handles_win.h"
#include "support/unique_handle_win.h"
#include "support/shell_win.h"
#include "ui/application_win.h"
#include "ui/button_win.h"
#include "ui/check_box_win.h"
#include "ui/form_win.h"
#include "ui/icon_view_win.h"
#include "ui/label_win.h"
#include "ui/shape_win.h"
#include "support/wide_strings_win.h"

namespace quorvel {

using namespace ui;  // the toolkit this window is built with

namespace {

// The message dialog's layout in design pixels: the warning icon at the top left, the message
// beside it, the two buttons centred below. With a notice the window grows by 40 - offset and
// the notice area lies below the buttons: the separator 76 - offset and the check box or link
// 66 - offset above the window's outer bottom edge.
constexpr int kMargin = 11, kIcon = 32, kTextLeft = kMargin + kIcon + kMargin, kMaxTextWidth = 420;
// Below the buttons a little more than the margin, so that a notice's separator, which is placed
// from the outer edge, stays clear of them whatever the frame's thickness.
constexpr int kButtonWidth = 75, kButtonHeight = 25, kButtonGap = 6, kButtonSpace = 15, kBelowButtons = 16;
constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

// Lone carriage returns as line breaks the text drawing knows.
std::wstring lines(const std::u16string& text) {
  std::wstring out;
  for (char16_t c : text) {
    out += static_cast<wchar_t>(c);
    if (c == u'\r') out += L'\n';
  }
  return out;
}

SIZE measure(const std::wstring& text, int maxWidth) {
  WindowDc screen(nullptr);
  UniqueFont font(::CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH,
                                L"Segoe UI"));
  SelectObjectScope use(screen.get(), font.get());
  RECT r{0, 0, maxWidth, 0};
  ::DrawTextW(screen.get(), text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  return {r.right - r.left, r.bottom - r.top};
}

struct Layout {
  int clientWidth = 0, clientHeight = 0;  // without the notice area
  int textHeight = 0, buttonsTop = 0;
  int outerWidth = 0, nonClientHeight = 0;
};

Layout layoutFor(const std::wstring& message) {
  Layout l;
  const SIZE text = measure(message, kMaxTextWidth);
  l.textHeight = static_cast<int>(text.cy);
  l.clientWidth = std::max<int>(kTextLeft + text.cx + kMargin, 2 * kButtonWidth + kButtonGap + 2 * kMargin);
  l.buttonsTop = kMargin + std::max(kIcon, l.textHeight) + kButtonSpace;
  l.clientHeight = l.buttonsTop + kButtonHeight + kBelowButtons;
  RECT outer{0, 0, l.clientWidth, l.clientHeight};
  ::AdjustWindowRectEx(&outer, kStyle, FALSE, kExStyle);
  l.outerWidth = outer.right - outer.left;
  l.nonClientHeight = (outer.bottom - outer.top) - l.clientHeight;
  return l;
}

class TUpdateDialog : public Form {
 public:
  // `alone`: without an owner, with a taskbar button of its own.
  TUpdateDialog(const UpdateAnswer& answer, const std::string& language, int offset, const Layout& layout,
                bool alone)
      : Form(nullptr, "UpdateDialog", style(answer, offset, layout, alone)) {
    caption_ = fromWide(Application::instance().title());
    const std::u16string lang = fromWide(utf8ToWide(language));
    add<IconView>("Image", DesignRect{kMargin, kMargin, kIcon, kIcon}, IDI_WARNING);
    add<Label>("Message",
               DesignRect{kTextLeft, kMargin, layout.clientWidth - kTextLeft - kMargin, layout.textHeight},
               fromWide(lines(UpdatePromptText(lang, 0))));
    const int left = (layout.clientWidth - (2 * kButtonWidth + kButtonGap)) / 2;
    auto& yes = add<Button>("Yes", DesignRect{left, layout.buttonsTop, kButtonWidth, kButtonHeight},
                            UpdatePromptText(lang, 1));
    auto& no = add<Button>(
        "No", DesignRect{left + kButtonWidth + kButtonGap, layout.buttonsTop, kButtonWidth, kButtonHeight},
        UpdatePromptText(lang, 2));
    yes.onClick = [this] { finish(true); };
    no.onClick = [this] { finish(false); };
    // The safe answer is the default: Enter and Escape both answer No.
    setDefaultButton(&no);
    setCancelButton(&no);
    if (!answer.hasNoticeArea()) return;
    // H: the outer height once grown; the notice's places count up from its bottom edge.
    const int grownClient = layout.clientHeight + 40 - offset;
    const int outerHeight = grownClient + layout.nonClientHeight;
    add<Shape>("Shape", DesignRect{0, outerHeight - (76 - offset), layout.outerWidth, 1},
               Shape::Kind::Rectangle, RGB(0xCC, 0xCC, 0xCC), RGB(0xCC, 0xCC, 0xCC));
    const int noticeTop = outerHeight - (66 - offset);
    if (answer.style == u"hold") {
      hold_ = &add<CheckBox>("CheckBox", DesignRect{10, noticeTop, layout.outerWidth, 17}, answer.text);
    } else if (answer.style == u"note") {
      auto& link = add<Label>("Link", DesignRect{10, noticeTop, layout.clientWidth - 20, 17}, answer.text,
                              Label::Align::Left, RGB(0, 0, 255), false, true);
      link.setUnderline(true);
      const std::u16string url = answer.url;
      // An address from the service opens only when it is a web address: never a program or a file.
      link.onClick = [url] {
        if (isWebAddress(url)) ShellOpen(toWide(url));
      };
    }
  }

  bool accepted() const { return accepted_; }
  bool holdTicked() const { return hold_ && hold_->checked(); }

 protected:
  bool onCloseQuery() override {
    finish(false);
    return false;
  }

 private:
  static FormStyle style(const UpdateAnswer& answer, int offset, const Layout& layout, bool alone) {
    FormStyle s;
    s.className = L"TUpdateDialog";
    s.style = kStyle;
    s.exStyle = kExStyle | (answer.stayOnTop() ? WS_EX_TOPMOST : 0) | (alone ? WS_EX_APPWINDOW : 0);
    s.background = clWindow;
    s.clientWidth = layout.clientWidth;
    s.clientHeight = layout.clientHeight + (answer.hasNoticeArea() ? 40 - offset : 0);
    return s;
  }
  void finish(bool accepted) {
    accepted_ = accepted;
    hide();
  }

  CheckBox* hold_ = nullptr;
  bool accepted_ = false;
};

}  // namespace

UpdateDialogResult UpdateDialog(const UpdateAnswer& answer, const std::string& language, int layoutOffset) {
  const std::u16string message = UpdatePromptText(fromWide(utf8ToWide(language)), 0);
  Application& app = Application::instance();
  // On top of everything: with the main window hidden in the notification area the prompt stands
  // alone, with the program's icon and a taskbar button of its own.
  const bool alone = answer.stayOnTop() && !app.showMainForm;
  UniqueIcon smallIcon;  // outlives the dialog that shows it
  TUpdateDialog dialog(answer, language, layoutOffset, layoutFor(lines(message)), alone);
  HWND owner = alone ? nullptr : (app.mainForm() ? app.mainForm()->handle() : app.handle());
  dialog.createHandle(owner);
  if (alone) {
    const int size = ::GetSystemMetricsForDpi(SM_CXSMICON, static_cast<UINT>(dialog.dpi()));
    smallIcon.reset(static_cast<HICON>(
        ::LoadImageW(app.hinstance(), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
    ::SendMessageW(dialog.handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon.get()));
  }
  dialog.centerOnScreen();
  dialog.showModal();
  return {dialog.accepted(), dialog.holdTicked()};
}

}  // namespace quorvel
