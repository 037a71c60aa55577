/*
 * Translates between the words scripts use for a capture (qvctl's command-line options and the
 * JSON command message) and the mode and destination enums. It also judges a set of options for a
 * combination that cannot make one capture, and writes and reads the JSON answer sent back to a
 * waiting sender. The name tables map by position: an enum value is its name's index, so the
 * lookup by name and the name of a value undo each other. parseCaptureArguments or
 * parseCaptureMembers fill a CaptureOptions, misfit judges it once mode and destination are
 * settled, and answerText and parseAnswer carry the outcome back.
 */
#include "app/capture_options.h"

#include <nlohmann/json.hpp>

#include <array>
#include <utility>

#include "app/command.h"
#include "support/strings.h"

namespace quorvel {

namespace {

// The names must keep the enums' order, because a lookup returns the index cast to the enum and
// the reverse indexes with the enum's value; "drag" sits at index 2, which is cmDrag.
constexpr std::array<std::u16string_view, 7> kModeNames = {u"full",    u"area", u"drag", u"window",
                                                           u"control", u"web",  u"color"};
constexpr std::array<std::u16string_view, 11> kDestinationNames = {
    u"png", u"jpg",       u"gif",    u"bmp",     u"webp",    u"mp4",
    u"txt", u"clipboard", u"upload", u"printer", u"floating"};

// Lowers ASCII letters only, so ".PNG" matches "png"; any other character passes unchanged.
char16_t lower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// 0..kMaxDelaySeconds written in decimal digits only, or -1.
int delayFromText(std::u16string_view text) {
  // "5" gives 5; "61" exceeds kMaxDelaySeconds and gives -1, as does any text parseDecimal gives
  // no value for.
  const auto value = parseDecimal(text);
  return value && *value <= kMaxDelaySeconds ? *value : -1;
}

std::string narrow(std::u16string_view text) {
  return toUtf8(text);
}

}  // namespace

std::optional<CaptureMode> modeFromName(std::u16string_view name) {
  for (std::size_t i = 0; i < kModeNames.size(); ++i)
    if (kModeNames[i] == name) return static_cast<CaptureMode>(i);
  return std::nullopt;
}

std::optional<Destination> destinationFromName(std::u16string_view name) {
  for (std::size_t i = 0; i < kDestinationNames.size(); ++i)
    if (kDestinationNames[i] == name) return static_cast<Destination>(i);
  return std::nullopt;
}

std::u16string_view modeName(CaptureMode mode) {
  // std::array::at throws std::out_of_range for a value beyond the table instead of reading past
  // it.
  return kModeNames.at(static_cast<std::size_t>(mode));
}

std::u16string_view destinationName(Destination destination) {
  return kDestinationNames.at(static_cast<std::size_t>(destination));
}

std::optional<Destination> destinationFromFileName(std::u16string_view fileName) {
  const std::size_t dot = fileName.find_last_of(u'.');
  const std::size_t slash = fileName.find_last_of(u"\\/");
  // A dot before the last slash belongs to a folder, not the file: "C:\a.b\shot" has no extension
  // and gives none.
  if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash))
    return std::nullopt;
  std::u16string ext;
  // "Shot.JPEG" becomes "jpeg" and so dsJPG; "x.clipboard" names a destination, but one that makes
  // no file, so it gives none.
  for (const char16_t c : fileName.substr(dot + 1)) ext += lower(c);
  if (ext == u"jpeg") return dsJPG;
  const auto destination = destinationFromName(ext);
  if (destination && makesFile(*destination)) return destination;
  return std::nullopt;
}

bool makesFile(Destination destination) {
  return isImageFile(destination) || destination == dsMP4 || destination == dsTXT;
}

bool isImageFile(Destination destination) {
  return destination == dsPNG || destination == dsJPG || destination == dsGIF || destination == dsBMP ||
         destination == dsWebP;
}

std::string misfit(CaptureMode mode, Destination destination, const CaptureOptions& options) {
  const std::string pair =
      "--mode " + narrow(modeName(mode)) + " with --to " + narrow(destinationName(destination));
  // The colour picker is judged on its own: it accepts any destination, and only --out counts
  // against it.
  if (mode == cmColorPicker) {
    if (!options.out.empty()) return "the colour picker makes no file (--out)";
    return {};
  }
  if (isRefusedPair(mode, destination)) return pair + " is not supported";
  if (!options.out.empty() && !makesFile(destination))
    return "--to " + narrow(destinationName(destination)) + " makes no file (--out)";
  // Follows the makesFile check, so only MP4 and TXT can reach it: "-" with --to mp4 is refused
  // here.
  if (options.out == u"-" && !isImageFile(destination))
    return "only an image can go to standard output, not --to " + narrow(destinationName(destination));
  if (destination == dsMP4 && options.delaySeconds > 0) return "a recording starts without --delay";
  return {};
}

