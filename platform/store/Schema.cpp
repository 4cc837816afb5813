/*
 * Turns a table declaration into the SQL of its SQLite file and reads back what a file was built
 * with. createStructure writes the table, the key and view indexes and the "_estructura" rows in
 * one transaction, and readStructure returns those rows. Key objects are found again by name, so
 * the names, built from the table and key labels, must stay stable. keyObjectNames and
 * keyStatements list a key's objects in the same order (index, insert trigger, update trigger),
 * and the check, upgrade and rebuild functions rely on that order when they pick them by number.
 */
#include "platform/store/Schema.h"

#include <sqlite3.h>

#include <QHash>
#include <QSet>

#include "platform/store/RowScheme.h"
#include "platform/store/ViewIndexes.h"

namespace talomir::store {

QString quoteId(const QString& id) {
  // A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier early.
  QString q = id;
  q.replace(u'"', QStringLiteral("\"\""));
  return u'"' + q + u'"';
}

namespace {
const char* typeName(FieldType t) {
  switch (t) {
    case FieldType::Byte: return "BYTE";
    case FieldType::Short: return "SHORT";
    case FieldType::UShort: return "USHORT";
    case FieldType::Long: return "LONG";
    case FieldType::ULong: return "ULONG";
    case FieldType::Real: return "REAL";
    case FieldType::Decimal: return "DECIMAL";
    case FieldType::Date: return "DATE";
    case FieldType::Time: return "TIME";
    case FieldType::String: return "STRING";
  }
  return "?";
}

// "a <> 0 OR b <> ''": the key is not all zero or blank (`row` "NEW." in a trigger).
QString blankTest(const TableDecl& d, const KeyDecl& k, const QString& row = {}) {
  QStringList parts;
  for (const KeyPart& p : k.parts) {
    int f = d.fieldIndex(p.field);
    const FieldDecl& fd = d.fields[f];
    // One part that is filled in is enough: a key of a text Cod and a date Fecha gives "Cod" <> ''
    // OR "Fecha" <> 0. The row prefix goes before the quoted name.
    parts << row + quoteId(fd.name) + (fd.type == FieldType::String ? QStringLiteral(" <> ''") : QStringLiteral(" <> 0"));
  }
  return parts.join(QStringLiteral(" OR "));
}

QString indexName(const TableDecl& d, const KeyDecl& k) { return d.label + u'_' + k.label; }

}  // namespace

QString structureSignature(const TableDecl& d) {
  // Names are put in upper case, so a change of case alone gives the same signature. A unique
  // auto-number key K1 on Cod, then Fecha descending, reads "KEY K1 UA +COD,-FECHA". Sparse and
  // covered columns are not part of it; keyIndexUpgrades finds those differences in the indexes
  // themselves.
  QStringList parts;
  for (const FieldDecl& f : d.fields)
    parts << QStringLiteral("%1 %2(%3,%4)").arg(f.name.toUpper(), QLatin1String(typeName(f.type))).arg(f.length).arg(f.scale);
  parts << QStringLiteral("MEMO %1(%2)").arg(d.memoName.toUpper()).arg(d.memoSize);
  for (const KeyDecl& k : d.keys) {
    QStringList comps;
    for (const KeyPart& p : k.parts) comps << (p.descending ? u'-' : u'+') + p.field.toUpper();
    parts << QStringLiteral("KEY %1 %2%3 %4").arg(k.label.toUpper(), k.unique ? QStringLiteral("U") : QStringLiteral("D"),
                                                  k.autoNumber ? QStringLiteral("A") : QString(), comps.join(u','));
  }
  return parts.join(u';');
}

QString createTableStatement(const TableDecl& d, const QString& table) {
  QStringList cols;
  // AUTOINCREMENT: a position is never handed out again, not even after the
  // highest row is deleted, so a write based on an old read never meets a new row.
  cols << QStringLiteral("\"_pos\" INTEGER PRIMARY KEY AUTOINCREMENT");
  // Each column is NOT NULL with a zero or blank default, so an insert that names just some
  // columns leaves the others as a cleared Record has them. Text fields use the ES collation,
  // which must be registered on the connection before this statement runs; the memo has no such
  // collation.
  for (const FieldDecl& f : d.fields) {
    switch (f.type) {
      case FieldType::String: cols << quoteId(f.name) + QStringLiteral(" TEXT NOT NULL DEFAULT '' COLLATE ES"); break;
      case FieldType::Real: cols << quoteId(f.name) + QStringLiteral(" REAL NOT NULL DEFAULT 0"); break;
      default: cols << quoteId(f.name) + QStringLiteral(" INTEGER NOT NULL DEFAULT 0"); break;
    }
  }
  if (d.hasMemo()) cols << quoteId(d.memoName) + QStringLiteral(" TEXT NOT NULL DEFAULT ''");
  cols << QStringLiteral("\"_ver\" INTEGER NOT NULL DEFAULT 1") << QStringLiteral("\"_res\" INTEGER NOT NULL DEFAULT 0");
  return QStringLiteral("CREATE TABLE ") + table + u'(' + cols.join(QStringLiteral(", ")) + u')';
}

QStringList keyObjectNames(const TableDecl& d, const KeyDecl& k) {
  const QString name = indexName(d, k);
  // Other functions use these by number: 0 is the index, 1 the insert trigger, 2 the update
  // trigger. A key that is not unique has just the first, so 1 and 2 may be read for unique keys
  // alone.
  QStringList out{name};
  if (k.unique) out << name + QStringLiteral("_u_alta") << name + QStringLiteral("_u_cambio");
  return out;
}

QStringList keyStatements(const TableDecl& d, const KeyDecl& k, const QString& table) {
  QStringList comps, equal;
  for (const KeyPart& p : k.parts) {
    const QString col = quoteId(d.fields[d.fieldIndex(p.field)].name);
    comps << col + (p.descending ? QStringLiteral(" DESC") : QString());
    equal << col + QStringLiteral("=NEW.") + col;
  }
  // The extra columns let a query be answered from the index without visiting the table. "_pos"
  // comes straight after the key parts, so rows with equal keys still stand in position order;
  // behind the covered fields it would let their values decide that order. wantedColumns counts
  // the same columns and must change together with this.
  if (!k.covers.empty()) {
    comps << QStringLiteral("\"_pos\"");
    for (const QString& f : k.covers) comps << quoteId(d.fields[d.fieldIndex(f)].name);
    comps << row::liveColumn();
  }
  const QStringList names = keyObjectNames(d, k);
  // The ordering index holds every row (equal keys follow the row id), or, for a
  // sparse key, every row whose key is not blank.
  QStringList out{QStringLiteral("CREATE INDEX %1 ON %2(%3)%4")
                      .arg(quoteId(names[0]), table, comps.join(QStringLiteral(", ")),
                           k.sparse ? QStringLiteral(" WHERE ") + blankTest(d, k) : QString())};
  if (!k.unique) return out;
  // A unique key ignores rows whose key is all zero or blank. The ordering index
  // serves the check too (a partial unique index of the same columns would double
  // the key's size and cannot serve a read in key order): a row whose key another
  // row holds is refused as a unique index refuses it, with SQLite's constraint code.
  const QString refuse = QStringLiteral("SELECT RAISE(ABORT, 'UNIQUE constraint failed: %1.%2') ")
                             .arg(d.label, k.label);
  // The comparison uses each column's own collation, so texts that ES sees as equal count as the
  // same key.
  const QString others = QStringLiteral("WHERE EXISTS(SELECT 1 FROM %1 WHERE %2%3); END")
                             .arg(table, equal.join(QStringLiteral(" AND ")));
  QStringList cols;
  for (const KeyPart& p : k.parts) cols << quoteId(d.fields[d.fieldIndex(p.field)].name);
  out << QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 WHEN %3 BEGIN ")
                 .arg(quoteId(names[1]), table, blankTest(d, k, QStringLiteral("NEW."))) +
             refuse + others.arg(QString());
  // This trigger fires when a key column is in the SET list, even if its value stays the same. The
  // row therefore has to leave itself out by position, or saving it unchanged would be refused as
  // its own duplicate.
  out << QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE OF %2 ON %3 WHEN %4 BEGIN ")
                 .arg(quoteId(names[2]), cols.join(u','), table, blankTest(d, k, QStringLiteral("NEW."))) +
             refuse + others.arg(QStringLiteral(" AND \"_pos\"<>OLD.\"_pos\""));
  return out;
}

QStringList indexStatements(const TableDecl& d, const QString& table) {
  QStringList out;
  // Declared keys only; the indexes of views come from viewIndexStatements, which createStructure
  // adds itself.
  for (const KeyDecl& k : d.keys) out << keyStatements(d, k, table);
  return out;
}

int writeStructureRows(Connection& c, const TableDecl& d, int version) {
  if (int rc = c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"_estructura\"(clave TEXT PRIMARY KEY, valor TEXT)"));
      rc != SQLITE_OK)
    return rc;
  const std::pair<const char*, QString> rows[] = {{"tabla", d.label},
                                                  {"version", QString::number(version)},
                                                  {"estructura", structureSignature(d)}};
  for (const auto& [k, v] : rows) {
    // clave is the primary key, so writing again replaces the old value and leaves one row for
    // each name.
    Stmt s = c.prepare(QStringLiteral("INSERT OR REPLACE INTO \"_estructura\"(clave, valor) VALUES(?1, ?2)"));
    if (!s.ok()) return SQLITE_ERROR;
    s.bind(1, QString::fromLatin1(k));
    s.bind(2, v);
    if (int rc = s.step(); rc != SQLITE_DONE) return rc;
  }
  return SQLITE_OK;
}

