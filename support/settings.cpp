/*
 * Keeps a stored index only when the list has that item.
 */
#include "support/settings.h"

namespace quorvel::settings {

int indexOr(int stored, std::size_t count, int fallback) {
  return stored >= 0 && static_cast<std::size_t>(stored) < count ? stored : fallback;
}

}  // namespace quorvel::settings
