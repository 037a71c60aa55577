/*
 * Drives the system OCR engine through hand-declared Windows Runtime interfaces. activate fetches
 * the engine's statics once, and GetAvailableLanguages lists the languages and caches each
 * ILanguage by tag. Picture copies a bitmap's pixels; Recognize turns them into a software bitmap,
 * starts the asynchronous recognition and arms a deadline timer. The completion handler and the
 * timer both post to the user-interface thread, where finish accepts only the first end whose
 * generation matches the running recognition. Callbacks reach the component through a weak
 * reference to State, so a post arriving after destruction is dropped. GetAvailableLanguages must
 * run before Recognize, which only searches that cache.
 */
#include "ocr/rt_ocr_win.h"

#include <objbase.h>
#include <wrl/client.h>

#include <atomic>
#include <cstring>

#include "ocr/winrt_abi_win.h"
#include "ocr/winrt_api_win.h"
#include "support/error.h"
#include "support/system_error_win.h"
#include "ui/application_win.h"
#include "support/scope_exit.h"

namespace quorvel {

using Microsoft::WRL::ComPtr;
using namespace winrt;

namespace {

// A failed query raises quorvel::Error instead of returning an empty pointer, so callers use the
// result without a further check.
template <class T>
ComPtr<T> queryInterface(IUnknown* from) {
  ComPtr<T> to;
  checkHresult(from->QueryInterface(iidOf<T>(), reinterpret_cast<void**>(to.GetAddressOf())),
               "The OCR engine answered an unexpected object");
  return to;
}

// Looks up the runtime class's factory as interface T; WinRtApi::get raises when the runtime's
// entry points are missing, and a failed lookup raises too.
template <class T>
ComPtr<T> activationFactory(const wchar_t* className) {
  ComPtr<T> factory;
  WinRtApi::get().activationFactory(className, iidOf<T>(), reinterpret_cast<void**>(factory.GetAddressOf()));
  return factory;
}

// Every failed engine call goes through here, so all share one message.
void check(HRESULT hr) {
  checkHresult(hr, "The OCR engine failed");
}

// Closes the object (which ends a bitmap buffer's lock) before it is released.
void close(IUnknown* object) {
  // An object that does not offer IClosable is left to its release alone; Close's own result is
  // not looked at.
  ComPtr<IClosable> closable;
  if (SUCCEEDED(
          object->QueryInterface(iidOf<IClosable>(), reinterpret_cast<void**>(closable.GetAddressOf()))))
    closable->Close();
}

// A name the language fails to give stays empty instead of failing the whole list; the one HString
// is reused, out() deleting the previous string each time.
TLanguage languageOf(ILanguage* language) {
  TLanguage entry;
  HString text;
  if (SUCCEEDED(language->get_DisplayName(text.out()))) entry.DisplayName = text.text();
  if (SUCCEEDED(language->get_LanguageTag(text.out()))) entry.LanguageTag = text.text();
  if (SUCCEEDED(language->get_NativeName(text.out()))) entry.NativeName = text.text();
  if (SUCCEEDED(language->get_Script(text.out()))) entry.Script = text.text();
  return entry;
}

// Everything the result holds, read on whatever thread the engine completes on (its objects are
// agile), so that only plain data crosses to the user-interface thread.
void readResult(IOcrResult* result, TOcrResult& out) {
  // Text and lines are required, and a failure raises, which Invoke turns into stError; the angle
  // and each line's words are optional and skipped when they cannot be read.
  HString text;
  check(result->get_Text(text.out()));
  out.Text = text.text();
  ComPtr<IReferenceDouble> angle;
  // A null reference means the engine gave no angle, and TextAngle stays empty.
  if (SUCCEEDED(result->get_TextAngle(angle.GetAddressOf())) && angle) {
    double value = 0;
    if (SUCCEEDED(angle->get_Value(&value))) out.TextAngle = value;
  }
  ComPtr<IVectorView<IOcrLine>> lines;
  check(result->get_Lines(lines.GetAddressOf()));
  UINT32 count = 0;
  // A null view counts as zero lines.
  if (lines) check(lines->get_Size(&count));
  for (UINT32 i = 0; i < count; ++i) {
    ComPtr<IOcrLine> line;
    check(lines->GetAt(i, line.GetAddressOf()));
    TOcrLine entry;
    check(line->get_Text(text.out()));
    entry.Text = text.text();
    ComPtr<IVectorView<IOcrWord>> words;
    UINT32 wordCount = 0;
    // A word that cannot be read is left out, so Words may hold fewer entries than the line's text
    // shows.
    if (SUCCEEDED(line->get_Words(words.GetAddressOf())) && words && SUCCEEDED(words->get_Size(&wordCount))) {
      for (UINT32 w = 0; w < wordCount; ++w) {
        ComPtr<IOcrWord> word;
        if (SUCCEEDED(words->GetAt(w, word.GetAddressOf())) && SUCCEEDED(word->get_Text(text.out())))
          entry.Words.push_back(text.text());
      }
    }
    out.Lines.push_back(std::move(entry));
  }
}

// A thread-pool timer, stopped (and its running callback waited for) when the owner goes.
class DeadlineTimer {
 public:
  // The timer's context is this object's address, so the object must stay where it is; copying is
  // deleted for that.
  explicit DeadlineTimer(std::function<void()> fire) : fire_(std::move(fire)) {
    timer_ = ::CreateThreadpoolTimer(&DeadlineTimer::callback, this, nullptr);
    if (!timer_) throwLastError("The recognition's deadline could not be set");
  }
  // Stopping first means no callback is still using fire_ when the timer is closed and the members
  // go.
  ~DeadlineTimer() {
    stop();
    ::CloseThreadpoolTimer(timer_);
  }
  DeadlineTimer(const DeadlineTimer&) = delete;
  DeadlineTimer& operator=(const DeadlineTimer&) = delete;
  void start(std::chrono::milliseconds after) {
    // Relative due times are negative, in 100 ns units.
    const LONGLONG due = -static_cast<LONGLONG>(after.count()) * 10000;
    // FILETIME takes the signed count split into low and high 32-bit halves; for 30000 ms, due is
    // -300000000, whose high half is all ones. Period and window 0 make it fire once.
    FILETIME ft{static_cast<DWORD>(due & 0xFFFFFFFF), static_cast<DWORD>(static_cast<ULONGLONG>(due) >> 32)};
    ::SetThreadpoolTimer(timer_, &ft, 0, 0);
  }
  // Cancels a pending expiry and, with TRUE, callbacks queued but not started, then waits for one
  // already running. Calling it on a timer that is not set is allowed; finish and Recognize's
  // failure path rely on that.
  void stop() {
    ::SetThreadpoolTimer(timer_, nullptr, 0, 0);
    ::WaitForThreadpoolTimerCallbacks(timer_, TRUE);
  }