Err createStructure(Connection& c, const TableDecl& d, int version, QString* errorText) {
  // Takes the write lock at once, before anything is created. After the first failure rc makes
  // every later step a no-op, so COMMIT is reached only when all of them worked.
  int rc = c.exec(QStringLiteral("BEGIN IMMEDIATE"));
  QStringList stmts;
  stmts << createTableStatement(d, quoteId(d.label)) << indexStatements(d, quoteId(d.label))
        << viewIndexStatements(d, quoteId(d.label));
  for (const QString& s : stmts)
    if (rc == SQLITE_OK) rc = c.exec(s);
  if (rc == SQLITE_OK) rc = writeStructureRows(c, d, version);
  if (rc == SQLITE_OK) rc = c.exec(QStringLiteral("COMMIT"));
  if (rc != SQLITE_OK) {
    // The message is read before ROLLBACK, which would replace it with its own result.
    if (errorText) *errorText = c.errorMessage();
    (void)c.exec(QStringLiteral("ROLLBACK"));  // its failure leaves nothing to do here
    return errorCode(rc);
  }
  return Err::Ok;
}

bool positionsNeverReused(Connection& c, const QString& table) {
  // SQLite keeps the text of the CREATE TABLE statement, so the word can be looked for there. The
  // table name is bound as a value and must come bare, not through quoteId.
  Stmt s = c.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=?1"));
  if (!s.ok()) return false;
  s.bind(1, table);
  return s.step() == SQLITE_ROW && s.colText(0).contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
}

