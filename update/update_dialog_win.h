#pragma once
// The prompt that offers a newer version, with the service's optional notice below its buttons:
// a check box ("hold") whose ticking the caller reports back, or a link ("note").
#include <string>

#include "net/update_answer.h"

namespace quorvel {

struct UpdateDialogResult {
  bool accepted = false;    // closed with Yes
  bool holdTicked = false;  // the notice's check box was ticked, whatever the answer
};

// Shows the prompt modally in `language` (two letters) for the service's `answer`, with the
// application title and a white background, centred on the screen. `layoutOffset` (pixels at
// 96 dpi) moves the notice area. A link opens its address only when it is a web address.
UpdateDialogResult UpdateDialog(const UpdateAnswer& answer, const std::string& language, int layoutOffset);

}  // namespace quorvel
