/*
 * Tests for WorkQueue: each push reports Wake when a wake is needed, Queued when one is already
 * pending, or Refused once the queue is closed. drain hands each queued item to a callback. The
 * tests check order, re-entrant drains, lost wakes, closing, and pushes from several threads.
 */
#include "support/work_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace quorvel {
namespace {

using Pushed = WorkQueue::Pushed;

// The consumer used by every test: it drains the queue and calls each item as it is handed over.
void runEach(WorkQueue& q) {
  q.drain([](WorkQueue::Work& w) { w(); });
}

TEST(WorkQueue, RunsInOrderAndAsksForOneWakePerDrain) {
  WorkQueue q;
  std::vector<int> ran;
  EXPECT_EQ(q.push([&] { ran.push_back(1); }), Pushed::Wake);
  EXPECT_EQ(q.push([&] { ran.push_back(2); }), Pushed::Queued);
  EXPECT_EQ(q.push([&] { ran.push_back(3); }), Pushed::Queued);
  runEach(q);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(q.size(), 0u);
  EXPECT_EQ(q.push([] {}), Pushed::Wake) << "after a drain the next push wakes again";
}

TEST(WorkQueue, WorkQueuedByWorkWaitsForTheNextDrain) {
  WorkQueue q;
  std::vector<int> ran;
  std::function<void()> again = [&] {
    ran.push_back(int(ran.size()));
    // The item pushes itself while being drained, and the push gets Wake. So that drain already
    // counts as woken, and the copy runs only on the next drain.
    EXPECT_EQ(q.push(again), Pushed::Wake) << "the drain in progress will not run it";
  };
  q.push(again);
  runEach(q);
  EXPECT_EQ(ran.size(), 1u);
  runEach(q);
  EXPECT_EQ(ran.size(), 2u);
}

TEST(WorkQueue, ALostWakeIsAskedForAgain) {
  WorkQueue q;
  EXPECT_EQ(q.push([] {}), Pushed::Wake);
  // After wakeLost the next push asks for a wake again, even though work is still queued. A size
  // of 2 shows nothing ran.
  q.wakeLost();
  EXPECT_EQ(q.push([] {}), Pushed::Wake);
  EXPECT_EQ(q.size(), 2u);
}

TEST(WorkQueue, ADrainInsideARunningItemGoesOnInOrder) {
  WorkQueue q;
  std::vector<int> ran;
  q.push([&] {
    ran.push_back(1);
    // The nested drain runs items 2 and 3 inside item 1. The outer drain then finds nothing left,
    // so the order stays 1, 2, 3.
    runEach(q);  // a modal loop inside the first item
  });
  q.push([&] { ran.push_back(2); });
  q.push([&] { ran.push_back(3); });
  runEach(q);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(WorkQueue, ClosingFreesQueuedWorkWithoutRunningItAndRefusesMore) {
  WorkQueue q;
  bool ran = false;
  auto witness = std::make_shared<int>(0);
  q.push([&ran, witness] { ran = true; });
  q.push([&ran, witness] { ran = true; });
  // The count is 3: the local pointer plus one copy captured by each queued item. close frees both
  // and returns 2.
  EXPECT_EQ(witness.use_count(), 3);
  EXPECT_EQ(q.close(), 2u);
  EXPECT_EQ(witness.use_count(), 1) << "the queued work was freed";
  EXPECT_TRUE(q.closed());
  EXPECT_EQ(q.push([&ran, witness] { ran = true; }), Pushed::Refused);
  EXPECT_EQ(witness.use_count(), 1) << "refused work is freed at once";
  runEach(q);
  EXPECT_FALSE(ran);
}

TEST(WorkQueue, ManyThreadsArriveCompleteAndInEachThreadsOrder) {
  constexpr int kThreads = 4, kEach = 2000;
  WorkQueue q;
  std::atomic<int> wakes{0};
  std::vector<std::vector<int>> seen(kThreads);
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t)
    producers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        if (q.push([&seen, t, i] { seen[t].push_back(i); }) == Pushed::Wake) ++wakes;
    });
  // The consumer drains while the producers push, until every one of them is done.
  int total = 0;
  // Runs until all 4 × 2000 = 8000 items have reached the consumer.
  while (total < kThreads * kEach) {
    runEach(q);
    total = 0;
    for (const auto& s : seen) total += int(s.size());
  }
  for (auto& p : producers) p.join();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), std::size_t(kEach)) << "thread " << t;
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
  }
  // At least one push asked for a wake, and never more than one per push.
  EXPECT_LE(wakes.load(), kThreads * kEach);
  EXPECT_GE(wakes.load(), 1);
}

}  // namespace
}  // namespace quorvel
