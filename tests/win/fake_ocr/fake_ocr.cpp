// The stand-in OCR engine (see fake_ocr.h).
#include <windows.h>
#include <winstring.h>
#include <wrl/client.h>

#include <atomic>
#include <functional>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fake_ocr.h"
#include "ocr/winrt_abi_win.h"

using Microsoft::WRL::ComPtr;
using namespace quorvel::winrt;

namespace {

// Reads the variable into a fixed 1024-character buffer. An unset or empty variable gives an empty
// string. So does a value of 1024 characters or more, because GetEnvironmentVariableW then returns
// the size it needs rather than a length, and that size fails the n < 1024 test.
std::wstring environment(const wchar_t* name) {
  wchar_t value[1024];
  const DWORD n = ::GetEnvironmentVariableW(name, value, 1024);
  return n > 0 && n < 1024 ? std::wstring(value, n) : std::wstring();
}

// Serialises appends from the caller's threads and from the detached completion threads in
// Operation, so that log lines do not interleave.
std::mutex logMutex;
// Logging is off unless the log variable names a file. The file is reopened for each line with
// OPEN_ALWAYS, which creates it when absent. The share flags let a test read or write it
// meanwhile. A failed open or write is silently dropped.
void log(const std::string& line) {
  const std::wstring path = environment(kFakeOcrLogVariable);
  if (path.empty()) return;
  std::lock_guard<std::mutex> lock(logMutex);
  HANDLE f = ::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  const std::string text = line + "\n";
  DWORD written = 0;
  ::WriteFile(f, text.data(), DWORD(text.size()), &written, nullptr);
  ::CloseHandle(f);
}

// Maps each UTF-16 unit on its own, so any non-ASCII character, and each half of a surrogate pair,
// becomes '?'.
std::string narrow(const std::wstring& s) {
  std::string out;
  for (wchar_t c : s) out += c < 128 ? char(c) : '?';
  return out;
}

// The caller owns the returned HSTRING. Failure is not reported and leaves it null.
HSTRING makeString(const std::wstring& s) {
  HSTRING h = nullptr;
  ::WindowsCreateString(s.c_str(), UINT32(s.size()), &h);
  return h;
}

// Converted once at load time from the shared IID table, for Impl::QueryInterface to compare
// against.
const IID kIInspectable = toIid(quorvel::winrt_iids::IInspectable);

// One WinRT interface with reference counting; `other` answers the interfaces it hands out as
// separate objects.
template <class I>
class Impl : public I {
 public:
  virtual ~Impl() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == kIInspectable || iid == iidOf<I>() || iid == kIidAgileObject) {
      *out = static_cast<I*>(this);
      this->AddRef();
      return S_OK;
    }
    *out = nullptr;
    return other(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  // The object deletes itself when the last reference goes, so no pointer to it may be used after
  // its final Release.
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  // Reports no IIDs and no class name. Neither out pointer is checked.
  HRESULT STDMETHODCALLTYPE GetIids(ULONG* count, IID** iids) override {
    *count = 0;
    *iids = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING* name) override {
    *name = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel* level) override {
    *level = BaseTrust;
    return S_OK;
  }

 protected:
  // Default for classes whose only interface is I.
  virtual HRESULT other(REFIID, void**) { return E_NOINTERFACE; }

 private:
  // Starts at 1: the creating `new` already owns one reference. Callers therefore either pass it
  // straight out, as the factory methods do, or adopt it with ComPtr::Attach. Wrapping it with a
  // ComPtr constructor would add a second reference.
  std::atomic<ULONG> refs_{1};
};

template <class T, class... A>
T* make(A&&... args) {
  // Returns with the single creation reference, ready for handOut.
  return new T(std::forward<A>(args)...);
}

// Passes that reference to the caller without AddRef. This is correct only for an object just made
// with make or new.
template <class I>
HRESULT handOut(Impl<I>* object, void** out) {
  *out = static_cast<I*>(object);
  return S_OK;
}

// Each Close call runs the optional callback again. Without a callback, closing does nothing.
class Closable : public Impl<IClosable> {
 public:
  explicit Closable(std::function<void()> onClose = {}) : onClose_(std::move(onClose)) {}
  HRESULT STDMETHODCALLTYPE Close() override {
    if (onClose_) onClose_();
    return S_OK;
  }

