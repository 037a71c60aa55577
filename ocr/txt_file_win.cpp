/*
 * Writes recognised lines as a text file in a code page. The lines go to UTF-16, are joined with
 * CR LF by joinTextLines, then go back to wide text and into the ANSI code page before one
 * replacing write.
 */
#include "ocr/txt_file_win.h"

#include "ocr/ocr_text.h"
#include "support/file_write_win.h"
#include "support/handles_win.h"
#include "support/system_error_win.h"
#include "support/wide_strings_win.h"

namespace quorvel {

std::string toCodePage(std::wstring_view text, UINT codePage) {
  // Empty input returns early because the measuring call gives 0 for it, which would raise below.
  if (text.empty()) return {};
  // No "best fit" look-alikes: what the code page cannot hold shows as replaced.
  const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  // The first call only measures the output in bytes; the second fills a string of exactly that
  // size.
  const int size =
      ::WideCharToMultiByte(codePage, flags, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  if (size <= 0) throwLastError("The text could not be converted");
  std::string out(std::size_t(size), '\0');
  ::WideCharToMultiByte(codePage, flags, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

void LinesToTXTFile(const std::vector<std::wstring>& lines, const std::wstring& fileName) {
  std::vector<std::u16string> text;
  text.reserve(lines.size());
  for (const std::wstring& line : lines) text.push_back(fromWide(line));
  const std::string bytes = toCodePage(toWide(joinTextLines(text)));
  writeFileReplacing(fileName, bytes.data(), bytes.size());
}

}  // namespace quorvel
