#include "support/long_path.h"

#include <vector>

namespace quorvel {

namespace {

bool isSeparator(char16_t c) {
  return c == u'\\' || c == u'/';
}

bool isDriveLetter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

}  // namespace

std::u16string longPathForm(std::u16string_view path) {
  if (path.size() <= kMaxOrdinaryPath) return std::u16string(path);
  std::u16string prefix;
  std::size_t rootEnd = 0;    // where the steps after the root begin
  std::size_t keepSteps = 0;  // steps that ".." never climbs above (a UNC path's server and share)
  if (path.size() >= 3 && isDriveLetter(path[0]) && path[1] == u':' && isSeparator(path[2])) {
    prefix = std::u16string(u"\\\\?\\") + path[0] + u":";
    rootEnd = 3;
  } else if (path.size() >= 3 && isSeparator(path[0]) && isSeparator(path[1]) && path[2] != u'?' &&
             path[2] != u'.' && !isSeparator(path[2])) {
    prefix = u"\\\\?\\UNC";
    rootEnd = 2;
    keepSteps = 2;
  } else {
    return std::u16string(path);  // already long, a device, or relative: the system must resolve it
  }
  std::vector<std::u16string_view> steps;
  for (std::size_t at = rootEnd; at <= path.size();) {
    std::size_t end = at;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    const std::u16string_view step = path.substr(at, end - at);
    if (step == u"..") {
      if (steps.size() > keepSteps) steps.pop_back();
    } else if (!step.empty() && step != u".") {
      steps.push_back(step);
    }
    at = end + 1;
  }
  std::u16string result = prefix;
  for (const std::u16string_view step : steps) {
    result += u'\\';
    result += step;
  }
  if (steps.empty()) result += u'\\';
  return result;
}

}  // namespace quorvel
