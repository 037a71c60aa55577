#pragma once
// A local wall-clock time as the system reports it (month and day from 1): what the file names
// and the per-user id are made of.

namespace quorvel {

struct LocalTime {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
  bool operator==(const LocalTime&) const = default;
};

}  // namespace quorvel
