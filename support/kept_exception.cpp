#include "support/kept_exception.h"

#include <new>

namespace quorvel {

std::string describeException(const std::exception_ptr& failure) noexcept {
  try {
    try {
      if (failure) std::rethrow_exception(failure);
      return "Unknown error.";
    } catch (const std::bad_alloc&) {
      // Its what() names a type, not the trouble.
      return "Not enough memory.";
    } catch (const std::exception& e) {
      const char* what = e.what();
      return what && *what ? what : "Unknown error.";
    } catch (...) {
      return "Unknown error.";
    }
  } catch (...) {
    return {};  // copying the text failed: there is no memory left for a better answer
  }
}

}  // namespace quorvel
