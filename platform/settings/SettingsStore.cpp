/*
 * Reads and writes settings of one INI file, which ini_ holds from Setup until Release. The typed
 * fetches go through TryFetch, which reads the file again first; the typed updates turn their
 * value into text for the QString Update. While closed, fetches give the default and changes
 * answer false.
 */
#include "platform/settings/SettingsStore.h"

#include "platform/settings/IniFile.h"

namespace talomir {

// Defined here because unique_ptr needs the complete IniFile to delete it; the header only
// declares the class.
SettingsStore::SettingsStore() = default;
SettingsStore::~SettingsStore() = default;

bool SettingsStore::Setup(const QString& fileName, int storageType, int /*options*/) {
  // Closing comes before the checks, so a refused Setup also drops the file open until then.
  Release();
  if (storageType != 0 || fileName.trimmed().isEmpty()) return false;
  ini_ = std::make_unique<IniFile>(resolveIniPath(fileName));
  return true;
}

void SettingsStore::Release() { ini_.reset(); }

QString SettingsStore::fileName() const { return ini_ ? ini_->path() : QString(); }

// Settings files are small: reading them again on every fetch is cheap and never
// misses a write made by another object or instance within the same clock tick.
void SettingsStore::refresh() const { ini_->reload(); }

std::optional<QString> SettingsStore::TryFetch(const QString& section, const QString& key) const {
  if (!ini_) return std::nullopt;
  refresh();
  return ini_->value(section, key);
}

QString SettingsStore::Fetch(const QString& section, const QString& key, const QString& defaultValue) const {
  // Only nullopt gives the default; an empty string from TryFetch is returned as it is.
  return TryFetch(section, key).value_or(defaultValue);
}

long long SettingsStore::FetchLong(const QString& section, const QString& key, long long defaultValue) const {
  auto text = TryFetch(section, key);
  if (!text) return defaultValue;
  bool ok = false;
  // " 42 " gives 42; "4.5", blank text or a number beyond 64 bits clears ok and gives the default.
  long long v = text->trimmed().toLongLong(&ok);
  return ok ? v : defaultValue;
}

Decimal SettingsStore::FetchDecimal(const QString& section, const QString& key, const Decimal& defaultValue) const {
  auto text = TryFetch(section, key);
  if (!text) return defaultValue;
  return Decimal::parse(*text).value_or(defaultValue);
}

bool SettingsStore::Update(const QString& section, const QString& key, const QString& value) {
  if (!ini_) return false;
  ini_->reload();  // another instance may have written since
  return ini_->setValue(section, key, value);
}

bool SettingsStore::Update(const QString& section, const QString& key, long long value) {
  return Update(section, key, QString::number(value));
}

bool SettingsStore::Update(const QString& section, const QString& key, const Decimal& value) {
  return Update(section, key, value.toString());
}

bool SettingsStore::DeleteKey(const QString& section, const QString& key) {
  if (!ini_) return false;
  ini_->reload();
  return ini_->removeKey(section, key);
}

}  // namespace talomir
