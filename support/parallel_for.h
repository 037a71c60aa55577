#pragma once
#include <type_traits>
#include <utility>

namespace quorvel {

// The cores this process may run on: those of its affinity mask (a process held to one core, by
// `taskset` or by Windows' affinity setting, must not run a thread per core of the machine on it),
// at least 1.
int usableCores();

namespace detail {
void parallelFor(int workers, int items, void (*call)(void* fn, int worker, int item), void* fn);
}

// Calls fn(worker, item) for items 0 ... items - 1, handed out to `workers` workers (1 to items)
// as each becomes free, so that a core another program keeps busy costs the items it would have
// done late, not a fixed share. Worker 0 is the calling thread; every other worker gets a thread
// of its own, or, when no thread can be had, runs on the calling thread after worker 0 is done.
// A worker's items therefore never overlap, and per-worker state indexed by `worker` needs no lock.
//
// After an item throws, the workers stop taking items (one taken meanwhile still runs); the first
// error is rethrown once every worker has ended, so nothing still runs when parallelFor returns or
// throws.
template <class F>
void parallelFor(int workers, int items, F&& fn) {
  using Fn = std::remove_reference_t<F>;
  detail::parallelFor(
      workers, items, [](void* f, int worker, int item) { (*static_cast<Fn*>(f))(worker, item); },
      const_cast<void*>(static_cast<const void*>(&fn)));
}

}  // namespace quorvel
