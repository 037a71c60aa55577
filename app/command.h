#pragma once
#include <nlohmann/json_fwd.hpp>

#include <string_view>

namespace quorvel {

// What another program asks for through the copy-data message.
enum class RemoteCommand { None, About, Capture };

// Reads the JSON object's "command" string: "about" or "capture", exactly. Text that is not
// JSON, JSON that is not an object, and a missing or non-string member give None. Only "command"
// decides: other members are never a reason to refuse, not even a number beyond a double's range
// or an escaped surrogate without its partner.
RemoteCommand parseRemoteCommand(std::u16string_view text);

// The command message's text as a JSON object, read as parseRemoteCommand reads it; null when the
// text is not an object.
nlohmann::json readCommandObject(std::u16string_view text);

}  // namespace quorvel
