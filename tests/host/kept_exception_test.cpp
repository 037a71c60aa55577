/*
 * Checks that KeptException lets every run of a callback finish even when it throws, keeps only
 * the first exception with its own type, and hands it back once through rethrow. It also checks
 * that describeException turns program errors, standard exceptions, memory failure and anything
 * else into a message.
 */
#include "support/kept_exception.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "support/error.h"

namespace quorvel {
namespace {

// A system callback visited three times, failing on the second and third visit.
int visitAll(KeptException& kept, int* visits) {
  int answered = 0;
  for (int i = 1; i <= 3; ++i) {
    const bool ok = kept.run([&] {
      ++*visits;
      if (i == 2) throw Error("second");
      if (i == 3) throw std::logic_error("third");
    });
    answered += ok ? 1 : 0;
  }
  return answered;
}

TEST(KeptException, KeepsTheFirstFailureAndRethrowsItOnce) {
  KeptException kept;
  int visits = 0;
  // Only visit 1 returns without throwing, so run answers true once. The count of visits still
  // reaches 3 because run catches each throw and the loop goes on.
  EXPECT_EQ(visitAll(kept, &visits), 1);
  EXPECT_EQ(visits, 3);
  ASSERT_TRUE(kept.holds());
  try {
    kept.rethrow();
    ADD_FAILURE() << "nothing was rethrown";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "second");  // its own type, not a copy sliced to std::exception
  }
  // rethrow empties the keeper, so a second call throws nothing.
  EXPECT_FALSE(kept.holds());
  EXPECT_NO_THROW(kept.rethrow());
}

TEST(KeptException, NothingKeptNothingThrown) {
  KeptException kept;
  EXPECT_TRUE(kept.run([] {}));
  EXPECT_FALSE(kept.holds());
  EXPECT_NO_THROW(kept.rethrow());
}

TEST(KeptException, DescribesWhatWasThrown) {
  struct Row {
    const char* what;
    std::exception_ptr failure;
    std::string text;
  } rows[] = {
      {"program error", std::make_exception_ptr(Error("Das Ziel ist schreibgeschützt.")),
       "Das Ziel ist schreibgeschützt."},
      {"standard exception", std::make_exception_ptr(std::runtime_error("disk full")), "disk full"},
      {"out of memory", std::make_exception_ptr(std::bad_alloc()), "Not enough memory."},
      {"empty message", std::make_exception_ptr(std::runtime_error("")), "Unknown error."},
      {"not an exception class", std::make_exception_ptr(42), "Unknown error."},
      {"nothing", nullptr, "Unknown error."},
  };
  for (const Row& r : rows) EXPECT_EQ(describeException(r.failure), r.text) << r.what;
}

}  // namespace
}  // namespace quorvel
