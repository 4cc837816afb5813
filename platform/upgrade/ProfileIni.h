#pragma once
#include <QString>

namespace talomir::profile {

// The system profile WIN.INI: in $TALOMIR_PROFILE_DIR when set, else in
// $XDG_CONFIG_HOME/talomir/ (~/.config/talomir/). The only place that reads and
// writes it for the data layer, so it can move onto the INI-file classes later.
QString path();
// Section and key compare without case; a missing key gives `def`.
QString readString(const QString& section, const QString& key, const QString& def = {});
// Read-modify-write of the whole file through a temporary renamed into place;
// other sections, keys and lines are kept.
bool writeString(const QString& section, const QString& key, const QString& value);

}  // namespace talomir::profile
