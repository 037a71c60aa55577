// Every text the program shows goes through the translation table. These tests read the
// program's own sources and hold them to three rules:
//
//  1. A string literal with any non-ASCII character (the interface is written in Korean) is the
//     Korean text of a table row, exactly, escapes included. Two kinds of literal are exempt, named
//     below: the captions of the language menu, which every language shows alike, and the update
//     prompt's texts, which carry their own language versions.
//  2. The English literals in `kShownEnglish` (failure texts that reach a message box) are each
//     still written somewhere in the sources, and each is the English text of a table row, so the
//     box that shows them finds their translation.
//  3. A literal handed straight to a call that translates it (`tr`, `Translate`, the capture's
//     failure box, the hotkey dialog's box) is a table text; one handed straight to a call that
//     shows it as given (`messageBox`, `Info`, `Report`, `setCaption`) is an error: it must pass
//     through `tr` on its way. Literals without any letter ("-", "00:00:00.00") and captions no user
//     reads (`kUnseenCaptions`) are left alone.
//
// Comments, character literals and raw strings are skipped; literals written next to each other
// count as the one text the compiler joins them into. Rule 1 looks at characters written as
// themselves: bytes written as escapes ("\xEF\xBB\xBF") are data, not interface text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folders that make up the program (tests, benchmarks, fuzzing and build tools are not shown
// to users).
constexpr const char* kProgramFolders[] = {"app",     "capture", "encoders", "hotkey", "markup",
                                           "net",     "ocr",     "output",   "qvctl",  "record",
                                           "support", "ui",      "update",   "upload"};

// The language menu names each language in itself, the same in every interface language.
const std::set<std::string> kLanguageNames = {"한국어",   "English",  "日本語", "русский",
                                              "Italiano", "Français", "中文"};
// The update prompt does not use the table: it carries its message in each language it knows.
const std::set<std::string> kOwnLanguageFiles = {"net/update_answer.cpp"};

// English failure texts a user meets in a message box (the capture's failure box translates the
// reason it shows). Each is the English text of a table row.
const std::vector<std::string> kShownEnglish = {
    "There is no folder to save captures in",
    "The browser shows no page to capture.",
    "No recognition language is chosen",
    "Invalid characters in path",
    "No free file number is left in the save folder",
    "There is no default printer: choose one in the Windows printer settings.",
    "OCR failed.",
    "The image is too large for a GIF file (at most 65535 pixels on each side).",
    "The image is too large for a BMP file.",
    "The image is too large for a PNG file.",
};

// Captions no user reads: the recorder's off-screen window is found by this title (ffmpeg
// records the window so named), so it stays the same in every language.
const std::set<std::string> kUnseenCaptions = {"Virtual_Screen"};

// The calls that translate their first argument before it is shown, and those that show it as
// they are given it.
const std::set<std::string> kTranslatingCalls = {"tr", "Translate", "ShowCaptureFailure", "Box"};
const std::set<std::string> kShowingCalls = {"messageBox", "Info", "Report", "setCaption"};

struct Literal {
  std::string text;  // UTF-8, C++ escapes resolved (backslash-n written as "\\n" stays two characters)
  int line = 0;
  std::string callee;    // the function it is the first argument of, if any
  bool written = false;  // holds a non-ASCII character written as such, not as an escape
};

void appendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool isIdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
// An encoding prefix of a literal; the empty one too, so that R alone reads as a raw string's.
bool isPrefix(const std::string& s) {
  return s.empty() || s == "u8" || s == "u" || s == "U" || s == "L";
}

