// The user-interface thread's work queue (Application::post) and the deferred destruction of a
// window from inside its own handlers (Application::destroyLater).
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "harness_win.h"
#include "probe_form_win.h"
#include "support/error.h"
#include "support/translate.h"
#include "ui/message_box_win.h"
#include "ui/popup_menu_win.h"

namespace qvtest {
namespace {

using quorvel::Error;
using quorvel::ui::Application;

// Tests Application::post and Application::destroyLater against a live application window on the
// test's own thread. Work posted from any thread runs only on this thread, and only once it
// dispatches messages, which waitFor does while it polls, so each test posts first and then waits.
// WorkQueue creates the application once per suite and resets the language before each test.
// DestroyLater adds a ProbeForm that belongs to a Root component and is parented to the
// application window, and whose ProbeLog records its notes and its freeing.
class WorkQueue : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ensureApplication(); }
  void SetUp() override { quorvel::setCurrentLanguage(u"en"); }
};

TEST_F(WorkQueue, PostsFromSeveralThreadsAllArriveInEachThreadsOrderOnTheUserInterfaceThread) {
  // More than a thread's message queue holds (10,000): the wakes must not be one per post.
  constexpr int kThreads = 4, kEach = 3000;
  const DWORD uiThread = ::GetCurrentThreadId();
  std::vector<std::vector<int>> seen(kThreads);
  int total = 0, elsewhere = 0;
  std::vector<std::thread> producers;
  // refused is atomic because the producer threads increment it. seen, total and elsewhere are
  // plain because only the posted work touches them, on the user-interface thread.
  std::atomic<int> refused{0};
  for (int t = 0; t < kThreads; ++t)
    producers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        if (!Application::instance().post([&, t, i] {
              seen[t].push_back(i);
              ++total;
              if (::GetCurrentThreadId() != uiThread) ++elsewhere;
            }))
          ++refused;
    });
  // Every producer finishes posting before any work runs, so the queue holds all 12,000 items at
  // once.
  for (auto& p : producers) p.join();
  EXPECT_EQ(total, 0) << "nothing runs before this thread dispatches messages";
  EXPECT_TRUE(waitFor([&] { return total == kThreads * kEach; }, 60s)) << total;
  EXPECT_EQ(refused.load(), 0);
  EXPECT_EQ(elsewhere, 0);
  // Each producer's items must arrive complete and in the order 0..2999. The interleaving between
  // producers is not checked.
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), std::size_t(kEach)) << "thread " << t;
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
  }
}

TEST_F(WorkQueue, PostedWorkThatFailsIsShownAndTheWorkAfterItStillRuns) {
  std::vector<int> ran;
  BoxWatcher watcher;
  Application& app = Application::instance();
  app.post([&] { ran.push_back(1); });
  app.post([&] {
    ran.push_back(2);
    // The queue catches the Error and shows it in an error box owned by the application window.
    // Item 3 still runs after it.
    throw Error("the second piece of work failed");
  });
  app.post([&] { ran.push_back(3); });
  // BoxWatcher records the boxes opened while it lives. The wait ends only when all three items
  // have run and the one box has been seen.
  ASSERT_TRUE(waitFor([&] { return ran.size() == 3 && watcher.count() == 1; }));
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  const auto boxes = watcher.boxes();
  EXPECT_EQ(boxes[0].text, L"the second piece of work failed");
  EXPECT_EQ(boxes[0].owner, app.handle());
  EXPECT_EQ(boxes[0].icon, BoxIcon::Error);
}

TEST_F(WorkQueue, WorkStillQueuedWhenTheApplicationWindowGoesIsFreedWithoutRunning) {
  Application& app = Application::instance();
  bool ran = false;
  // witness's use count shows whether the queued closure still exists: 2 while it is queued, 1
  // once it is destroyed.
  auto witness = std::make_shared<int>(0);
  ASSERT_TRUE(app.post([&ran, witness] { ran = true; }));
  EXPECT_EQ(witness.use_count(), 2);
  // finalize takes the application window away. The closure still in the queue is destroyed
  // without being called.
  app.finalize();
  EXPECT_EQ(witness.use_count(), 1) << "freed with the window";
  // A refused post does not keep its closure, so the count stays at 1.
  EXPECT_FALSE(app.post([&ran, witness] { ran = true; })) << "refused afterwards";
  EXPECT_EQ(witness.use_count(), 1);
  EXPECT_FALSE(ran);

  // A new application window takes work again.
  ensureApplication();
  ASSERT_TRUE(app.post([&ran] { ran = true; }));
  EXPECT_TRUE(waitFor([&] { return ran; }));
}

// Each test gets a fresh form. hwnd is kept apart from the form because the form object no longer
// exists once it is freed, and IsWindow on the saved handle tells whether the window was
// destroyed.
class DestroyLater : public WorkQueue {
 protected:
  void SetUp() override {
    WorkQueue::SetUp();
    form = &root.add<ProbeForm>("FrmProbe", &log);
    form->createHandle(Application::instance().handle());
    form->show();
    hwnd = form->handle();
  }
  // Waits until the form is gone, and answers whether it went the right way.
  bool gone() {
    // Both must hold: root no longer lists the form, and its window has been destroyed.
    return waitFor([&] { return root.components().empty() && !::IsWindow(hwnd); });
  }

