#pragma once
// The fixture of the two-monitor cases. Apart from the harness, which the benchmarks also use
// and which must not need the test framework.
#include <gtest/gtest.h>

#include "harness_win.h"

namespace qvtest {

// A fixture of the same cases on two monitors: skipped where there is one, else the base's set-up.
template <class Base>
class OnTwoMonitors : public Base {
 protected:
  void SetUp() override {
    if (!layout.two()) GTEST_SKIP() << kOneMonitorOnly;
    Base::SetUp();
  }
  const Monitors layout = monitors();
};

}  // namespace qvtest