// The string literals of a C++ source, in order.
std::vector<Literal> stringLiterals(std::string_view src) {
  std::vector<Literal> out;
  std::size_t i = 0;
  int line = 1;
  // Where the last literal ended, to join the next one to it when only blanks and comments lie
  // between.
  bool joinable = false;
  // The identifier before the last '(' that nothing but blanks follows so far.
  std::string openCall;
  bool afterOpen = false;
  std::string lastIdentifier;
  auto hex = [&](std::size_t from, std::size_t maxDigits, std::size_t& used) {
    std::uint32_t v = 0;
    used = 0;
    while (used < maxDigits && from + used < src.size() &&
           std::isxdigit(static_cast<unsigned char>(src[from + used]))) {
      const char c = src[from + used];
      v = v * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
      ++used;
    }
    return v;
  };
  while (i < src.size()) {
    const char c = src[i];
    if (c == '\n') {
      ++line;
      ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (src.substr(i, 2) == "//") {
      while (i < src.size() && src[i] != '\n') ++i;
      continue;
    }
    if (src.substr(i, 2) == "/*") {
      const std::size_t end = src.find("*/", i + 2);
      const std::size_t stop = end == std::string_view::npos ? src.size() : end + 2;
      line += static_cast<int>(std::count(src.begin() + i, src.begin() + stop, '\n'));
      i = stop;
      continue;
    }
    if (c == '\'' && i > 0 && isIdentifierChar(src[i - 1]) && !isPrefix(lastIdentifier)) {
      ++i;  // a digit separator (1'000)
      continue;
    }
    if (c == '"' || c == '\'') {
      const int startLine = line;
      // Without a prefix or with u8, \x writes a byte; otherwise a character.
      const bool narrow = lastIdentifier.empty() || lastIdentifier == "u8";
      bool written = false;
      std::string text;
      ++i;
      while (i < src.size() && src[i] != c) {
        if (src[i] == '\\' && i + 1 < src.size()) {
          const char e = src[i + 1];
          i += 2;
          std::size_t used = 0;
          switch (e) {
            case 'n':
              text += '\n';
              break;
            case 'r':
              text += '\r';
              break;
            case 't':
              text += '\t';
              break;
            case '0':
              text += '\0';
              break;
            case 'x':
              if (narrow)
                text += static_cast<char>(hex(i, 2, used));
              else
                appendUtf8(text, hex(i, 8, used));
              i += used;
              break;
            case 'u':
              appendUtf8(text, hex(i, 4, used));
              i += used;
              break;
            case 'U':
              appendUtf8(text, hex(i, 8, used));
              i += used;
              break;
            default:
              text += e;
              break;  // \\ \" \' \?
          }
          continue;
        }
        if (src[i] == '\n') ++line;
        if (static_cast<unsigned char>(src[i]) >= 0x80) written = true;
        text += src[i++];
      }
      ++i;
      if (c == '\'') {  // a character, not a text
        joinable = false;
        afterOpen = false;
        lastIdentifier.clear();
        continue;
      }
      if (joinable && !out.empty()) {
        out.back().text += text;
        out.back().written = out.back().written || written;
      } else {
        out.push_back({text, startLine, afterOpen ? openCall : std::string(), written});
      }
      joinable = true;
      afterOpen = false;
      lastIdentifier.clear();
      continue;
    }
    if (isIdentifierChar(c)) {
      std::size_t end = i;
      while (end < src.size() && isIdentifierChar(src[end])) ++end;
      lastIdentifier = std::string(src.substr(i, end - i));
      i = end;
      if (i < src.size() && src[i] == '"' && !lastIdentifier.empty() && lastIdentifier.back() == 'R' &&
          isPrefix(lastIdentifier.substr(0, lastIdentifier.size() - 1))) {
        // A raw string, R"delim( ... )delim": no interface text is written so.
        const std::size_t open = src.find('(', i + 1);
        const std::string close = ")" + std::string(src.substr(i + 1, open - i - 1)) + "\"";
        const std::size_t found = src.find(close, open);
        const std::size_t stop = found == std::string_view::npos ? src.size() : found + close.size();
        line += static_cast<int>(std::count(src.begin() + static_cast<std::ptrdiff_t>(i),
                                            src.begin() + static_cast<std::ptrdiff_t>(stop), '\n'));
        i = stop;
        joinable = false;
        afterOpen = false;
        lastIdentifier.clear();
        continue;
      }
      // An encoding prefix leaves the call open for the literal it belongs to.
      if (i < src.size() && (src[i] == '"' || src[i] == '\'') && isPrefix(lastIdentifier)) continue;
      joinable = false;
      afterOpen = false;
      continue;
    }
    joinable = false;
    if (c == '(') {
      openCall = lastIdentifier;
      afterOpen = !openCall.empty();
    } else {
      afterOpen = false;
    }
    lastIdentifier.clear();
    ++i;
  }
  return out;
}

bool hasNonAscii(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}
bool hasLetter(const std::string& text) {
  return hasNonAscii(text) ||
         std::any_of(text.begin(), text.end(), [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The table's texts by language code, escapes kept as the file writes them.
struct TableTexts {
  std::set<std::string> korean, english, any;
};
TableTexts tableTexts() {
  TableTexts t;
  std::string bytes = readFile(QV_SOURCE_DIR "/resources/translate.txt");
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string code = line.substr(0, eq), text = line.substr(eq + 1);
    if (code == "ko") t.korean.insert(text);
    if (code == "en") t.english.insert(text);
    t.any.insert(text);
  }
  return t;
}

struct SourceFile {
  std::string name;  // relative to the source folder, with forward slashes
  std::vector<Literal> literals;
};
std::vector<SourceFile> programSources() {
  std::vector<SourceFile> files;
  for (const char* folder : kProgramFolders) {
    const fs::path root = fs::path(QV_SOURCE_DIR) / folder;
    if (!fs::exists(root)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      files.push_back({fs::relative(entry.path(), QV_SOURCE_DIR).generic_string(),
                       stringLiterals(readFile(entry.path()))});
    }
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return files;
}

std::string where(const SourceFile& file, const Literal& literal) {
  return file.name + ":" + std::to_string(literal.line) + ": \"" + literal.text + "\"";
}

TEST(InterfaceTexts, TheScannerReadsLiteralsAsTheCompilerDoes) {
  const struct {
    const char* source;
    std::vector<std::string> texts;
    std::vector<std::string> callees;
  } cases[] = {
      {"f(u\"캡쳐\");", {"캡쳐"}, {"f"}},
      {"x = L\"a\\\\nb\\\"c\";", {"a\\nb\"c"}, {""}},
      {"// u\"주석\"\n/* L\"주석\" */ g(\"a\" /* between */\n u\"b\");", {"ab"}, {"g"}},
      {"char q = '\"'; h(u8\"x\");", {"x"}, {"h"}},
      {"auto r = R\"(안 \"봄\")\"; t(L\"y\", \"z\");", {"y", "z"}, {"t", ""}},
      {"s(u\"\\uD55C\\x41\");", {"한A"}, {"s"}},
      {"b = \"\\xEF\\xBB\\xBF\";", {"\xEF\xBB\xBF"}, {""}},
      {"Info(tr(L\"확인\") + L\"\\r\\r\", 0);", {"확인", "\r\r"}, {"tr", ""}},
      {"tr(\n  L\"a\"\n  L\"b\")", {"ab"}, {"tr"}},
  };
  for (const auto& c : cases) {
    const auto literals = stringLiterals(c.source);
    std::vector<std::string> texts, callees;
    for (const auto& l : literals) {
      texts.push_back(l.text);
      callees.push_back(l.callee);
    }
    EXPECT_EQ(texts, c.texts) << c.source;
    EXPECT_EQ(callees, c.callees) << c.source;
  }
  const auto lines = stringLiterals("a\n/*\n*/\nb(\"one\",\n\"two\" \"three\");");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].line, 4);
  EXPECT_EQ(lines[1].line, 5);
}

TEST(InterfaceTexts, EveryKoreanLiteralIsATableKey) {
  const TableTexts table = tableTexts();
  ASSERT_FALSE(table.korean.empty()) << "cannot read resources/translate.txt";
  const auto files = programSources();
  ASSERT_FALSE(files.empty());
  std::size_t checked = 0;
  for (const auto& file : files) {
    if (kOwnLanguageFiles.count(file.name)) continue;
    for (const auto& literal : file.literals) {
      if (!literal.written || kLanguageNames.count(literal.text)) continue;
      ++checked;
      EXPECT_TRUE(table.korean.count(literal.text))
          << where(file, literal) << " has no row in resources/translate.txt";
    }
  }
  EXPECT_GT(checked, 50u) << "the sources hold the interface's Korean texts";
}

TEST(InterfaceTexts, EnglishTextsShownToTheUserHaveRows) {
  const TableTexts table = tableTexts();
  ASSERT_FALSE(table.english.empty()) << "cannot read resources/translate.txt";
  std::set<std::string> written;
  for (const auto& file : programSources())
    for (const auto& literal : file.literals) written.insert(literal.text);
  for (const auto& text : kShownEnglish) {
    EXPECT_TRUE(written.count(text)) << "\"" << text
                                     << "\" is no longer written in the program: update the list";
    EXPECT_TRUE(table.english.count(text)) << "\"" << text << "\" has no row in resources/translate.txt";
  }
}

TEST(InterfaceTexts, TextsHandedToTheScreenHaveRows) {
  const TableTexts table = tableTexts();
  ASSERT_FALSE(table.any.empty()) << "cannot read resources/translate.txt";
  for (const auto& file : programSources()) {
    if (kOwnLanguageFiles.count(file.name)) continue;
    for (const auto& literal : file.literals) {
      if (!hasLetter(literal.text) || kUnseenCaptions.count(literal.text)) continue;
      if (kTranslatingCalls.count(literal.callee)) {
        EXPECT_TRUE(table.any.count(literal.text))
            << where(file, literal) << " is translated by " << literal.callee
            << " but has no row in resources/translate.txt";
      }
      EXPECT_FALSE(kShowingCalls.count(literal.callee))
          << where(file, literal) << " is shown by " << literal.callee << " without passing through tr";
    }
  }
}

}  // namespace
