/*
 * Loads the translation table from the program's TRANSLATE resource, reads the user's ISO 639
 * language name, and lets wide strings reach the UTF-16 Translate. initTranslation installs the
 * table first and then sets the current language from the locale.
 */
#include "support/translate_win.h"

#include "support/handles_win.h"
#include "support/wide_strings_win.h"

namespace quorvel {

namespace {
// Copies unit by unit, which keeps UTF-16 intact where wchar_t is 16 bits, as on Windows.
std::u16string toU16(std::wstring_view s) {
  return std::u16string(s.begin(), s.end());
}
}  // namespace

bool loadTranslationResource(HMODULE module) {
  try {
    if (!module) module = ::GetModuleHandleW(nullptr);
    HRSRC info =
        ::FindResourceExW(module, RT_RCDATA, L"TRANSLATE", MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    // Falls back to a TRANSLATE resource in whatever language exists when there is no US English
    // one.
    if (!info) info = ::FindResourceW(module, L"TRANSLATE", RT_RCDATA);
    if (!info) return false;
    const HGLOBAL loaded = ::LoadResource(module, info);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    const DWORD size = ::SizeofResource(module, info);
    if (!data || size == 0) return false;
    installTranslationTable(TranslationTable::parse(std::string_view(static_cast<const char*>(data), size)));
    return true;
  } catch (...) {
    // Without a table every text is shown as written.
    return false;
  }
}

std::wstring GetUserLanguage() {
  const LCID locale = ::GetUserDefaultLCID();
  const int size = ::GetLocaleInfoW(locale, LOCALE_SISO639LANGNAME, nullptr, 0);
  if (size < 1) return L"en";
  std::wstring name(static_cast<std::size_t>(size), L'\0');
  if (::GetLocaleInfoW(locale, LOCALE_SISO639LANGNAME, name.data(), size) == 0) return L"en";
  // The size that was asked for counts the terminating null, so the name is cut at the first null:
  // "en" gives a size of 3 and ends at 2.
  if (const std::size_t nul = name.find(L'\0'); nul != std::wstring::npos) name.resize(nul);
  return name;
}

void initTranslation() {
  loadTranslationResource();
  // Only the first two characters are kept, so a three-letter language name is cut short.
  setCurrentLanguage(toU16(GetUserLanguage().substr(0, 2)));
}

std::wstring Translate(std::wstring_view text, std::wstring_view language) {
  return toWide(Translate(std::u16string_view(toU16(text)), std::u16string_view(toU16(language))));
}

}  // namespace quorvel
