/*
 * Keeps a process-wide register of extra filter indexes and retired index names, and brings a
 * SQLite file into line with it. Declarations are stored by upper-cased table label and checked
 * against the table's fields and keys only when asked for. Opening work compares the wanted names
 * with those in the file, gathers the differences as steps and runs them one by one. One mutex
 * guards the register and the progress hook; it is not recursive, so no function here calls
 * another that locks while holding it.
 */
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
// Function-local statics are built on first use, so a declaration made during another file's
// static initialisation still finds them ready.
QMutex& mutex() {
  static QMutex m;
  return m;
}
QHash<QString, std::vector<Declared>>& declared() {
  static QHash<QString, std::vector<Declared>> d;
  return d;
}
QHash<QString, QStringList>& retired() {
  static QHash<QString, QStringList> r;
  return r;
}
IndexProgress& progressHook() {
  static IndexProgress p;
  return p;
}
}  // namespace

void declareRetiredIndex(const QString& tableLabel, const QString& name) {
  QMutexLocker lock(&mutex());
  retired()[tableLabel.toUpper()] << name;
}

void setIndexProgress(IndexProgress progress) {
  QMutexLocker lock(&mutex());
  progressHook() = std::move(progress);
}

// Returns a copy, so the hook is called with the mutex free and may itself use these functions.
IndexProgress indexProgress() {
  QMutexLocker lock(&mutex());
  return progressHook();
}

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
    // A declaration naming an unknown key or field is skipped silently, and the others still
    // count.
    if (!known) continue;
    v.filterFields = d.fields;
    v.name = decl.label + u'_' + d.fields.join(u'_') + u'_' + decl.keys[v.key].label;
    out.push_back(v);
  }
  return out;
}

namespace {
struct Statement {
  QString name, sql;
};

// Filter fields come first, then the key's parts with their direction: filter A and key parts B, C
// descending give ("A","B","C" DESC), so rows equal in A already lie in key order.
std::vector<Statement> statements(const TableDecl& decl, const QString& tableName) {
  std::vector<Statement> out;
  for (const ViewIndex& v : viewIndexes(decl)) {
    QStringList cols;
    for (const QString& f : v.filterFields) cols << quoteId(decl.fields[decl.fieldIndex(f)].name);
    for (const KeyPart& p : decl.keys[v.key].parts)
      cols << quoteId(decl.fields[decl.fieldIndex(p.field)].name) + (p.descending ? QStringLiteral(" DESC") : QString());
    out.push_back({v.name, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(%3)")
                               .arg(quoteId(v.name), tableName, cols.join(u','))});
  }
  return out;
}
}  // namespace

QStringList viewIndexStatements(const TableDecl& decl, const QString& tableName) {
  QStringList out;
  for (const Statement& s : statements(decl, tableName)) out << s.sql;
  return out;
}

Err ensureViewIndexes(Connection& c, const TableDecl& decl, const IndexProgress& progress) {
  const std::vector<Statement> wanted = statements(decl, quoteId(decl.label));
  QSet<QString> have;
  {
    // If this query fails the set stays empty: wanted indexes are still tried, harmlessly thanks
    // to IF NOT EXISTS, but no retired one is dropped.
    Stmt s = c.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index'"));
    while (s.ok() && s.step() == SQLITE_ROW) have.insert(s.colText(0));
  }
  // One step per index to add or key index to bring to the present shape; each
  // runs whole or not at all (a key never stays without its index or its check).
  std::vector<QStringList> steps = keyIndexUpgrades(c, decl);
  for (const Statement& s : wanted)
    if (!have.contains(s.name)) steps.push_back({s.sql});
  QStringList gone;
  {
    QMutexLocker lock(&mutex());
    gone = retired().value(decl.label.toUpper());
  }
  for (const QString& name : gone)
    if (have.contains(name)) steps.push_back({QStringLiteral("DROP INDEX ") + quoteId(name)});
  // A file already in shape is not written to, and progress hears nothing.
  if (steps.empty()) return Err::Ok;
  const IndexProgress tell = progress ? progress : indexProgress();
  const long long total = (long long)steps.size();
  long long done = 0;
  if (tell) tell(done, total);
  for (const QStringList& step : steps) {
    // A savepoint works both inside a caller's transaction and outside one, where its release
    // commits the step. Steps finished before a failure are not undone here.
    int rc = c.exec(QStringLiteral("SAVEPOINT indices"));
    for (const QString& sql : step)
      if (rc == SQLITE_OK) rc = c.exec(sql);
    if (rc == SQLITE_OK) rc = c.exec(QStringLiteral("RELEASE indices"));
    if (rc != SQLITE_OK) {
      // Undoing the step: the step's own failure is what the caller hears.
      (void)c.exec(QStringLiteral("ROLLBACK TO indices"));
      (void)c.exec(QStringLiteral("RELEASE indices"));
      // Reports the end on failure too, so a listener waiting for done to reach total is not left
      // hanging.
      if (tell) tell(total, total);
      return errorCode(rc);
    }
    if (tell) tell(++done, total);
  }
  return Err::Ok;
}

}  // namespace talomir::store
