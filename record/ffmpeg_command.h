#pragma once
// What the recorder tells the encoder (ffmpeg.exe) and what it reads back from it.
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// What one recording asks of the encoder.
struct RecordingRequest {
  // True: the rectangle is painted into the hidden "Virtual_Screen" window, which the encoder
  // records by its title. False: the encoder grabs the monitor below itself.
  bool virtualScreen = false;
  int left = 0, top = 0, width = 0, height = 0;  // the monitor, in screen pixels
  bool mouse = true;                             // draw the pointer (monitor recording only)
  int limitMinutes = 0;                          // 0: no limit
  std::u16string audioDevice;                    // the sound input's moniker; empty: no sound
  std::u16string output;                         // full path of the MP4 file
};

// The encoder's arguments, in their fixed order (an option left out leaves its two neighbouring
// spaces).
std::u16string ffmpegArguments(const RecordingRequest& request);
// The whole command line: the encoder's path in quotes, a space, the arguments.
std::u16string ffmpegCommandLine(std::u16string_view ffmpegPath, const RecordingRequest& request);
// The arguments that list the capture devices.
std::u16string deviceListCommandLine(std::u16string_view ffmpegPath);

// Twice the integer nearest to n / 2, a half going to the even neighbour: 101 -> 100, 103 -> 104.
int evenSize(int n);

// The elapsed time of a progress line: the text between "time=" and the next space, such as
// "00:01:02.03" or "N/A"; nothing when the line has none (or nothing follows it up to a space).
std::optional<std::string> progressTime(std::string_view line);

// Whether a whole line of the encoder's output may say what went wrong: not a progress or
// statistics line, not the closing verdict ("Conversion failed!"), not the encoders' summaries
// that they print when they close (after the error itself).
bool mayTellAFailure(std::string_view line);

// The first sound input's moniker (its "Alternative name") in the encoder's device listing, in
// either of the encoder's listing styles; empty when there is none.
std::u16string firstAudioDevice(std::u16string_view listing);

}  // namespace quorvel
