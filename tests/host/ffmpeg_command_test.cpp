/*
 * Checks the ffmpeg helpers: the command line and arguments built from a RecordingRequest,
 * evenSize, reading the time from a progress line, picking the first audio device from a dshow
 * listing, and choosing which output lines can explain a failure.
 */
#include "record/ffmpeg_command.h"

#include <gtest/gtest.h>

#include "support/strings.h"

namespace quorvel {
namespace {

// A request with only a size and output keeps the defaults: zero offsets, no audio, no time limit
// and the pointer drawn. Each left-out option still leaves its separating space, hence the doubled
// spaces after 150M, 30 and yuv420p.
TEST(FfmpegCommand, WholeMonitorWithTheGapsOfTheLeftOutOptions) {
  RecordingRequest r;
  r.width = 1920;
  r.height = 1080;
  r.output = u"C:\\Users\\me\\Desktop\\Q-001.mp4";
  EXPECT_EQ(
      toUtf8(ffmpegCommandLine(u"C:\\Q\\ffmpeg.exe", r)),
      "\"C:\\Q\\ffmpeg.exe\" -rtbufsize 150M  -f gdigrab -offset_x 0 -offset_y 0 -video_size 1920x1080 -i "
      "desktop -framerate 30  -c:v libx264 -preset ultrafast -r 30 -tune zerolatency -crf 25 -pix_fmt "
      "yuv420p  -vf \"scale=trunc(iw/2)*2:trunc(ih/2)*2\" -y \"C:\\Users\\me\\Desktop\\Q-001.mp4\"");
}

TEST(FfmpegCommand, RectangleWithSoundAndLimit) {
  RecordingRequest r;
  // Recording the virtual screen replaces the offsets and size with the title="Virtual_Screen"
  // input.
  r.virtualScreen = true;
  r.mouse = false;  // the window's painting draws the pointer, never the encoder
  // 30 minutes becomes -t 1800 seconds.
  r.limitMinutes = 30;
  // An audio device adds a dshow input before the screen input, and the aac audio options after
  // the frame rate.
  r.audioDevice = u"@device_cm_{33D9A762}\\wave_{AB12}";
  r.output = u"D:\\out.mp4";
  EXPECT_EQ(
      toUtf8(ffmpegArguments(r)),
      "-rtbufsize 150M -f dshow -i audio=\"@device_cm_{33D9A762}\\wave_{AB12}\" -f gdigrab -i "
      "title=\"Virtual_Screen\" -draw_mouse 0 -framerate 30 -c:a aac -ac 2 -b:a 128k -c:v libx264 -preset "
      "ultrafast -r 30 -tune zerolatency -crf 25 -pix_fmt yuv420p -t 1800 -vf "
      "\"scale=trunc(iw/2)*2:trunc(ih/2)*2\" -y \"D:\\out.mp4\"");
}

// Offsets are written as given, negatives included; mouse off inserts -draw_mouse 0 after the
// input, limits are minutes times 60, and a zero limit leaves the doubled space.
TEST(FfmpegCommand, MonitorPlaceLimitsAndPointer) {
  struct Row {
    int left, top, width, height;
    bool mouse;
    int limit;
    const char* part;  // expected somewhere in the arguments
  } rows[] = {
      {1920, -200, 1280, 1024, true, 0,
       "-f gdigrab -offset_x 1920 -offset_y -200 -video_size 1280x1024 -i desktop -framerate 30"},
      {-1280, 0, 1280, 720, false, 0,
       "-offset_x -1280 -offset_y 0 -video_size 1280x720 -i desktop -draw_mouse 0 -framerate 30"},
      {0, 0, 10, 10, true, 60, "yuv420p -t 3600 -vf"},
      {0, 0, 10, 10, true, 120, "yuv420p -t 7200 -vf"},
      {0, 0, 10, 10, true, 240, "yuv420p -t 14400 -vf"},
      {0, 0, 10, 10, true, 0, "yuv420p  -vf"},
  };
  for (const auto& row : rows) {
    RecordingRequest r;
    r.left = row.left;
    r.top = row.top;
    r.width = row.width;
    r.height = row.height;
    r.mouse = row.mouse;
    r.limitMinutes = row.limit;
    const std::string args = toUtf8(ffmpegArguments(r));
    EXPECT_NE(args.find(row.part), std::string::npos) << args;
  }
}

TEST(FfmpegCommand, EvenSizesRoundHalvesToTheEvenNeighbour) {
  // evenSize halves the value, rounds a half to the even neighbour and doubles it: 101 / 2 = 50.5
  // gives 50 and so 100, 103 / 2 = 51.5 gives 52 and so 104, 1 / 2 = 0.5 gives 0.
  const int rows[][2] = {{101, 100}, {103, 104}, {102, 102}, {75, 76}, {1, 0}, {3, 4}, {2, 2}, {0, 0}};
  for (const auto& r : rows) EXPECT_EQ(evenSize(r[0]), r[1]) << r[0];
}

// progressTime takes the text after a time= marker, found in any case, up to the next space, and
// gives nothing when the marker or that space is missing.
TEST(FfmpegCommand, ProgressTimeIsTheTextUpToTheNextSpace) {
  EXPECT_EQ(progressTime("frame=  301 fps= 30 q=25.0 size=    512kB time=00:00:10.00 bitrate= 419.4kbits/s"),
            "00:00:10.00");
  EXPECT_EQ(progressTime("size=N/A time=N/A bitrate=N/A"), "N/A");
  EXPECT_EQ(progressTime("Stream mapping:"), std::nullopt);
  EXPECT_EQ(progressTime("size=1kB time=00:00:01.00"), std::nullopt) << "no space after it";
  EXPECT_EQ(progressTime("TIME=00:00:02.00 x"), "00:00:02.00") << "the marker ignores case";
}

TEST(FfmpegCommand, FirstAudioDeviceFromEitherListingStyle) {
  // In the older listing audio devices follow an audio section heading; the camera's alternative
  // name before it must be skipped, and the first audio device wins over Line In.
  const std::u16string oldStyle =
      u"[dshow @ 0000] DirectShow video devices (some may be both video and audio devices)\r\n"
      u"[dshow @ 0000]  \"Integrated Camera\"\r\n"
      u"[dshow @ 0000]     Alternative name \"@device_pnp_\\\\?\\usb#vid\"\r\n"
      u"[dshow @ 0000] DirectShow audio devices\r\n"
      u"[dshow @ 0000]  \"Microphone (Realtek Audio)\"\r\n"
      u"[dshow @ 0000]     Alternative name \"@device_cm_{33D9A762-90C8}\\wave_{1A2B}\"\r\n"
      u"[dshow @ 0000]  \"Line In\"\r\n"
      u"[dshow @ 0000]     Alternative name \"@device_cm_{33D9A762-90C8}\\wave_{9999}\"\r\n";
  EXPECT_EQ(toUtf8(firstAudioDevice(oldStyle)), "@device_cm_{33D9A762-90C8}\\wave_{1A2B}");
  // The newer listing tags each device (video) or (audio) and gives its alternative name on the
  // following line.
  const std::u16string newStyle =
      u"[dshow @ 0000] \"Integrated Camera\" (video)\r\n"
      u"[dshow @ 0000]   Alternative name \"@device_pnp_\\\\?\\usb#vid\"\r\n"
      u"[dshow @ 0000] \"Mikrofon (USB)\" (audio)\r\n"
      u"[dshow @ 0000]   Alternative name \"@device_cm_{33D9A762-90C8}\\wave_{5C6D}\"\r\n";
  EXPECT_EQ(toUtf8(firstAudioDevice(newStyle)), "@device_cm_{33D9A762-90C8}\\wave_{5C6D}");
  // No audio device, or no text at all, gives an empty name.
  EXPECT_EQ(firstAudioDevice(u"[dshow @ 0000] \"Integrated Camera\" (video)\r\n"), u"");
  EXPECT_EQ(firstAudioDevice(u""), u"");
}

// Lines naming a write, file or capture problem are kept; progress and statistics lines, encoder
// summaries, the closing Conversion failed! and exit lines, and blank lines are dropped.
TEST(FfmpegCommand, OnlyLinesThatMaySayWhatWentWrongAreKeptForAFailure) {
  const struct {
    const char* line;
    bool kept;
  } rows[] = {
      {"av_interleaved_write_frame(): No space left on device", true},
      {"Error writing trailer of D:\\Q-001.mp4: No space left on device", true},
      {"C:\\gone\\Q-001.mp4: No such file or directory", true},
      {"[gdigrab @ 0000000000cb9380] Capture area extends outside window area", true},
      {"frame=  686 fps=9.0 q=16.0 Lsize=     768kB time=00:00:22.83 bitrate= 275.6kbits/s speed=0.301x    ",
       false},
      {"frame=    1 fps=0.0 q=0.0 size=       0kB time=N/A bitrate=N/A speed=N/A", false},
      {"size=       0kB time=00:00:00.00 bitrate=N/A", false},
      {"video:1023kB audio:0kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: unknown",
       false},
      {"[libx264 @ 0000000000cb9380] frame I:3     Avg QP:16.33  size: 25343", false},
      {"[libx264 @ 0000000000cb9380] mb I  I16..4: 100.0%  0.0%  0.0%", false},
      {"[aac @ 0000000000cb9380] Qavg: 1234.5", false},
      {"Conversion failed!", false},
      {"Exiting normally, received signal 2.", false},
      {"", false},
      {"   ", false},
  };
  for (const auto& row : rows) EXPECT_EQ(mayTellAFailure(row.line), row.kept) << row.line;
}

}  // namespace
}  // namespace quorvel
