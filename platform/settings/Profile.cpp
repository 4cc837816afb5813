/*
 * Finds the user's profile folder and serves profile reads and writes through getIni and putIni,
 * whose empty file name stands for WIN.INI.
 */
#include "platform/settings/Profile.h"

#include <QDir>

#include "platform/settings/IniFile.h"

namespace talomir {

QString profileFolder() {
  QString folder = qEnvironmentVariable("TALOMIR_PROFILE_DIR");
  // A variable set but empty counts as unset, here and for XDG_CONFIG_HOME below.
  if (folder.isEmpty()) {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
    folder = config + QStringLiteral("/talomir");
  }
  QDir().mkpath(folder);
  return QDir(folder).absolutePath();
}

QString systemProfilePath() { return resolveIniPath(QString()); }

QString getProfileString(const QString& section, const QString& key, const QString& defaultValue) {
  return getIni(section, key, defaultValue, QString());
}

bool writeProfileString(const QString& section, const QString& key, const QString& value) {
  return putIni(section, key, value, QString());
}

}  // namespace talomir
