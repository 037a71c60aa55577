#include "app/command.h"

#include <nlohmann/json.hpp>

#include <string>

#include "support/strings.h"

namespace quorvel {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a "\uXXXX" escape starting at `at`, or -1 when there is none.
long escapedUnit(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t k = at + 2; k < at + 6; ++k) {
    const int digit = hexValue(text[k]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

// Whether `token` is exactly one JSON number: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view token) {
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t from = i;
    while (i < token.size() && isDigit(token[i])) ++i;
    return i > from;
  };
  if (i < token.size() && token[i] == '-') ++i;
  if (i < token.size() && token[i] == '0')
    ++i;
  else if (!digits())
    return false;
  if (i < token.size() && token[i] == '.' && (++i, !digits())) return false;
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == token.size();
}

// A whole number of at most nine digits, which every reader takes as it is.
bool isShortWholeNumber(std::string_view token) {
  const std::size_t digits = token.size() - (token[0] == '-' ? 1 : 0);
  return digits <= 9 && token.find_first_of(".eE") == std::string_view::npos;
}

bool endsToken(std::string_view text, std::size_t at) {
  return at == text.size() || text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r' ||
         text[at] == ',' || text[at] == ']' || text[at] == '}';
}

// The reader refuses two things that valid JSON may hold: a number beyond a double's range and
// an escaped surrogate without its partner. Neither can be the command's word, so before the text
// is read every number but a short whole one (a delay, say) becomes -1, a value no member takes,
// and every unpaired surrogate escape U+FFFD. Text that is not JSON stays exactly as wrong as it was.
std::string withReadableValues(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      out += c;
      ++i;
      while (i < text.size() && text[i] != '"') {
        const long unit = escapedUnit(text, i);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          const long next = escapedUnit(text, i + 6);
          if (next >= 0xDC00 && next <= 0xDFFF) {
            out.append(text.substr(i, 12));
            i += 12;
          } else {
            out += "\\ufffd";
            i += 6;
          }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
          out += "\\ufffd";
          i += 6;
        } else {
          const std::size_t n = text[i] == '\\' && i + 1 < text.size() ? 2 : 1;
          out.append(text.substr(i, n));
          i += n;
        }
      }
      if (i < text.size()) out += text[i++];
    } else if (c == '-' || isDigit(c)) {
      std::size_t end = i;
      while (end < text.size() && (isDigit(text[end]) || text[end] == '-' || text[end] == '+' ||
                                   text[end] == '.' || text[end] == 'e' || text[end] == 'E'))
        ++end;
      const std::string_view token = text.substr(i, end - i);
      if (isJsonNumber(token) && endsToken(text, end) && !isShortWholeNumber(token))
        out += "-1";
      else
        out.append(token);
      i = end;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace

nlohmann::json readCommandObject(std::u16string_view text) {
  auto json = nlohmann::json::parse(withReadableValues(toUtf8(text)), nullptr, /*allow_exceptions=*/false);
  return json.is_object() ? json : nlohmann::json();
}

RemoteCommand parseRemoteCommand(std::u16string_view text) {
  const auto json = readCommandObject(text);
  if (!json.is_object()) return RemoteCommand::None;
  const auto it = json.find("command");
  if (it == json.end() || !it->is_string()) return RemoteCommand::None;
  const auto& word = it->get_ref<const std::string&>();
  if (word == "about") return RemoteCommand::About;
  if (word == "capture") return RemoteCommand::Capture;
  return RemoteCommand::None;
}

}  // namespace quorvel
