/*
 * Parses the translation resource into lines and looks texts up in it. One function-local State
 * holds the installed table and the current language, which Translate reads. parse splits the
 * bytes into code=text lines and blank separators. translate finds the first line whose text
 * equals the input, backs up to the start of its block, and takes that block's line for the wanted
 * language, else English.
 */
#include "support/translate.h"

#include <utility>

#include "support/strings.h"

namespace quorvel {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Texts keep line breaks as the two characters backslash and n, so a table line stays one line.
std::u16string unescape(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a backslash followed by n changes; a lone backslash is kept.
    if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'n') {
      out += u'\r';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

struct State {
  TranslationTable table;
  std::u16string language;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

TranslationTable TranslationTable::parse(std::string_view bytes) {
  TranslationTable table;
  if (bytes.starts_with(kBom)) bytes.remove_prefix(kBom.size());
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    // A last line without a newline takes the rest of the bytes, ending the loop.
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    // Drops the CR before the LF, so CR LF and bare LF endings both work.
    if (line.ends_with('\r')) line.remove_suffix(1);
    Line entry;
    if (line.empty()) {
      entry.blank = true;
    } else {
      const std::u16string text = toUtf16(line);
      const std::size_t eq = text.find(u'=');
      // A line with no '=' is all code and has an empty text, which no lookup matches, since empty
      // input returns at once.
      entry.code = text.substr(0, eq);
      if (eq != std::u16string::npos) entry.text = text.substr(eq + 1);
    }
    table.lines_.push_back(std::move(entry));
  }
  return table;
}

std::u16string TranslationTable::translate(std::u16string_view text, std::u16string_view language) const {
  if (text.empty()) return {};
  std::size_t match = 0;
  while (match < lines_.size() && (lines_[match].blank || lines_[match].text != text)) ++match;
  if (match == lines_.size()) return unescape(text);
  std::size_t first = match;
  while (first > 0 && !lines_[first - 1].blank) --first;
  for (const std::u16string_view code : {language, std::u16string_view(u"en")}) {
    for (std::size_t i = first; i < lines_.size() && !lines_[i].blank; ++i)
      if (lines_[i].code == code) return unescape(lines_[i].text);
  }
  return unescape(text);
}

void installTranslationTable(TranslationTable table) {
  state().table = std::move(table);
}

void clearTranslation() {
  state().table = TranslationTable();
  state().language.clear();
}

const std::u16string& currentLanguage() {
  return state().language;
}
void setCurrentLanguage(std::u16string language) {
  state().language = std::move(language);
}

std::u16string Translate(std::u16string_view text, std::u16string_view language) {
  // An empty language means the current one.
  return state().table.translate(text, language.empty() ? std::u16string_view(state().language) : language);
}

}  // namespace quorvel
