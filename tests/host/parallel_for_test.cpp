/*
 * Checks parallelFor, which calls a function for each item together with a worker number. Every
 * item runs once, and a worker number is held by one thread at a time. The calling thread takes
 * part, the first exception comes out only after running items end, and a worker takes no item
 * after it.
 */
#include "support/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quorvel {
namespace {

TEST(ParallelFor, EveryItemRunsOnceAndEachWorkerOnOneThreadAtATime) {
  struct Row {
    int workers, items;
  } rows[] = {{1, 1}, {1, 7}, {2, 2}, {2, 100}, {4, 3}, {8, 1000}, {0, 5}, {-3, 5}, {3, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.workers) + " workers, " + std::to_string(r.items) + " items");
    std::vector<std::atomic<int>> runs(std::max(r.items, 1));
    std::vector<std::atomic<int>> busy(std::max(r.workers, 1));
    std::atomic<bool> overlap{false}, badWorker{false};
    parallelFor(r.workers, r.items, [&](int worker, int item) {
      // Worker counts below 1 count as one, and there are never more workers than items.
      if (worker < 0 || worker >= std::max(1, std::min(r.workers, r.items))) {
        badWorker = true;
        return;
      }
      // The busy count rises above zero only if two threads hold the same worker number at once.
      if (busy[worker]++ != 0) overlap = true;  // per-worker state must need no lock
      ++runs[item];
      --busy[worker];
    });
    for (int i = 0; i < r.items; ++i) EXPECT_EQ(runs[i], 1) << "item " << i;
    EXPECT_FALSE(overlap);
    EXPECT_FALSE(badWorker) << "worker numbers run from 0 to min(workers, items) - 1";
  }
}

TEST(ParallelFor, UsesTheCallingThreadAndOthers) {
  const auto caller = std::this_thread::get_id();
  std::atomic<bool> onCaller{false};
  std::vector<std::thread::id> ids(2);
  std::atomic<int> started{0};
  // Both items spin until two have started, so one thread running them in turn would never return;
  // passing means two threads, one of them the caller.
  parallelFor(2, 2, [&](int worker, int) {
    ids[worker] = std::this_thread::get_id();
    if (ids[worker] == caller) onCaller = true;
    // Each item waits for the other one to start: only two threads at once get past this.
    ++started;
    while (started < 2) std::this_thread::yield();
  });
  EXPECT_TRUE(onCaller);
  EXPECT_NE(ids[0], ids[1]);
}

TEST(ParallelFor, TheFirstErrorIsRethrownOnlyWhenEveryWorkerHasEnded) {
  std::atomic<int> active{0}, waiting{0};
  std::atomic<bool> thrown{false}, endedAfterThrow{false};
  try {
    parallelFor(3, 400, [&](int, int item) {
      ++active;
      // Item 5 throws only once items 6 and 7 are under way, and they end only after it, which
      // needs all three workers busy at once.
      if (item == 5) {
        while (waiting < 2) std::this_thread::yield();  // items 6 and 7 are under way
        thrown = true;
        --active;
        throw std::runtime_error("item 5");
      }
      if (item == 6 || item == 7) {  // items still running when the error comes finish first
        ++waiting;
        while (!thrown) std::this_thread::yield();
        endedAfterThrow = true;
      }
      --active;
    });
    FAIL() << "no error came out";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "item 5");
  }
  EXPECT_EQ(active, 0) << "an item still ran when parallelFor threw";
  EXPECT_TRUE(endedAfterThrow);
}

TEST(ParallelFor, AWorkerTakesNoItemAfterAnError) {
  int started = 0;
  EXPECT_THROW(parallelFor(1, 10,
                           [&](int, int item) {
                             ++started;
                             if (item == 3) throw std::runtime_error("item 3");
                           }),
               std::runtime_error);
  // With one worker, items 0 to 3 run, and the throw at item 3 stops the rest.
  EXPECT_EQ(started, 4);
}

}  // namespace
}  // namespace quorvel
