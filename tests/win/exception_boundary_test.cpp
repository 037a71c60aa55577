// The exception boundary: a handler of the toolkit that throws shows one error box, owned by the
// application window, and the program goes on answering; enumerations hand their visitor's
// exception back after the system has returned.
#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <memory>

#include "harness_win.h"
#include "probe_form_win.h"
#include "support/enumerate_win.h"
#include "support/error.h"
#include "support/translate.h"
#include "ui/button_win.h"
#include "ui/exception_boundary_win.h"
#include "ui/label_win.h"
#include "ui/notify_icon_win.h"
#include "ui/panel_win.h"
#include "ui/timer_win.h"
#include "support/wide_strings_win.h"

namespace qvtest {
namespace {

using quorvel::Error;
using quorvel::ui::Application;
using quorvel::ui::DesignRect;

// Each test gets a freshly built form with a button, a panel holding a second button, a label and
// a timer, all under the fixture's root. The form is shown as a child of the application window,
// so any handler can be armed to throw and then triggered.
class ExceptionBoundary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The application and its window must exist before SetUp, which uses its handle as the form's
    // parent.
    ensureApplication();
    messageBoxesHonourTopmost();  // probed before any watcher closes boxes
  }
  void SetUp() override {
    // Sets the language to English before every test, so the compared texts do not depend on what
    // an earlier test set.
    quorvel::setCurrentLanguage(u"en");
    form = &root.add<ProbeForm>("FrmProbe");
    button = &form->add<quorvel::ui::Button>("BtnFail", DesignRect{8, 8, 80, 24}, u"Fail");
    panel = &form->add<quorvel::ui::Panel>("PnlFail", DesignRect{100, 8, 90, 60});
    panelButton = &panel->add<quorvel::ui::Button>("BtnPanelFail", DesignRect{4, 4, 80, 24}, u"Fail");
    label = &form->add<quorvel::ui::Label>("LblFail", DesignRect{8, 80, 80, 15}, u"label");
    timer = &form->add<quorvel::ui::Timer>("TmrFail", 10);
    // The handle is made only after every child has been added, and the form is shown so it can
    // take paint and other messages.
    form->createHandle(Application::instance().handle());
    form->show();
  }

  // Expects exactly one box for `failure`, titled `caption`, as the program's boxes are made.
  void expectOneBox(const BoxWatcher& watcher, const std::wstring& text, const std::wstring& caption) {
    const auto boxes = watcher.boxes();
    // An ASSERT failing here returns only from this helper; the calling test then goes on to its
    // next checks.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, text);
    EXPECT_EQ(boxes[0].caption, caption);
    EXPECT_EQ(boxes[0].owner, Application::instance().handle());
    EXPECT_EQ(boxes[0].icon, BoxIcon::Error);
    if (messageBoxesHonourTopmost())
      EXPECT_TRUE(boxes[0].topmost);
    else
      std::cout << "[   NOTE   ] message boxes here do not become topmost (Wine); that flag is not checked\n";
  }

  // The form still answers, and still handles what it should.
  void expectFormAnswers() {
    // The window must still exist and its caption must be unchanged after the failure.
    ASSERT_TRUE(::IsWindow(form->handle()));
    EXPECT_EQ(windowText(form->handle()), ProbeForm::kCaption);
    // Replaces any throwing form handler. Getting 42 back through SendMessage shows that dispatch
    // to the form's handler still works.
    form->onMessage = [](UINT msg, WPARAM, LPARAM) -> LRESULT { return msg == WM_APP + 2 ? 42 : 0; };
    EXPECT_EQ(::SendMessageW(form->handle(), WM_APP + 2, 0, 0), 42);
  }

  // The root the form is added to. The pointers below point into its tree and are set afresh in
  // every SetUp.
  quorvel::ui::Component root{nullptr, "Root"};
  ProbeForm* form = nullptr;
  quorvel::ui::Button* button = nullptr;
  quorvel::ui::Panel* panel = nullptr;
  quorvel::ui::Button* panelButton = nullptr;
  quorvel::ui::Label* label = nullptr;
  quorvel::ui::Timer* timer = nullptr;
};

