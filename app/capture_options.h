#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/capture_rules.h"

namespace quorvel {

// The options of one capture that a script asks for. What is not given comes from the main
// window's stored choices; nothing here changes them.
struct CaptureOptions {
  std::optional<CaptureMode> mode;
  std::optional<Destination> destination;
  std::u16string out;  // a full path, "-" (qvctl's standard output), or empty: a new name
  int delaySeconds = 0;
  bool reply = false;  // the sender's window (wParam) waits for the outcome
  bool any() const { return mode || destination || !out.empty() || delaySeconds != 0 || reply; }
};

constexpr int kMaxDelaySeconds = 60;

// The words of the command line and of the command message.
std::optional<CaptureMode> modeFromName(std::u16string_view name);
std::optional<Destination> destinationFromName(std::u16string_view name);
std::u16string_view modeName(CaptureMode mode);
std::u16string_view destinationName(Destination destination);
// The destination a file name's extension stands for (".jpeg" is JPG), or none.
std::optional<Destination> destinationFromFileName(std::u16string_view fileName);

// Whether a destination leaves a file behind that a path can name (images, MP4, TXT).
bool makesFile(Destination destination);
bool isImageFile(Destination destination);

// Why these options cannot make one capture once mode and destination are known (the stored
// ones where the options name none), or empty when they can. English, for scripts.
std::string misfit(CaptureMode mode, Destination destination, const CaptureOptions& options);

// qvctl's words after "capture": --mode M, --to D, --out FILE, --delay SECONDS. Fills `options`
// (the destination from --out's extension when --to is missing) or answers the usage fault.
std::string parseCaptureArguments(const std::vector<std::u16string>& words, CaptureOptions& options);

// The command message for these options: {"command":"capture", ...}; with no option at all it is
// exactly the plain message.
std::u16string captureCommandText(const CaptureOptions& options);
// The options a command message carries beside "command". Members it does not know are ignored;
// a known member with a value it cannot take is a fault, answered as text.
std::string parseCaptureMembers(std::u16string_view text, CaptureOptions& options);

// The instance's answer to a waiting sender: the result's path, address or code, or the failure.
struct CaptureAnswer {
  bool done = false;
  std::u16string text;  // done: the path (may be empty); failed: why
};
std::u16string answerText(const CaptureAnswer& answer);
std::optional<CaptureAnswer> parseAnswer(std::u16string_view text);

}  // namespace quorvel
