// File naming: the highest number among any folder entries, and the next free name under each
// scheme in a folder of any content (numbers near the top of an int, taken date-time names, bad
// folder texts).
#include <cstddef>
#include <cstdint>
#include <set>

#include "app/file_naming.h"
#include "fuzz/fuzz_support.h"
#include "support/error.h"
#include "support/long_path.h"

using namespace quorvel;

namespace {

class SetProbe : public FileProbe {
 public:
  std::set<std::u16string> paths;
  std::vector<DirEntry> entries;
  bool exists(const std::u16string& path) override { return paths.count(path) != 0; }
  std::vector<DirEntry> list(const std::u16string&) override { return entries; }
};

int daysIn(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  LocalTime now{};
  now.year = data.ConsumeIntegralInRange(1601, 9999);
  now.month = data.ConsumeIntegralInRange(1, 12);
  now.day = data.ConsumeIntegralInRange(1, daysIn(now.year, now.month));
  now.hour = data.ConsumeIntegralInRange(0, 23);
  now.minute = data.ConsumeIntegralInRange(0, 59);
  now.second = data.ConsumeIntegralInRange(0, 59);
  now.millisecond = data.ConsumeIntegralInRange(0, 999);
  const NamingScheme scheme = namingSchemeFromSetting(data.ConsumeIntegralInRange(0, 4));
  const std::u16string folder =
      data.ConsumeBool() ? u"C:\\shots" : fuzz::widened(data.ConsumeRandomLengthString(12));
  const std::u16string ext = data.ConsumeBool() ? u"png" : u"gif";

  SetProbe probe;
  while (data.remaining_bytes() > 0) {
    std::u16string name;
    switch (data.ConsumeIntegralInRange(0, 3)) {
      case 0:
        name = formatSequentialName(data.ConsumeIntegralInRange(1, 2000), ext);
        break;
      case 1:
        name = formatSequentialName(INT32_MAX - data.ConsumeIntegralInRange(0, 3), ext);
        break;
      case 2:
        name = formatDateTimeName(addMilliseconds(now, data.ConsumeIntegralInRange(-2, 40)), ext);
        break;
      default:
        name = fuzz::widened(data.ConsumeRandomLengthString(14));
    }
    const bool directory = data.ConsumeBool();
    probe.entries.push_back({name, directory});
    try {
      probe.paths.insert(joinPath(folder, name));
    } catch (const Error&) {
    }
  }

  // The long form of any path stays within the system's reach: at most the prefix longer, never
  // with a step that climbs.
  const std::u16string deep = folder + std::u16string(260, u'x');
  for (const std::u16string& p : {folder, deep}) {
    const std::u16string longForm = longPathForm(p);
    FUZZ_CHECK(longForm.size() <= p.size() + 8);
    if (longForm != p)
      FUZZ_CHECK(longForm.starts_with(u"\\\\?\\") && longForm.find(u"\\..\\") == std::u16string::npos);
  }

  const int last = findLastNumber(probe.entries);
  FUZZ_CHECK(last >= 0);
  std::u16string path;
  try {
    path = newFilename(scheme, folder, ext, probe, now);
  } catch (const Error&) {
    return 0;  // a folder with characters no path may hold
  }
  FUZZ_CHECK(!probe.exists(path));
  const std::u16string prefix = joinPath(folder, u"Q-");
  FUZZ_CHECK(path.starts_with(prefix) && path.ends_with(u"." + ext));
  if (scheme == NamingScheme::Sequential1) {
    // One past the highest number, or the next one up that is free; only when every number above
    // the highest is taken (by anything, a folder too), the first free one from 1 up.
    const int number = findLastNumber({{path.substr(prefix.size() - 2), false}});
    FUZZ_CHECK(number > 0);
    const auto taken = [&](int n) { return probe.exists(joinPath(folder, formatSequentialName(n, ext))); };
    if (number > last) {
      for (int n = last + 1; n < number; ++n) FUZZ_CHECK(taken(n));
    } else {
      for (int64_t n = int64_t{last} + 1; n <= INT32_MAX; ++n) FUZZ_CHECK(taken(static_cast<int>(n)));
      for (int n = 1; n < number; ++n) FUZZ_CHECK(taken(n));
    }
  }
  return 0;
}
