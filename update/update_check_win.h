#pragma once
// The check for a newer version, once per start: a background thread asks the update service
// (up to 60 attempts a second apart), then hands the answer to the user-interface thread, which
// prompts when the service names a download address.
#include <functional>
#include <memory>
#include <string>

namespace quorvel {

class UpdateCheck {
 public:
  struct State;
  explicit UpdateCheck(std::shared_ptr<State> state);
  // Asks the check to end: a wait between attempts ends at once, and nothing is called back
  // any more. A request under way is not waited for; it ends on its own and changes nothing.
  ~UpdateCheck();
  UpdateCheck(const UpdateCheck&) = delete;
  UpdateCheck& operator=(const UpdateCheck&) = delete;

 private:
  std::shared_ptr<State> state_;
};

// Called on the user-interface thread with whether the user accepted the download (its address
// is open by then) and the service's answer ("" when it could not be reached).
using UpdateCallback = std::function<void(bool accepted, const std::u16string& response)>;

// Starts the check against `url` and returns at once; the check lives until the result is
// destroyed. `offset` moves the prompt's notice area (pixels at 96 dpi).
std::unique_ptr<UpdateCheck> CheckUpdate(const std::wstring& url, UpdateCallback AProc, int offset);

}  // namespace quorvel
