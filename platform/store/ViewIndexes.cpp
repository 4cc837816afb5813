#include "platform/store/ViewIndexes.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <sqlite3.h>

#include "platform/store/Store.h"

namespace talomir::store {

namespace {
struct Declared {
  QStringList fields;
  QString key;
};
QMutex& mutex() {
  static QMutex m;
  return m;
}
QHash<QString, std::vector<Declared>>& declared() {
  static QHash<QString, std::vector<Declared>> d;
  return d;
}
}  // namespace

void declareViewIndex(const QString& tableLabel, const QStringList& filterFields, const QString& keyLabel) {
  QMutexLocker lock(&mutex());
  declared()[tableLabel.toUpper()].push_back(Declared{filterFields, keyLabel});
}

std::vector<ViewIndex> viewIndexes(const TableDecl& decl) {
  std::vector<Declared> list;
  {
    QMutexLocker lock(&mutex());
    list = declared().value(decl.label.toUpper());
  }
  std::vector<ViewIndex> out;
  for (const Declared& d : list) {
    ViewIndex v;
    v.key = decl.keyIndex(d.key);
    bool known = v.key >= 0;
    for (const QString& f : d.fields) known = known && decl.fieldIndex(f) >= 0;
    if (!known) continue;
    v.filterFields = d.fields;
    v.name = decl.label + u'_' + d.fields.join(u'_') + u'_' + decl.keys[v.key].label;
    out.push_back(v);
  }
  return out;
}

QStringList viewIndexStatements(const TableDecl& decl, const QString& tableName) {
  QStringList out;
  for (const ViewIndex& v : viewIndexes(decl)) {
    QStringList cols;
    for (const QString& f : v.filterFields) cols << quoteId(decl.fields[decl.fieldIndex(f)].name);
    for (const KeyPart& p : decl.keys[v.key].parts)
      cols << quoteId(decl.fields[decl.fieldIndex(p.field)].name) + (p.descending ? QStringLiteral(" DESC") : QString());
    out << QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(%3)").arg(quoteId(v.name), tableName, cols.join(u','));
  }
  return out;
}

int ensureViewIndexes(Connection& c, const TableDecl& decl) {
  const std::vector<ViewIndex> wanted = viewIndexes(decl);
  if (wanted.empty()) return Err::Ok;
  QSet<QString> have;
  {
    Stmt s = c.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index'"));
    while (s.ok() && s.step() == SQLITE_ROW) have.insert(s.colText(0));
  }
  bool missing = false;
  for (const ViewIndex& v : wanted) missing = missing || !have.contains(v.name);
  if (!missing) return Err::Ok;
  for (const QString& sql : viewIndexStatements(decl, quoteId(decl.label)))
    if (int rc = c.exec(sql); rc != SQLITE_OK) return errorCode(rc);
  return Err::Ok;
}

}  // namespace talomir::store
