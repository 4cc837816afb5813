#include "platform/upgrade/FileUpgrade.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QUuid>
#include <map>
#include <optional>

#include "platform/store/NumberTexts.h"
#include "platform/store/ViewIndexes.h"
#include "platform/upgrade/ProfileIni.h"

namespace talomir::fileupg {

namespace {
struct State {
  QHash<QString, long> options;
  std::map<QString, Registration> tables;  // upper-case label -> registration
  QHash<QString, QString> alternates;     // upper-case field name -> alternate
};
State& state() {
  static State s;
  return s;
}

struct OldField {
  QString name;
  QString type;
  int scale = 0;
};

// Field list of a stored signature: "NAME TYPE(len,scale);...". The signature
// comes from the file, so every part is checked: nullopt when any is damaged (an
// unknown type, a width or scale the record layout or the decimal type cannot hold).
std::optional<std::vector<OldField>> parseSignature(const QString& sig) {
  static const QRegularExpression field(QStringLiteral(R"(^(\S+) ([A-Z]+)\((\d{1,6}),(\d{1,3})\)$)"));
  static const QStringList types{"BYTE", "SHORT", "USHORT", "LONG", "ULONG", "REAL", "DECIMAL", "DATE", "TIME", "STRING"};
  std::vector<OldField> out;
  for (const QString& part : sig.split(u';')) {
    if (part.startsWith(QLatin1String("MEMO ")) || part.startsWith(QLatin1String("KEY "))) continue;
    const QRegularExpressionMatch m = field.match(part);
    if (!m.hasMatch() || !types.contains(m.captured(2))) return std::nullopt;
    const int length = m.captured(3).toInt(), scale = m.captured(4).toInt();
    if (m.captured(2) == QLatin1String("DECIMAL") && (length < 1 || length > 18 || scale > length))
      return std::nullopt;
    if (m.captured(2) != QLatin1String("DECIMAL") && scale != 0) return std::nullopt;
    out.push_back({m.captured(1), m.captured(2), scale});
  }
  return out;
}

int fail(store::Connection& c, QString* errorText) {
  if (errorText) *errorText = c.errorMessage();
  return store::Err::BadFile;
}

// Copies every row of the old table into a table of the current structure.
int convert(store::Connection& c, const TableDecl& d, const store::StoredStructure& st, int version,
            QString* errorText) {
  using store::quoteId;
  QString oldTable = st.label.isEmpty() ? d.label : st.label;
  QString newTable = d.label + QStringLiteral("__nuevo");
  // Old columns and their types (types from the stored signature when present).
  QHash<QString, QString> oldCols;  // upper name -> stored name
  {
    store::Stmt s = c.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?1)"));
    if (!s.ok()) return fail(c, errorText);
    s.bind(1, oldTable);
    while (s.step() == SQLITE_ROW) oldCols.insert(s.colText(0).toUpper(), s.colText(0));
  }
  if (!oldCols.contains(QStringLiteral("_POS")) || !oldCols.contains(QStringLiteral("_VER")) ||
      !oldCols.contains(QStringLiteral("_RES"))) {
    if (errorText) *errorText = QStringLiteral("Archivo de datos no válido");
    return store::Err::BadFile;
  }
  QHash<QString, OldField> oldTypes;
  const auto oldFields = parseSignature(st.signature);
  if (!oldFields) {
    if (errorText) *errorText = QStringLiteral("Archivo de datos no válido");
    return store::Err::BadFile;
  }
  for (const OldField& f : *oldFields) oldTypes.insert(f.name.toUpper(), f);

  std::vector<int> fieldOf;  // select column -> field of d (-1: memo)
  QStringList selectCols;
  for (int f = 0; f < int(d.fields.size()); ++f) {
    QString up = d.fields[f].name.toUpper();
    QString alt = alternateName(d.qualified(f)).toUpper();
    QString use = oldCols.contains(up) ? up : (!alt.isEmpty() && oldCols.contains(alt) ? alt : QString());
    if (use.isEmpty()) continue;  // new field: zero or blank
    selectCols << quoteId(oldCols.value(use));
    fieldOf.push_back(f);
  }
  if (d.hasMemo() && oldCols.contains(d.memoName.toUpper())) {
    selectCols << quoteId(oldCols.value(d.memoName.toUpper()));
    fieldOf.push_back(-1);
  }

