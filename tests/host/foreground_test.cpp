/*
 * Checks forceForeground and grantForeground against FakeSystem, which records each call's effect.
 * Across every starting foreground and every mix of working or failing input attachment and
 * permission, forceForeground must bring the target in front whenever any route allows it, detach
 * any input it attached, restore a minimised target, and leave the lock time-out as found.
 * grantForeground must pass the owning process to allowForeground.
 */
#include "support/foreground.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>

namespace quorvel {
namespace {

using Window = ForegroundSystem::Window;
using Thread = ForegroundSystem::Thread;

// The program's window (`kTarget`) and another of its windows live on thread 1 of process 100;
// another program's window on thread 2 of process 200. The fake decides as Windows documents it:
// the foreground goes to a caller when there is no foreground window, when the caller's thread
// holds it, when the caller shares the foreground thread's input, or when the system otherwise
// allows this program (`allowed`); the lock time-out can be changed only by a caller that could
// take the foreground itself, unless `timeoutAlwaysSettable`.
constexpr Window kNone = 0, kTarget = 10, kOwn = 11, kOther = 20;

class FakeSystem : public ForegroundSystem {
 public:
  Window front = kNone;
  bool attachWorks = true;
  bool allowed = true;
  bool iconic = false;
  bool timeoutReadable = true;
  bool timeoutAlwaysSettable = false;
  // Starting time-out; every test checks it is back at this value afterwards.
  std::uint32_t timeout = 200000;
  // Counts setForeground calls; none are expected when the target already has the foreground.
  int attempts = 0;
  int restores = 0;
  // Thread pairs whose input is joined, as (from, to); attaching adds a pair and detaching
  // succeeds only for a pair that is there.
  std::set<std::pair<Thread, Thread>> attached;
  std::uint32_t allowedProcess = 0;

  // Only the target window can be minimised.
  bool minimised(Window w) override { return w == kTarget && iconic; }
  void restore(Window w) override {
    if (w == kTarget) iconic = false;
    ++restores;
  }
  Window foreground() override { return front; }
  Thread threadOf(Window w) override { return threadFor(w); }
  // Windows below kOther belong to process 100, the rest to 200; no window gives 0.
  Process processOf(Window w) override { return w == kNone ? 0 : w < kOther ? 100 : 200; }
  bool attachInput(Thread from, Thread to, bool attach) override {
    if (!from || !to || from == to) return false;  // as the system answers these
    if (!attach) return attached.erase({from, to}) == 1;
    if (!attachWorks) return false;
    attached.insert({from, to});
    return true;
  }
  void bringToTop(Window) override {}
  bool setForeground(Window w) override {
    ++attempts;
    if (!mayTakeForeground(w)) return false;  // the taskbar button flashes instead
    front = w;
    return true;
  }
  bool lockTimeout(std::uint32_t& ms) override {
    // An unreadable time-out leaves ms untouched and reports failure.
    if (timeoutReadable) ms = timeout;
    return timeoutReadable;
  }
  bool setLockTimeout(std::uint32_t ms) override {
    if (!timeoutAlwaysSettable && !mayTakeForeground(kTarget)) return false;
    timeout = ms;
    return true;
  }
  bool allowForeground(Process process) override {
    allowedProcess = process;
    return true;
  }

 private:
  static Thread threadFor(Window w) { return w == kNone ? 0 : w < kOther ? 1 : 2; }
  bool mayTakeForeground(Window w) const {
    const Thread caller = threadFor(w), holder = threadFor(front);
    // Allowed when nothing is in front, the caller's thread holds it, the caller is attached to
    // the holder's thread in that direction, or permission is given; a zero time-out also counts
    // on a system that lets anyone set it.
    return front == kNone || holder == caller || attached.count({caller, holder}) || allowed ||
           (timeoutAlwaysSettable && timeout == 0);
  }
};

std::string name(Window w) {
  return w == kNone ? "none" : w == kTarget ? "the window itself" : w == kOwn ? "own" : "another program";
}

// Only the last row, another program in front with both attachment and permission failing, leaves
// the foreground where it was; kOwn shares thread 1 with the target, so it always yields.
TEST(Foreground, EveryForegroundAttachAndPermissionEndsAsTheSystemAllows) {
  struct Row {
    Window front;
    bool attachWorks, allowed;
    Window expected;
  } rows[] = {
      {kNone, true, true, kTarget},    {kNone, true, false, kTarget},    {kNone, false, true, kTarget},
      {kNone, false, false, kTarget},  {kTarget, true, true, kTarget},   {kTarget, true, false, kTarget},
      {kTarget, false, true, kTarget}, {kTarget, false, false, kTarget}, {kOwn, true, true, kTarget},
      {kOwn, true, false, kTarget},    {kOwn, false, true, kTarget},     {kOwn, false, false, kTarget},
      {kOther, true, true, kTarget},   {kOther, true, false, kTarget},   {kOther, false, true, kTarget},
      {kOther, false, false, kOther},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("foreground " + name(row.front) + ", attach " + (row.attachWorks ? "works" : "fails") +
                 ", foreground " + (row.allowed ? "allowed" : "refused"));
    FakeSystem system;
    system.front = row.front;
    system.attachWorks = row.attachWorks;
    system.allowed = row.allowed;
    EXPECT_EQ(forceForeground(system, kTarget), row.expected == kTarget);
    EXPECT_EQ(name(system.front), name(row.expected));
    if (row.front == kTarget)
      EXPECT_EQ(system.attempts, 0) << "nothing to do";
    else
      EXPECT_GE(system.attempts, 1) << "the system is always asked";
    EXPECT_TRUE(system.attached.empty()) << "the input is shared only for the call";
    EXPECT_EQ(system.timeout, 200000u) << "the lock time-out is put back";
  }
}

// With attachment and permission both refused, only lifting the time-out to zero can succeed; when
// it cannot be read it must not be changed, since it could not be restored.
TEST(Foreground, TheLockTimeOutIsLiftedOnlyWhenItCanBePutBack) {
  struct Row {
    const char* name;
    bool readable;
    Window expected;
  } rows[] = {
      {"readable: lifted for the call, then put back", true, kTarget},
      {"unreadable: never touched", false, kOther},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeSystem system;  // a system that honours a zero time-out from any caller
    system.front = kOther;
    system.attachWorks = false;
    system.allowed = false;
    system.timeoutAlwaysSettable = true;
    system.timeoutReadable = row.readable;
    forceForeground(system, kTarget);
    EXPECT_EQ(name(system.front), name(row.expected));
    EXPECT_EQ(system.timeout, 200000u);
  }
}

// Restore is called exactly once even when the target is already in front.
TEST(Foreground, AMinimisedWindowIsRestoredEvenWhenItHasTheForeground) {
  for (Window front : {kTarget, kOther}) {
    SCOPED_TRACE("foreground " + name(front));
    FakeSystem system;
    system.front = front;
    system.iconic = true;
    forceForeground(system, kTarget);
    EXPECT_FALSE(system.iconic);
    EXPECT_EQ(system.restores, 1);
  }
}

// kOther runs on thread 2 but belongs to process 200, so the expected value tells the two ids
// apart.
TEST(Foreground, TheGrantGoesToTheProcessOwningTheWindow) {
  struct Row {
    Window target;
    std::uint32_t expected;
  } rows[] = {{kOther, 200}, {kTarget, 100}, {kNone, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(name(row.target));
    FakeSystem system;
    grantForeground(system, row.target);
    EXPECT_EQ(system.allowedProcess, row.expected) << "the process id, not the thread's";
  }
}

}  // namespace
}  // namespace quorvel
