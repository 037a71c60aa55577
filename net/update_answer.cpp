/*
 * Reads the update service's answer and builds what the program sends it, with no network
 * involved. readUpdateAnswer cuts fields out of the answer text, and isWebAddress screens
 * addresses from the server before they are opened. UpdatePromptText picks the prompt's texts from
 * a fixed table, and NewUserId formats a 32-character id. The header helpers give the request
 * headers in a fixed order.
 */
#include "net/update_answer.h"

#include <cstdio>

#include "support/json_unescape.h"
#include "support/text_between.h"

namespace quorvel {

namespace {
std::u16string field(std::u16string_view in, std::u16string_view start, std::u16string_view end) {
  // Each field is the text between its markers, then JSON-unescaped.
  return JsonUnescape(ExtractBetween<char16_t>(in, start, end));
}
}  // namespace

UpdateAnswer readUpdateAnswer(std::u16string_view body) {
  UpdateAnswer a;
  a.update = field(body, u"\"update\":\"", u"\"");
  // The notice object runs to its first closing brace, escaped or not.
  a.info = ExtractBetween<char16_t>(body, u"\"info\":{", u"}");
  // The notice's fields are looked for inside info only, so keys of the same name elsewhere in the
  // answer are ignored.
  a.style = field(a.info, u"\"style\":\"", u"\"");
  a.text = field(a.info, u"\"text\":\"", u"\"");
  a.flag = field(a.info, u"\"flag\":\"", u"\"");
  a.url = field(a.info, u"\"url\":\"", u"\"");
  return a;
}

bool isWebAddress(std::u16string_view address) {
  auto startsNoCase = [&](std::u16string_view prefix) {
    if (address.size() <= prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      char16_t c = address[i];
      // Only the address's ASCII capitals are lowered; the prefixes are already lower case.
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      if (c != prefix[i]) return false;
    }
    return true;
  };
  if (!startsNoCase(u"http://") && !startsNoCase(u"https://")) return false;
  // A host must follow, and no character the shell would read as something else.
  const std::size_t host = address.find(u"//") + 2;
  if (host >= address.size() || address[host] == u'/' || address[host] == u'\\') return false;
  for (char16_t c : address)
    if (c < 0x21 || c == u'"' || c == u'<' || c == u'>' || c == u'\\' || c == u'^' || c == u'`' ||
        c == u'{' || c == u'|' || c == u'}')
      return false;
  return true;
}

std::u16string UpdatePromptText(std::u16string_view language, int kind) {
  struct Row {
    std::u16string_view language, message, yes, no;
  };
  static constexpr Row rows[] = {
      {u"ko",
       u"업데이트가 정보가 있습니다.\r\r안정적으로 사용하기 위해 업데이트를 하시길 권장합니다.\r\r다운로드 "
       u"받으시겠습니까?",
       u"예", u"아니오"},
      {u"ja",
       u"このプログラムがアップデートされました。\r\r安定的に使用するために新しくダウンロード·実行することを"
       u"お勧めします。\r\rダウンロードしますか。",
       u"はい", u"いいえ"},
      {u"zh", u"该程序已更新。\r\r建议下载并执行新程序以稳定使用。\r\r您要下载吗？", u"是", u"否"},
      {u"de",
       u"Dieses Programm ist aktualisiert worden.\r\rEs wird empfohlen, es herunterzuladen und neu "
       u"auszuführen, um es "
       u"stabil zu verwenden.\r\rMöchten Sie es herunterladen?",
       u"Ja", u"Nein"},
      {u"ru",
       u"Данная программа была обновлена.\r\rРекомендуется скачать и выполнить новое для стабильного "
       u"использования.\r\rВы хотите загрузить ее?",
       u"Да", u"Нет"},
      {u"it",
       u"È disponibile una nuova versione del programma.\r\rTi suggeriamo di scaricare ed aggiornare il "
       u"programma.\r\rVuoi scaricare la nuova versione del programma?",
       u"Sì", u"No"},
      {u"fr",
       u"Ce programme a été mis à jour.\r\rIl est recommandé de télécharger et d'exécuter la nouvelle "
       u"version pour une "
       u"utilisation stable.\r\rVoulez-vous le télécharger?",
       u"Oui", u"Non"},
      {u"",
       u"This program has been updated.\r\rIt is recommended to download and execute new for stable "
       u"use.\r\rDo you "
       u"want to download it?",
       u"Yes", u"No"},
  };
  // The last row, with the empty language, is the default. A match replaces it, and an empty
  // language never matches, so it too gets the default.
  const Row* row = &rows[std::size(rows) - 1];
  for (const Row& r : rows)
    if (r.language == language && !language.empty()) row = &r;
  // Any kind other than 0 or 1 gives the No caption.
  return std::u16string(kind == 0 ? row->message : kind == 1 ? row->yes : row->no);
}

std::string NewUserId(uint32_t r1, uint32_t r2, uint32_t r3, const LocalTime& t) {
  char id[40];
  // r2 is masked to 16 bits, so %04X gives exactly four digits. When every date and time part has
  // two digits, 8 + 6 + 4 + 6 + 8 = 32 characters plus the terminator fit the 40-byte buffer.
  std::snprintf(id, sizeof(id), "%08X%02d%02d%02d%04X%02d%02d%02d%08X", static_cast<unsigned>(r1),
                t.year % 100, t.month, t.day, static_cast<unsigned>(r2 & 0xFFFF), t.hour, t.minute, t.second,
                static_cast<unsigned>(r3));
  return id;
}

HeaderList updateRequestHeaders(const std::string& version, const std::string& language,
                                const std::string& userId) {
  // The headers are listed in sending order; User-Debug is always "false".
  return {{"User-Version", version},
          {"User-Language", language},
          {"User-Debug", "false"},
          {"User-Union", userId}};
}

HeaderList holdRequestHeaders(const std::string& version) {
  // The hold request carries only the version and the fixed command.
  return {{"User-Version", version}, {"User-Command", "hold"}};
}

}  // namespace quorvel
