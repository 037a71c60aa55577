// Settings in the registry: defaults, wrong types, and one value written per user action.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <iterator>
#include <map>
#include <set>

#include "harness_win.h"
#include "support/settings.h"
#include "support/translate_win.h"

namespace qvtest {
namespace {

// Every value of the settings key, by name, as text ("dword:5" / "sz:text").
std::map<std::wstring, std::wstring> allSettings() {
  std::map<std::wstring, std::wstring> values;
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Brevisco\\Quorvel", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return values;
  quorvel::UniqueHkey owner(key);
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD nameLength = 256, type = 0;
    BYTE data[2048];
    DWORD size = sizeof(data);
    if (::RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
    values[name] = type == REG_DWORD ? L"dword:" + std::to_wstring(*reinterpret_cast<DWORD*>(data))
                                     : L"sz:" + std::wstring(reinterpret_cast<wchar_t*>(data));
  }
  return values;
}

bool settingsKeyExists() {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Brevisco\\Quorvel", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  ::RegCloseKey(key);
  return true;
}

// Names of the plain files of a folder.
std::set<std::wstring> filesIn(const std::wstring& folder) {
  std::set<std::wstring> names;
  WIN32_FIND_DATAW fd;
  HANDLE h = ::FindFirstFileW((folder + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.insert(fd.cFileName);
  } while (::FindNextFileW(h, &fd));
  ::FindClose(h);
  return names;
}

std::wstring shellFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  ::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

class Settings : public ::testing::Test {
 protected:
  void SetUp() override { clearSettings(); }
  void TearDown() override { endAllInstances(); }
};

TEST_F(Settings, FreshUserGetsTheDefaultsAndAnEmptyKey) {
  ASSERT_FALSE(settingsKeyExists());
  Quorvel q;
  EXPECT_TRUE(settingsKeyExists());
  // Only the two pickers' start-up handlers write, the mode and the destination as loaded, and the
  // area frame's first sizing its place: the 480 x 360 default centred on the primary monitor.
  const auto values = allSettings();
  const auto dword = [](int v) { return L"dword:" + std::to_wstring(static_cast<DWORD>(v)); };
  EXPECT_EQ(values, (std::map<std::wstring, std::wstring>{
                        {L"area", L"dword:0"},
                        {L"saveto", L"dword:0"},
                        {L"left", dword((::GetSystemMetrics(SM_CXSCREEN) - 480) / 2)},
                        {L"top", dword((::GetSystemMetrics(SM_CYSCREEN) - 360) / 2)},
                        {L"width", L"dword:480"},
                        {L"height", L"dword:360"},
                    }));
}

TEST_F(Settings, UnknownLanguageShowsEnglishAndStaysStored) {
  setSetting(L"language", std::wstring(L"de"));
  Quorvel q;
  HWND label = ::FindWindowExW(q.hwnd(), nullptr, L"Static", nullptr);
  ASSERT_TRUE(label);
  EXPECT_EQ(windowText(label), L"Capture");
  std::wstring stored;
  ASSERT_TRUE(readSetting(L"language", stored));
  EXPECT_EQ(stored, L"de");
}

// Every value of the table stored with the other registry type: text where a number belongs, a
// number where text belongs. The start goes on with every default, as on a fresh user.
TEST_F(Settings, ValuesOfTheWrongTypeFallBackToTheirDefaults) {
  const std::wstring desktop = shellFolder(CSIDL_DESKTOP);
  ASSERT_FALSE(desktop.empty());
  for (const quorvel::settings::Entry& e : quorvel::settings::kAll) {
    const std::wstring name(e.name.begin(), e.name.end());
    if (e.kind == quorvel::settings::Kind::text)
      setSetting(name.c_str(), DWORD{7});
    else
      setSetting(name.c_str(), std::wstring(L"wrong"));
  }
  const auto desktopBefore = filesIn(desktop);
  Quorvel q;
  ASSERT_TRUE(q.hwnd()) << "the start is not stopped";
  // The pickers show their defaults: full screen, PNG, and "90" for both qualities.
  const auto combos = pickers(q.hwnd());
  ASSERT_GE(combos.size(), 4u);
  const LRESULT expected[] = {0, 0, 1, 1};
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(::SendMessageW(combos[i], CB_GETCURSEL, 0, 0), expected[i]) << i;
  // The area frame stands at its default place and size, and stores them as numbers.
  const DWORD frame[] = {DWORD((::GetSystemMetrics(SM_CXSCREEN) - 480) / 2),
                         DWORD((::GetSystemMetrics(SM_CYSCREEN) - 360) / 2), 480, 360};
  const wchar_t* frameNames[] = {L"left", L"top", L"width", L"height"};
  for (std::size_t i = 0; i < 4; ++i) {
    DWORD stored = 0;
    EXPECT_TRUE(readSetting(frameNames[i], stored) && stored == frame[i]) << frameNames[i];
  }
  // A capture through the message and one through PrintScreen, the default hotkey: both on the
  // desktop, the default folder, with sequential names, the default scheme.
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  pressPrintScreen();
  std::vector<std::wstring> added;
  waitFor([&] {
    added.clear();
    // A file being written is a temporary one beside it until it is complete.
    for (const auto& name : filesIn(desktop))
      if (!desktopBefore.count(name) && !name.ends_with(L".tmp")) added.push_back(name);
    return added.size() >= 2;
  });
  for (const auto& name : added) ::DeleteFileW((desktop + L"\\" + name).c_str());
  ASSERT_EQ(added.size(), 2u) << "both captures land on the desktop";
  for (const auto& name : added) {
    EXPECT_EQ(name.size(), 9u) << "Q-nnn.png, not " << std::string(name.begin(), name.end());
    EXPECT_EQ(name.rfind(L"Q-", 0), 0u);
  }
}

TEST_F(Settings, StoredIndexesOutsideTheirPickerFallBackAndAreStoredCorrected) {
  struct Row {
    const wchar_t* name;
    DWORD stored;
    std::size_t picker;  // position among the pickers
    DWORD fallback;
  } rows[] = {
      {L"area", DWORD(-1), 0, 0},         {L"area", 7, 0, 0},         {L"area", 99, 0, 0},
      {L"saveto", DWORD(-1), 1, 0},       {L"saveto", 11, 1, 0},      {L"saveto", 99, 1, 0},
      {L"jpeg_quality", DWORD(-1), 2, 1}, {L"webp_quality", 5, 3, 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.name, r.name + wcslen(r.name)) + " " + std::to_string(int(r.stored)));
    TempFolder folder;
    clearSettings();
    setSetting(L"path", folder.path());
    setSetting(L"sound", 1);
    setSetting(L"mouse", 0);
    setSetting(r.name, r.stored);
    Quorvel q;
    const auto combos = pickers(q.hwnd());
    ASSERT_GT(combos.size(), r.picker);
    EXPECT_EQ(::SendMessageW(combos[r.picker], CB_GETCURSEL, 0, 0), LRESULT(r.fallback));
    DWORD stored = 12345;
    EXPECT_TRUE(readSetting(r.name, stored));
    EXPECT_EQ(stored, r.fallback) << "stored corrected, so the next start begins right";
    EXPECT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
    EXPECT_EQ(folder.files(), std::vector<std::wstring>{L"Q-001.png"}) << "the capture is delivered";
    q.quit();
  }
}

TEST_F(Settings, SaveFolderThatIsNotAFullPathFallsBackToTheDesktop) {
  const std::wstring desktop = shellFolder(CSIDL_DESKTOP);
  ASSERT_FALSE(desktop.empty());
  wchar_t cwd[MAX_PATH] = {};
  ::GetCurrentDirectoryW(MAX_PATH, cwd);
  // Where a relative folder would have sent the capture: the program's current folder (which is
  // ours), and the current folder of drive Z:.
  const std::wstring elsewhere[] = {cwd, L"Z:\\"};
  struct Row {
    const wchar_t* stored;
    bool expandable;
  } rows[] = {{L"", false}, {L"relout", false}, {L"Z:", false}, {L"%QV_NO_SUCH_VARIABLE%\\shots", true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.stored, r.stored + wcslen(r.stored)));
    clearSettings();
    r.expandable ? setExpandableSetting(L"path", r.stored) : setSetting(L"path", std::wstring(r.stored));
    setSetting(L"sound", 1);
    setSetting(L"mouse", 0);
    setSetting(L"append", 2);  // a date-time name of its own beside whatever the desktop holds
    const auto desktopBefore = filesIn(desktop);
    std::vector<std::set<std::wstring>> elsewhereBefore;
    for (const auto& f : elsewhere) elsewhereBefore.push_back(filesIn(f));
    Quorvel q;
    ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
    std::vector<std::wstring> added;
    for (const auto& name : filesIn(desktop))
      if (!desktopBefore.count(name)) added.push_back(name);
    for (const auto& name : added) ::DeleteFileW((desktop + L"\\" + name).c_str());
    ASSERT_EQ(added.size(), 1u) << "the capture lands on the desktop";
    EXPECT_EQ(added[0].rfind(L"Q-2", 0), 0u);
    for (std::size_t i = 0; i < std::size(elsewhere); ++i)
      EXPECT_EQ(filesIn(elsewhere[i]), elsewhereBefore[i]) << "nothing written to the current folder";
    EXPECT_EQ(::GetFileAttributesW(L"relout"), INVALID_FILE_ATTRIBUTES);
    q.quit();
  }
}

TEST_F(Settings, ExpandableSaveFolderIsExpanded) {
  TempFolder folder;
  wchar_t temp[MAX_PATH] = {};
  ASSERT_GT(::GetEnvironmentVariableW(L"TEMP", temp, MAX_PATH), 0u);
  std::wstring tempFolder = temp;
  if (tempFolder.back() != L'\\') tempFolder += L'\\';
  ASSERT_EQ(folder.path().rfind(tempFolder, 0), 0u) << "the test folder lies under %TEMP%";
  setExpandableSetting(L"path", L"%TEMP%\\" + folder.path().substr(tempFolder.size()));
  setSetting(L"sound", 1);
  setSetting(L"mouse", 0);
  Quorvel q;
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  EXPECT_EQ(folder.files(), std::vector<std::wstring>{L"Q-001.png"});
}

TEST_F(Settings, NamingSchemesFollowTheStoredValue) {
  struct Row {
    DWORD append;
    std::vector<std::wstring> existing;
    std::wstring expectedPrefix;
  } rows[] = {
      {1, {L"Q-001.png", L"Q-003.png"}, L"Q-004.png"},
      {3, {L"Q-001.png", L"Q-003.png"}, L"Q-002.png"},
      {2, {}, L"Q-2"},  // date and time: Q-yyyymmdd-hhmmsszzz.png
      {7, {}, L"Q-2"},  // an unlisted value names by date and time
  };
  for (const auto& r : rows) {
    TempFolder folder;
    for (const auto& name : r.existing) {
      HANDLE h = ::CreateFileW((folder.path() + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               0, nullptr);
      ::CloseHandle(h);
    }
    clearSettings();
    setSetting(L"path", folder.path());
    setSetting(L"append", r.append);
    setSetting(L"sound", 1);
    Quorvel q;
    ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
    auto files = folder.files();
    for (const auto& name : r.existing) files.erase(std::find(files.begin(), files.end(), name));
    ASSERT_EQ(files.size(), 1u) << r.append;
    EXPECT_EQ(files[0].rfind(r.expectedPrefix, 0), 0u)
        << r.append << ": " << std::string(files[0].begin(), files[0].end());
    if (r.append == 2 || r.append == 7) {
      EXPECT_EQ(files[0].size(), std::wstring(L"Q-20261211-123456789.png").size());
    }
    q.quit();
  }
}

TEST_F(Settings, EachMenuChoiceWritesExactlyItsOneValue) {
  Quorvel q;
  struct Row {
    std::initializer_list<int> path;
    std::wstring name, value;
  } rows[] = {
      {{5, 3}, L"append", L"dword:2"},            // 파일명 설정 > 날짜시간
      {{5, 2}, L"append", L"dword:3"},            // 파일명 설정 > 순차적 #2
      {{7, 3}, L"sound", L"dword:3"},             // 캡쳐소리 설정 > 캡쳐 후 소리
      {{6, 1, 3}, L"record_limit", L"dword:60"},  // 녹화 설정 > 최대 녹화시간 > 1시간
      {{6, 2}, L"audio", L"dword:1"},             // 녹화 설정 > 사운드 포함
      {{6, 3}, L"ffmpeg_log", L"dword:1"},        // 녹화 설정 > 로그 기록
      {{8}, L"mouse", L"dword:0"},                // 마우스 커서 포함
      {{9}, L"markup", L"dword:1"},               // 전달 전에 표시하기
      {{4, 3}, L"language", L"sz:ja"},            // 언어 설정 > 日本語
  };
  for (const auto& r : rows) {
    auto before = allSettings();
    ASSERT_TRUE(chooseFromTrayMenu(q.pid(), r.path));
    ASSERT_TRUE(waitFor([&] { return allSettings() != before; }))
        << std::string(r.name.begin(), r.name.end());
    auto after = allSettings();
    before[r.name] = r.value;
    EXPECT_EQ(after, before) << "only " << std::string(r.name.begin(), r.name.end()) << " changed";
  }
}

TEST_F(Settings, LanguageFromTheMenuRetranslatesAndSurvivesARestart) {
  ASSERT_TRUE(quorvel::loadTranslationResource()) << "the test program carries the same table";
  {
    Quorvel q;
    HWND mode = ::FindWindowExW(q.hwnd(), nullptr, L"ComboBox", nullptr);
    ASSERT_TRUE(pickItem(mode, 3));
    ASSERT_TRUE(chooseFromTrayMenu(q.pid(), {4, 3}));  // 日本語
    HWND label = ::FindWindowExW(q.hwnd(), nullptr, L"Static", nullptr);
    ASSERT_TRUE(waitFor([&] { return windowText(label) == quorvel::Translate(L"캡쳐영역", L"ja"); }));
    wchar_t item[128] = {};
    ::SendMessageW(mode, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
    EXPECT_EQ(std::wstring(item), quorvel::Translate(L"전체화면 캡쳐", L"ja"));
    EXPECT_EQ(::SendMessageW(mode, CB_GETCURSEL, 0, 0), 3) << "the selection is kept";
  }
  Quorvel again;
  HWND label = ::FindWindowExW(again.hwnd(), nullptr, L"Static", nullptr);
  EXPECT_EQ(windowText(label), quorvel::Translate(L"캡쳐영역", L"ja"));
}

}  // namespace
}  // namespace qvtest
