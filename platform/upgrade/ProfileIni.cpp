#include "platform/upgrade/ProfileIni.h"

#include "platform/settings/Profile.h"

namespace talomir::profile {

QString path() { return systemProfilePath(); }

QString readString(const QString& section, const QString& key, const QString& def) {
  return getProfileString(section, key, def);
}

bool writeString(const QString& section, const QString& key, const QString& value) {
  return writeProfileString(section, key, value);
}

}  // namespace talomir::profile
