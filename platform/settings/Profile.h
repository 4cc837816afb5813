#pragma once
#include <QString>

namespace talomir {

// The user's profile folder, created when missing: $TALOMIR_PROFILE_DIR when set
// (tests point it at their own folder), else $XDG_CONFIG_HOME/talomir, else
// ~/.config/talomir.
QString profileFolder();
// The system profile file: profileFolder()/WIN.INI.
QString systemProfilePath();

// The profile-file functions over the system profile.
QString getProfileString(const QString& section, const QString& key, const QString& defaultValue = {});
[[nodiscard]] bool writeProfileString(const QString& section, const QString& key, const QString& value);

}  // namespace talomir
