#pragma once
// A form of the program's toolkit whose handlers a test sets, in the test's own process: the
// test makes them fail, free the form, or open boxes, and sees what the toolkit does about it.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/application_win.h"
#include "ui/form_win.h"

namespace qvtest {

// The application window of this process, as the program makes it.
inline void ensureApplication() {
  auto& app = quorvel::ui::Application::instance();
  if (!app.handle()) app.initialize(::GetModuleHandleW(nullptr));
  if (app.title().empty()) app.setTitle(L"Quorvel");
}

// What happened to a probe form, kept outside it so that it can be read after the form is gone.
struct ProbeLog {
  std::vector<std::string> events;
  bool freedInsideItsHandler = false;
};

class ProbeForm : public quorvel::ui::Form {
 public:
  static constexpr wchar_t kCaption[] = L"Probe form";

  ProbeForm(quorvel::ui::Component* owner, std::string name, ProbeLog* log = nullptr)
      : Form(owner, std::move(name), style()), log_(log) {
    caption_ = u"Probe form";
  }
  ~ProbeForm() override {
    if (!log_) return;
    log_->events.push_back("freed");
    // Freed while one of its own handlers still runs: that handler goes on in freed memory.
    if (running_ > 0) log_->freedInsideItsHandler = true;
  }

  // Messages from WM_APP on go to `onMessage` when set.
  std::function<LRESULT(UINT msg, WPARAM wp, LPARAM lp)> onMessage;
  std::function<void(HDC)> onPaint;
  std::function<bool()> closeQuery;
  void note(const std::string& event) {
    if (log_) log_->events.push_back(event);
  }

 protected:
  LRESULT handleMessage(UINT msg, WPARAM wp, LPARAM lp) override {
    ++running_;
    struct Leave {
      int& running;
      ~Leave() { --running; }
    } leave{running_};
    if (msg >= WM_APP && msg < 0xC000 && onMessage) return onMessage(msg, wp, lp);
    if (msg == WM_PAINT && onPaint) {
      const quorvel::PaintDc dc(handle());
      onPaint(dc.get());
      return 0;
    }
    return Form::handleMessage(msg, wp, lp);
  }
  bool onCloseQuery() override { return closeQuery ? closeQuery() : true; }

 private:
  static quorvel::ui::FormStyle style() {
    quorvel::ui::FormStyle s;
    s.className = L"QvProbeForm";
    s.style = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    s.clientWidth = 200;
    s.clientHeight = 120;
    return s;
  }
  ProbeLog* log_;
  int running_ = 0;
};

}  // namespace qvtest
