#include "platform/store/Maintenance.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <map>
#include <cstdio>

#include "platform/runtime/Clock.h"
#include "platform/store/Errors.h"
#include "platform/store/LeafPages.h"
#include "platform/store/Collation.h"

namespace talomir::store::maintenance {

namespace {

constexpr int kProbeMs = 500;             // wait for another program's lock
constexpr int kSnapshotWaitMs = 30000;    // wait for writers while copying
constexpr int kPointProbes = 256;         // single reads tried after a failed scan
constexpr int kLockTryMs = 100;           // one try at the read locks of a backup
constexpr int kCopyStepPages = 1024;      // pages per step of a copy (progress between)
constexpr int kProgressRows = 4096;       // rows between reports of a repair

// A raw handle for files that may be damaged: no schema is read at opening.
struct RawDb {
  sqlite3* db = nullptr;
  ~RawDb() { sqlite3_close_v2(db); }
  int open(const QString& path, int flags) {
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_extended_result_codes(db, 1);
      registerCollation(db);
    }
    return rc;
  }
  QString error() const { return db ? driverCause(db, SQLITE_ERROR) : QString(); }
};

Err fail(QString* errorText, Err code, const QString& text) {
  if (errorText) *errorText = text;
  return code;
}

Err openExclusive(const QString& path, std::unique_ptr<Connection>& c, QString* errorText) {
  if (Err rc = checkExclusive(path, errorText); rc != Err::Ok) return rc;
  return openConnection(path, false, false, c, errorText);
}

QStringList tableColumns(sqlite3* db, const QString& table) {
  QStringList cols;
  sqlite3_stmt* s = nullptr;
  const QByteArray sql = (QStringLiteral("PRAGMA table_info(") + quoteId(table) + u')').toUtf8();
  if (sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) == SQLITE_OK)
    while (sqlite3_step(s) == SQLITE_ROW)
      cols << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
  sqlite3_finalize(s);
  return cols;
}

// The columns of the table as the file stores them: its schema's, else the
// structure the declaration makes.
QStringList storedColumns(sqlite3* db, const TableDecl& decl) {
  QStringList cols = tableColumns(db, decl.label);
  if (!cols.isEmpty()) return cols;
  cols << QStringLiteral("_pos");
  for (const FieldDecl& f : decl.fields) cols << f.name;
  if (decl.hasMemo()) cols << decl.memoName;
  cols << QStringLiteral("_ver") << QStringLiteral("_res");
  return cols;
}

// Rows whose leaf page is sound but that the file's tree no longer leads to (a
// page above them is lost): read from the pages themselves. A position already
// read through the tree is not taken again; of two copies of one row on lost
// pages, the later version wins.
Err copyLeafRows(sqlite3* from, Connection& to, Stmt& ins, const TableDecl& decl, const QStringList& cols,
                 const QSet<long long>& got, Recovery* out, QString* errorText) {
  const QStringList stored = storedColumns(from, decl);
  std::vector<int> target(stored.size(), -1);
  int posAt = -1, verAt = -1, resAt = -1;
  for (int j = 0; j < stored.size(); ++j) {
    for (int t = 0; t < cols.size(); ++t)
      if (stored[j].compare(cols[t], Qt::CaseInsensitive) == 0) target[j] = t;
    if (stored[j].compare(QLatin1String("_pos"), Qt::CaseInsensitive) == 0) posAt = j;
    if (stored[j].compare(QLatin1String("_ver"), Qt::CaseInsensitive) == 0) verAt = j;
    if (stored[j].compare(QLatin1String("_res"), Qt::CaseInsensitive) == 0) resAt = j;
  }
  if (posAt < 0) return Err::Ok;
  const char* path = sqlite3_db_filename(from, "main");
  if (!path || !*path) return Err::Ok;
  std::map<long long, LeafRow> found;
  auto version = [&](const LeafRow& r) { return verAt >= 0 ? r.values[verAt].i : 0; };
  readLeafRows(QString::fromUtf8(path), int(stored.size()), [&](const LeafRow& r) {
    // The position is the row id: the record keeps no value of its own for it.
    if (got.contains(r.rowid) || r.values[posAt].kind != LeafValue::Null) return;
    auto it = found.find(r.rowid);
    if (it == found.end()) found.emplace(r.rowid, r);
    else if (version(r) > version(it->second)) it->second = r;
  });
  for (const auto& [rowid, r] : found) {
    if (resAt >= 0 && r.values[resAt].i != 0) {
      ++out->reservations;
      continue;
    }
    sqlite3_stmt* s = ins.raw();
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    for (int j = 0; j < stored.size(); ++j) {
      const int t = target[j] + 1;
      if (t == 0) continue;
      const LeafValue& v = r.values[j];
      if (j == posAt) sqlite3_bind_int64(s, t, rowid);
      else if (v.kind == LeafValue::Integer) sqlite3_bind_int64(s, t, v.i);
      else if (v.kind == LeafValue::Real) sqlite3_bind_double(s, t, v.d);
      else if (v.kind == LeafValue::Text) sqlite3_bind_text(s, t, v.bytes.constData(), int(v.bytes.size()), SQLITE_TRANSIENT);
      else if (v.kind == LeafValue::Blob) sqlite3_bind_blob(s, t, v.bytes.constData(), int(v.bytes.size()), SQLITE_TRANSIENT);
      else sqlite3_bind_null(s, t);
    }
    const int w = sqlite3_step(s);
    sqlite3_reset(s);
    if (w != SQLITE_DONE) return fail(errorText, errorCode(w), to.errorMessage());
    if (sqlite3_changes(to.db()) == 1) {
      ++out->rows;
      ++out->fromPages;
    } else {
      ++out->skipped;
    }
  }
  return Err::Ok;
}