 private:
  // Runs on a pool thread and calls the function the constructor was given.
  static void CALLBACK callback(PTP_CALLBACK_INSTANCE, void* self, PTP_TIMER) {
    static_cast<DeadlineTimer*>(self)->fire_();
  }
  std::function<void()> fire_;
  PTP_TIMER timer_ = nullptr;
};

}  // namespace

// What the recognition's callbacks reach, through a weak reference that dies with the component.
struct TRtOcr::State {
  // Read only after weak.lock() succeeds, which fails once the component has released state_.
  TRtOcr* owner;
};

// The engine's objects, kept between calls; touched on the user-interface thread only.
struct TRtOcr::Engine {
  ComPtr<IOcrEngineStatics> statics;
  // Rebuilt by each GetAvailableLanguages; when two entries share a tag, Recognize takes the last.
  std::vector<std::pair<std::wstring, ComPtr<ILanguage>>> languages;  // by tag
  // The running operation, kept so finish or the destructor can cancel it; reset when a
  // recognition ends.
  ComPtr<IAsyncOperationOcrResult> operation;
  std::unique_ptr<DeadlineTimer> deadline;
  // True from just before put_Completed until finish accepts an end.
  bool running = false;
  // Raised by each Recognize: a timeout posted for generation 3 that arrives after recognition 4
  // began is ignored by finish.
  unsigned generation = 0;  // the recognition that runs; late ends of older ones are dropped
};

namespace {

// The completion handler: agile (it may be called on any thread, and needs no marshalling back
// to the thread that started the recognition), so it only reads the result and hands it to the
// user-interface thread.
class CompletedHandler final : public AsyncOperationCompletedHandlerOcrResult {
 public:
  using Deliver = std::function<void(TOcrResult)>;
  // Starts with one reference, which the caller adopts with Attach. The free-threaded marshaler
  // lets the handler be called from any apartment without a proxy; if it cannot be made, only
  // IMarshal goes unanswered.
  explicit CompletedHandler(Deliver deliver) : deliver_(std::move(deliver)) {
    ::CoCreateFreeThreadedMarshaler(this, marshaler_.GetAddressOf());
  }
  // Answers IUnknown, the delegate interface and IAgileObject with itself, passes IMarshal to the
  // free-threaded marshaler and clears *out for anything else.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == iidOf<AsyncOperationCompletedHandlerOcrResult>() ||
        iid == kIidAgileObject) {
      *out = static_cast<AsyncOperationCompletedHandlerOcrResult*>(this);
      AddRef();
      return S_OK;
    }
    if (iid == IID_IMarshal && marshaler_) return marshaler_->QueryInterface(iid, out);
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  // The count is atomic because the engine may release the handler on its own thread; the last
  // release deletes it, which is why the destructor is private.
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  // A status other than completed or canceled is reported as stError, with the operation's error
  // code when IAsyncInfo can be reached.
  HRESULT STDMETHODCALLTYPE Invoke(IAsyncOperationOcrResult* operation, int status) override {
    TOcrResult result;
    try {
      if (status == AsyncCompleted) {
        ComPtr<IOcrResult> ocr;
        check(operation->GetResults(ocr.GetAddressOf()));
        // A success with no object counts as a failure, which the catch below turns into stError.
        if (!ocr) throw Error("The OCR engine answered no result");
        readResult(ocr.Get(), result);
        result.Status = stCompleted;
      } else {
        result.Status = status == AsyncCanceled ? stCanceled : stError;
        ComPtr<IAsyncInfo> info;
        if (SUCCEEDED(operation->QueryInterface(iidOf<IAsyncInfo>(),
                                                reinterpret_cast<void**>(info.GetAddressOf()))))
          info->get_ErrorCode(&result.ErrorCode);
      }
    } catch (const std::exception&) {
      // Lines already read are discarded, so a failed read never delivers half a result; E_FAIL
      // stands as the code because the exception carries none.
      result = TOcrResult{};
      result.Status = stError;
      result.ErrorCode = E_FAIL;
    }
    // Delivered once per Invoke, on whatever thread called it.
    deliver_(std::move(result));
    return S_OK;
  }

