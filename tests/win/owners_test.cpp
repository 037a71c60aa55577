// The owners of system resources release what they hold on every way out, and the system's
// failures become the program's Error with the system's own text.
#include <gtest/gtest.h>

#include <thread>
#include <type_traits>

#include "capture/capture_win.h"
#include "harness_win.h"
#include "probe_form_win.h"
#include "support/com_scope_win.h"
#include "support/error.h"
#include "support/global_memory_win.h"
#include "support/handles_win.h"
#include "support/process_information_win.h"
#include "support/system_error_win.h"
#include "ui/window_class_win.h"
#include "support/wide_strings_win.h"

namespace qvtest {
namespace {

using namespace quorvel;

// Each GDI owner takes its own kind of object only.
static_assert(std::is_constructible_v<UniqueBrush, HBRUSH>);
static_assert(!std::is_constructible_v<UniqueBrush, HPEN>);
static_assert(!std::is_constructible_v<UniquePen, HBRUSH>);
static_assert(!std::is_constructible_v<UniqueFont, HBITMAP>);
static_assert(!std::is_constructible_v<UniqueBitmap, HRGN>);
static_assert(!std::is_constructible_v<UniqueRegion, HFONT>);
static_assert(!std::is_copy_constructible_v<UniqueBrush> && std::is_move_constructible_v<UniqueBrush>);

// The text an Error carries, or empty when `f` threw none.
std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

std::string text(DWORD code) {
  return wideToUtf8(systemErrorText(code));
}

TEST(Owners, EachGdiOwnerDeletesItsObject) {
  struct Row {
    const char* kind;
    std::function<HGDIOBJ()> makeAndDrop;  // makes an owned object, answers it after the owner is gone
  } rows[] = {
      {"brush", [] { return HGDIOBJ(UniqueBrush(::CreateSolidBrush(RGB(1, 2, 3))).get()); }},
      {"pen", [] { return HGDIOBJ(UniquePen(::CreatePen(PS_SOLID, 1, RGB(1, 2, 3))).get()); }},
      {"font",
       [] {
         LOGFONTW lf{};
         lf.lfHeight = -12;
         return HGDIOBJ(UniqueFont(::CreateFontIndirectW(&lf)).get());
       }},
      {"bitmap", [] { return HGDIOBJ(UniqueBitmap(::CreateBitmap(4, 4, 1, 32, nullptr)).get()); }},
      {"region", [] { return HGDIOBJ(UniqueRegion(::CreateRectRgn(0, 0, 4, 4)).get()); }},
      {"untyped", [] { return HGDIOBJ(UniqueGdiObject(::CreateSolidBrush(RGB(3, 2, 1))).get()); }},
  };
  for (const Row& r : rows) {
    // An object that still exists reports its kind; a deleted one reports none.
    const HGDIOBJ dropped = r.makeAndDrop();
    ASSERT_NE(dropped, nullptr) << r.kind;
    EXPECT_EQ(::GetObjectType(dropped), 0u) << r.kind;
  }
  UniqueBrush kept(::CreateSolidBrush(RGB(1, 2, 3)));
  const HBRUSH raw = kept.get();
  UniqueBrush moved(std::move(kept));
  EXPECT_EQ(::GetObjectType(raw), DWORD(OBJ_BRUSH)) << "a move hands it on";
  EXPECT_EQ(moved.release(), raw);
  EXPECT_EQ(::GetObjectType(raw), DWORD(OBJ_BRUSH)) << "a release gives it up";
  ::DeleteObject(raw);
}

TEST(Owners, AGlobalLockEndsWithItsScopeEvenWhenTheScopeFails) {
  const UniqueGlobal memory(::GlobalAlloc(GMEM_MOVEABLE, 64));
  ASSERT_TRUE(memory);
  auto locks = [&] { return ::GlobalFlags(memory.get()) & GMEM_LOCKCOUNT; };
  {
    const GlobalLockScope lock(memory.get());
    ASSERT_TRUE(lock);
    EXPECT_EQ(locks(), 1u);
  }
  EXPECT_EQ(locks(), 0u);
  EXPECT_EQ(errorOf([&] {
              const GlobalLockScope lock(memory.get());
              throw Error("copy failed");
            }),
            "copy failed");
  EXPECT_EQ(locks(), 0u);
}

TEST(Owners, ProcessInformationClosesBothHandles) {
  // qvctl without arguments prints its usage and ends.
  auto start = [](ProcessInformation& pi) {
    const std::wstring exe = programPath(L"qvctl.exe");
    std::wstring cmd = L"\"" + exe + L"\"";
    auto si = sizedStruct<STARTUPINFOW>();
    return ::CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                            nullptr, &si, pi.receive()) != FALSE;
  };
  ProcessInformation child;
  ASSERT_TRUE(start(child));
  const HANDLE process = child.process(), thread = child.thread();
  DWORD flags = 0;
  ASSERT_TRUE(::GetHandleInformation(process, &flags));
  ASSERT_TRUE(::GetHandleInformation(thread, &flags));
  EXPECT_EQ(::WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
  ProcessInformation movedTo(std::move(child));
  EXPECT_FALSE(child) << "a move hands both on";
  EXPECT_EQ(movedTo.process(), process);
  movedTo.reset();
  EXPECT_FALSE(::GetHandleInformation(process, &flags));
  EXPECT_FALSE(::GetHandleInformation(thread, &flags));

  // Handing the process over closes the thread's handle and leaves the process's to the taker.
  ProcessInformation second;
  ASSERT_TRUE(start(second));
  const HANDLE secondThread = second.thread();
  const UniqueHandle taken(second.releaseProcess());
  EXPECT_FALSE(second);
  EXPECT_FALSE(::GetHandleInformation(secondThread, &flags));
  EXPECT_TRUE(::GetHandleInformation(taken.get(), &flags));
  EXPECT_EQ(::WaitForSingleObject(taken.get(), 10000), WAIT_OBJECT_0);
}

TEST(Owners, AComScopeUndoesOnlyWhatItDid) {
  // On a thread of its own, so that this thread's apartment plays no part.
  std::thread([] {
    {
      const ComScope outer(COINIT_APARTMENTTHREADED);
      ASSERT_TRUE(outer.initialized());
      {
        const ComScope again(COINIT_APARTMENTTHREADED);
        EXPECT_EQ(again.result(), S_FALSE) << "already initialised: counted, and balanced";
        const ComScope other(COINIT_MULTITHREADED);
        EXPECT_EQ(other.result(), RPC_E_CHANGED_MODE);
        EXPECT_FALSE(other.initialized());
      }
      // Had the refused scope uninitialised, the thread would have left its apartment by now.
      const HRESULT still = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      EXPECT_EQ(still, RPC_E_CHANGED_MODE);
      if (SUCCEEDED(still)) ::CoUninitialize();
    }
    // Left for good: any apartment kind may be entered now.
    const HRESULT after = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    EXPECT_EQ(after, S_OK);
    if (SUCCEEDED(after)) ::CoUninitialize();
  }).join();
}

TEST(Owners, AnOleScopeIsBalanced) {
  std::thread([] {
    {
      const OleScope ole;
      ASSERT_TRUE(ole.initialized());
      const OleScope again;
      EXPECT_TRUE(again.initialized());
    }
    const HRESULT after = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    EXPECT_EQ(after, S_OK) << "OLE and its apartment are gone";
    if (SUCCEEDED(after)) ::CoUninitialize();
  }).join();
}

TEST(Owners, SystemFailuresCarryThePlatformsText) {
  struct Row {
    const char* what;
    std::function<void()> fail;
    std::string message;
  } rows[] = {
      {"code", [] { throwSystemError(ERROR_FILE_NOT_FOUND); }, text(ERROR_FILE_NOT_FOUND)},
      {"code with context", [] { throwSystemError(ERROR_ACCESS_DENIED, "Saving failed"); },
       "Saving failed: " + text(ERROR_ACCESS_DENIED)},
      {"last error",
       [] {
         ::SetLastError(ERROR_PATH_NOT_FOUND);
         throwLastError("Opening failed");
       },
       "Opening failed: " + text(ERROR_PATH_NOT_FOUND)},
      {"no last error",
       [] {
         ::SetLastError(ERROR_SUCCESS);
         throwLastError("Opening failed");
       },
       "Opening failed: The system did not say why."},
      {"HRESULT of a Win32 code", [] { throwHresult(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)); },
       text(ERROR_ACCESS_DENIED)},
      {"HRESULT without a text", [] { checkHresult(HRESULT(0x8FFF1234), "Encoding failed"); },
       "Encoding failed: Error 0x8FFF1234."},
      {"null handle",
       [] {
         ::SetLastError(ERROR_INVALID_PARAMETER);
         checkHandle(HANDLE(nullptr), "No handle");
       },
       "No handle: " + text(ERROR_INVALID_PARAMETER)},
  };
  for (const Row& r : rows) EXPECT_EQ(errorOf(r.fail), r.message) << r.what;
  EXPECT_EQ(errorOf([] { checkHresult(S_FALSE); }), "") << "success codes pass";
}

TEST(Owners, AWindowTheSystemRefusesThrowsInsteadOfGivingNull) {
  ensureApplication();
  // What the system itself says of a class it does not know (its code differs between systems).
  ASSERT_EQ(::CreateWindowExW(0, L"QvNoSuchClass", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              ::GetModuleHandleW(nullptr), nullptr),
            nullptr);
  const std::string noClass = text(::GetLastError());
  EXPECT_EQ(errorOf([] { ui::createWindow(0, L"QvNoSuchClass", L"", WS_POPUP, 0, 0, 10, 10, nullptr); }),
            "The window could not be created (QvNoSuchClass): " + noClass);
  // A form that cannot get its window says why instead of going on without one.
  ProbeForm orphan(nullptr, "FrmOrphan");
  const std::string failure = errorOf([&] { orphan.createHandle(reinterpret_cast<HWND>(0x7FFF0001)); });
  EXPECT_EQ(failure, "The window could not be created (QvProbeForm): " + text(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(orphan.handle(), nullptr);
}

TEST(Owners, AScreenCopyTheSystemRefusesThrows) {
  TCapture capture;
  capture.SetShowCursor(false);
  const std::string failure = errorOf([&] { capture.Capture(HDC(nullptr), RECT{0, 0, 8, 8}); });
  EXPECT_EQ(failure.rfind("The screen could not be copied: ", 0), 0u) << failure;
  // An empty rectangle copies nothing, and that is no failure.
  ui::Bitmap empty;
  EXPECT_EQ(errorOf([&] { capture.Capture(empty, RECT{5, 5, 5, 20}); }), "");
  EXPECT_EQ(empty.width(), 0);
  EXPECT_EQ(empty.height(), 15);
}

}  // namespace
}  // namespace qvtest