// Copies the rows of `decl`'s table from `from` into the fresh file `to`. With
// `salvage`, a place that cannot be read is skipped (single reads first, then ever
// wider jumps) and counted; without, it fails the copy.
Err copyRows(sqlite3* from, Connection& to, const TableDecl& decl, bool salvage, Recovery* out,
             QString* errorText, const Progress& progress) {
  long long seen = 0;
  QStringList wanted;
  wanted << QStringLiteral("_pos") << QStringLiteral("_ver");
  for (const FieldDecl& f : decl.fields) wanted << f.name;
  if (decl.hasMemo()) wanted << decl.memoName;
  QStringList have = tableColumns(from, decl.label);
  if (have.isEmpty() && salvage) have = wanted;  // the schema itself is unreadable: try the declared columns
  QStringList cols;
  for (const QString& w : wanted)
    for (const QString& h : have)
      if (w.compare(h, Qt::CaseInsensitive) == 0) cols << w;
  if (!cols.contains(QStringLiteral("_pos"))) {
    if (!salvage) return fail(errorText, Err::BadFile, QStringLiteral("El archivo no tiene la tabla %1").arg(decl.label));
    return Err::Ok;
  }
  const bool hasRes = have.contains(QStringLiteral("_res"), Qt::CaseInsensitive);
  QStringList quoted, marks;
  for (int i = 0; i < cols.size(); ++i) {
    quoted << quoteId(cols[i]);
    marks << QStringLiteral("?%1").arg(i + 1);
  }
  const QString table = quoteId(decl.label);
  const QString select = QStringLiteral("SELECT %1%2 FROM %3 WHERE \"_pos\" %4 ?1 ORDER BY \"_pos\"")
                             .arg(quoted.join(u','), hasRes ? QStringLiteral(",\"_res\"") : QString(), table);
  const QByteArray scanSql = select.arg(QStringLiteral(">")).toUtf8();
  const QByteArray pointSql = select.arg(QStringLiteral("=")).toUtf8();
  Stmt ins = to.prepare(QStringLiteral("INSERT OR IGNORE INTO %1(%2) VALUES(%3)")
                            .arg(table, quoted.join(u','), marks.join(u',')));
  if (!ins.ok()) return fail(errorText, Err::Driver, to.errorMessage());

  QSet<long long> got;  // positions read through the file's own tree
  // Reads rows from `sql` with ?1 = from; returns the last SQLite result and moves *last.
  auto readFrom = [&](const QByteArray& sql, long long start, long long* last, long long* read) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(from, sql.constData(), -1, &s, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(s);
      return -1;
    }
    sqlite3_bind_int64(s, 1, start);
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      const long long pos = sqlite3_column_int64(s, 0);
      *last = pos;
      ++*read;
      got.insert(pos);
      if (progress && ++seen % kProgressRows == 0) progress(seen, out->expected);
      if (hasRes && sqlite3_column_int64(s, int(cols.size())) != 0) {  // a reservation, not a record
        ++out->reservations;
        continue;
      }
      for (int i = 0; i < cols.size(); ++i) {
        sqlite3_value* v = sqlite3_column_value(s, i);
        sqlite3_bind_value(ins.raw(), i + 1, v);
      }
      const int w = ins.step();
      sqlite3_reset(ins.raw());
      if (w != SQLITE_DONE) {
        rc = w;
        break;
      }
      if (sqlite3_changes(to.db()) == 1) ++out->rows;
      else ++out->skipped;
    }
    const int fin = sqlite3_finalize(s);
    if (rc == SQLITE_DONE && fin != SQLITE_OK) rc = fin;
    return rc;
  };

  long long last = LLONG_MIN;
  long long jump = 1;
  for (int failures = 0;; ++failures) {
    long long read = 0;
    const int rc = readFrom(scanSql, last, &last, &read);
    if (rc == SQLITE_DONE) break;
    if (!salvage) return fail(errorText, errorCode(rc), driverCause(rc));
    ++out->unreadable;
    if (rc == -1 || failures > 100000) break;  // not even the query can be read
    // Single reads just past the broken place, then a jump that widens while
    // nothing more can be read. Positions start at 1.
    const long long base = last == LLONG_MIN ? 0 : last;
    long long probeRead = 0;
    for (long long p = base + 1; p <= base + kPointProbes; ++p) {
      long long ignored = p;
      readFrom(pointSql, p, &ignored, &probeRead);
    }
    if (probeRead > 0 || read > 0) jump = 1;
    else if (jump > (LLONG_MAX >> 2)) break;
    else jump *= 2;
    if (base > LLONG_MAX - kPointProbes - jump) break;
    last = base + kPointProbes + (probeRead > 0 ? 0 : jump - 1);
  }
  if (salvage && out->unreadable > 0) {
    if (Err rc = copyLeafRows(from, to, ins, decl, cols, got, out, errorText); rc != Err::Ok) return rc;
  }
  return Err::Ok;
}