 private:
  ~CompletedHandler() = default;
  std::atomic<ULONG> refs_{1};
  Deliver deliver_;
  ComPtr<IUnknown> marshaler_;
};

}  // namespace

// Engine and timer are made up front, so Recognize only starts the timer. The timer's function
// captures `this` to read the generation and `weak` for the check made later on the user-interface
// thread.
TRtOcr::TRtOcr(std::chrono::milliseconds deadline)
    : state_(std::make_shared<State>(State{this})), engine_(std::make_unique<Engine>()), deadline_(deadline) {
  std::weak_ptr<State> weak = state_;
  engine_->deadline = std::make_unique<DeadlineTimer>([weak, this] {
    // On a pool thread: the user-interface thread decides, and only if the component still lives.
    const unsigned generation = engine_->generation;
    ui::Application::instance().post([weak, generation] {
      if (const auto state = weak.lock()) {
        TOcrResult result;
        result.Status = stError;
        // A timeout reaches OnCompleted in the same shape as an engine failure, told apart only by
        // ERROR_TIMEOUT.
        result.ErrorCode = HRESULT_FROM_WIN32(ERROR_TIMEOUT);
        state->owner->finish(generation, result);
      }
    });
  });
}

// Cancelling asks the engine to stop; a completion it still posts finds state_ gone and is
// dropped.
TRtOcr::~TRtOcr() {
  // The timer first: its callback reads the engine's generation.
  engine_->deadline.reset();
  if (engine_->operation) {
    ComPtr<IAsyncInfo> info;
    if (SUCCEEDED(engine_->operation->QueryInterface(iidOf<IAsyncInfo>(),
                                                     reinterpret_cast<void**>(info.GetAddressOf()))))
      info->Cancel();
  }
}