long long positionsGiven(Connection& c, const QString& table) {
  // seq is the highest position ever given, which may lie above the highest row present: after
  // rows 1 to 50 are inserted and row 50 is deleted, it is still 50.
  Stmt s = c.prepare(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name=?1"));
  if (!s.ok()) return 0;  // no table of the file has had a row yet
  s.bind(1, table);
  return s.step() == SQLITE_ROW ? s.colInt(0) : 0;
}

int keepPositionsGiven(Connection& c, const QString& table, long long given) {
  if (given <= 0) return SQLITE_OK;
  // max keeps the counter from going back: with seq at 80 and given at 50 it stays 80. Lowering it
  // could hand out old positions again.
  Stmt up = c.prepare(QStringLiteral("UPDATE sqlite_sequence SET seq=max(seq, ?2) WHERE name=?1"));
  if (!up.ok()) return SQLITE_ERROR;
  up.bind(1, table);
  up.bind(2, given);
  if (int rc = up.step(); rc != SQLITE_DONE) return rc;
  // A row counts as changed even when max left its value alone, so zero means that the table has
  // no entry yet. sqlite_sequence has no unique key, so inserting without this test could leave
  // two entries for one table.
  if (sqlite3_changes(c.db()) > 0) return SQLITE_OK;
  Stmt ins = c.prepare(QStringLiteral("INSERT INTO sqlite_sequence(name, seq) VALUES(?1, ?2)"));
  if (!ins.ok()) return SQLITE_ERROR;
  ins.bind(1, table);
  ins.bind(2, given);
  const int rc = ins.step();
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

StoredStructure readStructure(Connection& c, QString* errorText) {
  StoredStructure st;
  {
    Stmt s = c.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table'"));
    if (!s.ok() || s.step() != SQLITE_ROW) {
      if (errorText) *errorText = c.errorMessage();
      return st;
    }
    // Tells a new file without tables from one that has tables but no "_estructura"; the second
    // comes back with present false and no error text.
    st.empty = s.colInt(0) == 0;
  }
  Stmt s = c.prepare(QStringLiteral("SELECT clave, valor FROM \"_estructura\""));
  if (!s.ok()) return st;
  st.present = true;
  while (s.step() == SQLITE_ROW) {
    QString k = s.colText(0), v = s.colText(1);
    if (k == QLatin1String("tabla")) st.label = v;
    else if (k == QLatin1String("version")) st.version = v.toInt();
    else if (k == QLatin1String("estructura")) st.signature = v;
  }
  return st;
}

namespace {
// Indexes and triggers of the file: name -> partial index (false for a trigger).
QHash<QString, bool> keyObjects(Connection& c) {
  QHash<QString, bool> have;
  // Trigger bodies contain WHERE too, hence the test on the type. Indexes SQLite makes by itself,
  // such as the one behind the primary key of "_estructura", have a null sql, which reads as 0 and
  // so as not partial.
  Stmt s = c.prepare(QStringLiteral("SELECT name, type='index' AND sql LIKE '% WHERE %' FROM sqlite_master "
                                    "WHERE type IN ('index','trigger')"));
  while (s.ok() && s.step() == SQLITE_ROW) have.insert(s.colText(0), s.colInt(1) != 0);
  return have;
}

// The columns an index holds (its key and what it carries).
int indexColumns(Connection& c, const QString& index) {
  // index_info lists the columns named in CREATE INDEX and not the row id SQLite appends, so a
  // plain key of two parts counts 2. The -1 on failure matches no wanted count.
  Stmt s = c.prepare(QStringLiteral("SELECT count(*) FROM pragma_index_info(?1)"));
  if (!s.ok()) return -1;
  s.bind(1, index);
  return s.step() == SQLITE_ROW ? int(s.colInt(0)) : -1;
}

int wantedColumns(const KeyDecl& k) {
  // The 2 stands for "_pos" and "_res", which keyStatements adds beside covered fields: two parts
  // and three covered fields make 7.
  return int(k.parts.size()) + (k.covers.empty() ? 0 : int(k.covers.size()) + 2);
}
}  // namespace

bool indexesComplete(Connection& c, const TableDecl& d) {
  const QHash<QString, bool> have = keyObjects(c);
  for (const KeyDecl& k : d.keys) {
    const QStringList names = keyObjectNames(d, k);
    // Checks presence by name alone; an index with the wrong columns or the wrong sparse condition
    // passes here and is left to keyIndexUpgrades.
    if (!have.contains(names[0])) return false;
    // A unique key of an older file checks with its own partial unique index.
    if (k.unique && !(have.contains(names[1]) && have.contains(names[2])) && !have.contains(names[0] + QStringLiteral("_u")))
      return false;
  }
  return true;
}

std::vector<QStringList> keyIndexUpgrades(Connection& c, const TableDecl& d) {
  const QHash<QString, bool> have = keyObjects(c);
  // Nothing is run here: each entry holds the statements for one key, to be run in their order. An
  // ordering index that is absent altogether gets no entry, as the first test below asks for one
  // that exists.
  std::vector<QStringList> out;
  const QString table = quoteId(d.label);
  for (const KeyDecl& k : d.keys) {
    const QStringList names = keyObjectNames(d, k);
    const QStringList wanted = keyStatements(d, k, table);
    QStringList step;
    // The index is replaced when it is partial but the key is not sparse, or the other way round,
    // or when its column count differs.
    if (have.contains(names[0]) &&
        (have.value(names[0]) != k.sparse || indexColumns(c, names[0]) != wantedColumns(k)))
      step << QStringLiteral("DROP INDEX ") + quoteId(names[0]) << wanted[0];
    const QString older = names[0] + QStringLiteral("_u");
    if (k.unique && !(have.contains(names[1]) && have.contains(names[2]))) {
      for (int i = 1; i < 3; ++i)
        step << QStringLiteral("DROP TRIGGER IF EXISTS ") + quoteId(names[i]) << wanted[i];
    }
    // The older unique index goes last, after the triggers that take over its check have been
    // created, so no step leaves the key unguarded.
    if (have.contains(older)) step << QStringLiteral("DROP INDEX ") + quoteId(older);
    if (!step.isEmpty()) out.push_back(step);
  }
  return out;
}

Err rebuildIndexes(Connection& c, const TableDecl& d, QString* errorText) {
  // Dropping and creating share one transaction, so a failure on the way, such as a full disk,
  // brings the former indexes and triggers back.
  int rc = c.exec(QStringLiteral("BEGIN IMMEDIATE"));
  for (const KeyDecl& k : d.keys) {
    const QStringList names = keyObjectNames(d, k);
    if (rc == SQLITE_OK) rc = c.exec(QStringLiteral("DROP INDEX IF EXISTS ") + quoteId(names[0]));
    // An older file's unique index is dropped as well and not created again, since the triggers
    // from indexStatements do its work.
    if (rc == SQLITE_OK) rc = c.exec(QStringLiteral("DROP INDEX IF EXISTS ") + quoteId(names[0] + QStringLiteral("_u")));
    for (int i = 1; i < names.size(); ++i)
      if (rc == SQLITE_OK) rc = c.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + quoteId(names[i]));
  }
  for (const QString& s : indexStatements(d, quoteId(d.label)))
    if (rc == SQLITE_OK) rc = c.exec(s);
  if (rc == SQLITE_OK) rc = c.exec(QStringLiteral("COMMIT"));
  // Rebuilds the indexes not created above, such as those of views. It runs after COMMIT, so if it
  // fails the error is returned but the new key indexes stay.
  if (rc == SQLITE_OK) rc = c.exec(QStringLiteral("REINDEX"));
  if (rc != SQLITE_OK) {
    if (errorText) *errorText = c.errorMessage();
    (void)c.exec(QStringLiteral("ROLLBACK"));  // its failure leaves nothing to do here
    return errorCode(rc);
  }
  return Err::Ok;
}

}  // namespace talomir::store