// The highest position the (maybe damaged) file's table gave; 0 when unknown.
long long positionsGivenRaw(sqlite3* db, const QString& table) {
  sqlite3_stmt* s = nullptr;
  long long n = 0;
  if (sqlite3_prepare_v2(db, "SELECT seq FROM sqlite_sequence WHERE name=?1", -1, &s, nullptr) == SQLITE_OK) {
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(s, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(s) == SQLITE_ROW) n = sqlite3_column_int64(s, 0);
  }
  sqlite3_finalize(s);
  return n;
}

// Builds a new file of the declaration beside `path` and fills it from `from`.
Err buildCopy(sqlite3* from, const QString& path, const TableDecl& decl, int version, bool salvage,
              QString* newPath, Recovery* out, QString* errorText, const Progress& progress = {}) {
  *newPath = path + QStringLiteral(".nuevo");
  QFile::remove(*newPath);
  QFile::remove(*newPath + QStringLiteral("-journal"));
  Err rc;
  {
    std::unique_ptr<Connection> c;
    if ((rc = openConnection(*newPath, false, true, c, errorText)) != Err::Ok) return rc;
    if ((rc = createStructure(*c, decl, version, errorText)) != Err::Ok) return rc;
    if (int s = c->exec(QStringLiteral("BEGIN IMMEDIATE")); s != SQLITE_OK)
      rc = fail(errorText, errorCode(s), c->errorMessage());
    else
      rc = copyRows(from, *c, decl, salvage, out, errorText, progress);
    // The copy never gives again a position the file gave, lost rows' included.
    if (rc == Err::Ok) {
      if (int s = keepPositionsGiven(*c, decl.label, positionsGivenRaw(from, decl.label)); s != SQLITE_OK)
        rc = fail(errorText, errorCode(s), c->errorMessage());
    }
    if (rc != Err::Ok) {
      (void)c->exec(QStringLiteral("ROLLBACK"));  // the copy is removed below
    } else if (int s = c->exec(QStringLiteral("COMMIT")); s != SQLITE_OK) {
      rc = fail(errorText, errorCode(s), c->errorMessage());
    }
  }
  if (rc == Err::Ok) {
    const QString check = integrityCheck(*newPath);
    if (check != QLatin1String("ok")) rc = fail(errorText, Err::BadFile, check);
  }
  if (rc != Err::Ok) QFile::remove(*newPath);
  return rc;
}