  if (int rc = c.exec(QStringLiteral("BEGIN IMMEDIATE")); rc != SQLITE_OK) {
    if (errorText) *errorText = c.errorMessage();
    return store::errorCode(rc);  // busy while another station converts: not a write denial
  }
  auto rollback = [&](int code) {
    if (errorText) *errorText = c.errorMessage();
    c.exec(QStringLiteral("ROLLBACK"));
    return code;
  };
  // Another station may have converted it while we waited for the lock.
  store::StoredStructure again = store::readStructure(c);
  if (again.present && again.version == version && again.signature == store::structureSignature(d) &&
      again.label == d.label) {
    c.exec(QStringLiteral("COMMIT"));
    return store::Err::Ok;
  }
  c.exec(QStringLiteral("DROP TABLE IF EXISTS ") + quoteId(newTable));
  if (c.exec(store::createTableStatement(d, quoteId(newTable))) != SQLITE_OK) return rollback(store::Err::BadFile);
  // The positions of rows deleted before stay given.
  if (store::keepPositionsGiven(c, newTable, store::positionsGiven(c, oldTable)) != SQLITE_OK)
    return rollback(store::Err::BadFile);

  QStringList insCols = store::row::columns();
  QStringList params{QStringLiteral("?1"), QStringLiteral("?2"), QStringLiteral("?3")};
  for (const FieldDecl& f : d.fields) insCols << quoteId(f.name);
  if (d.hasMemo()) insCols << quoteId(d.memoName);
  for (int i = 3; i < insCols.size(); ++i) params << QStringLiteral("?%1").arg(i + 1);
  QString sel = QStringLiteral("SELECT ") + store::row::columns().join(QStringLiteral(", ")) +
                (selectCols.isEmpty() ? QString() : u',' + selectCols.join(u',')) + QStringLiteral(" FROM ") +
                quoteId(oldTable);
  QString ins = QStringLiteral("INSERT INTO %1(%2) VALUES(%3)").arg(quoteId(newTable), insCols.join(u','), params.join(u','));
  {
    store::Stmt rd = c.prepare(sel);
    if (!rd.ok()) return rollback(store::Err::BadFile);
    Record rec(d);
    int rc;
    while ((rc = rd.step()) == SQLITE_ROW) {
      rec.clear();
      for (size_t i = 0; i < fieldOf.size(); ++i) {
        int col = int(i) + 3, f = fieldOf[i];
        if (f < 0) {
          rec.setMemo(rd.colText(col));
          continue;
        }
        OldField old = oldTypes.value(d.fields[f].name.toUpper());
        if (old.type.isEmpty()) old.type = QStringLiteral("?");
        int t = sqlite3_column_type(rd.raw(), col);
        // A value the new field cannot hold stays zero or blank rather than wrapping.
        if (old.type == QLatin1String("DECIMAL"))
          rec.setDecimal(f, Decimal::fromScaled(rd.colInt(col), old.scale));
        else if (t == SQLITE_TEXT)
          rec.setString(f, rd.colText(col));
        else if (t == SQLITE_FLOAT)
          rec.setReal(f, rd.colReal(col));
        else
          rec.setInt(f, rd.colInt(col));
      }
      store::Stmt wr = c.prepare(ins);
      if (!wr.ok()) return rollback(store::Err::BadFile);
      wr.bind(1, rd.colInt(0));
      wr.bind(2, rd.colInt(1));
      wr.bind(3, rd.colInt(2));
      int p = 4;
      for (int f = 0; f < int(d.fields.size()); ++f) wr.bindField(p++, rec, f);
      if (d.hasMemo()) wr.bind(p++, rec.memo());
      if (wr.step() != SQLITE_DONE) return rollback(store::Err::BadFile);
    }
    if (rc != SQLITE_DONE) return rollback(store::Err::BadFile);
  }
  QStringList tail{QStringLiteral("DROP TABLE ") + quoteId(oldTable),
                   QStringLiteral("ALTER TABLE ") + quoteId(newTable) + QStringLiteral(" RENAME TO ") + quoteId(d.label)};
  tail << store::indexStatements(d, quoteId(d.label));
  for (const QString& s : tail)
    if (c.exec(s) != SQLITE_OK) return rollback(store::Err::BadFile);
  c.exec(QStringLiteral("DELETE FROM ") + quoteId(QLatin1String(store::kStructureTable)));
  store::writeStructureRows(c, d, version);
  if (c.exec(QStringLiteral("COMMIT")) != SQLITE_OK) return rollback(store::Err::BadFile);
  return store::Err::Ok;
}

// A file of the current structure made before positions were never given again:
// one rebuild of the table, every row kept as it is (position, version, fields),
// its indexes made afresh after the copy. The table goes on above its highest row.
int keepPositionsApart(store::Connection& c, const TableDecl& d, QString* errorText) {
  using store::quoteId;
  if (int rc = c.exec(QStringLiteral("BEGIN IMMEDIATE")); rc != SQLITE_OK) {
    if (errorText) *errorText = c.errorMessage();
    return store::errorCode(rc);
  }
  if (store::positionsNeverReused(c, d.label)) {  // another station did it while we waited
    c.exec(QStringLiteral("COMMIT"));
    return store::Err::Ok;
  }
  const QString newTable = d.label + QStringLiteral("__nuevo");
  QStringList cols = store::row::columns();
  for (const FieldDecl& f : d.fields) cols << quoteId(f.name);
  if (d.hasMemo()) cols << quoteId(d.memoName);
  const QString list = cols.join(u',');
  QStringList steps{QStringLiteral("DROP TABLE IF EXISTS ") + quoteId(newTable),
                    store::createTableStatement(d, quoteId(newTable)),
                    QStringLiteral("INSERT INTO %1(%2) SELECT %2 FROM %3").arg(quoteId(newTable), list, quoteId(d.label)),
                    QStringLiteral("DROP TABLE ") + quoteId(d.label),
                    QStringLiteral("ALTER TABLE ") + quoteId(newTable) + QStringLiteral(" RENAME TO ") + quoteId(d.label)};
  steps << store::indexStatements(d, quoteId(d.label)) << store::viewIndexStatements(d, quoteId(d.label));
  steps << QStringLiteral("COMMIT");
  for (const QString& s : steps) {
    if (int rc = c.exec(s); rc != SQLITE_OK) {
      if (errorText) *errorText = c.errorMessage();
      c.exec(QStringLiteral("ROLLBACK"));
      return store::errorCode(rc);  // a full disk, say: the file itself is sound
    }
  }
  return store::Err::Ok;
}
}  // namespace

