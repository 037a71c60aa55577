#include <windows.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "support/tr_win.h"
#include "output/clipboard_image.h"
#include "encoders/png_writer.h"
#include "output/save_win.h"
#include "support/global_memory_win.h"
#include "support/handles_win.h"
#include "ui/application_win.h"
#include "ui/message_box_win.h"
#include "ui/window_class_win.h"

namespace quorvel {

namespace {

// Memory for the clipboard: ours until SetClipboardData takes it.
UniqueGlobal globalOf(std::size_t size, const std::function<void(uint8_t*)>& fill) {
  UniqueGlobal memory(::GlobalAlloc(GMEM_MOVEABLE, size));
  if (!memory) return memory;
  const GlobalLockScope lock(memory.get());
  if (!lock) return UniqueGlobal();
  fill(lock.as<uint8_t>());
  return memory;
}

UniqueGlobal dibOf(const ImageView& image) {
  return globalOf(dib24Size(image.width, image.height), [&](uint8_t* p) { writeDib24(image, p); });
}

UniqueGlobal pngOf(const ImageView& image) {
  const std::vector<uint8_t> png = encodePng(image);
  return globalOf(png.size(), [&](uint8_t* p) { std::memcpy(p, png.data(), png.size()); });
}

UINT pngFormat() {
  // PNG as well: browsers and office programs paste it losslessly and prefer it.
  static const UINT id = ::RegisterClipboardFormatW(L"PNG");
  return id;
}

// One format of the picture in memory for the clipboard; empty when it cannot be made.
UniqueGlobal formatOf(UINT format, const ImageView& image) {
  if (format == CF_DIB) return dibOf(image);
  if (format == pngFormat()) return pngOf(image);
  return UniqueGlobal();
}

// The clipboard, open for this scope. Another program may hold it for a moment (clipboard
// managers read every change), so opening is tried for about a tenth of a second.
class OpenClipboardScope {
 public:
  explicit OpenClipboardScope(HWND owner) {
    for (int attempt = 0; attempt < 10 && !open_; ++attempt) {
      if (attempt > 0) ::Sleep(10);
      open_ = ::OpenClipboard(owner) != FALSE;
    }
  }
  ~OpenClipboardScope() {
    if (open_) ::CloseClipboard();
  }
  OpenClipboardScope(const OpenClipboardScope&) = delete;
  OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
  explicit operator bool() const { return open_; }

 private:
  bool open_ = false;
};

struct Format {
  UINT id;
  UniqueGlobal data;
};

// Replaces the clipboard's contents with `formats`, all prepared beforehand so that the old
// contents are only given up when the new ones are ready. False when any step fails.
bool replaceClipboard(std::vector<Format>& formats) {
  for (const Format& f : formats)
    if (!f.id || !f.data) return false;
  const OpenClipboardScope clipboard(ui::Application::instance().handle());
  if (!clipboard || !::EmptyClipboard()) return false;
  for (Format& f : formats) {
    if (!::SetClipboardData(f.id, f.data.get())) return false;
    f.data.release();  // the clipboard owns it now
  }
  return true;
}

// The hidden window that owns the clipboard while it holds our picture, with the picture it still
// owes. Windows asks it for a format when a program pastes one (WM_RENDERFORMAT), for all of them
// before the window goes (WM_RENDERALLFORMATS, sent by DestroyWindow), and tells it when other
// contents replace ours (WM_DESTROYCLIPBOARD). Windows requires the window that announces a format
// without data to be the owner, that is the window the clipboard was opened with, and to live until
// it has rendered: so this one lives until the program ends (HandOverClipboard).
class ClipboardOwner {
 public:
  ClipboardOwner() {
    ui::ensureWindowClass(kClass, &wndProc);
    window_ = ui::createWindow(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE);
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  // Destroying the window makes Windows send WM_RENDERALLFORMATS: everything still owed is placed.
  ~ClipboardOwner() { ::DestroyWindow(window_); }
  ClipboardOwner(const ClipboardOwner&) = delete;
  ClipboardOwner& operator=(const ClipboardOwner&) = delete;

  HWND handle() const { return window_; }
  PromisedImage image;

 private:
  static constexpr wchar_t kClass[] = L"QuorvelClipboardOwner";

  // The clipboard as WM_RENDERALLFORMATS needs it: opened by this window, checked to be still ours.
  class Port : public ClipboardPort {
   public:
    explicit Port(HWND owner) : owner_(owner) {}
    bool open() override {
      clipboard_.emplace(owner_);
      return bool(*clipboard_);
    }
    bool stillOwner() override { return ::GetClipboardOwner() == owner_; }
    bool put(unsigned format, const ImageView& image) override { return place(format, image); }
    void close() override { clipboard_.reset(); }

   private:
    HWND owner_;
    std::optional<OpenClipboardScope> clipboard_;
  };

  // Makes `format` and hands it to the clipboard, which is open already (by the reader that asked,
  // or by WM_RENDERALLFORMATS).
  static bool place(UINT format, const ImageView& image) {
    UniqueGlobal data = formatOf(format, image);
    if (!data || !::SetClipboardData(format, data.get())) return false;
    data.release();  // the clipboard owns it now
    return true;
  }

  void onMessage(UINT msg, WPARAM wp) {
    switch (msg) {
      case WM_RENDERFORMAT:
        // The reader holds the clipboard open; the owner must not open it again.
        if (image.owes(UINT(wp)) && place(UINT(wp), image.view())) image.rendered(UINT(wp));
        break;
      case WM_RENDERALLFORMATS: {
        Port port(window_);
        image.renderAll(port);
        break;
      }
      case WM_DESTROYCLIPBOARD:
        image.drop();
        break;
      default:
        break;
    }
  }

  static LRESULT CALLBACK wndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    if (msg == WM_RENDERFORMAT || msg == WM_RENDERALLFORMATS || msg == WM_DESTROYCLIPBOARD) {
      if (auto* self = reinterpret_cast<ClipboardOwner*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
        try {
          self->onMessage(msg, wp);
        } catch (...) {  // a format that cannot be made is not placed; the reader gets none
        }
      }
      return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wp, lp);
  }