// A failed activation raises and leaves statics empty, so the next call tries again.
void TRtOcr::activate() {
  if (!engine_->statics)
    engine_->statics = activationFactory<IOcrEngineStatics>(L"Windows.Media.Ocr.OcrEngine");
}

// The limit is asked of the engine on each call, not cached.
std::uint32_t TRtOcr::MaxImageDimension() {
  activate();
  UINT32 limit = 0;
  check(engine_->statics->get_MaxImageDimension(&limit));
  // A zero answer raises instead of being returned, so callers always get at least 1.
  if (limit == 0) throw Error("The OCR engine does not tell the largest picture it takes");
  return limit;
}

// Rebuilds the tag cache that Recognize searches, keeping each ILanguage alive. If an entry fails
// midway, the caller gets an exception and the cache holds only the entries before it.
std::vector<TLanguage> TRtOcr::GetAvailableLanguages() {
  activate();
  ComPtr<IVectorView<ILanguage>> view;
  check(engine_->statics->get_AvailableRecognizerLanguages(view.GetAddressOf()));
  UINT32 count = 0;
  // A null view gives an empty list and an empty cache.
  if (view) check(view->get_Size(&count));
  std::vector<TLanguage> languages;
  engine_->languages.clear();
  for (UINT32 i = 0; i < count; ++i) {
    ComPtr<ILanguage> language;
    check(view->GetAt(i, language.GetAddressOf()));
    if (!language) throw Error("The OCR engine listed no language");
    languages.push_back(languageOf(language.Get()));
    engine_->languages.emplace_back(languages.back().LanguageTag, language);
  }
  return languages;
}

// Copies through view.row so that picture_ holds packed rows of exactly width * 4 bytes, whatever
// the bitmap's own layout; 100 x 50 pixels give 20000 bytes.
void TRtOcr::Picture(const ui::Bitmap& bitmap) {
  const ImageView view = bitmap.view();
  std::vector<uint8_t> copy(std::size_t(view.width) * std::size_t(view.height) * 4);
  for (int y = 0; y < view.height; ++y)
    std::memcpy(copy.data() + std::size_t(y) * std::size_t(view.width) * 4, view.row(y),
                std::size_t(view.width) * 4);
  // A recognition already running is not affected, since it works on its own software bitmap.
  picture_ = std::move(copy);
  width_ = view.width;
  height_ = view.height;
}

bool TRtOcr::Recognizing() const {
  return engine_->running;
}

namespace {

// The picture as a software bitmap, written through its locked buffer (released again before
// the engine may read it).
ComPtr<ISoftwareBitmap> softwareBitmap(const std::vector<uint8_t>& pixels, int width, int height) {
  // Premultiplied alpha with every alpha set to 255 leaves the colour bytes valid as they are. The
  // guard closes the reference and then the buffer before the bitmap is returned, and also when a
  // check below raises.
  const auto factory = activationFactory<ISoftwareBitmapFactory>(L"Windows.Graphics.Imaging.SoftwareBitmap");
  ComPtr<ISoftwareBitmap> bitmap;
  check(factory->CreateWithAlpha(PixelFormatBgra8, width, height, AlphaPremultiplied, bitmap.GetAddressOf()));
  if (!bitmap) throw Error("The OCR engine made no bitmap");
  ComPtr<IBitmapBuffer> buffer;
  check(bitmap->LockBuffer(AccessWrite, buffer.GetAddressOf()));
  BitmapPlaneDescription plane{};
  check(buffer->GetPlaneDescription(0, &plane));
  const auto memory = queryInterface<IMemoryBuffer>(buffer.Get());
  ComPtr<IMemoryBufferReference> reference;
  check(memory->CreateReference(reference.GetAddressOf()));
  const auto unlock = scopeExit([reference = reference.Get(), buffer = buffer.Get()] {
    close(reference);
    close(buffer);
  });
  const auto access = queryInterface<IMemoryBufferByteAccess>(reference.Get());
  BYTE* bytes = nullptr;
  UINT32 capacity = 0;
  check(access->GetBuffer(&bytes, &capacity));
  const std::size_t rowBytes = std::size_t(width) * 4;
  // The last row's end must fit the buffer: width 100, height 50, stride 400 and start 0 need 0 +
  // 400 * 49 + 400 = 20000 bytes of capacity.
  if (!bytes || plane.StartIndex < 0 || plane.Stride < int(rowBytes) ||
      std::size_t(plane.StartIndex) + std::size_t(plane.Stride) * std::size_t(height - 1) + rowBytes >
          capacity)
    throw Error("The OCR engine's bitmap is smaller than the picture");
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = pixels.data() + std::size_t(y) * rowBytes;
    // Rows land at the plane's stride, which may exceed rowBytes; the bytes between rows are left
    // as they are.
    BYTE* out = bytes + plane.StartIndex + std::size_t(y) * std::size_t(plane.Stride);
    // A capture's fourth byte means nothing: the engine gets opaque pixels.
    for (std::size_t x = 0; x < rowBytes; x += 4) {
      // Blue, green and red are copied unchanged.
      out[x] = in[x];
      out[x + 1] = in[x + 1];
      out[x + 2] = in[x + 2];
      out[x + 3] = 255;
    }
  }
  return bitmap;
}

}  // namespace

