#pragma once
#include <optional>
#include <string_view>

#include "encoders/image_file_types.h"

namespace quorvel {

// Capture modes: the items of the mode picker, in their order. Scoped (no silent conversion from a
// number), with the values' names brought into the namespace.
enum class CaptureMode {
  cmFullScreen,
  cmArea,
  cmDrag,
  cmActiveWindow,
  cmWindowControl,
  cmWebPage,
  cmColorPicker
};
using enum CaptureMode;
constexpr int kCaptureModes = 7;
// Destinations: the items of the destination picker, in their order.
enum class Destination {
  dsPNG,
  dsJPG,
  dsGIF,
  dsBMP,
  dsWebP,
  dsMP4,
  dsTXT,
  dsClipboard,
  dsUpload,
  dsPrinter,
  dsFloating
};
using enum Destination;
constexpr int kDestinations = 11;

// A picker's item index as a mode or destination, and back; none for an index outside the list.
std::optional<CaptureMode> captureModeAt(int index);
std::optional<Destination> destinationAt(int index);
constexpr int indexOf(CaptureMode mode) {
  return static_cast<int>(mode);
}
constexpr int indexOf(Destination destination) {
  return static_cast<int>(destination);
}

// The file format of an image destination (PNG ... WebP); None for the others.
ImageFileType imageFileTypeOf(Destination destination);

// A mode and destination that cannot work together (recording only the screen or the area
// frame; no floating copy of a web page). The colour picker refuses nothing.
bool isRefusedPair(CaptureMode mode, Destination destination);

// Whether a capture goes through the mark-up editor before it is delivered: with the editor
// turned on, every picture of modes 0 to 5 to any destination but a recording.
bool opensMarkup(CaptureMode mode, Destination destination, bool markupOn);

// Whether a capture's PNG file is encoded while the screen is still being copied: a screen
// copy (full screen, area, window, control) that goes straight into a PNG file.
bool encodesWhileCopying(CaptureMode mode, Destination destination, bool markupOn);

// The "area" setting stored for a mode: only the first four modes are remembered.
int storedMode(CaptureMode mode);

// JPEG/WebP quality from the quality picker's text: the number, or 90 when it is not one.
int qualityFromText(std::u16string_view text);

}  // namespace quorvel
