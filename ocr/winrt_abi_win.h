/*
 * Gives the program the Windows Runtime types it calls: structs and enums laid out as the runtime
 * lays them out, and abstract interfaces called through ComPtr by vtable slot. Every declared
 * method, called or not, holds the methods after it at their places, so a slot can be neither
 * dropped nor reordered. iidOf<T> maps each interface to its identifier, which toIid builds from a
 * Guid constant in winrt_ocr_iids.h.
 */
#pragma once
// The Windows Runtime interfaces of the text recognition, declared from their ABI: each method in
// its vtable slot, in the order the system's metadata gives. The system's own SDK headers for
// them are not available to this build (and some of the ones that are have wrong identifiers).
// No interface here has a virtual destructor: it would add vtable slots.
#include <windows.h>
#include <hstring.h>
#include <inspectable.h>

#include "ocr/winrt_ocr_iids.h"

namespace quorvel::winrt {

// Copies Guid's fields into the IID layout at compile time, which lets iidOf be constexpr.
inline constexpr IID toIid(const Guid& g) {
  return IID{
      g.data1,
      g.data2,
      g.data3,
      {g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]}};
}

// Invoke receives one of these; CompletedHandler tells apart completed, canceled and anything
// else.
enum AsyncStatus : int { AsyncStarted = 0, AsyncCompleted = 1, AsyncCanceled = 2, AsyncError = 3 };
// The one pixel format softwareBitmap uses.
enum BitmapPixelFormat : int { PixelFormatBgra8 = 87 };
// softwareBitmap creates its bitmaps with AlphaPremultiplied.
enum BitmapAlphaMode : int { AlphaPremultiplied = 0, AlphaStraight = 1, AlphaIgnore = 2 };
// LockBuffer takes one of these as an int; softwareBitmap asks for AccessWrite.
enum BitmapBufferAccessMode : int { AccessRead = 0, AccessReadWrite = 1, AccessWrite = 2 };

// Four floats, position then size, filled in by get_BoundingRect.
struct Rect {
  FLOAT X, Y, Width, Height;
};
// StartIndex and Stride are byte offsets into the locked buffer; softwareBitmap checks them
// against its capacity before writing.
struct BitmapPlaneDescription {
  INT32 StartIndex, Width, Height, Stride;
};
// The 64-bit token that add_Closed hands out and remove_Closed takes back.
struct EventRegistrationToken {
  INT64 value;
};

// The base factory interface: its one activation method follows IInspectable's.
struct IActivationFactory : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE ActivateInstance(IInspectable** instance) = 0;
};

// close() in rt_ocr_win.cpp calls this on memory references and bitmap buffers to end the buffer's
// lock.
struct IClosable : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};

// Reached by QueryInterface on an operation; rt_ocr_win.cpp calls get_ErrorCode and Cancel.
struct IAsyncInfo : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Id(UINT32* id) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Status(int* status) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* errorCode) = 0;
  virtual HRESULT STDMETHODCALLTYPE Cancel() = 0;
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};

// IVectorView<T> of a runtime class, T being its default interface.
template <class T>
struct IVectorView : IInspectable {
  // Valid indexes run from 0 to get_Size's count minus 1; readers loop over exactly that range.
  virtual HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, T** item) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) = 0;
  virtual HRESULT STDMETHODCALLTYPE IndexOf(T* value, UINT32* index, boolean* found) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMany(UINT32 startIndex, UINT32 capacity, T** items,
                                            UINT32* actual) = 0;
};

// The boxed double behind a result's text angle; get_Value is only called on a non-null pointer.
struct IReferenceDouble : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Value(DOUBLE* value) = 0;
};