// Rows the (maybe damaged) file says it holds, reservations included: its count
// through the table or any of its keys, whichever can still be read; -1 when none.
// count(*) alone would always go through the smallest index, so each way counts a
// column of its own.
long long countRows(sqlite3* db, const TableDecl& decl) {
  std::vector<std::pair<QString, QString>> ways = {{QStringLiteral("\"_pos\""), QStringLiteral("NOT INDEXED")}};
  for (const KeyDecl& k : decl.keys)
    if (!k.parts.empty())
      ways.emplace_back(quoteId(decl.fields[decl.fieldIndex(k.parts[0].field)].name),
                        QStringLiteral("INDEXED BY ") + quoteId(decl.label + u'_' + k.label));
  long long most = -1;
  for (const auto& [column, way] : ways) {
    sqlite3_stmt* s = nullptr;
    const QByteArray sql =
        QStringLiteral("SELECT count(%1) FROM %2 %3").arg(column, quoteId(decl.label), way).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      most = std::max(most, sqlite3_column_int64(s, 0));
    sqlite3_finalize(s);
  }
  return most;
}

// The first key's values as text ("12", "3/7"), read with `sql` until it ends or fails.
QSet<QString> keyValues(sqlite3* db, const QByteArray& sql, int parts) {
  QSet<QString> out;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) == SQLITE_OK) {
    while (sqlite3_step(s) == SQLITE_ROW) {
      QStringList v;
      for (int i = 0; i < parts; ++i)
        v << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i))).trimmed();
      out.insert(v.join(u'/'));
    }
  }
  sqlite3_finalize(s);
  return out;
}

// Codes of the first key that the damaged file's index still names but that did
// not come back: the index is read alone, so rows whose own page is lost still
// show their code there.
QStringList lostCodes(sqlite3* damaged, const QString& newPath, const TableDecl& decl) {
  if (decl.keys.empty()) return {};
  const KeyDecl& k = decl.keys[0];
  QStringList comps;
  for (const KeyPart& p : k.parts) comps << quoteId(decl.fields[decl.fieldIndex(p.field)].name);
  const QString select = QStringLiteral("SELECT %1 FROM %2 %3").arg(comps.join(u','), quoteId(decl.label));
  const QSet<QString> before = keyValues(
      damaged, select.arg(QStringLiteral("INDEXED BY ") + quoteId(decl.label + u'_' + k.label)).toUtf8(), int(comps.size()));
  RawDb fresh;
  if (fresh.open(newPath, SQLITE_OPEN_READONLY) != SQLITE_OK) return {};
  const QSet<QString> after = keyValues(fresh.db, select.arg(QString()).toUtf8(), int(comps.size()));
  QStringList lost;
  for (const QString& code : before)
    if (!after.contains(code) && !code.isEmpty() && code != QLatin1String("0")) lost << code;
  std::sort(lost.begin(), lost.end(), [](const QString& a, const QString& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;  // numbers in their order
  });
  return lost;
}

bool replaceFile(const QString& from, const QString& to) {
  return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// `base`, or `base` with "-2", "-3"... when a file (or its journal) of that name is
// there already: two repairs within one second keep both.
QString freeName(const QString& base) {
  QString name = base;
  for (int n = 2; QFileInfo::exists(name) || QFileInfo::exists(name + QStringLiteral("-journal")); ++n)
    name = base + QStringLiteral("-%1").arg(n);
  return name;
}

}  // namespace

