/*
 * Tests parseRemoteCommand. It returns Capture or About only for a complete, valid JSON object
 * whose "command" member is a string exactly equal to "capture" or "about", and None for
 * everything else. The comparison is exact in case and spaces and is made after escapes are
 * resolved. Other members only need to be valid JSON: numbers beyond double range and lone
 * surrogate escapes in them are accepted. A lone surrogate inside the command string, or a raw one
 * anywhere in the text, gives None. Very long and very deeply nested input must also come back
 * with an answer.
 */
#include "app/command.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

TEST(RemoteCommand, OnlyTheExactWordsOfAJsonObjectCount) {
  struct Row {
    std::u16string text;
    RemoteCommand expected;
  } rows[] = {
      {u"{\"command\":\"capture\"}", RemoteCommand::Capture},
      {u"{\"command\":\"about\"}", RemoteCommand::About},
      {u" { \"other\": [1,2], \"command\" : \"capture\" } ", RemoteCommand::Capture},
      {u"{\"command\":\"Capture\"}", RemoteCommand::None},
      {u"{\"command\":\"capture \"}", RemoteCommand::None},
      {u"{\"command\":\"quit\"}", RemoteCommand::None},
      {u"{\"command\":1}", RemoteCommand::None},
      {u"{\"command\":null}", RemoteCommand::None},
      {u"{\"command\":[\"capture\"]}", RemoteCommand::None},
      {u"{\"Command\":\"capture\"}", RemoteCommand::None},
      {u"{}", RemoteCommand::None},
      {u"[\"capture\"]", RemoteCommand::None},
      {u"\"capture\"", RemoteCommand::None},
      {u"42", RemoteCommand::None},
      {u"capture", RemoteCommand::None},
      {u"{\"command\":\"capture\"", RemoteCommand::None},
      {u"", RemoteCommand::None},
      {u"{\"command\":\"\\u0063apture\"}", RemoteCommand::Capture},  // escapes are resolved
  };
  for (const auto& r : rows) {
    // Narrows each char16_t for the message, which is enough for these all-ASCII rows.
    EXPECT_EQ(parseRemoteCommand(r.text), r.expected) << std::string(r.text.begin(), r.text.end());
  }
}

TEST(RemoteCommand, UnusualButValidMembersDoNotDecide) {
  // Valid JSON that a reader may balk at: only "command" counts.
  struct Row {
    std::u16string text;
    RemoteCommand expected;
  } rows[] = {
      {u"{\"big\":1e400,\"command\":\"capture\"}", RemoteCommand::Capture},
      {u"{\"command\":\"capture\",\"big\":-1E+400}", RemoteCommand::Capture},
      {u"{\"big\":[1e400, 2e999],\"command\":\"about\"}", RemoteCommand::About},
      {u"{\"s\":\"\\ud800\",\"command\":\"capture\"}", RemoteCommand::Capture},
      {u"{\"s\":\"\\udc00x\\uDBFF\",\"command\":\"capture\"}", RemoteCommand::Capture},
      {u"{\"s\":\"\\ud800\\u0041\",\"command\":\"capture\"}", RemoteCommand::Capture},
      {u"{\"\\ud800\":1,\"command\":\"capture\"}", RemoteCommand::Capture},
      {u"{\"s\":\"\\ud83d\\ude00\",\"command\":\"capture\"}", RemoteCommand::Capture},
      {u"{\"n\":[0,-0,1.5,2e-400,12345678901234567890123],\"command\":\"capture\"}", RemoteCommand::Capture},
      {u"{\"command\":\"capture\\ud800\"}", RemoteCommand::None},
      {u"{\"command\":1e400}", RemoteCommand::None},
      // Still not JSON, however the numbers and escapes around it read.
      {u"{\"x\":1.5.3,\"command\":\"capture\"}", RemoteCommand::None},
      {u"{\"x\":01,\"command\":\"capture\"}", RemoteCommand::None},
      {u"{\"x\":1-2,\"command\":\"capture\"}", RemoteCommand::None},
      {u"{\"x\":-,\"command\":\"capture\"}", RemoteCommand::None},
      {u"{\"x\":.5,\"command\":\"capture\"}", RemoteCommand::None},
      {u"{\"x\":1e,\"command\":\"capture\"}", RemoteCommand::None},
      {u"{1:2,\"command\":\"capture\"}", RemoteCommand::None},
      {u"{\"x\":\"\\ud80\",\"command\":\"capture\"}", RemoteCommand::None},
      {u"{\"x\":\"\\q\",\"command\":\"capture\"}", RemoteCommand::None},
      {u"{\"x\":\"\\\",\"command\":\"capture\"}", RemoteCommand::None},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(parseRemoteCommand(r.text), r.expected) << std::string(r.text.begin(), r.text.end());
  }
}

TEST(RemoteCommand, HugeAndBrokenTextIsHarmless) {
  // A 1 MiB string member ahead of "command" must not stop the capture from being found.
  std::u16string big = u"{\"pad\":\"" + std::u16string(1 << 20, u'x') + u"\",\"command\":\"capture\"}";
  EXPECT_EQ(parseRemoteCommand(big), RemoteCommand::Capture);
  // 100000 unclosed brackets are not JSON, and this depth of nesting must still return None.
  std::u16string deep(100000, u'[');
  EXPECT_EQ(parseRemoteCommand(deep), RemoteCommand::None);
  std::u16string surrogate = u"{\"command\":\"capture\"}";
  // A raw lone high surrogate after an otherwise valid object makes the whole text invalid.
  surrogate.push_back(char16_t(0xD800));
  EXPECT_EQ(parseRemoteCommand(surrogate), RemoteCommand::None);
}

}  // namespace
}  // namespace quorvel