// LanguageTag comes before DisplayName here although languageOf reads them in another order: calls
// go by slot, so this order must follow the runtime's.
struct ILanguage : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_LanguageTag(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DisplayName(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_NativeName(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Script(HSTRING* value) = 0;
};

// The Closed handler is declared as a plain IUnknown because only the slot's position matters.
struct IMemoryBufferReference : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Capacity(UINT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_Closed(IUnknown* handler, EventRegistrationToken* cookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_Closed(EventRegistrationToken cookie) = 0;
};

struct IMemoryBuffer : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE CreateReference(IMemoryBufferReference** reference) = 0;
};

// A classic COM interface: its one method follows IUnknown's.
struct IMemoryBufferByteAccess : IUnknown {
  // Gives the raw bytes and capacity of a memory reference; the pointer stays usable only until
  // the reference is closed.
  virtual HRESULT STDMETHODCALLTYPE GetBuffer(BYTE** value, UINT32* capacity) = 0;
};

struct IBitmapBuffer : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE GetPlaneCount(INT32* value) = 0;
  // A BGRA8 bitmap has one plane, so index 0 describes all of it.
  virtual HRESULT STDMETHODCALLTYPE GetPlaneDescription(INT32 index, BitmapPlaneDescription* value) = 0;
};

struct ISoftwareBitmap : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_BitmapPixelFormat(int* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BitmapAlphaMode(int* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_PixelWidth(INT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_PixelHeight(INT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(boolean* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_DpiX(DOUBLE value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DpiX(DOUBLE* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_DpiY(DOUBLE value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DpiY(DOUBLE* value) = 0;
  // The mode is an int holding a BitmapBufferAccessMode value.
  virtual HRESULT STDMETHODCALLTYPE LockBuffer(int mode, IBitmapBuffer** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE CopyTo(ISoftwareBitmap* bitmap) = 0;
  virtual HRESULT STDMETHODCALLTYPE CopyFromBuffer(IInspectable* buffer) = 0;
  virtual HRESULT STDMETHODCALLTYPE CopyToBuffer(IInspectable* buffer) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetReadOnlyView(ISoftwareBitmap** value) = 0;
};

struct ISoftwareBitmapFactory : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE Create(int format, INT32 width, INT32 height,
                                           ISoftwareBitmap** value) = 0;
  // Create and CreateWithAlpha fill separate slots; softwareBitmap calls this one to set the alpha
  // mode.
  virtual HRESULT STDMETHODCALLTYPE CreateWithAlpha(int format, INT32 width, INT32 height, int alpha,
                                                    ISoftwareBitmap** value) = 0;
};

struct IOcrWord : IInspectable {
  // BoundingRect comes before Text in the slots; readResult reads only Text.
  virtual HRESULT STDMETHODCALLTYPE get_BoundingRect(Rect* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Text(HSTRING* value) = 0;
};

struct IOcrLine : IInspectable {
  // Words comes before Text in the slots.
  virtual HRESULT STDMETHODCALLTYPE get_Words(IVectorView<IOcrWord>** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Text(HSTRING* value) = 0;
};

struct IOcrResult : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Lines(IVectorView<IOcrLine>** value) = 0;
  // Null when the angle could not be told.
  virtual HRESULT STDMETHODCALLTYPE get_TextAngle(IReferenceDouble** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Text(HSTRING* value) = 0;
};

// Declared ahead because the handler's Invoke takes the operation and the operation's
// put_Completed takes the handler.
struct IAsyncOperationOcrResult;

// A delegate: IUnknown's methods, then Invoke.
struct AsyncOperationCompletedHandlerOcrResult : IUnknown {
  // status carries an AsyncStatus value.
  virtual HRESULT STDMETHODCALLTYPE Invoke(IAsyncOperationOcrResult* operation, int status) = 0;
};

struct IAsyncOperationOcrResult : IInspectable {
  // The operation's own slots follow IInspectable's; IAsyncInfo is a separate interface reached by
  // QueryInterface.
  virtual HRESULT STDMETHODCALLTYPE put_Completed(AsyncOperationCompletedHandlerOcrResult* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Completed(AsyncOperationCompletedHandlerOcrResult** handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetResults(IOcrResult** results) = 0;
};

struct IOcrEngine : IInspectable {
  // Returns at once with the operation; the result arrives through its completion handler.
  virtual HRESULT STDMETHODCALLTYPE RecognizeAsync(ISoftwareBitmap* bitmap,
                                                   IAsyncOperationOcrResult** result) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RecognizerLanguage(ILanguage** value) = 0;
};

struct IOcrEngineStatics : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_MaxImageDimension(UINT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AvailableRecognizerLanguages(IVectorView<ILanguage>** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsLanguageSupported(ILanguage* language, boolean* result) = 0;
  // Recognize treats a success with a null engine here as a language that is not available.
  virtual HRESULT STDMETHODCALLTYPE TryCreateFromLanguage(ILanguage* language, IOcrEngine** result) = 0;
  virtual HRESULT STDMETHODCALLTYPE TryCreateFromUserProfileLanguages(IOcrEngine** result) = 0;
};

// Each interface with its identifier, for QueryInterface and activation.
template <class T>
constexpr IID iidOf();
// Specialises iidOf for one interface; an interface left out fails to compile wherever iidOf is
// used on it, because the primary template has no body.
#define QV_WINRT_IID(type, guid) \
  template <>                    \
  constexpr IID iidOf<type>() {  \
    return toIid(guid);          \
  }
QV_WINRT_IID(IActivationFactory, winrt_iids::IActivationFactory)
QV_WINRT_IID(IClosable, winrt_iids::IClosable)
QV_WINRT_IID(IAsyncInfo, winrt_iids::IAsyncInfo)
QV_WINRT_IID(IVectorView<ILanguage>, winrt_iids::IVectorViewLanguage)
QV_WINRT_IID(IVectorView<IOcrLine>, winrt_iids::IVectorViewOcrLine)
QV_WINRT_IID(IVectorView<IOcrWord>, winrt_iids::IVectorViewOcrWord)
QV_WINRT_IID(IReferenceDouble, winrt_iids::IReferenceDouble)
QV_WINRT_IID(ILanguage, winrt_iids::ILanguage)
QV_WINRT_IID(IMemoryBufferReference, winrt_iids::IMemoryBufferReference)
QV_WINRT_IID(IMemoryBuffer, winrt_iids::IMemoryBuffer)
QV_WINRT_IID(IMemoryBufferByteAccess, winrt_iids::IMemoryBufferByteAccess)
QV_WINRT_IID(IBitmapBuffer, winrt_iids::IBitmapBuffer)
QV_WINRT_IID(ISoftwareBitmap, winrt_iids::ISoftwareBitmap)
QV_WINRT_IID(ISoftwareBitmapFactory, winrt_iids::ISoftwareBitmapFactory)
QV_WINRT_IID(IOcrWord, winrt_iids::IOcrWord)
QV_WINRT_IID(IOcrLine, winrt_iids::IOcrLine)
QV_WINRT_IID(IOcrResult, winrt_iids::IOcrResult)
QV_WINRT_IID(AsyncOperationCompletedHandlerOcrResult, winrt_iids::AsyncOperationCompletedHandlerOcrResult)
QV_WINRT_IID(IAsyncOperationOcrResult, winrt_iids::IAsyncOperationOcrResult)
QV_WINRT_IID(IOcrEngine, winrt_iids::IOcrEngine)
QV_WINRT_IID(IOcrEngineStatics, winrt_iids::IOcrEngineStatics)
#undef QV_WINRT_IID

inline constexpr IID kIidAgileObject = toIid(winrt_iids::IAgileObject);

}  // namespace quorvel::winrt
