#pragma once
// Every value the program keeps under its settings key, in one table: its name, its kind, its
// default, and which stored values count as in range. Reading a value never fails:
//   - a value that is missing, or of another type than its kind, reads as its default;
//   - an index outside its list reads as its default, and the default is stored in its place,
//     so that the next start begins right;
//   - any other number is taken as it is (the control that shows it decides what it means:
//     "append" 7 checks no naming item, a preset of 20000 shows the field's largest size).
// The values whose default depends on the system (the user's language, the desktop folder, the
// area frame's place on the primary monitor) take their default at the read.
#include <array>
#include <cstddef>
#include <string_view>

namespace quorvel::settings {

enum class Kind { integer, index, boolean, text };

struct Integer {
  std::u16string_view name;
  int fallback = 0;
};
struct Index {
  std::u16string_view name;
  int fallback = 0;
  int count = 0;  // the items of its list: 0 ... count - 1 are in range
};
struct Boolean {
  std::u16string_view name;
  bool fallback = false;
};
struct Text {
  std::u16string_view name;  // its default comes from the system, at the read
};

// The main window's choices.
inline constexpr Index area{u"area", 0, 7};                 // the capture mode (only 0 ... 3 are written)
inline constexpr Index saveTo{u"saveto", 0, 11};            // the destination
inline constexpr Index jpegQuality{u"jpeg_quality", 1, 5};  // "100", "90", "80", "70", "60"
inline constexpr Index webpQuality{u"webp_quality", 1, 5};
// The text-recognition language: an index into the languages the system's engine offers, a list
// known only at run time. Outside it the picker stays without a selection.
inline constexpr Integer ocrLanguage{u"language_ocr", 0};
inline constexpr Text language{u"language"};  // default: the user's own language
inline constexpr Text savePath{u"path"};      // default: the desktop folder
inline constexpr Boolean audio{u"audio", false};
inline constexpr Boolean mouse{u"mouse", true};
inline constexpr Boolean ffmpegLog{u"ffmpeg_log", false};
inline constexpr Integer append{u"append", 1};             // 1, 2, 3: the file-naming scheme
inline constexpr Integer sound{u"sound", 2};               // 1 none, 2 before, 3 after the capture
inline constexpr Integer recordLimit{u"record_limit", 0};  // minutes: 0, 30, 60, 120, 240
// The mark-up editor: opened on every picture before it is delivered (off by default), and the
// tool, colour and width used last (indices into its toolbar's lists).
inline constexpr Boolean markup{u"markup", false};
inline constexpr Index markupTool{u"markup_tool", 1, 11};
inline constexpr Index markupColour{u"markup_colour", 0, 8};
inline constexpr Index markupWidth{u"markup_width", 1, 3};

// The area frame: the outer corner and the interior size. Their default (480 x 360 centred on the
// primary monitor) depends on the monitor, and comes with the read.
inline constexpr Integer areaLeft{u"left"};
inline constexpr Integer areaTop{u"top"};
inline constexpr Integer areaWidth{u"width"};
inline constexpr Integer areaHeight{u"height"};
// The three area size presets.
inline constexpr std::array<Integer, 3> presetWidth{
    {{u"width_1", 320}, {u"width_2", 640}, {u"width_3", 720}}};
inline constexpr std::array<Integer, 3> presetHeight{
    {{u"height_1", 240}, {u"height_2", 480}, {u"height_3", 480}}};

// The capture hotkey: the virtual key in the low byte, the modifiers above (PrintScreen alone).
inline constexpr Integer hotkey{u"hotkey", 0x2C};

// Every stored value, for those that go over all of them (the tests, a reset).
struct Entry {
  std::u16string_view name;
  Kind kind;
};
inline constexpr Entry kAll[] = {
    {area.name, Kind::index},
    {saveTo.name, Kind::index},
    {jpegQuality.name, Kind::index},
    {webpQuality.name, Kind::index},
    {ocrLanguage.name, Kind::integer},
    {language.name, Kind::text},
    {savePath.name, Kind::text},
    {audio.name, Kind::boolean},
    {mouse.name, Kind::boolean},
    {ffmpegLog.name, Kind::boolean},
    {append.name, Kind::integer},
    {sound.name, Kind::integer},
    {recordLimit.name, Kind::integer},
    {markup.name, Kind::boolean},
    {markupTool.name, Kind::index},
    {markupColour.name, Kind::index},
    {markupWidth.name, Kind::index},
    {areaLeft.name, Kind::integer},
    {areaTop.name, Kind::integer},
    {areaWidth.name, Kind::integer},
    {areaHeight.name, Kind::integer},
    {presetWidth[0].name, Kind::integer},
    {presetWidth[1].name, Kind::integer},
    {presetWidth[2].name, Kind::integer},
    {presetHeight[0].name, Kind::integer},
    {presetHeight[1].name, Kind::integer},
    {presetHeight[2].name, Kind::integer},
    {hotkey.name, Kind::integer},
};

// The index a list of `count` items selects for a stored value: the value when the list has
// such an item, else `fallback`.
int indexOr(int stored, std::size_t count, int fallback);

}  // namespace quorvel::settings
