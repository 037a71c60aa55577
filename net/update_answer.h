#pragma once
// What the update service answers and what the program sends it, without the network.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/local_time.h"

namespace quorvel {

// The fields the program reads from the service's answer: cut out between their markers (ASCII
// case ignored) and unescaped. `info` is the notice object up to its first closing brace; the
// notice's fields are read from it alone.
struct UpdateAnswer {
  std::u16string update;  // the download address; empty: no prompt
  std::u16string info, style, text, flag, url;
  // "stayontop" among the flag's words, written exactly so.
  bool stayOnTop() const { return flag.find(u"stayontop") != std::u16string::npos; }
  // A notice that reserves the notice area: any non-empty style.
  bool hasNoticeArea() const { return !style.empty(); }
};
UpdateAnswer readUpdateAnswer(std::u16string_view body);

// Whether an address from a server may be opened: an absolute http or https address, nothing
// else (a local path, a program, another scheme).
bool isWebAddress(std::u16string_view address);

// The prompt's texts in a two-letter language: 0 the message, 1 the Yes caption, 2 the No
// caption. Unknown languages get the English ones.
std::u16string UpdatePromptText(std::u16string_view language, int kind);

// A fresh per-user id: 8 hex digits of r1, the date "yymmdd", 4 hex digits of r2, the time
// "hhnnss", 8 hex digits of r3 (upper case, leading zeros): 32 characters.
std::string NewUserId(uint32_t r1, uint32_t r2, uint32_t r3, const LocalTime& now);

// The request's headers in their order.
using HeaderList = std::vector<std::pair<std::string, std::string>>;
HeaderList updateRequestHeaders(const std::string& version, const std::string& language,
                                const std::string& userId);
HeaderList holdRequestHeaders(const std::string& version);

}  // namespace quorvel
