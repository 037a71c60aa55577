// Process entry: hand the request to a running instance, or become the instance.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <memory>
#include <string>

#include "app/frm_quorvel_win.h"
#include "support/crash_report_win.h"
#include "support/com_scope_win.h"
#include "support/foreground_win.h"
#include "support/handles_win.h"
#include "support/translate_win.h"
#include "ui/application_win.h"
#include "ui/exception_boundary_win.h"

namespace {

std::wstring firstArgument() {
  int argc = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  std::wstring first = argv && argc > 1 ? argv[1] : L"";
  if (argv) ::LocalFree(argv);
  return first;
}

// Asks the running instance to show itself, unless this start is the one with Windows. An instance
// that is still starting may have no window yet: it is waited for a little.
int handOver(const std::wstring& arg, HWND running) {
  using namespace quorvel;
  if (arg == L"/start") return 0;
  for (int i = 0; i < 50 && !running; ++i) {
    ::Sleep(100);
    running = ::FindWindowW(L"TFrmQuorvel", nullptr);
  }
  if (!running) return 0;
  // This start is what the user just did: the instance may take the foreground in its place.
  AllowForegroundFor(running);
  ::SendMessageW(running, WM_USER, 1, 0);
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  using namespace quorvel;
  const std::wstring arg = firstArgument();
  HWND running = ::FindWindowW(L"TFrmQuorvel", nullptr);

  if (arg == L"/uninst") {
    ::SendMessageW(running, WM_USER, 2, 0);
    for (int i = 0; i < 10 && ::IsWindow(running); ++i) ::Sleep(100);
    return 0;
  }

  // An instance runs: hand over and end. The handle goes with the process.
  UniqueHandle existing(::OpenMutexW(MUTEX_ALL_ACCESS, FALSE, L"QuorvelMutex"));
  if (existing) return handOver(arg, running);
  // Owned for the life of the process; the system drops it when the process ends. Another start
  // may have made it since it was looked for (autostart and a click at once): that one is the
  // instance, and this start hands over as above.
  HANDLE created = ::CreateMutexW(nullptr, TRUE, L"QuorvelMutex");
  const bool lost = created && ::GetLastError() == ERROR_ALREADY_EXISTS;
  UniqueHandle mutex(created);
  if (lost) return handOver(arg, running);

  ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  installCrashReport();
  // The folder dialog is a COM object of the user-interface thread.
  const ComScope com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  // The capture browser is an OLE control embedded in place.
  const OleScope ole;
  initTranslation();
  auto& app = ui::Application::instance();
  std::unique_ptr<TFrmQuorvel> form;
  // A start-up that fails (a window the system refuses) is shown like any other failure, and the
  // program ends instead of vanishing. The message loop runs outside: it is no handler.
  const bool started = ui::guarded(nullptr, [&] {
    app.initialize(instance);
    app.setTitle(L"");
    form = std::make_unique<TFrmQuorvel>(arg);
    form->FormCreate();
  });
  const int result = started ? app.run() : 1;
  form.reset();
  app.finalize();
  clearTranslation();
  return result;
}