long ds_PassHandleForUpgrading() { return 0; }
void ds_SetOption(const QString& option, long value) { state().options.insert(option.toUpper(), value); }
long ds_GetOption(const QString& option) { return state().options.value(option.toUpper(), 0); }
void ds_AddDriver(const QString&, const TableDecl*, long, long* variable) {
  if (variable) *variable = 0;
}
void ds_IgnoreDriver(const QString&, long) {}

long ds_UsingFileEx(const TableDecl&, const QString& prefix, const QString& label, long version, long) {
  state().tables[label.toUpper()] = Registration{prefix, label, version};
  return 0;
}

void ds_AlternateFieldName(const QString& fieldName, const QString& alternate) {
  state().alternates.insert(fieldName.toUpper(), alternate);
}

QString ds_AppName() { return QStringLiteral("Talomir"); }

const Registration* registration(const QString& label) {
  auto it = state().tables.find(label.toUpper());
  return it == state().tables.end() ? nullptr : &it->second;
}

QString alternateName(const QString& fieldName) { return state().alternates.value(fieldName.toUpper()); }

int currentVersion(const TableDecl& d) {
  const Registration* r = registration(d.label);
  return r ? int(r->version) : d.version;
}

void recordBadFile(const QString& path) { profile::writeString(ds_AppName(), QStringLiteral("BadFile"), path); }