// Every check runs before any state changes, so a raise here leaves no recognition running.
// TryCreateFromLanguage may give no engine, and that also raises "Language not available".
void TRtOcr::Recognize(const TLanguage& language) {
  if (engine_->running) throw Error("Recognition already started");
  ComPtr<ILanguage> chosen;
  for (const auto& [tag, entry] : engine_->languages)
    if (tag == language.LanguageTag) chosen = entry;
  ComPtr<IOcrEngine> engine;
  if (chosen) check(engine_->statics->TryCreateFromLanguage(chosen.Get(), engine.GetAddressOf()));
  if (!engine) throw Error("Language not available");
  if (picture_.empty()) throw Error("There is no picture to recognise");
  const auto bitmap = softwareBitmap(picture_, width_, height_);
  ComPtr<IAsyncOperationOcrResult> operation;
  check(engine->RecognizeAsync(bitmap.Get(), operation.GetAddressOf()));
  if (!operation) throw Error("The OCR engine did not start");

  // Taken only once the operation exists, so a failure above uses no generation.
  const unsigned generation = ++engine_->generation;
  std::weak_ptr<State> weak = state_;
  ComPtr<CompletedHandler> handler;
  // Attach adopts the handler's first reference without adding another.
  handler.Attach(new CompletedHandler([weak, generation](TOcrResult result) {
    // The engine's thread, or this one when it had already finished: either way the result is
    // taken on the user-interface thread, after Recognize has returned.
    ui::Application::instance().post([weak, generation, result = std::move(result)] {
      if (const auto state = weak.lock()) state->owner->finish(generation, result);
    });
  }));
  // State and timer are set before put_Completed because the handler may run inside that call when
  // the operation has already finished; its post still runs after Recognize returns, and finish
  // needs running and the operation in place.
  engine_->running = true;
  engine_->operation = operation;
  engine_->deadline->start(deadline_);
  const HRESULT hr = operation->put_Completed(handler.Get());
  // Undone when the handler cannot be registered, so Recognizing is false again and no deadline is
  // pending when the error is raised.
  if (FAILED(hr)) {
    engine_->running = false;
    engine_->operation.Reset();
    engine_->deadline->stop();
    check(hr);
  }
}

// Accepts only the first end of the current recognition. The later of a timeout and a completion,
// or any end of an earlier generation, returns here: if generation 2 completes at 29.9 s, the
// timer's post for 2 then finds running false.
void TRtOcr::finish(unsigned generation, const TOcrResult& result) {
  if (!engine_->running || generation != engine_->generation) return;
  engine_->running = false;
  // Waits out a timer callback that is running, so none posts after this; one already posted is
  // dropped by the check above.
  engine_->deadline->stop();
  if (engine_->operation && result.Status != stCompleted) {
    // Given up at its deadline, or failed: asked to stop, and what it says afterwards is not heard.
    ComPtr<IAsyncInfo> info;
    if (SUCCEEDED(engine_->operation->QueryInterface(iidOf<IAsyncInfo>(),
                                                     reinterpret_cast<void**>(info.GetAddressOf()))))
      info->Cancel();
  }
  // Reset before OnCompleted, so the callback may call Recognize again from inside it.
  engine_->operation.Reset();
  if (OnCompleted) OnCompleted(*this, result);
}

}  // namespace quorvel