 private:
  std::function<void()> onClose_;
};

template <class Item>
class VectorView : public Impl<IVectorView<Item>> {
 public:
  // Holds its own references. GetAt hands out an extra one through CopyTo.
  explicit VectorView(std::vector<ComPtr<Item>> items) : items_(std::move(items)) {}
  HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, Item** item) override {
    // Indexes from 0 to size - 1. Anything past the end is refused rather than read.
    if (index >= items_.size()) return HRESULT(0x8000000B);  // E_BOUNDS
    return items_[index].CopyTo(item);
  }
  HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) override {
    *size = UINT32(items_.size());
    return S_OK;
  }
  // Always reports the item as not found, and GetMany is not implemented. Callers must walk the
  // view with get_Size and GetAt.
  HRESULT STDMETHODCALLTYPE IndexOf(Item*, UINT32* index, boolean* found) override {
    *index = 0;
    *found = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMany(UINT32, UINT32, Item**, UINT32* actual) override {
    *actual = 0;
    return E_NOTIMPL;
  }

 private:
  std::vector<ComPtr<Item>> items_;
};

class Language : public Impl<ILanguage> {
 public:
  // The display and native names are the same string. get_Script answers "Latn" for every
  // language, "ko" included.
  Language(std::wstring tag, std::wstring name) : tag_(std::move(tag)), name_(std::move(name)) {}
  HRESULT STDMETHODCALLTYPE get_LanguageTag(HSTRING* v) override { return *v = makeString(tag_), S_OK; }
  HRESULT STDMETHODCALLTYPE get_DisplayName(HSTRING* v) override { return *v = makeString(name_), S_OK; }
  HRESULT STDMETHODCALLTYPE get_NativeName(HSTRING* v) override { return *v = makeString(name_), S_OK; }
  HRESULT STDMETHODCALLTYPE get_Script(HSTRING* v) override { return *v = makeString(L"Latn"), S_OK; }
  const std::wstring& tag() const { return tag_; }

 private:
  std::wstring tag_, name_;
};

// The pixels of a software bitmap: rows farther apart than the picture is wide, after a few
// leading bytes, as a real buffer may lay them out.
struct Pixels {
  // start is the count of leading bytes before row 0. stride is set by SoftwareBitmap to width * 4
  // + 12. Pixel (x, y) sits at start + y * stride + x * 4, in B, G, R, A order.
  int width = 0, height = 0, start = 8, stride = 0;
  std::vector<BYTE> bytes;
  // Shared through shared_ptr by the bitmap and all of its buffers. It is set while a BitmapBuffer
  // is open and cleared only by that buffer's Close.
  bool locked = false;
};

