#pragma once
// The settings key HKEY_CURRENT_USER\Software\Brevisco\Quorvel read and written through the one
// table of its values (support/settings.h). Like the key itself, an object lives for one load or
// one write. Reads never throw; writes swallow every error, as TConfig's do.
#include <string>

#include "support/config_win.h"
#include "support/settings.h"

namespace quorvel {

class Settings {
 public:
  Settings();

  int read(const settings::Integer& value) const;
  int read(const settings::Integer& value, int fallback) const;  // a default known only now
  int read(const settings::Index& value);                        // stores a corrected index
  bool read(const settings::Boolean& value) const;
  std::wstring read(const settings::Text& value, const std::wstring& fallback) const;

  void write(const settings::Integer& value, int v);
  void write(const settings::Index& value, int v);
  void write(const settings::Boolean& value, bool v);
  void write(const settings::Text& value, const std::wstring& v);

 private:
  TConfig config_;
};

// One value written through a key opened for it alone: what a control's change handler does.
template <class Value, class V>
void storeSetting(const Value& value, const V& v) {
  Settings().write(value, v);
}

}  // namespace quorvel