int createFile(const TableDecl& d, const QString& path, QString* errorText) {
  if (store::isMemoryFile(path)) {
    std::unique_ptr<store::Connection> c;
    int rc = store::openConnection(path, false, true, c, errorText);
    if (rc != store::Err::Ok) return rc;
    return store::createStructure(*c, d, currentVersion(d), errorText);
  }
  if (QFileInfo::exists(path)) return store::Err::Ok;  // another thread or station created it first
  // Made whole under a name of its own beside it, then put in place only while the
  // name is free: a data file is never seen empty, so an empty one is a damaged one.
  const QString made = QStringLiteral("%1.nuevo-%2").arg(path).arg(QUuid::createUuid().toString(QUuid::Id128));
  int rc;
  {
    std::unique_ptr<store::Connection> c;
    rc = store::openConnection(made, false, true, c, errorText);
    if (rc == store::Err::Ok) rc = store::createStructure(*c, d, currentVersion(d), errorText);
  }
  if (rc == store::Err::Ok && !QFile::rename(made, path) && !QFileInfo::exists(path)) {
    if (errorText) *errorText = QStringLiteral("No se pudo crear el archivo");
    rc = store::Err::AccessDenied;
  }
  QFile::remove(made);
  return rc;
}

int ds_FileOpen(store::StoreSession& session, const TableDecl& d, const QString& path, bool readOnly,
                QString* errorText) {
  bool fresh = session.connection(path) == nullptr;
  int rc = session.open(path, readOnly, errorText);
  if (rc == store::Err::BadFile) recordBadFile(path);
  if (rc != store::Err::Ok) return rc;
  if (!fresh) return store::Err::Ok;  // checked when this session first opened it
  store::Connection& c = *session.connection(path);
  auto failWith = [&](int code) {
    if (code == store::Err::BadFile) recordBadFile(path);
    session.close(path);
    return code;
  };
  QString err;
  store::StoredStructure st = store::readStructure(c, &err);
  if (!st.present) {
    if (!err.isEmpty()) {
      if (errorText) *errorText = err;
      return failWith(store::Err::BadFile);
    }
    if (!st.empty) {
      if (errorText) *errorText = QStringLiteral("Archivo de datos no válido");
      return failWith(store::Err::BadFile);
    }
    if (!store::isMemoryFile(path)) {  // it lost what it held: never refilled as a new, empty table
      if (errorText) *errorText = QStringLiteral("El archivo está vacío: no contiene ninguna tabla");
      return failWith(store::Err::BadFile);
    }
    if (readOnly) return failWith(store::Err::AccessDenied);
    rc = store::createStructure(c, d, currentVersion(d), errorText);  // a scratch file in memory
    return rc == store::Err::Ok ? rc : failWith(rc);
  }
  int version = currentVersion(d);
  if (st.version != version || st.signature != store::structureSignature(d) || st.label != d.label) {
    if (readOnly || c.readOnly()) return failWith(store::Err::AccessDenied);
    rc = convert(c, d, st, version, errorText);
    if (rc != store::Err::Ok) return failWith(rc);
  } else if (!readOnly && !c.readOnly() && !store::positionsNeverReused(c, d.label)) {
    // (Read only, it is read as it is: no write can land on a reused position.)
    rc = keepPositionsApart(c, d, errorText);
    if (rc != store::Err::Ok) return failWith(rc);
  }
  if (!store::indexesComplete(c, d)) {
    if (errorText) *errorText = QStringLiteral("El archivo índice tiene que ser reconstruido");
    return store::Err::KeysNeedRebuild;  // left open: the caller rebuilds the keys
  }
  // Filter indexes added since the file was made; without them filters only cost more.
  if (!readOnly && !c.readOnly()) {
    store::ensureViewIndexes(c, d);
    // Codes an older program kept padded ("' 1'") read as the number they hold;
    // a busy file is mended by a later open.
    (void)store::mendNumberTexts(c, d);
  }
  return store::Err::Ok;
}

void resetForTest() { state() = State(); }

}  // namespace talomir::fileupg
