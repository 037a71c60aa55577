// The cores this process may use, where the system is not Windows (usable_cores_win.cpp there).
#include <algorithm>
#include <thread>

#include "support/parallel_for.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace quorvel {

int usableCores() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace quorvel
