#include "support/line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

// Feeds the pieces and answers what came out: finished lines as "text", unfinished as "~text".
std::vector<std::string> split(std::initializer_list<const char*> pieces, bool finish = true) {
  std::vector<std::string> out;
  LineSplitter s([&](std::string_view line, bool finished) {
    out.push_back((finished ? "" : "~") + std::string(line));
  });
  for (const char* p : pieces) s.feed(p);
  if (finish) s.finish();
  return out;
}

using Lines = std::vector<std::string>;

TEST(LineSplitter, EndsLinesAtCrLfAndCrLfOnce) {
  EXPECT_EQ(split({"a\nb\rc\r\nd"}), (Lines{"a", "b", "c", "~d", "d"}));
  EXPECT_EQ(split({"a\r\n\r\nb\n"}), (Lines{"a", "", "b"})) << "an empty line between two CR LF";
  EXPECT_EQ(split({"a\n\rb\r\r"}), (Lines{"a", "", "b", ""})) << "LF CR is two ends, CR CR too";
  EXPECT_EQ(split({""}), Lines{});
}

TEST(LineSplitter, PiecesOfAnySize) {
  // A CR LF split across pieces still counts once; a line split across pieces comes out whole.
  EXPECT_EQ(split({"ab\r", "\ncd\r", "\n"}), (Lines{"ab", "cd"}));
  EXPECT_EQ(split({"fra", "me=1\r", "fra", "me=2\r"}), (Lines{"~fra", "frame=1", "~fra", "frame=2"}));
  // Byte by byte gives the same finished lines.
  const std::string text = "x=1\r\ny=2\rz=3\n\nw";
  std::vector<std::string> finished;
  LineSplitter s([&](std::string_view line, bool done) {
    if (done) finished.emplace_back(line);
  });
  for (char c : text) s.feed(std::string_view(&c, 1));
  s.finish();
  EXPECT_EQ(finished, (Lines{"x=1", "y=2", "z=3", "", "w"}));
}

TEST(LineSplitter, TheUnfinishedRestIsReportedAfterEachPiece) {
  EXPECT_EQ(split({"time=00:00:01", ".00 x\r"}, false), (Lines{"~time=00:00:01", "time=00:00:01.00 x"}));
  EXPECT_EQ(split({"tail"}), (Lines{"~tail", "tail"})) << "and once more, finished, at the end";
}

}  // namespace
}  // namespace quorvel