  HWND window_ = nullptr;
};

// The one owner, made with the first picture and kept until HandOverClipboard.
std::unique_ptr<ClipboardOwner>& clipboardOwner() {
  static std::unique_ptr<ClipboardOwner> owner;
  return owner;
}

void reportClipboardBusy() {
  ui::messageBox(tr(L"클립보드 사용을 방지하는 프로그램이 실행중입니다."),
                 tr(ui::Application::instance().title()),
                 MB_TOPMOST | MB_SETFOREGROUND | MB_ICONINFORMATION | MB_OK);
}

// Runs `put`; any failure is false, and nothing escapes.
template <class Put>
bool tryPut(Put put) {
  try {
    return put();
  } catch (...) {
    return false;
  }
}

// Runs `put` and turns any failure into the one notice.
template <class Put>
void putOnClipboard(Put put) {
  if (!tryPut(put)) reportClipboardBusy();
}

}  // namespace

bool PutBitmapOnClipboard(const ui::Bitmap& bitmap) {
  return tryPut([&] {
    // Announced at once, made when a program asks: the capture does not wait for encoders that
    // no one may need. The picture is copied, since the caller frees the bitmap.
    std::unique_ptr<ClipboardOwner>& owner = clipboardOwner();
    if (!owner) owner = std::make_unique<ClipboardOwner>();
    const UINT formats[] = {CF_DIB, pngFormat()};
    if (!formats[1]) return false;
    const OpenClipboardScope clipboard(owner->handle());
    // Emptying tells the former owner, this window too, to let its picture go.
    if (!clipboard || !::EmptyClipboard()) return false;
    owner->image.hold(bitmap.view(), {formats[0], formats[1]});
    for (UINT f : formats) {
      // A promise returns the null it was given on success too; only the error code tells.
      ::SetLastError(ERROR_SUCCESS);
      if (!::SetClipboardData(f, nullptr) && ::GetLastError() != ERROR_SUCCESS) {
        owner->image.drop();
        return false;
      }
    }
    return true;
  });
}

void HandOverClipboard() {
  clipboardOwner().reset();
}

void BitmapToClipboard(const ui::Bitmap& bitmap) {
  if (!PutBitmapOnClipboard(bitmap)) reportClipboardBusy();
}

void TextToClipboard(const std::wstring& text) {
  putOnClipboard([&] {
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    std::vector<Format> formats;
    formats.push_back(
        {CF_UNICODETEXT, globalOf(bytes, [&](uint8_t* p) { std::memcpy(p, text.c_str(), bytes); })});
    return replaceClipboard(formats);
  });
}

}  // namespace quorvel