  ProbeLog log;
  quorvel::ui::Component root{nullptr, "Root"};
  ProbeForm* form = nullptr;
  HWND hwnd = nullptr;
};

TEST_F(DestroyLater, AFormFreesItselfFromItsOwnMenuCommand) {
  auto& menu = form->add<quorvel::ui::PopupMenu>("Menu");
  menu.item("ItemClose", u"Close", [&](quorvel::ui::MenuItem& item) {
    // destroyLater hides the form at once and defers the freeing, so the handler can go on using
    // form and item.
    Application::instance().destroyLater(*form);
    // Everything of the form is still there until the handler is over.
    form->note("command done: " + item.name());
    EXPECT_FALSE(::IsWindowVisible(hwnd)) << "hidden at once";
  });
  // The menu is opened from a posted private message, so popup's modal loop runs inside one of the
  // form's own handlers.
  form->onMessage = [&](UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg != WM_APP + 3) return 0;
    POINT pt{40, 40};
    ::ClientToScreen(hwnd, &pt);
    // popup returns only after the menu has closed and its command has run. That is why "command
    // done" is logged before "menu closed".
    menu.popup(hwnd, pt);
    form->note("menu closed");
    return 0;
  };
  // The user picks the first item with the keyboard.
  std::thread user([&] {
    // If no visible window of that class appears, the thread posts no keys.
    if (!waitFor([] {
          HWND m = ::FindWindowW(L"#32768", nullptr);
          return m && ::IsWindowVisible(m);
        }))
      return;
    ::PostMessageW(hwnd, WM_KEYDOWN, VK_DOWN, 0);
    ::PostMessageW(hwnd, WM_KEYDOWN, VK_RETURN, 0);
  });
  ::PostMessageW(hwnd, WM_APP + 3, 0, 0);
  // gone() comes before join so that this thread dispatches WM_APP + 3 and opens the menu the user
  // thread is waiting for.
  const bool went = gone();
  user.join();
  ASSERT_TRUE(went);
  // "freed" comes last. The form is freed only after both its menu command and the message handler
  // that opened the menu have returned.
  EXPECT_EQ(log.events, (std::vector<std::string>{"command done: ItemClose", "menu closed", "freed"}));
  EXPECT_FALSE(log.freedInsideItsHandler);
}

TEST_F(DestroyLater, AFormThatOpensABoxAfterFreeingItselfLastsUntilItsHandlerEnds) {
  // The box's own message loop runs the queue while the handler is still inside it.
  BoxWatcher watcher;
  form->onMessage = [&](UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg != WM_APP + 4) return 0;
    // The posted note runs inside the box's message loop, before "box closed". The deferred
    // freeing still waits until onMessage returns.
    Application::instance().destroyLater(*form);
    Application::instance().post([&] { form->note("work posted after it ran"); });
    quorvel::ui::messageBox(L"Saved.", L"Probe", MB_OK | MB_ICONINFORMATION);
    form->note("box closed");
    return 0;
  };
  ::PostMessageW(hwnd, WM_APP + 4, 0, 0);
  ASSERT_TRUE(gone());
  EXPECT_EQ(log.events, (std::vector<std::string>{"work posted after it ran", "box closed", "freed"}));
  EXPECT_FALSE(log.freedInsideItsHandler);
  EXPECT_EQ(watcher.count(), 1u);
}

TEST_F(DestroyLater, AFormItsOwnerFreedFirstOrThatIsDoomedTwiceIsFreedOnce) {
  auto& second = root.add<ProbeForm>("FrmSecond", &log);
  second.createHandle(Application::instance().handle());
  Application& app = Application::instance();
  app.destroyLater(*form);
  // Dooming the same form twice still frees it once.
  app.destroyLater(*form);
  app.destroyLater(second);
  // second is freed by its owner before the queue runs. The queued destroy must not free it again,
  // so the log holds exactly one "freed" per form.
  root.destroyOwned(&second);  // its owner was quicker
  ASSERT_TRUE(gone());
  EXPECT_EQ(log.events, (std::vector<std::string>{"freed", "freed"}));
}

TEST_F(DestroyLater, AFormWithoutAnOwnerIsOnlyHidden) {
  ProbeForm alone(nullptr, "FrmAlone");
  alone.createHandle(Application::instance().handle());
  alone.show();
  // Nothing owns the form, so there is nothing to free it from, and destroyLater only hides it.
  Application::instance().destroyLater(alone);
  EXPECT_FALSE(alone.visible());
  bool flushed = false;
  // This work is queued after anything destroyLater queued, so once it has run, the deferred step
  // has had its turn.
  Application::instance().post([&] { flushed = true; });
  ASSERT_TRUE(waitFor([&] { return flushed; }));
  EXPECT_TRUE(::IsWindow(alone.handle())) << "whoever holds it frees it";
}

}  // namespace
}  // namespace qvtest
