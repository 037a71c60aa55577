/*
 * Checks the bytes of a translation table file against a fixed layout and returns every problem it
 * finds rather than stopping at the first. The file must start with a UTF-8 BOM, use CR LF line
 * ends only, end with CR LF CR LF, and hold 121 blocks separated by single empty lines. Each block
 * has seven code=text lines in a fixed language order, with zh and ru swapped in the first block.
 * Each text must be non-empty, valid UTF-8 and free of '=', and must carry as many "%s" as the
 * block's first line.
 */
#include "tools/translation_format.h"

#include <array>

#include "support/strings.h"

namespace quorvel {

namespace {
constexpr std::string_view kBom = "\xEF\xBB\xBF";
}  // namespace

std::vector<std::string> checkTranslationFormat(std::string_view bytes) {
  static constexpr std::array<std::string_view, 7> kFirstOrder{"ko", "en", "ja", "zh", "ru", "it", "fr"};
  static constexpr std::array<std::string_view, 7> kOrder{"ko", "en", "ja", "ru", "zh", "it", "fr"};
  constexpr std::size_t kBlocks = 121;

  std::vector<std::string> problems;
  if (bytes.starts_with(kBom))
    bytes.remove_prefix(kBom.size());
  else
    problems.push_back("the file does not start with the UTF-8 byte-order mark");
  // Empty lines may only end blocks, so this ending means the last block is closed by exactly one
  // empty line.
  if (!bytes.ends_with("\r\n\r\n")) problems.push_back("the file does not end with CR LF CR LF");

  struct Line {
    int number;
    std::string_view text;
  };
  std::vector<std::vector<Line>> blocks;
  bool open = false;
  int number = 0;
  while (!bytes.empty()) {
    ++number;
    const std::size_t end = bytes.find("\r\n");
    const std::string_view line = bytes.substr(0, end);
    // A last line without CR LF takes the rest of the bytes. A lone CR or LF stays inside the line
    // and is reported just below.
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 2);
    const std::string where = "line " + std::to_string(number) + ": ";
    if (line.find_first_of("\r\n") != std::string_view::npos)
      problems.push_back(where + "a CR or LF that is not part of a CR LF line end");
    if (line.empty()) {
      // Reports a second empty line in a row, or an empty line before the first block.
      if (!open) problems.push_back(where + "an empty line that does not end a block");
      open = false;
      continue;
    }
    if (!open) blocks.emplace_back();
    open = true;
    blocks.back().push_back({number, line});
  }

  if (blocks.size() != kBlocks)
    problems.push_back(std::to_string(blocks.size()) + " blocks, expected " + std::to_string(kBlocks));
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const auto& order = b == 0 ? kFirstOrder : kOrder;
    const auto& block = blocks[b];
    const std::string name =
        "block " + std::to_string(b + 1) + " (line " + std::to_string(block[0].number) + ")";
    if (block.size() != order.size())
      problems.push_back(name + ": " + std::to_string(block.size()) + " lines, expected 7");
    std::size_t keyPlaceholders = 0;
    for (std::size_t i = 0; i < block.size(); ++i) {
      const Line& line = block[i];
      const std::string where = "line " + std::to_string(line.number) + ": ";
      const std::size_t eq = line.text.find('=');
      if (eq == std::string_view::npos) {
        problems.push_back(where + "no '='");
        continue;
      }
      const std::string_view code = line.text.substr(0, eq), text = line.text.substr(eq + 1);
      // Lines beyond the seventh are checked for their text but not for their code.
      if (i < order.size() && code != order[i])
        problems.push_back(where + "code '" + std::string(code) + "', expected '" + std::string(order[i]) +
                           "'");
      if (text.empty()) problems.push_back(where + "empty text");
      if (text.find('=') != std::string_view::npos) problems.push_back(where + "'=' inside the text");
      // Text whose conversion contains U+FFFD is reported, including text that holds a real U+FFFD
      // character.
      if (toUtf16(text).find(u'\uFFFD') != std::u16string::npos)
        problems.push_back(where + "not valid UTF-8");
      // The caller fills "%s" in after translation, so every language must keep as many.
      std::size_t placeholders = 0;
      // Counts non-overlapping "%s": "%s%s" gives 2, and "%%s" gives 1.
      for (std::size_t at = text.find("%s"); at != std::string_view::npos; at = text.find("%s", at + 2))
        ++placeholders;
      // The block's first line, ko in both orders, sets the count the other lines must match.
      if (i == 0)
        keyPlaceholders = placeholders;
      else if (placeholders != keyPlaceholders)
        problems.push_back(where + std::to_string(placeholders) + " \"%s\", the Korean text has " +
                           std::to_string(keyPlaceholders));
    }
  }
  return problems;
}

}  // namespace quorvel