std::string parseCaptureArguments(const std::vector<std::u16string>& words, CaptureOptions& options) {
  // A flag rather than delaySeconds tells a repeated --delay, since "--delay 0" leaves the value
  // at its default.
  bool delayGiven = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::u16string& option = words[i];
    if (option != u"--mode" && option != u"--to" && option != u"--out" && option != u"--delay")
      return "unknown option " + narrow(option);
    // Each option takes the next word as its value whatever it is, so "--out --mode" makes
    // "--mode" the file name.
    if (i + 1 == words.size()) return narrow(option) + " needs a value";
    const std::u16string& value = words[++i];
    if (option == u"--mode") {
      if (options.mode) return "--mode is given twice";
      options.mode = modeFromName(value);
      if (!options.mode)
        return "--mode takes full, area, drag, window, control, web or color, not " + narrow(value);
    } else if (option == u"--to") {
      if (options.destination) return "--to is given twice";
      options.destination = destinationFromName(value);
      if (!options.destination)
        return "--to takes png, jpg, gif, bmp, webp, mp4, txt, clipboard, upload, printer or floating, not " +
               narrow(value);
    } else if (option == u"--out") {
      if (!options.out.empty()) return "--out is given twice";
      if (value.empty()) return "--out needs a file name or -";
      options.out = value;
    } else {
      if (delayGiven) return "--delay is given twice";
      delayGiven = true;
      options.delaySeconds = delayFromText(value);
      if (options.delaySeconds < 0) return "--delay takes whole seconds from 0 to 60, not " + narrow(value);
    }
  }
  // Without --to the destination comes from --out: "-" means PNG, "C:\x\a.jpg" means JPG, and
  // "C:\x\a" is a fault.
  if (!options.destination && !options.out.empty()) {
    if (options.out == u"-") {
      options.destination = dsPNG;
    } else {
      options.destination = destinationFromFileName(options.out);
      if (!options.destination)
        return "--out " + narrow(options.out) + " names no known file type: add --to or an extension";
    }
  }
  return {};
}

std::u16string captureCommandText(const CaptureOptions& options) {
  // ordered_json keeps insertion order, so "command" comes first and, with no option set, the text
  // is exactly {"command":"capture"}. The replace handler puts a replacement character for invalid
  // UTF-8 instead of throwing.
  nlohmann::ordered_json json;
  json["command"] = "capture";
  if (options.mode) json["mode"] = narrow(modeName(*options.mode));
  if (options.destination) json["to"] = narrow(destinationName(*options.destination));
  if (!options.out.empty()) json["out"] = narrow(options.out);
  if (options.delaySeconds) json["delay"] = options.delaySeconds;
  if (options.reply) json["reply"] = true;
  return toUtf16(json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::string parseCaptureMembers(std::u16string_view text, CaptureOptions& options) {
  const nlohmann::json json = readCommandObject(text);
  if (!json.is_object()) return "the command is not a JSON object";
  if (const auto it = json.find("mode"); it != json.end()) {
    if (it->is_string()) options.mode = modeFromName(toUtf16(it->get_ref<const std::string&>()));
    // A name outside the table sets no mode and is reported here; a value that is not a string is
    // reported only when no mode was set before.
    if (!options.mode) return "unknown \"mode\"";
  }
  if (const auto it = json.find("to"); it != json.end()) {
    if (it->is_string())
      options.destination = destinationFromName(toUtf16(it->get_ref<const std::string&>()));
    if (!options.destination) return "unknown \"to\"";
  }
  if (const auto it = json.find("out"); it != json.end()) {
    if (!it->is_string() || it->get_ref<const std::string&>().empty()) return "\"out\" is not a file name";
    options.out = toUtf16(it->get_ref<const std::string&>());
  }
  if (const auto it = json.find("delay"); it != json.end()) {
    // The range is checked on a long long before get<int>, so a number too large for an int is
    // refused rather than narrowed.
    if (!it->is_number_integer() || it->get<long long>() < 0 || it->get<long long>() > kMaxDelaySeconds)
      return "\"delay\" is not a whole number of seconds from 0 to 60";
    options.delaySeconds = it->get<int>();
  }
  if (const auto it = json.find("reply"); it != json.end())
    options.reply = it->is_boolean() && it->get<bool>();
  return {};
}

std::u16string answerText(const CaptureAnswer& answer) {
  nlohmann::ordered_json json;
  // Gives, for instance, {"result":"done","path":"C:\a.png"} or
  // {"result":"failed","error":"cancelled"}.
  json["result"] = answer.done ? "done" : "failed";
  json[answer.done ? "path" : "error"] = narrow(answer.text);
  return toUtf16(json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::optional<CaptureAnswer> parseAnswer(std::u16string_view text) {
  // With exceptions off, malformed text parses to a discarded value, which is no object, so none
  // is returned.
  const auto json = nlohmann::json::parse(narrow(text), nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return std::nullopt;
  const auto result = json.find("result");
  if (result == json.end() || !result->is_string()) return std::nullopt;
  CaptureAnswer answer;
  answer.done = result->get_ref<const std::string&>() == "done";
  // Any result but "done" or "failed" gives none; a missing or non-string body leaves the text
  // empty, as for a done answer with no path.
  if (!answer.done && result->get_ref<const std::string&>() != "failed") return std::nullopt;
  const auto body = json.find(answer.done ? "path" : "error");
  if (body != json.end() && body->is_string()) answer.text = toUtf16(body->get_ref<const std::string&>());
  return answer;
}

}  // namespace quorvel
