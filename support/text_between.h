#pragma once
// Cutting values out of server answers and encoder output by their markers, without a parser.
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel {

namespace detail {
template <class Char>
Char asciiUpper(Char c) {
  return c >= Char('a') && c <= Char('z') ? Char(c - Char('a') + Char('A')) : c;
}
template <class Char>
std::size_t findNoCase(std::basic_string_view<Char> text, std::basic_string_view<Char> marker,
                       std::size_t from) {
  if (marker.size() > text.size()) return std::basic_string_view<Char>::npos;
  for (std::size_t i = from; i + marker.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < marker.size() && asciiUpper(text[i + k]) == asciiUpper(marker[k])) ++k;
    if (k == marker.size()) return i;
  }
  return std::basic_string_view<Char>::npos;
}
// Whether the character at `at` is escaped: an odd number of backslashes stands right before it.
template <class Char>
bool escapedAt(std::basic_string_view<Char> text, std::size_t at) {
  std::size_t backslashes = 0;
  while (at > backslashes && text[at - backslashes - 1] == Char('\\')) ++backslashes;
  return backslashes % 2 == 1;
}
}  // namespace detail

// The text between the first `start` marker and the next `end` marker after it; markers match
// ignoring the case of ASCII letters. An empty start marker begins at the first character, an
// empty end marker runs to the last; a marker that does not occur gives "". When the end marker
// is a quote (" or '), a quote escaped by a backslash does not end the value; one preceded by an
// escaped backslash ("\\") does.
template <class Char>
std::basic_string<Char> ExtractBetween(std::basic_string_view<Char> source,
                                       std::basic_string_view<Char> start, std::basic_string_view<Char> end) {
  constexpr auto npos = std::basic_string_view<Char>::npos;
  std::size_t begin = 0;
  if (!start.empty()) {
    const std::size_t at = detail::findNoCase(source, start, 0);
    if (at == npos) return {};
    begin = at + start.size();
  }
  if (end.empty()) return std::basic_string<Char>(source.substr(begin));
  const bool quote = end.size() == 1 && (end[0] == Char('"') || end[0] == Char('\''));
  for (std::size_t from = begin;;) {
    const std::size_t at = detail::findNoCase(source, end, from);
    if (at == npos) return {};
    if (!quote || !detail::escapedAt(source, at))
      return std::basic_string<Char>(source.substr(begin, at - begin));
    from = at + 1;
  }
}
template <class Char>
std::basic_string<Char> ExtractBetween(const std::basic_string<Char>& source, const Char* start,
                                       const Char* end) {
  return ExtractBetween<Char>(std::basic_string_view<Char>(source), start, end);
}

}  // namespace quorvel
