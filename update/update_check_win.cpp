#include "update/update_check_win.h"

#include <windows.h>

#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "support/handles_win.h"
#include "net/http_get_win.h"
#include "support/shell_win.h"
#include "support/unique_handle_win.h"
#include "net/update_answer.h"
#include "net/user_id_win.h"
#include "ui/application_win.h"
#include "update/update_dialog_win.h"
#include "support/wide_strings_win.h"
#include "support/scope_exit.h"

namespace quorvel {

using namespace ui;  // the toolkit this window is built with

namespace {
constexpr int kAttempts = 60;
constexpr DWORD kRetryMs = 1000;
}  // namespace

// Shared by the check's owner (on the user-interface thread), its thread and the work it hands
// over; `stopped` is set under the lock, so nothing is handed over once the owner is gone.
struct UpdateCheck::State {
  std::mutex lock;
  bool stopped = false;
  UniqueHandle stop{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};  // set: end now
  UniqueHandle done{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};  // set: the hand-over has run
  std::wstring url;
  std::string language, version;
  int offset = 0;
  UpdateCallback proc;
};

UpdateCheck::UpdateCheck(std::shared_ptr<State> state) : state_(std::move(state)) {}

UpdateCheck::~UpdateCheck() {
  const std::lock_guard<std::mutex> guard(state_->lock);
  state_->stopped = true;
  ::SetEvent(state_->stop.get());
}

namespace {

// On the user-interface thread: the prompt when the answer names a download address, then the
// callback. Sets `done` on every way out, so the waiting thread goes on.
void handOver(const std::shared_ptr<UpdateCheck::State>& state, const std::u16string& data) {
  const auto done = scopeExit([event = state->done.get()] { ::SetEvent(event); });
  if (state->stopped) return;
  const UpdateAnswer answer = readUpdateAnswer(data);
  // An address from the service opens only when it is a web address; anything else is no address.
  const std::u16string item = isWebAddress(answer.update) ? answer.update : std::u16string();
  if (!item.empty()) {
    const UpdateDialogResult result = UpdateDialog(answer, state->language, state->offset);
    if (result.holdTicked) {
      // The follow-up: once, on a thread of its own, its result ignored.
      std::thread([url = state->url, version = state->version] {
        std::u16string ignored;
        HttpGet(url, holdRequestHeaders(version), ignored);
      }).detach();
    }
    if (result.accepted && !state->stopped) {
      ShellOpen(toWide(item));
      if (state->proc) state->proc(true, data);
      return;
    }
  }
  if (!state->stopped && state->proc) state->proc(false, data);
}

void run(const std::shared_ptr<UpdateCheck::State>& state) {
  const HeaderList headers = updateRequestHeaders(state->version, state->language, GetUserId());
  std::u16string data;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (HttpGet(state->url, headers, data)) break;
    // A second between attempts, after the last one too; an end request cuts it short.
    if (::WaitForSingleObject(state->stop.get(), kRetryMs) == WAIT_OBJECT_0) return;
  }
  {
    const std::lock_guard<std::mutex> guard(state->lock);
    if (state->stopped || !Application::instance().post([state, data] { handOver(state, data); })) return;
  }
  // The hand-over is synchronous: this thread ends once it has run (or the check was ended).
  const HANDLE events[2] = {state->done.get(), state->stop.get()};
  ::WaitForMultipleObjects(2, events, FALSE, INFINITE);
}

}  // namespace

std::unique_ptr<UpdateCheck> CheckUpdate(const std::wstring& url, UpdateCallback AProc, int offset) {
  auto state = std::make_shared<UpdateCheck::State>();
  state->url = url;
  state->offset = offset;
  state->proc = std::move(AProc);
  state->language = UpdateLanguage();
  state->version = wideToUtf8(GetVersionString(L"%d.%d.%d.%d"));
  auto check = std::make_unique<UpdateCheck>(state);
  try {
    std::thread([state] { run(state); }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: no check this time, the program runs on.
  }
  return check;
}

}  // namespace quorvel