Err checkExclusive(const QString& path, QString* errorText) {
  if (!QFileInfo::exists(path)) return fail(errorText, Err::NotFound, QStringLiteral("No se encontró el archivo"));
  if (folderUsedByOthers(QFileInfo(path).absolutePath()))
    return fail(errorText, Err::FileLocked, QStringLiteral("Otro programa está usando la carpeta de datos"));
  releaseKeptConnections(path);
  if (connectionsOpen(path) > 0)
    return fail(errorText, Err::FileLocked, QStringLiteral("El archivo está abierto en otra ventana"));
  // Another program (the sqlite3 tool, say) shows only as a lock on the file.
  RawDb raw;
  if (raw.open(path, SQLITE_OPEN_READWRITE) != SQLITE_OK) return fail(errorText, Err::AccessDenied, raw.error());
  sqlite3_busy_timeout(raw.db, kProbeMs);
  const int rc = sqlite3_exec(raw.db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
  if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
    return fail(errorText, Err::FileLocked, QStringLiteral("Otro programa tiene el archivo abierto"));
  if ((rc & 0xff) == SQLITE_READONLY || (rc & 0xff) == SQLITE_PERM || (rc & 0xff) == SQLITE_CANTOPEN)
    return fail(errorText, Err::AccessDenied, raw.error());
  sqlite3_exec(raw.db, "ROLLBACK", nullptr, nullptr, nullptr);
  return Err::Ok;  // a damaged file passes here: its repair reads what it can
}

Err rebuildKeys(const QString& path, const TableDecl& decl, QString* errorText) {
  std::unique_ptr<Connection> c;
  if (Err rc = openExclusive(path, c, errorText); rc != Err::Ok) return rc;
  return rebuildIndexes(*c, decl, errorText);
}

Err pack(const QString& path, QString* errorText) {
  std::unique_ptr<Connection> c;
  if (Err rc = openExclusive(path, c, errorText); rc != Err::Ok) return rc;
  if (int rc = c->exec(QStringLiteral("VACUUM")); rc != SQLITE_OK) return fail(errorText, errorCode(rc), c->errorMessage());
  return Err::Ok;
}

Err release(const QString& path, const TableDecl& decl, long long* released, QString* errorText) {
  std::unique_ptr<Connection> c;
  if (Err rc = openExclusive(path, c, errorText); rc != Err::Ok) return rc;
  const int rc = c->exec(QStringLiteral("DELETE FROM %1 WHERE \"_res\" <> 0").arg(quoteId(decl.label)));
  if (rc != SQLITE_OK) return fail(errorText, errorCode(rc), c->errorMessage());
  if (released) *released = sqlite3_changes(c->db());
  return Err::Ok;
}

QString keptName(const QString& path, const QDateTime& when) {
  return freeName(path + QStringLiteral(".danado-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

Err repair(const QString& path, const TableDecl& decl, int version, Recovery* out, QString* errorText,
           const Progress& progress) {
  Recovery local;
  Recovery& r = out ? *out : local;
  r = Recovery{};
  if (Err rc = checkExclusive(path, errorText); rc != Err::Ok) return rc;
  // The damaged file and its journal are copied first; only then is it read.
  const QDateTime now = Clock::now();
  r.keptAs = keptName(path, now);
  if (!QFile::copy(path, r.keptAs))
    return fail(errorText, Err::AccessDenied, QStringLiteral("No se pudo guardar una copia del archivo dañado"));
  const QString journal = path + QStringLiteral("-journal");
  if (QFileInfo::exists(journal) && !QFile::copy(journal, r.keptAs + QStringLiteral("-journal"))) {
    QFile::remove(r.keptAs);
    return fail(errorText, Err::AccessDenied, QStringLiteral("No se pudo guardar una copia del archivo dañado"));
  }

  QString newPath;
  Err rc;
  {
    RawDb from;
    from.open(path, SQLITE_OPEN_READWRITE);  // a hot journal is rolled back as the lock recovery does
    r.expected = countRows(from.db, decl);
    rc = buildCopy(from.db, path, decl, version, true, &newPath, &r, errorText, progress);
    if (rc == Err::Ok) r.lost = lostCodes(from.db, newPath, decl);
  }
  if (rc != Err::Ok) {
    QFile::remove(r.keptAs);
    QFile::remove(r.keptAs + QStringLiteral("-journal"));
    return rc;
  }
  // Only a copy known to hold every row takes the damaged file's place by itself:
  // a thin file in place of the damaged one would pass for the real data. Else the
  // damaged file stays and the rows found wait beside it for the user's choice.
  r.complete = r.expected >= 0 && r.rows + r.reservations >= r.expected && r.skipped == 0 && r.lost.isEmpty();
  if (!r.complete) {
    QFile::remove(r.keptAs);
    QFile::remove(r.keptAs + QStringLiteral("-journal"));
    r.kept = true;
    r.keptAs = freeName(path + QStringLiteral(".recuperado-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    if (r.rows == 0 || !replaceFile(newPath, r.keptAs)) {
      QFile::remove(newPath);
      r.keptAs.clear();
    }
    return Err::Ok;
  }
  QFile::remove(journal);
  if (!replaceFile(newPath, path)) {
    QFile::remove(newPath);
    return fail(errorText, Err::AccessDenied, QStringLiteral("No se pudo reemplazar el archivo"));
  }
  return Err::Ok;
}

Err useRecovered(const QString& path, Recovery* r, QString* errorText) {
  if (!r->kept || r->keptAs.isEmpty() || !QFileInfo::exists(r->keptAs))
    return fail(errorText, Err::NotFound, QStringLiteral("No se encontró el archivo de los registros recuperados"));
  if (Err rc = checkExclusive(path, errorText); rc != Err::Ok) return rc;
  const QString recovered = r->keptAs;
  const QString kept = keptName(path, Clock::now());
  const QString journal = path + QStringLiteral("-journal");
  if (!QFile::copy(path, kept))
    return fail(errorText, Err::AccessDenied, QStringLiteral("No se pudo guardar una copia del archivo dañado"));
  if (QFileInfo::exists(journal)) {
    // The journal goes only once its copy is kept beside the damaged file.
    if (!QFile::copy(journal, kept + QStringLiteral("-journal"))) {
      QFile::remove(kept);
      return fail(errorText, Err::AccessDenied, QStringLiteral("No se pudo guardar una copia del archivo dañado"));
    }
    QFile::remove(journal);
  }
  if (!replaceFile(recovered, path)) {
    QFile::remove(kept);
    QFile::remove(kept + QStringLiteral("-journal"));
    return fail(errorText, Err::AccessDenied, QStringLiteral("No se pudo reemplazar el archivo"));
  }
  r->kept = false;
  r->keptAs = kept;
  return Err::Ok;
}

Err freshen(const QString& path, const TableDecl& decl, int version, long long* rows, QString* errorText) {
  if (Err rc = checkExclusive(path, errorText); rc != Err::Ok) return rc;
  Recovery r;
  QString newPath;
  Err rc;
  {
    RawDb from;
    if (from.open(path, SQLITE_OPEN_READWRITE) != SQLITE_OK) return fail(errorText, Err::AccessDenied, from.error());
    rc = buildCopy(from.db, path, decl, version, false, &newPath, &r, errorText);
  }
  if (rc != Err::Ok) return rc;
  if (!replaceFile(newPath, path)) {
    QFile::remove(newPath);
    return fail(errorText, Err::AccessDenied, QStringLiteral("No se pudo reemplazar el archivo"));
  }
  if (rows) *rows = r.rows;
  return Err::Ok;
}

void removeStaleWork(const QString& folder) {
  const QDir dir(folder.isEmpty() ? QDir::currentPath() : folder);
  if (folderUsedByOthers(dir.absolutePath())) return;
  for (const QString& name : dir.entryList({QStringLiteral("*.nuevo"), QStringLiteral("*.nuevo-journal")}, QDir::Files))
    QFile::remove(dir.filePath(name));
}

Err recordCount(Connection& c, const TableDecl& decl, long long* count, QString* errorText) {
  Stmt s = c.prepare(QStringLiteral("SELECT count(*) FROM %1 WHERE \"_res\" = 0").arg(quoteId(decl.label)));
  if (!s.ok()) return fail(errorText, Err::BadFile, c.errorMessage());
  const int rc = s.step();
  if (rc != SQLITE_ROW) return fail(errorText, errorCode(rc), c.errorMessage());
  *count = s.colInt(0);
  return Err::Ok;
}

namespace {

bool busy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// The read transactions of one backup: every readable file attached to one of a
// few connections, all begun and all holding their locks together.
class OneMoment {
 public:
  // Attaches and reads the schema of every file not yet known to be unreadable.
  // Ok; FileLocked when a writer was committing (try again); BadFile with `bad`
  // set to the file SQLite cannot read.
  Err lock(std::vector<FileCopy>& files, int* bad) {
    release();
    int perConnection = 0;
    where_.assign(files.size(), {});
    for (size_t i = 0; i < files.size(); ++i) {
      if (files[i].raw) continue;
      if (conns_.empty() || perConnection == maxAttached_) {
        conns_.push_back(std::make_unique<RawDb>());
        RawDb& db = *conns_.back();
        if (db.open(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI) != SQLITE_OK) return Err::Driver;
        maxAttached_ = sqlite3_limit(db.db, SQLITE_LIMIT_ATTACHED, -1);
        sqlite3_busy_timeout(db.db, kLockTryMs);
        perConnection = 0;
      }
      sqlite3* db = conns_.back()->db;
      const QByteArray schema = "f" + QByteArray::number(perConnection++);
      // mode=rw: a file that went away is not created empty.
      const QByteArray uri = "file:" + QUrl::toPercentEncoding(QFileInfo(files[i].source).absoluteFilePath(), "/") +
                             "?mode=rw";
      sqlite3_stmt* s = nullptr;
      int rc = sqlite3_prepare_v2(db, ("ATTACH ?1 AS " + schema).constData(), -1, &s, nullptr);
      if (rc == SQLITE_OK) {
        sqlite3_bind_text(s, 1, uri.constData(), int(uri.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(s);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
      }
      const Err failure = rc == SQLITE_OK ? Err::Ok : failed(rc, db, files, i, bad);  // reads the message before the statement goes
      sqlite3_finalize(s);
      if (failure != Err::Ok) return failure;
      where_[i] = {db, schema};
    }
    for (auto& c : conns_) sqlite3_exec(c->db, "BEGIN", nullptr, nullptr, nullptr);
    // The first read of each file takes its lock; a commit over several files
    // holds the lock of each until it is done, so once every lock is held no
    // commit lies half inside.
    for (size_t i = 0; i < files.size(); ++i) {
      if (files[i].raw) continue;
      auto& [db, schema] = where_[i];
      const QByteArray sql = "SELECT count(*) FROM " + schema + ".sqlite_master";
      sqlite3_stmt* s = nullptr;
      int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr);
      long long tables = 0;
      if (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
        tables = sqlite3_column_int64(s, 0);
        rc = SQLITE_OK;
      }
      const Err failure = rc == SQLITE_OK ? Err::Ok : failed(rc, db, files, i, bad);
      sqlite3_finalize(s);
      if (failure != Err::Ok) return failure;
      // SQLite reads an empty file as an empty database: a data file always
      // holds its table, so this one lost everything and its bytes are what is left.
      if (tables == 0) {
        files[i].why = QFileInfo(files[i].source).size() == 0 ? QStringLiteral("el archivo está vacío (0 bytes)")
                                                               : QStringLiteral("el archivo no tiene ninguna tabla");
        *bad = int(i);
        return Err::BadFile;
      }
    }
    return Err::Ok;
  }

  // Copies one locked file's pages; progress in bytes after `before`.
  Err copy(FileCopy& f, size_t i, long long before, long long total, const Progress& progress, QString* errorText) {
    auto& [db, schema] = where_[i];
    RawDb to;
    QFile::remove(f.copy);
    if (to.open(f.copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) != SQLITE_OK)
      return fail(errorText, Err::AccessDenied, to.error());
    sqlite3_exec(to.db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    sqlite3_backup* b = sqlite3_backup_init(to.db, "main", db, schema.constData());
    if (!b) return fail(errorText, Err::Driver, to.error());
    int rc;
    while ((rc = sqlite3_backup_step(b, kCopyStepPages)) == SQLITE_OK) {
      if (progress) {
        const long long pages = sqlite3_backup_pagecount(b);
        const long long size = QFileInfo(f.source).size();
        if (pages > 0) progress(before + size * (pages - sqlite3_backup_remaining(b)) / pages, total);
      }
    }
    const int fin = sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) return fail(errorText, errorCode(rc), QString::fromUtf8(sqlite3_errstr(rc)));
    if (fin != SQLITE_OK) return fail(errorText, errorCode(fin), to.error());
    return Err::Ok;
  }

  void release() {
    for (auto& c : conns_) sqlite3_exec(c->db, "ROLLBACK", nullptr, nullptr, nullptr);
    conns_.clear();
  }
  ~OneMoment() { release(); }

 private:
  Err failed(int rc, sqlite3* db, std::vector<FileCopy>& files, size_t i, int* bad) {
    if (busy(rc)) return Err::FileLocked;
    files[i].why = driverCause(db, rc);
    *bad = int(i);
    return Err::BadFile;
  }
  std::vector<std::unique_ptr<RawDb>> conns_;
  std::vector<std::pair<sqlite3*, QByteArray>> where_;
  int maxAttached_ = 10;
};

}  // namespace

Err snapshotTogether(std::vector<FileCopy>& files, QString* errorText, const Progress& progress) {
  long long total = 0;
  for (const FileCopy& f : files) total += QFileInfo(f.source).size();
  OneMoment moment;
  QDeadlineTimer deadline(kSnapshotWaitMs);
  for (;;) {
    int bad = -1;
    const Err rc = moment.lock(files, &bad);
    if (rc == Err::Ok) break;
    moment.release();
    if (rc == Err::BadFile) {
      files[size_t(bad)].raw = true;  // its bytes go in as they lie, after the others
      continue;
    }
    if (rc != Err::FileLocked) return fail(errorText, rc, QStringLiteral("No se pudo abrir la base de datos"));
    if (deadline.hasExpired())
      return fail(errorText, Err::FileLocked, QStringLiteral("Otra estación no dejó leer los archivos de datos"));
    QThread::msleep(20);  // a writer is committing: let it end, then lock again
  }
  long long done = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i].raw) continue;
    if (Err rc = moment.copy(files[i], i, done, total, progress, errorText); rc != Err::Ok) {
      if (errorText) *errorText = QFileInfo(files[i].source).fileName() + QStringLiteral(": ") + *errorText;
      return rc;
    }
    done += QFileInfo(files[i].source).size();
  }
  moment.release();  // writers go on from here
  for (FileCopy& f : files) {
    if (!f.raw) continue;
    QFile::remove(f.copy);
    if (!QFile::copy(f.source, f.copy))
      return fail(errorText, Err::AccessDenied,
                  QFileInfo(f.source).fileName() + QStringLiteral(": no se pudo copiar el archivo tal como está"));
    done += QFileInfo(f.source).size();
    if (progress) progress(done, total);
  }
  return Err::Ok;
}

namespace {
// Every line the check answers, joined: "ok" when nothing is wrong.
QString checkFile(const QString& path, const char* pragma) {
  RawDb db;
  if (db.open(path, SQLITE_OPEN_READONLY) != SQLITE_OK) return db.error();
  sqlite3_stmt* s = nullptr;
  QStringList rows;
  int rc = sqlite3_prepare_v2(db.db, pragma, -1, &s, nullptr);
  if (rc == SQLITE_OK) {
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
      rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
  }
  if (rc != SQLITE_DONE) rows << db.error();
  sqlite3_finalize(s);
  return rows.join(u'\n');
}
}  // namespace

QString integrityCheck(const QString& path) { return checkFile(path, "PRAGMA integrity_check"); }

QString quickCheck(const QString& path) {
  const QString problems = checkFile(path, "PRAGMA quick_check(3)");
  if (problems == QLatin1String("ok")) return problems;
  // SQLite heads the list with the database's name; the user needs the problems.
  QStringList lines = problems.split(u'\n', Qt::SkipEmptyParts);
  lines.removeIf([](const QString& l) { return l.startsWith(QLatin1String("***")); });
  return lines.isEmpty() ? problems : lines.join(QStringLiteral("; "));
}

}  // namespace talomir::store::maintenance
