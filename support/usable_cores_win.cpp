// The cores this process may use: those of its affinity mask.
#include <windows.h>

#include <algorithm>
#include <thread>

#include "support/parallel_for.h"

namespace quorvel {

int usableCores() {
  DWORD_PTR process = 0, system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
    int n = 0;
    for (; process != 0; process &= process - 1) ++n;
    return n;
  }
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace quorvel
