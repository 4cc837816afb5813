#include "platform/settings/SettingsStore.h"

#include <QFileInfo>

#include "platform/settings/IniFile.h"

namespace talomir {

SettingsStore::SettingsStore() = default;
SettingsStore::~SettingsStore() = default;

bool SettingsStore::Setup(const QString& fileName, int storageType, int /*options*/) {
  Release();
  if (storageType != 0 || fileName.trimmed().isEmpty()) return false;
  ini_ = std::make_unique<IniFile>(resolveIniPath(fileName));
  QFileInfo info(ini_->path());
  stamp_ = info.exists() ? info.lastModified() : QDateTime();
  size_ = info.exists() ? info.size() : -1;
  return true;
}

void SettingsStore::Release() { ini_.reset(); }

QString SettingsStore::fileName() const { return ini_ ? ini_->path() : QString(); }

void SettingsStore::refresh() const {
  QFileInfo info(ini_->path());
  QDateTime stamp = info.exists() ? info.lastModified() : QDateTime();
  qint64 size = info.exists() ? info.size() : -1;
  if (stamp == stamp_ && size == size_) return;
  ini_->reload();
  stamp_ = stamp;
  size_ = size;
}

std::optional<QString> SettingsStore::TryFetch(const QString& section, const QString& key) const {
  if (!ini_) return std::nullopt;
  refresh();
  return ini_->value(section, key);
}

QString SettingsStore::Fetch(const QString& section, const QString& key, const QString& defaultValue) const {
  return TryFetch(section, key).value_or(defaultValue);
}

long long SettingsStore::FetchLong(const QString& section, const QString& key, long long defaultValue) const {
  auto text = TryFetch(section, key);
  if (!text) return defaultValue;
  bool ok = false;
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
  bool ok = ini_->setValue(section, key, value);
  QFileInfo info(ini_->path());
  stamp_ = info.lastModified();
  size_ = info.exists() ? info.size() : -1;
  return ok;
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
  bool ok = ini_->removeKey(section, key);
  QFileInfo info(ini_->path());
  stamp_ = info.exists() ? info.lastModified() : QDateTime();
  size_ = info.exists() ? info.size() : -1;
  return ok;
}

}  // namespace talomir