// Each row arms one kind of handler to throw Error("<where> failed") and then triggers it, so the
// expected box text is where + " failed". The caption is the form's caption when the action
// started in one of its windows, and the application title otherwise.
TEST_F(ExceptionBoundary, AFailingHandlerShowsOneErrorBoxAndTheProgramGoesOn) {
  const std::wstring appTitle = Application::instance().title();
  // Declared outside the rows so that the icon made by the "notification icon" arm step outlives
  // that lambda and its trigger can still reach it.
  std::unique_ptr<quorvel::ui::NotifyIcon> icon;
  struct Row {
    const char* where;
    std::wstring caption;  // the window where the action started, else the application's title
    std::function<void()> arm, trigger;
  } rows[] = {
      {"form message", ProbeForm::kCaption,
       [&] { form->onMessage = [](UINT, WPARAM, LPARAM) -> LRESULT { throw Error("form message failed"); }; },
       [&] {
         // The failed message answers as unhandled: DefWindowProc's 0 for a private message.
         EXPECT_EQ(::SendMessageW(form->handle(), WM_APP + 1, 0, 0), 0);
       }},
      {"button on the form", ProbeForm::kCaption,
       [&] { button->onClick = [] { throw Error("button on the form failed"); }; },
       [&] {
         ::SendMessageW(form->handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                        reinterpret_cast<LPARAM>(button->handle()));
       }},
      {"button on a panel", ProbeForm::kCaption,
       [&] { panelButton->onClick = [] { throw Error("button on a panel failed"); }; },
       [&] {
         ::SendMessageW(panel->handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                        reinterpret_cast<LPARAM>(panelButton->handle()));
       }},
      {"mouse on a control", ProbeForm::kCaption,
       [&] { label->onMouseUp = [](int, POINT) { throw Error("mouse on a control failed"); }; },
       [&] { ::SendMessageW(label->handle(), WM_RBUTTONUP, 0, MAKELPARAM(2, 2)); }},
      {"timer", appTitle,
       [&] {
         // The timer disables itself before throwing, so only one tick fails and exactly one box
         // is expected; left enabled, each 10 ms tick would fail again.
         timer->onTimer = [this] {
           timer->setEnabled(false);
           throw Error("timer failed");
         };
       },
       [&] { timer->setEnabled(true); }},
      {"notification icon", appTitle,
       [&] {
         // No owner component and id 1. The trigger then sends the icon's callback message
         // straight to its window (wParam 1, lParam WM_LBUTTONUP), which amounts to a left click
         // without going through the shell.
         icon =
             std::make_unique<quorvel::ui::NotifyIcon>(nullptr, "TrayProbe", ::GetModuleHandleW(nullptr), 1);
         icon->onClick = [] { throw Error("notification icon failed"); };
       },
       [&] { ::SendMessageW(icon->handle(), WM_APP + 1, 1, WM_LBUTTONUP); }},
      {"posted work", appTitle, [] {},
       [] { EXPECT_TRUE(Application::instance().post([] { throw Error("posted work failed"); })); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.where);
    // Written by the watcher's callback, which need not run on this thread, hence atomic.
    std::atomic<bool> answeredMeanwhile{false};
    // While the box is open the form goes on answering other programs' messages.
    BoxWatcher watcher([&](HWND) {
      DWORD_PTR length = 0;
      // This is true only if the form answered within 5000 ms and reported its caption's length. A
      // form blocked behind the box would time out and leave it false.
      answeredMeanwhile =
          ::SendMessageTimeoutW(form->handle(), WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 5000, &length) != 0 &&
          length == wcslen(ProbeForm::kCaption);
    });
    r.arm();
    r.trigger();
    // Polls until at least one box has appeared; that there is exactly one is checked afterwards
    // by expectOneBox.
    ASSERT_TRUE(waitFor([&] { return watcher.count() >= 1; })) << "no box came";
    // For example, where "timer" gives the expected text L"timer failed".
    expectOneBox(watcher, quorvel::utf8ToWide(std::string(r.where) + " failed"), r.caption);
    EXPECT_TRUE(answeredMeanwhile);
    // The fresh onMessage set by expectFormAnswers replaces the throwing form handler, so the next
    // row starts from a working form.
    expectFormAnswers();
  }
}

// A closeQuery that throws has to count as a refusal: the box is shown and the window stays open.
TEST_F(ExceptionBoundary, AFailingCloseQueryKeepsTheWindow) {
  form->closeQuery = []() -> bool { throw Error("close query failed"); };
  {
    // The watcher exists only for the failing close, so it is gone before the second close, which
    // must show no box.
    BoxWatcher watcher;
    form->close();
    ASSERT_TRUE(waitFor([&] { return watcher.count() >= 1; }));
    expectOneBox(watcher, L"close query failed", ProbeForm::kCaption);
  }
  expectFormAnswers();
  // Once closeQuery answers true, closing must destroy the window, which shows the earlier failure
  // did not break closing.
  form->closeQuery = [] { return true; };
  form->close();
  EXPECT_FALSE(::IsWindow(form->handle())) << "an answering close query still closes it";
}

// If the paint handler throws and the window were left invalid, WM_PAINT would come back
// endlessly, and so would the boxes.
TEST_F(ExceptionBoundary, APaintingThatFailsStillValidatesTheWindow) {
  int paints = 0;
  form->onPaint = [&](HDC) {
    ++paints;
    throw Error("painting failed");
  };
  BoxWatcher watcher;
  ::InvalidateRect(form->handle(), nullptr, TRUE);
  ::UpdateWindow(form->handle());
  ASSERT_TRUE(waitFor([&] { return watcher.count() >= 1; }));
  // A second call would mean the update region was still invalid after the failure.
  EXPECT_EQ(paints, 1);
  // Nothing left to paint: WM_PAINT does not come back over and over.
  RECT dirty{};
  // GetUpdateRect returns FALSE when the update region is empty.
  EXPECT_FALSE(::GetUpdateRect(form->handle(), &dirty, FALSE));
  expectOneBox(watcher, L"painting failed", ProbeForm::kCaption);
}

// While the first box is open, its modal loop keeps dispatching timer messages, so the handler
// fails again beneath it. The boundary must not open a further box for those failures.
TEST_F(ExceptionBoundary, FailuresWhileABoxIsOpenAreNotStackedOnIt) {
  // Both counters are touched from the watcher's callback, hence atomic.
  std::atomic<int> ticks{0};
  std::atomic<int> mostOpen{0};
  timer->onTimer = [&] {
    ++ticks;
    throw Error("every tick fails");
  };
  {
    BoxWatcher watcher([&](HWND) {
      // Keep the first box open while the timer fails again and again under it.
      waitFor([&] { return ticks >= 5; });
      int open = 0;
      // Counts the visible windows of the system dialog class "#32770" (the class message boxes
      // use) on the form's thread, while the first box is held open.
      quorvel::enumThreadWindows(::GetWindowThreadProcessId(form->handle(), nullptr), [&](HWND h) {
        // A class name longer than the buffer is cut short and cannot match.
        wchar_t cls[16] = {};
        ::GetClassNameW(h, cls, 16);
        if (wcscmp(cls, L"#32770") == 0 && ::IsWindowVisible(h)) ++open;
        return true;
      });
      if (open > mostOpen) mostOpen = open;
    });
    timer->setEnabled(true);
    ASSERT_TRUE(waitFor([&] { return watcher.count() >= 1; }));
    // Stops the ticks before the watcher is destroyed, so no further failure arrives after the
    // check.
    timer->setEnabled(false);
  }
  EXPECT_GE(ticks.load(), 5);
  // More than one open dialog would mean a second box was stacked on the first.
  EXPECT_EQ(mostOpen.load(), 1);
  expectFormAnswers();
}

// Each row wraps one enumeration helper around a visitor that throws on its first call. The same
// Error must come out of the helper after the system call has returned, the walk must stop at one
// visit, and a later enumeration must run normally.
TEST_F(ExceptionBoundary, EnumerationsHandTheVisitorsExceptionBackAfterTheSystemReturns) {
  struct Row {
    const char* what;
    std::function<void(const std::function<bool()>&)> enumerate;
  } rows[] = {
      {"top-level windows", [](auto& visit) { quorvel::enumWindows([&](HWND) { return visit(); }); }},
      {"child windows",
       [&](auto& visit) { quorvel::enumChildWindows(form->handle(), [&](HWND) { return visit(); }); }},
      {"thread windows",
       [](auto& visit) {
         quorvel::enumThreadWindows(::GetCurrentThreadId(), [&](HWND) { return visit(); });
       }},
      {"monitors",
       [](auto& visit) {
         // Null device context and null clip rectangle, so every monitor is visited.
         quorvel::enumDisplayMonitors(nullptr, nullptr, [&](HMONITOR, const RECT&) { return visit(); });
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    int visits = 0;
    try {
      r.enumerate([&]() -> bool {
        ++visits;
        throw Error(r.what);
      });
      // Reached only if the enumeration returned without rethrowing.
      ADD_FAILURE() << "nothing was thrown";
    } catch (const Error& e) {
      // The message carried out is the one thrown, which shows it is the visitor's own exception.
      EXPECT_STREQ(e.what(), r.what);
    }
    EXPECT_EQ(visits, 1) << "the enumeration stops at the failure";
    int all = 0;
    // The second walk returns true up to visit 999 and false on visit 1000, which bounds it; at
    // least one visit shows the failed walk left nothing stuck.
    r.enumerate([&] { return ++all < 1000; });
    EXPECT_GE(all, 1) << "and the next one runs as usual";
  }
}

}  // namespace
}  // namespace qvtest
