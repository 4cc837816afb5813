#pragma once
#include <QString>
#include <memory>
#include <optional>

#include "platform/runtime/Decimal.h"

namespace talomir {

class IniFile;

// The class library's settings store over an INI file ("TALOMIR.INI"). Every
// Update reaches the file at once, so nothing waits for Release and an abrupt end
// loses nothing. The file is read again when another instance changed it.
class SettingsStore {
 public:
  SettingsStore();
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // A bare file name lies in the profile folder; a name with a folder is used as
  // it is. Storage type 0 is an INI file, the only kind there is: any other type
  // is refused (false) and the store stays closed.
  bool Setup(const QString& fileName, int storageType = 0, int options = 0);
  // Closes the store. Later calls give their defaults and write nothing.
  void Release();
  bool isOpen() const { return ini_ != nullptr; }
  // The resolved path of the file (empty while closed).
  QString fileName() const;

  QString Fetch(const QString& section, const QString& key, const QString& defaultValue = {}) const;
  // A value that is no whole number gives the default.
  long long FetchLong(const QString& section, const QString& key, long long defaultValue) const;
  Decimal FetchDecimal(const QString& section, const QString& key, const Decimal& defaultValue) const;
  std::optional<QString> TryFetch(const QString& section, const QString& key) const;

  [[nodiscard]] bool Update(const QString& section, const QString& key, const QString& value);
  [[nodiscard]] bool Update(const QString& section, const QString& key, long long value);
  [[nodiscard]] bool Update(const QString& section, const QString& key, const Decimal& value);
  [[nodiscard]] bool DeleteKey(const QString& section, const QString& key);

 private:
  void refresh() const;

  mutable std::unique_ptr<IniFile> ini_;
};

}  // namespace talomir