// A classic COM interface, not IInspectable. It is reached from a Reference through
// QueryInterface.
class ByteAccess : public IMemoryBufferByteAccess {
 public:
  explicit ByteAccess(std::shared_ptr<Pixels> p) : pixels_(std::move(p)) {}
  virtual ~ByteAccess() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == iidOf<IMemoryBufferByteAccess>()) {
      *out = static_cast<IMemoryBufferByteAccess*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  // Returns the whole vector, leading bytes included, so a reader must add the plane's start.
  // Example: for a 10 x 2 bitmap, stride = 52, capacity = 8 + 104 = 112, and pixel (3, 1) begins
  // at 8 + 52 + 12 = 72.
  HRESULT STDMETHODCALLTYPE GetBuffer(BYTE** value, UINT32* capacity) override {
    *value = pixels_->bytes.data();
    *capacity = UINT32(pixels_->bytes.size());
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
  std::shared_ptr<Pixels> pixels_;
};

class Reference : public Impl<IMemoryBufferReference> {
 public:
  explicit Reference(std::shared_ptr<Pixels> p) : pixels_(std::move(p)) {}
  HRESULT STDMETHODCALLTYPE get_Capacity(UINT32* v) override {
    return *v = UINT32(pixels_->bytes.size()), S_OK;
  }
  // The Closed event is accepted but never raised. Every cookie is 1.
  HRESULT STDMETHODCALLTYPE add_Closed(IUnknown*, EventRegistrationToken* cookie) override {
    cookie->value = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE remove_Closed(EventRegistrationToken) override { return S_OK; }

 protected:
  // Each query builds a new ByteAccess over the same pixels. The IClosable it hands out has no
  // callback, so closing a reference does not unlock the bitmap.
  HRESULT other(REFIID iid, void** out) override {
    if (iid == iidOf<IMemoryBufferByteAccess>())
      return *out = static_cast<IMemoryBufferByteAccess*>(new ByteAccess(pixels_)), S_OK;
    if (iid == iidOf<IClosable>()) return handOut(make<Closable>(), out);
    return E_NOINTERFACE;
  }

 private:
  std::shared_ptr<Pixels> pixels_;
};

class MemoryBuffer : public Impl<IMemoryBuffer> {
 public:
  explicit MemoryBuffer(std::shared_ptr<Pixels> p) : pixels_(std::move(p)) {}
  // Every reference shares the one pixel store. Writes through any of them land in the bitmap.
  HRESULT STDMETHODCALLTYPE CreateReference(IMemoryBufferReference** r) override {
    *r = new Reference(pixels_);
    return S_OK;
  }

 private:
  std::shared_ptr<Pixels> pixels_;
};

class BitmapBuffer : public Impl<IBitmapBuffer> {
 public:
  // Built only by SoftwareBitmap::LockBuffer. Only Close on the IClosable it hands out clears the
  // lock. Releasing the buffer without closing it leaves the bitmap locked, so any later
  // LockBuffer or RecognizeAsync call returns E_ACCESSDENIED.
  explicit BitmapBuffer(std::shared_ptr<Pixels> p) : pixels_(std::move(p)) { pixels_->locked = true; }
  HRESULT STDMETHODCALLTYPE GetPlaneCount(INT32* v) override { return *v = 1, S_OK; }
  // There is a single plane. The fields follow BitmapPlaneDescription's order: start index, width,
  // height, stride.
  HRESULT STDMETHODCALLTYPE GetPlaneDescription(INT32 index, BitmapPlaneDescription* d) override {
    if (index != 0) return E_INVALIDARG;
    *d = {pixels_->start, pixels_->width, pixels_->height, pixels_->stride};
    return S_OK;
  }

 protected:
  HRESULT other(REFIID iid, void** out) override {
    if (iid == iidOf<IMemoryBuffer>()) return handOut(make<MemoryBuffer>(pixels_), out);
    if (iid == iidOf<IClosable>()) {
      // The lambda owns a copy of the shared_ptr, so the closable still reaches the pixels after
      // this buffer is released.
      auto pixels = pixels_;
      return handOut(make<Closable>([pixels] { pixels->locked = false; }), out);
    }
    return E_NOINTERFACE;
  }

 private:
  std::shared_ptr<Pixels> pixels_;
};

class SoftwareBitmap : public Impl<ISoftwareBitmap> {
 public:
  // Bytes are zero-filled. A fresh bitmap therefore reads as black with zero alpha. Example: 100 x
  // 3 gives stride 412 and 8 + 1236 = 1244 bytes.
  SoftwareBitmap(int width, int height) : pixels_(std::make_shared<Pixels>()) {
    pixels_->width = width;
    pixels_->height = height;
    pixels_->stride = width * 4 + 12;
    pixels_->bytes.assign(std::size_t(pixels_->start) + std::size_t(pixels_->stride) * std::size_t(height),
                          0);
  }
  const Pixels& pixels() const { return *pixels_; }
  HRESULT STDMETHODCALLTYPE get_BitmapPixelFormat(int* v) override { return *v = PixelFormatBgra8, S_OK; }
  HRESULT STDMETHODCALLTYPE get_BitmapAlphaMode(int* v) override { return *v = AlphaPremultiplied, S_OK; }
  HRESULT STDMETHODCALLTYPE get_PixelWidth(INT32* v) override { return *v = pixels_->width, S_OK; }
  HRESULT STDMETHODCALLTYPE get_PixelHeight(INT32* v) override { return *v = pixels_->height, S_OK; }
  HRESULT STDMETHODCALLTYPE get_IsReadOnly(boolean* v) override { return *v = 0, S_OK; }
  HRESULT STDMETHODCALLTYPE put_DpiX(DOUBLE) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_DpiX(DOUBLE* v) override { return *v = 96, S_OK; }
  HRESULT STDMETHODCALLTYPE put_DpiY(DOUBLE) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_DpiY(DOUBLE* v) override { return *v = 96, S_OK; }
  // The access mode is ignored. Only one buffer may be open at a time, and a second lock attempt
  // before Close is refused.
  HRESULT STDMETHODCALLTYPE LockBuffer(int, IBitmapBuffer** value) override {
    if (pixels_->locked) return E_ACCESSDENIED;
    *value = new BitmapBuffer(pixels_);
    return S_OK;
  }
  // Copies and read-only views are not supported. Callers must write pixels through LockBuffer.
  HRESULT STDMETHODCALLTYPE CopyTo(ISoftwareBitmap*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyFromBuffer(IInspectable*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyToBuffer(IInspectable*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetReadOnlyView(ISoftwareBitmap**) override { return E_NOTIMPL; }

 protected:
  HRESULT other(REFIID iid, void** out) override {
    // Closing the bitmap has no effect on its pixels or its lock.
    if (iid == iidOf<IClosable>()) return handOut(make<Closable>(), out);
    return E_NOINTERFACE;
  }

 private:
  std::shared_ptr<Pixels> pixels_;
};

class BitmapFactory : public Impl<ISoftwareBitmapFactory> {
 public:
  HRESULT STDMETHODCALLTYPE Create(int format, INT32 w, INT32 h, ISoftwareBitmap** v) override {
    return CreateWithAlpha(format, w, h, AlphaPremultiplied, v);
  }
  HRESULT STDMETHODCALLTYPE CreateWithAlpha(int format, INT32 w, INT32 h, int, ISoftwareBitmap** v) override {
    // Only Bgra8 at a positive size is accepted. The requested alpha mode is ignored:
    // get_BitmapAlphaMode always answers premultiplied.
    if (format != PixelFormatBgra8 || w <= 0 || h <= 0) return E_INVALIDARG;
    *v = new SoftwareBitmap(w, h);
    return S_OK;
  }
};

class Word : public Impl<IOcrWord> {
 public:
  explicit Word(std::wstring text) : text_(std::move(text)) {}
  // Every word reports an empty rectangle at the origin.
  HRESULT STDMETHODCALLTYPE get_BoundingRect(Rect* r) override { return *r = Rect{0, 0, 0, 0}, S_OK; }
  HRESULT STDMETHODCALLTYPE get_Text(HSTRING* v) override { return *v = makeString(text_), S_OK; }

 private:
  std::wstring text_;
};

class Line : public Impl<IOcrLine> {
 public:
  explicit Line(std::wstring text) : text_(std::move(text)) {}
  // Splits on each single space. Example: "ab c" gives "ab" and then "c", with at ending at 5,
  // past the length of 4. Two spaces in a row produce an empty word, and an empty line produces
  // one empty word.
  HRESULT STDMETHODCALLTYPE get_Words(IVectorView<IOcrWord>** v) override {
    std::vector<ComPtr<IOcrWord>> words;
    std::size_t at = 0;
    while (at <= text_.size()) {
      const std::size_t space = std::min(text_.find(L' ', at), text_.size());
      ComPtr<IOcrWord> word;
      word.Attach(new Word(text_.substr(at, space - at)));
      words.push_back(word);
      at = space + 1;
    }
    *v = new VectorView<IOcrWord>(std::move(words));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Text(HSTRING* v) override { return *v = makeString(text_), S_OK; }

 private:
  std::wstring text_;
};

class Result : public Impl<IOcrResult> {
 public:
  explicit Result(std::vector<std::wstring> lines) : lines_(std::move(lines)) {}
  // Builds fresh Line objects on every call from the stored texts.
  HRESULT STDMETHODCALLTYPE get_Lines(IVectorView<IOcrLine>** v) override {
    std::vector<ComPtr<IOcrLine>> lines;
    for (const auto& text : lines_) {
      ComPtr<IOcrLine> line;
      line.Attach(new Line(text));
      lines.push_back(line);
    }
    *v = new VectorView<IOcrLine>(std::move(lines));
    return S_OK;
  }
  // A null angle means none was detected.
  HRESULT STDMETHODCALLTYPE get_TextAngle(IReferenceDouble** v) override { return *v = nullptr, S_OK; }
  // Joins the lines with single spaces. No lines gives an empty string.
  HRESULT STDMETHODCALLTYPE get_Text(HSTRING* v) override {
    std::wstring all;
    for (const auto& line : lines_) all += (all.empty() ? L"" : L" ") + line;
    return *v = makeString(all), S_OK;
  }

 private:
  std::vector<std::wstring> lines_;
};

class Operation;

class AsyncInfo : public Impl<IAsyncInfo> {
 public:
  // A fixed snapshot of the status, taken when Operation is queried for IAsyncInfo.
  AsyncInfo(int status, HRESULT error) : status_(status), error_(error) {}
  HRESULT STDMETHODCALLTYPE get_Id(UINT32* id) override { return *id = 1, S_OK; }
  HRESULT STDMETHODCALLTYPE get_Status(int* s) override { return *s = status_, S_OK; }
  HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* e) override { return *e = error_, S_OK; }
  // Only logs. The status stays the same, and a pending completion still runs.
  HRESULT STDMETHODCALLTYPE Cancel() override {
    log("cancel");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }

 private:
  int status_;
  HRESULT error_;
};

// Completes from a thread of its own once the handler is set, as the system's engine does.
class Operation : public Impl<IAsyncOperationOcrResult> {
 public:
  Operation(std::wstring mode, std::vector<std::wstring> lines)
      : mode_(std::move(mode)), lines_(std::move(lines)) {}
  // A handler may be set once. In "never" mode it is stored but never called, so the operation
  // stays started. Every other mode, including an empty one, invokes it on a new detached thread.
  // "error" mode reports AsyncError and every other mode AsyncCompleted.
  HRESULT STDMETHODCALLTYPE put_Completed(AsyncOperationCompletedHandlerOcrResult* handler) override {
    if (!handler) return E_POINTER;
    if (handler_) return HRESULT(0x80000018);  // E_ILLEGAL_DELEGATE_ASSIGNMENT
    handler_ = handler;
    if (mode_ == L"never") return S_OK;
    // self and h hold references for the thread, so the operation and handler outlive this call
    // until Invoke returns.
    ComPtr<IAsyncOperationOcrResult> self(this);
    ComPtr<AsyncOperationCompletedHandlerOcrResult> h(handler);
    const int status = mode_ == L"error" ? AsyncError : AsyncCompleted;
    std::thread([self, h, status] {
      log("invoke-thread " + std::to_string(::GetCurrentThreadId()));
      h->Invoke(self.Get(), status);
    }).detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Completed(AsyncOperationCompletedHandlerOcrResult** h) override {
    return handler_.CopyTo(h);
  }
  // Only "error" mode fails. Otherwise a new Result is built from the lines recognised when the
  // operation was created, even in "never" mode.
  HRESULT STDMETHODCALLTYPE GetResults(IOcrResult** results) override {
    if (mode_ == L"error") return E_FAIL;
    *results = new Result(lines_);
    return S_OK;
  }

 protected:
  // The status is chosen by mode: error gives AsyncError with E_FAIL, never gives AsyncStarted,
  // and anything else gives AsyncCompleted with S_OK.
  HRESULT other(REFIID iid, void** out) override {
    if (iid == iidOf<IAsyncInfo>())
      return handOut(make<AsyncInfo>(mode_ == L"error"   ? AsyncError
                                     : mode_ == L"never" ? AsyncStarted
                                                         : AsyncCompleted,
                                     mode_ == L"error" ? E_FAIL : S_OK),
                     out);
    return E_NOINTERFACE;
  }

 private:
  std::wstring mode_;
  std::vector<std::wstring> lines_;
  ComPtr<AsyncOperationCompletedHandlerOcrResult> handler_;
};

// Bands of at least three identical rows of one colour, from the top down.
std::vector<std::wstring> recognise(const Pixels& p) {
  std::vector<std::wstring> lines;
  // Builds a row's colour as 0xRRGGBB from its first pixel, ignoring alpha. It returns false as
  // soon as any later pixel differs, so a width-1 row is always uniform.
  auto rowColour = [&](int y, uint32_t& colour) {
    const BYTE* row = p.bytes.data() + p.start + std::size_t(y) * std::size_t(p.stride);
    colour = uint32_t(row[2]) << 16 | uint32_t(row[1]) << 8 | row[0];
    for (int x = 1; x < p.width; ++x)
      if ((uint32_t(row[x * 4 + 2]) << 16 | uint32_t(row[x * 4 + 1]) << 8 | row[x * 4]) != colour)
        return false;
    return true;
  };
  int y = 0;
  while (y < p.height) {
    uint32_t colour = 0;
    // Rows that are not uniform are stepped over one at a time.
    if (!rowColour(y, colour)) {
      ++y;
      continue;
    }
    int end = y + 1;
    uint32_t next = 0;
    while (end < p.height && rowColour(end, next) && next == colour) ++end;
    // Runs of one or two rows are dropped, but still skipped whole. Example: a 40-wide band of
    // colour 0x123456 over rows 10 to 14 becomes "123456 40x5".
    if (end - y >= 3) {
      wchar_t text[64];
      std::swprintf(text, 64, L"%06x %dx%d", unsigned(colour), p.width, end - y);
      lines.push_back(text);
    }
    y = end;
  }
  return lines;
}

// The largest width and height the engine takes: the system's engine says 2600 on Windows 10 and
// 11; a test may set another.
UINT32 maxImageDimension() {
  // Read afresh on every call, so a test may change it between calls. An unset, non-numeric or
  // zero value falls back to the built-in default.
  const std::wstring text = environment(kFakeOcrMaxDimensionVariable);
  const unsigned long value = text.empty() ? 0 : std::wcstoul(text.c_str(), nullptr, 10);
  return value > 0 ? UINT32(value) : kFakeOcrDefaultMaxDimension;
}

// Fails the way the system's engine refuses a picture: an invalid argument, with its own text
// attached to the error for whoever reads the error information.
HRESULT originateError(HRESULT error, const wchar_t* message) {
  using OriginateFn = BOOL(WINAPI*)(HRESULT, HSTRING);
  // Looks up RoOriginateError only if combase is already loaded. Without it, the error comes back
  // with no message attached.
  if (HMODULE combase = ::GetModuleHandleW(L"combase.dll")) {
    if (auto originate = reinterpret_cast<OriginateFn>(
            reinterpret_cast<void*>(::GetProcAddress(combase, "RoOriginateError")))) {
      HSTRING text = makeString(message);
      originate(error, text);
      ::WindowsDeleteString(text);
    }
  }
  return error;
}

class Engine : public Impl<IOcrEngine> {
 public:
  explicit Engine(ComPtr<ILanguage> language) : language_(std::move(language)) {}
  HRESULT STDMETHODCALLTYPE RecognizeAsync(ISoftwareBitmap* bitmap,
                                           IAsyncOperationOcrResult** result) override {
    // The lock check comes first, so a locked bitmap is refused even when it is also oversized.
    if (!bitmap) return E_POINTER;
    // Only our own bitmaps reach us; one still locked for writing is refused, as the system does.
    const auto* ours = static_cast<SoftwareBitmap*>(bitmap);
    if (ours->pixels().locked) return E_ACCESSDENIED;
    const UINT32 limit = maxImageDimension();
    // Each dimension may equal the limit. Example: with a limit of 2600, 2600 x 100 is accepted
    // and 2601 x 100 is refused.
    if (UINT32(ours->pixels().width) > limit || UINT32(ours->pixels().height) > limit) {
      log("refuse " + std::to_string(ours->pixels().width) + "x" + std::to_string(ours->pixels().height) +
          " limit " + std::to_string(limit));
      *result = nullptr;
      return originateError(E_INVALIDARG, L"Image dimensions are too large! Check MaxImageDimension");
    }
    HSTRING tag = nullptr;
    // The engine always holds one of EngineStatics's own Language objects, so the tag logged is a
    // tag from that list.
    language_->get_LanguageTag(&tag);
    UINT32 n = 0;
    const wchar_t* raw = ::WindowsGetStringRawBuffer(tag, &n);
    log("recognize " + std::to_string(ours->pixels().width) + "x" + std::to_string(ours->pixels().height) +
        " " + narrow(std::wstring(raw, n)));
    ::WindowsDeleteString(tag);
    *result = new Operation(environment(kFakeOcrModeVariable), recognise(ours->pixels()));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_RecognizerLanguage(ILanguage** v) override { return language_.CopyTo(v); }

 private:
  ComPtr<ILanguage> language_;
};

class EngineStatics : public Impl<IOcrEngineStatics> {
 public:
  // en-US comes first, which makes it the engine chosen from the user's profile languages.
  EngineStatics() {
    for (const auto& [tag, name] :
         {std::pair{L"en-US", L"English (United States)"}, std::pair{L"ko", L"Korean"}}) {
      ComPtr<ILanguage> language;
      language.Attach(new Language(tag, name));
      languages_.push_back(language);
    }
  }
  // Logs each query, letting a test see whether the limit was asked for.
  HRESULT STDMETHODCALLTYPE get_MaxImageDimension(UINT32* v) override {
    *v = maxImageDimension();
    log("max-image-dimension " + std::to_string(*v));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AvailableRecognizerLanguages(IVectorView<ILanguage>** v) override {
    *v = new VectorView<ILanguage>(languages_);
    return S_OK;
  }
  // Tags are compared exactly and case-sensitively, so "en-us" is not supported.
  HRESULT STDMETHODCALLTYPE IsLanguageSupported(ILanguage* language, boolean* result) override {
    *result = find(language) != nullptr;
    return S_OK;
  }
  // An unsupported or null language still returns S_OK, with a null engine that the caller must
  // check.
  HRESULT STDMETHODCALLTYPE TryCreateFromLanguage(ILanguage* language, IOcrEngine** result) override {
    ComPtr<ILanguage> ours = find(language);
    *result = ours ? new Engine(ours) : nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TryCreateFromUserProfileLanguages(IOcrEngine** result) override {
    *result = new Engine(languages_[0]);
    return S_OK;
  }

 private:
  // Returns this object's own Language for the caller's tag, not the caller's object.
  ComPtr<ILanguage> find(ILanguage* language) {
    if (!language) return nullptr;
    HSTRING tag = nullptr;
    language->get_LanguageTag(&tag);
    UINT32 n = 0;
    const wchar_t* raw = ::WindowsGetStringRawBuffer(tag, &n);
    const std::wstring wanted(raw ? raw : L"", n);
    ::WindowsDeleteString(tag);
    for (const auto& l : languages_)
      if (static_cast<Language*>(l.Get())->tag() == wanted) return l;
    return nullptr;
  }
  std::vector<ComPtr<ILanguage>> languages_;
};

class ActivationFactory : public Impl<quorvel::winrt::IActivationFactory> {
 public:
  explicit ActivationFactory(std::wstring name) : name_(std::move(name)) {}
  // There are no instances, only statics.
  HRESULT STDMETHODCALLTYPE ActivateInstance(IInspectable** instance) override {
    *instance = nullptr;
    return E_NOTIMPL;
  }

 protected:
  // Each query builds a new statics or bitmap factory. Any other pairing of class and interface is
  // refused.
  HRESULT other(REFIID iid, void** out) override {
    if (name_ == L"Windows.Media.Ocr.OcrEngine" && iid == iidOf<IOcrEngineStatics>())
      return handOut(make<EngineStatics>(), out);
    if (name_ == L"Windows.Graphics.Imaging.SoftwareBitmap" && iid == iidOf<ISoftwareBitmapFactory>())
      return handOut(make<BitmapFactory>(), out);
    return E_NOINTERFACE;
  }

 private:
  std::wstring name_;
};

}  // namespace

extern "C" __declspec(dllexport) HRESULT WINAPI
    DllGetActivationFactory(HSTRING classId, quorvel::winrt::IActivationFactory** factory) {
  // A null or unknown class id yields REGDB_E_CLASSNOTREG with a null factory. Only the two class
  // names below are served.
  if (!factory) return E_POINTER;
  UINT32 n = 0;
  const wchar_t* raw = ::WindowsGetStringRawBuffer(classId, &n);
  const std::wstring name(raw ? raw : L"", n);
  if (name != L"Windows.Media.Ocr.OcrEngine" && name != L"Windows.Graphics.Imaging.SoftwareBitmap") {
    *factory = nullptr;
    return REGDB_E_CLASSNOTREG;
  }
  *factory = new ActivationFactory(name);
  return S_OK;
}
