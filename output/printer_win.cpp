#include <windows.h>
#include <winspool.h>

#include <string>
#include <utility>

#include "output/print_scale.h"

#include "support/dib_info_win.h"
#include "output/save_win.h"
#include "support/error.h"
#include "support/handles_win.h"
#include "support/system_error_win.h"
#include "support/wide_strings_win.h"

namespace quorvel {

namespace {

[[noreturn]] void fail(DWORD code, const std::string& context = {}) {
  throwSystemError(code ? code : ERROR_GEN_FAILURE, context);
}

std::wstring defaultPrinter() {
  DWORD size = 0;
  ::GetDefaultPrinterW(nullptr, &size);
  DWORD err = ::GetLastError();
  if (size > 0) {
    std::wstring name(size, L'\0');
    if (::GetDefaultPrinterW(name.data(), &size)) {
      name.resize(name.find(L'\0') == std::wstring::npos ? name.size() : name.find(L'\0'));
      return name;
    }
    err = ::GetLastError();
  }
  if (err == ERROR_FILE_NOT_FOUND || err == ERROR_INVALID_NAME)
    throw Error("There is no default printer: choose one in the Windows printer settings.");
  fail(err);
}

// One document of one page. Once started, it is ended on every path, so that a failure while
// drawing never leaves the printer waiting for the rest of the job.
class PrintJob {
 public:
  PrintJob(HDC dc, const std::wstring& name, std::string context) : dc_(dc), context_(std::move(context)) {
    DOCINFOW doc{};
    doc.cbSize = sizeof(doc);
    // The name the print queue shows. Some print systems take a job without one to its end and
    // then drop it (Wine's fails EndDoc with an invalid handle), so the job always has one.
    doc.lpszDocName = name.c_str();
    if (::StartDocW(dc_, &doc) <= 0) fail(::GetLastError(), context_);
    if (::StartPage(dc_) <= 0) {
      const DWORD err = ::GetLastError();
      ::EndDoc(dc_);
      fail(err, context_);
    }
  }
  ~PrintJob() {
    if (!ended_) {
      ::EndPage(dc_);
      ::EndDoc(dc_);
    }
  }
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  void end() {
    ended_ = true;
    const bool page = ::EndPage(dc_) > 0;
    const DWORD err = ::GetLastError();
    // Many print systems take the job only here, and a refusal surfaces here.
    if (::EndDoc(dc_) <= 0) fail(::GetLastError(), context_);
    if (!page) fail(err, context_);
  }

 private:
  HDC dc_;
  std::string context_;
  bool ended_ = false;
};

}  // namespace

void BitmapToPrinter(const ui::Bitmap& bitmap, int pixelsPerInch, const std::wstring& documentName) {
  const std::wstring printer = defaultPrinter();
  const std::string context = "Printing on \"" + wideToUtf8(printer) + "\" failed";
  const UniqueMemDc dc(::CreateDCW(L"WINSPOOL", printer.c_str(), nullptr, nullptr));
  if (!dc) fail(::GetLastError(), context);
  const ImageView image = bitmap.view();
  // Device coordinates start at the printable area's top-left corner.
  const PrintSize size =
      printSize(image.width, image.height, pixelsPerInch, ::GetDeviceCaps(dc.get(), LOGPIXELSX),
                ::GetDeviceCaps(dc.get(), LOGPIXELSY), ::GetDeviceCaps(dc.get(), HORZRES),
                ::GetDeviceCaps(dc.get(), VERTRES));

  PrintJob job(dc.get(), documentName, context);
  if (size.width > 0 && size.height > 0) {
    if (size.shrunk) {
      // Several pixels to one dot: averaged rather than some of them dropped.
      ::SetStretchBltMode(dc.get(), HALFTONE);
      ::SetBrushOrgEx(dc.get(), 0, 0, nullptr);
    }
    const BITMAPINFO info = topDownDibInfo(image.width, image.height);
    const int drawn = ::StretchDIBits(dc.get(), 0, 0, size.width, size.height, 0, 0, image.width,
                                      image.height, image.bgra, &info, DIB_RGB_COLORS, SRCCOPY);
    if (drawn <= 0)
      fail(::GetLastError(), context);  // 0, or GDI_ERROR as a signed count; the job still ends first
  }
  job.end();
}

}  // namespace quorvel
