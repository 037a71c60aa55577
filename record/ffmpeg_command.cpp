/*
 * Builds ffmpeg command lines for a screen recording and for listing capture devices, and sorts
 * the lines ffmpeg prints. ffmpegArguments fills a fixed template of placeholders, each replaced
 * once. A placeholder left unfilled becomes empty, which leaves its neighbouring spaces in place.
 * The remaining functions classify ffmpeg's output lines or pick the first audio device from a
 * listing.
 */
#include "record/ffmpeg_command.h"

#include <cmath>

#include "support/strings.h"
#include "support/text_between.h"

namespace quorvel {

namespace {
std::u16string number(long long n) {
  return toUtf16(std::to_string(n));
}
void replaceFirst(std::u16string& text, std::u16string_view placeholder, std::u16string_view with) {
  if (const auto at = text.find(placeholder); at != std::u16string::npos)
    text.replace(at, placeholder.size(), with);
}
}  // namespace

std::u16string ffmpegArguments(const RecordingRequest& r) {
  std::u16string video;
  // The hidden window is recorded by its title and the pointer is never drawn; r.mouse and the
  // offsets apply only to monitor grabs.
  if (r.virtualScreen) {
    video = u"-i title=\"Virtual_Screen\" -draw_mouse 0";
  } else {
    video = u"-offset_x " + number(r.left) + u" -offset_y " + number(r.top) + u" -video_size " +
            number(r.width) + u"x" + number(r.height) + u" -i desktop";
    if (!r.mouse) video += u" -draw_mouse 0";
  }
  // Minutes become seconds: 5 gives "-t 300". Zero or a negative value gives an empty limit.
  const std::u16string limit = r.limitMinutes > 0 ? u"-t " + number(r.limitMinutes * 60LL) : u"";

  // The scale filter rounds each side down to an even size, which yuv420p needs: 1023x767 is
  // encoded as 1022x766.
  std::u16string args =
      u"-rtbufsize 150M {audio_f} {video_f} {audio_c} {video_c} {video_t} -vf "
      u"\"scale=trunc(iw/2)*2:trunc(ih/2)*2\" "
      u"-y \"";
  args += r.output;
  args += u"\"";
  replaceFirst(args, u"{video_f}", u"-f gdigrab " + video + u" -framerate 30");
  replaceFirst(args, u"{video_c}",
               u"-c:v libx264 -preset ultrafast -r 30 -tune zerolatency -crf 25 -pix_fmt yuv420p");
  replaceFirst(args, u"{video_t}", limit);
  if (!r.audioDevice.empty()) {
    replaceFirst(args, u"{audio_f}", u"-f dshow -i audio=\"" + r.audioDevice + u"\"");
    replaceFirst(args, u"{audio_c}", u"-c:a aac -ac 2 -b:a 128k");
  }
  // After audio was filled in these find nothing. Without a device they remove the placeholders,
  // so no audio input or codec is given.
  replaceFirst(args, u"{audio_f}", u"");
  replaceFirst(args, u"{audio_c}", u"");
  return args;
}

std::u16string ffmpegCommandLine(std::u16string_view ffmpegPath, const RecordingRequest& request) {
  return u"\"" + std::u16string(ffmpegPath) + u"\" " + ffmpegArguments(request);
}

std::u16string deviceListCommandLine(std::u16string_view ffmpegPath) {
  return u"\"" + std::u16string(ffmpegPath) + u"\" -list_devices true -f dshow -i dummy";
}

int evenSize(int n) {
  // With half-way values going to even, 102 gives 51 and stays 102, and -3 gives -1.5, then -2,
  // then -4.
  return 2 * static_cast<int>(std::nearbyint(n / 2.0));  // the default rounding: half to even
}

std::optional<std::string> progressTime(std::string_view line) {
  std::string time = ExtractBetween<char>(line, "time=", " ");
  if (time.empty()) return std::nullopt;
  return time;
}

bool mayTellAFailure(std::string_view line) {
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  // Any line with a progress time counts as progress, wherever "time=" appears in it.
  if (line.empty() || progressTime(line)) return false;
  for (std::string_view start : {"frame=", "size=", "video:", "Exiting normally", "[libx264 @", "[aac @"})
    if (line.starts_with(start)) return false;
  return line != "Conversion failed!";
}

std::u16string firstAudioDevice(std::u16string_view listing) {
  const std::u16string_view marker = u"Alternative name \"";
  // The old listing has a "DirectShow audio devices" header; the new one tags each device "(audio)".
  const bool oldStyle = listing.find(u"DirectShow audio devices") != std::u16string_view::npos;
  const std::u16string after =
      ExtractBetween<char16_t>(listing, oldStyle ? u"DirectShow audio devices" : u"(audio)", u"");
  return ExtractBetween<char16_t>(after, marker, u"\"");
}

}  // namespace quorvel
