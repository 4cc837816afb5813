/*
 * Spells the SQL names and conditions of the store's own row columns as text for other statements
 * to embed, with an optional alias in front.
 */
#include "platform/store/RowScheme.h"

namespace talomir::store::row {

namespace {
QString qualified(QStringView alias, const QString& column) {
  return alias.isEmpty() ? column : alias.toString() + u'.' + column;
}
}  // namespace

QString position(QStringView alias) { return qualified(alias, QStringLiteral("\"_pos\"")); }
QString version(QStringView alias) { return qualified(alias, QStringLiteral("\"_ver\"")); }
QString live(QStringView alias) { return qualified(alias, QStringLiteral("\"_res\"=0")); }
QString liveColumn() { return QStringLiteral("\"_res\""); }
QString nextVersion() { return QStringLiteral("\"_ver\"=\"_ver\"+1"); }

// unchangedAt(3, 4) gives "_pos"=?3 AND "_ver"=?4; the explicit numbers keep these parameters
// apart from the ones the caller's SET list binds.
QString unchangedAt(int positionParam, int versionParam) {
  return QStringLiteral("\"_pos\"=?%1 AND \"_ver\"=?%2").arg(positionParam).arg(versionParam);
}

QStringList columns() {
  return {QStringLiteral("\"_pos\""), QStringLiteral("\"_ver\""), QStringLiteral("\"_res\"")};
}

}  // namespace talomir::store::row
