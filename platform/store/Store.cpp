/*
 * Puts declared tables into SQLite files: it opens connections, creates and checks structure, runs
 * transactions and read scopes, and turns record operations into SQL. A StoreSession owns one
 * counted Connection per path, and a TableStore asks it at each call where its file is reached
 * now, because a transaction over several files goes through the first file's connection.
 * Connection caches compiled statements by text, and Stmt lends them out and resets them. Rows
 * carry hidden columns for position, version and reservation, which the reading and writing
 * methods rely on. Files are opened after the folder's instance lock and crash clean-up.
 */
#include "platform/store/Store.h"
#include "platform/store/DriverText.h"

#include <sqlite3.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QMutex>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>

#include "platform/runtime/Collation.h"
#include "platform/store/ViewIndexes.h"

namespace talomir::store {

namespace {
// Function-local statics like this one are built at their first use, so code that runs during
// static initialisation may call them in any order.
QString& folderSlot() {
  static QString f;
  return f;
}
std::function<bool(const QString&)>& writeDenied() {
  static std::function<bool(const QString&)> f;
  return f;
}
constexpr int kBusyTimeoutMs = 5000;
// Zero means no override: lockTimeoutMs() then answers kBusyTimeoutMs, 5000 ms.
int& lockTimeoutSlot() {
  static int ms = 0;
  return ms;
}
// Connections of this process per file; maintenance needs a file no one else uses.
QHash<QString, int>& openCounts() {
  static QHash<QString, int> counts;
  return counts;
}
// Guards openCounts(), which connections of different threads change. Whoever reads or changes the
// counts takes it first.
QMutex& openCountsMutex() {
  static QMutex m;
  return m;
}
// Instance-lock descriptors of the folders this process uses.
QHash<QString, int>& heldFolders() {
  // Maps a folder key to its descriptor, or to -1 when the lock file could not be opened. The
  // descriptors stay open, since closing one would drop its flock.
  static QHash<QString, int> held;
  return held;
}
// One spelling per folder: a relative path, or one with redundant separators or dots, finds the
// same lock entry as the clean absolute path.
QString folderKey(const QString& folder) { return QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); }
}  // namespace

int lockTimeoutMs() { return lockTimeoutSlot() > 0 ? lockTimeoutSlot() : kBusyTimeoutMs; }
// Zero or a negative value takes the override away. A connection gets its timeout when it opens,
// so one already open keeps the old value until a transaction or read scope sets it again.
void setLockTimeoutForTest(int ms) { lockTimeoutSlot() = ms > 0 ? ms : 0; }

// ---- Folder and names --------------------------------------------------------------

QString dataFolder() { return folderSlot().isEmpty() ? QDir::currentPath() : folderSlot(); }
void setDataFolder(const QString& folder) { folderSlot() = folder; }
void setWriteDeniedForTest(std::function<bool(const QString&)> denied) { writeDenied() = std::move(denied); }

// A URI name, which openConnection must open with SQLITE_OPEN_URI. Without a shared cache SQLite
// gives each connection its own database under such a name, and the content goes when that
// connection closes.
QString memoryFileName(const QString& tag) { return QStringLiteral("file:talomir-%1?mode=memory").arg(tag); }

bool isMemoryFile(const QString& path) {
  return path.startsWith(QLatin1String("file:")) && path.endsWith(QLatin1String("?mode=memory"));
}

// Turns a name as programs write it into an absolute path. With no suffix it gets .tps, and a
// relative name is placed under dataFolder(): "clientes" becomes clientes.tps in that folder, and
// if only CLIENTES.TPS exists there, that file is the answer. A name that matches nothing comes
// back as asked for, so it can serve to create the file.
QString resolveFileName(const QString& name) {
  QString n = name.trimmed();
  if (isMemoryFile(n)) return n;
  QFileInfo fi(n);
  if (fi.suffix().isEmpty()) n += QStringLiteral(".tps");
  if (QFileInfo(n).isRelative()) n = dataFolder() + u'/' + n;
  QFileInfo full(n);
  QDir dir = full.dir();
  // An exact match wins before the folder is listed, so two files that differ only in case stay
  // distinct when named exactly.
  if (full.exists()) return QDir::cleanPath(full.absoluteFilePath());
  const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
  for (const QString& e : entries)
    if (e.compare(full.fileName(), Qt::CaseInsensitive) == 0) return QDir::cleanPath(dir.filePath(e));
  return QDir::cleanPath(full.absoluteFilePath());
}

bool fileExists(const QString& name) { return QFileInfo::exists(resolveFileName(name)); }

// ---- Statements ----------------------------------------------------------------------

Stmt::~Stmt() {
  // The statement belongs to the connection's cache and is not finalized here. The reset ends its
  // read, which would otherwise keep the file's shared lock, and clearing the bindings keeps old
  // values out of the next use.
  if (s_) {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
}
void Stmt::bind(int i, long long v) { sqlite3_bind_int64(s_, i, v); }
void Stmt::bind(int i, double v) { sqlite3_bind_double(s_, i, v); }
// SQLITE_TRANSIENT makes SQLite copy the bytes, needed because the UTF-8 buffer dies when this
// returns. A null QString is bound as empty text, not as NULL, which the NOT NULL columns would
// refuse.
void Stmt::bind(int i, const QString& v) {
  QByteArray u = v.toUtf8();
  sqlite3_bind_text(s_, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}
// Strings go as text and reals as doubles; the other types, decimals and dates among them, go as
// their raw integer. Column types in createTableStatement and the reads in readRow follow the same
// division.
void Stmt::bindField(int i, const Record& r, int f) {
  switch (r.decl().fields[f].type) {
    case FieldType::String: bind(i, r.getString(f)); break;
    case FieldType::Real: bind(i, r.getReal(f)); break;
    default: bind(i, r.rawInt(f)); break;
  }
}
int Stmt::step() { return sqlite3_step(s_); }
long long Stmt::colInt(int c) const { return sqlite3_column_int64(s_, c); }
double Stmt::colReal(int c) const { return sqlite3_column_double(s_, c); }
QString Stmt::colText(int c) const {
  // The text is asked for before its byte count: sqlite3_column_text may convert the value, and
  // the count then refers to the converted UTF-8. SQL NULL gives a null QString.
  auto p = reinterpret_cast<const char*>(sqlite3_column_text(s_, c));
  return p ? QString::fromUtf8(p, sqlite3_column_bytes(s_, c)) : QString();
}
bool Stmt::colIsNull(int c) const { return sqlite3_column_type(s_, c) == SQLITE_NULL; }
int Stmt::colType(int c) const { return sqlite3_column_type(s_, c); }

namespace {
// Numbers connections across the process. A read stamp carries the number, so a new connection
// that lands at a freed one's address is not taken for it.
std::atomic<long long> connectionSerial{0};
}

// Takes ownership of db, which the destructor closes, and counts the connection under its path for
// connectionsOpen().
Connection::Connection(sqlite3* db, QString path, bool readOnly)
    : serial(++connectionSerial), db_(db), path_(std::move(path)), readOnly_(readOnly) {
  QMutexLocker lock(&openCountsMutex());
  ++openCounts()[path_];
}

Connection::~Connection() {
  {
    QMutexLocker lock(&openCountsMutex());
    if (--openCounts()[path_] <= 0) openCounts().remove(path_);
  }
  // Cached statements are finalized before the close: sqlite3_close_v2 keeps a database with live
  // statements open behind the scenes, locks included.
  for (sqlite3_stmt* s : std::as_const(cache_)) sqlite3_finalize(s);
  sqlite3_close_v2(db_);
}

// The same text on the same connection gives the same compiled statement. Two Stmt objects of
// equal text must therefore not be alive together, as the second would rebind and step the first
// one's cursor. This is why many callers close a Stmt in its own block before going on.
Stmt Connection::prepare(const QString& sql) {
  auto it = cache_.find(sql);
  if (it != cache_.end()) return Stmt(*it);
  sqlite3_stmt* s = nullptr;
  QByteArray u = sql.toUtf8();
  if (sqlite3_prepare_v3(db_, u.constData(), int(u.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr) !=
      SQLITE_OK) {
    // A failed text is not cached, so a later attempt compiles it again, for instance after the
    // missing index or table has been made.
    sqlite3_finalize(s);
    return Stmt(nullptr);
  }
  cache_.insert(sql, s);
  return Stmt(s);
}

int Connection::exec(const QString& sql) {
  return sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
}

QString Connection::errorMessage() const { return driverCause(db_, SQLITE_ERROR); }

QString driverCause(int rc) {
  const char* cause = nullptr;
  // The low byte is the primary code; connections have extended codes on. A unique violation of
  // 2067 gives 19, SQLITE_CONSTRAINT, while the text still ends in "(2067)".
  switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: cause = "sin error"; break;
    case SQLITE_NOTADB: cause = "el archivo no es un archivo de datos del sistema"; break;
    case SQLITE_CORRUPT: cause = "el archivo de datos está dañado"; break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: cause = "el archivo está bloqueado por otro usuario"; break;
    case SQLITE_READONLY: cause = "el archivo es de solo lectura"; break;
    case SQLITE_PERM:
    case SQLITE_AUTH: cause = "acceso denegado"; break;
    case SQLITE_CANTOPEN: cause = "no se pudo abrir el archivo"; break;
    case SQLITE_FULL: cause = "el disco está lleno"; break;
    case SQLITE_IOERR: cause = "error de lectura o escritura en el disco"; break;
    case SQLITE_NOMEM: cause = "memoria insuficiente"; break;
    case SQLITE_CONSTRAINT: cause = "el registro viola una clave o una restricción del archivo"; break;
    case SQLITE_TOOBIG: cause = "el dato es demasiado grande"; break;
    case SQLITE_SCHEMA: cause = "la estructura del archivo cambió"; break;
    case SQLITE_INTERRUPT: cause = "la operación fue interrumpida"; break;
    case SQLITE_PROTOCOL: cause = "no se pudo obtener el bloqueo del archivo"; break;
    case SQLITE_NOLFS: cause = "el archivo es demasiado grande para este sistema"; break;
    case SQLITE_RANGE:
    case SQLITE_MISMATCH:
    case SQLITE_MISUSE: cause = "error interno de acceso a los datos"; break;
    default: cause = "error del motor de datos"; break;
  }
  return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(cause)).arg(rc);
}

QString driverCause(sqlite3* db, int rc) {
  // The connection's last error is more exact than the caller's code and replaces it, unless the
  // connection has no error recorded. Call it before running anything else on the connection,
  // since the next statement overwrites that error.
  if (db) {
    const int last = sqlite3_extended_errcode(db);
    if ((last & 0xff) != SQLITE_OK) rc = last;
  }
  return driverCause(rc);
}

// Maps by primary code, like driverCause. Each kind of constraint failure becomes DuplicateKey,
// and that is the code on which insert, update and reserve look for the key at fault.
int errorCode(int rc) {
  switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return Err::Ok;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Err::FileLocked;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return Err::AccessDenied;
    case SQLITE_CANTOPEN: return Err::NotFound;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return Err::BadFile;
    case SQLITE_CONSTRAINT: return Err::DuplicateKey;
    case SQLITE_FULL: return Err::DiskFull;
    case SQLITE_NOTFOUND: return Err::NoRecord;
    default: return Err::Driver;
  }
}

namespace {
constexpr int kPageCacheKiB = 32 * 1024;  // per connection, at most
}

// Fills out only on success; on each failure the handle is closed again and out is left as it was.
// A missing file is reported before SQLite is asked, unless the caller creates it or the path
// names a memory database.
int openConnection(const QString& path, bool readOnly, bool create, std::unique_ptr<Connection>& out,
                   QString* errorText) {
  const bool memory = isMemoryFile(path);
  if (!create && !memory && !QFileInfo::exists(path)) {
    if (errorText) *errorText = QStringLiteral("No se encontró el archivo");
    return Err::NotFound;
  }
  // A new file in a folder we may not write: SQLite reports only that it could not
  // open it, which reads as a missing file.
  const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
  // ENOENT is let through on purpose: a folder that does not exist is not a matter of rights, and
  // SQLite's own failure to open then gives NotFound.
  bool denied = (!readOnly && writeDenied() && writeDenied()(path)) ||
                (create && !QFileInfo::exists(path) && ::access(folder.constData(), W_OK) != 0 && errno != ENOENT);
  if (denied) {
    if (errorText) *errorText = QStringLiteral("Acceso denegado");
    return Err::AccessDenied;
  }
  sqlite3* db = nullptr;
  // NOMUTEX leaves out SQLite's per-connection lock, so one connection must not be used from two
  // threads at once. A memory name needs the URI flag to be parsed and the create flag to come
  // into being.
  int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0)) |
              SQLITE_OPEN_NOMUTEX | (memory ? SQLITE_OPEN_URI | SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    if (errorText) *errorText = driverCause(db, rc);
    sqlite3_close_v2(db);
    return errorCode(rc);
  }
  sqlite3_extended_result_codes(db, 1);
  registerCollation(db);
  sqlite3_busy_timeout(db, lockTimeoutMs());
  // Asked to write, SQLite falls back to read-only when the system forbids writing the file, so
  // the connection records what it really got.
  auto conn = std::make_unique<Connection>(db, path, readOnly || sqlite3_db_readonly(db, "main") == 1);
  // Rollback journal (never WAL): multi-file commits stay atomic. Reading the
  // schema here also rolls back a hot journal left by a stopped station.
  rc = conn->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
  // Pages stay cached between reads while no other connection writes the file: a
  // large file paged through would otherwise be read again from the system at
  // every page. SQLite takes the memory only as pages are read.
  if (rc == SQLITE_OK) rc = conn->exec(QStringLiteral("PRAGMA cache_size=-%1").arg(kPageCacheKiB));
  // sqlite3_open_v2 does not read the file. This first query does, so a file that is damaged or is
  // no database fails here and not at the first use of a table.
  if (rc == SQLITE_OK) rc = conn->exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
  if (rc != SQLITE_OK) {
    if (errorText) *errorText = conn->errorMessage();
    return errorCode(rc);
  }
  // Without this a caller that asked to write would get a connection that fails only at its first
  // change.
  if (!readOnly && conn->readOnly()) {
    if (errorText) *errorText = QStringLiteral("Acceso denegado");
    return Err::AccessDenied;
  }
  out = std::move(conn);
  return Err::Ok;
}

// ---- Session ------------------------------------------------------------------------

StoreSession::StoreSession() = default;
// A depth above 1 would make rollback() take this for an inner level and only mark the failure, so
// the depth is first brought to 1.
StoreSession::~StoreSession() {
  if (depth_ > 0) {
    depth_ = 1;
    rollback();
  }
}

// A path already open is only counted again. A connection opened read-only is not upgraded: asking
// to write through it gives AccessDenied, and the use count stays as it was.
int StoreSession::open(const QString& path, bool readOnly, QString* errorText) {
  auto it = conns_.find(path);
  if (it != conns_.end()) {
    if (!readOnly && it->second->readOnly()) {
      if (errorText) *errorText = QStringLiteral("Acceso denegado");
      return Err::AccessDenied;
    }
    ++it->second->uses;
    return Err::Ok;
  }
  std::unique_ptr<Connection> c;
  // The folder's clean-up runs before the file is opened and may already have opened it for
  // writing; that connection is then taken over. A read-only open passes no path, so it does not
  // receive a writable connection.
  if (!isMemoryFile(path)) enterFolder(QFileInfo(path).absolutePath(), readOnly ? QString() : path, &c);
  if (!c)
    if (int rc = openConnection(path, readOnly, false, c, errorText); rc != Err::Ok) return rc;
  c->uses = 1;
  conns_[path] = std::move(c);
  return Err::Ok;
}

// Each open needs one close. An unknown path is ignored, and only the close that brings the count
// to zero lets the connection go.
void StoreSession::close(const QString& path) {
  auto it = conns_.find(path);
  if (it == conns_.end()) return;
  if (--it->second->uses > 0) return;
  // The running transaction still needs this file, as its main connection or as an attachment. The
  // entry stays with a count of zero and endTransaction() removes it, unless it is opened again
  // before that.
  if (depth_ > 0 && (txConn_ == it->second.get() || txSchemas_.contains(path))) return;  // kept until the end
  conns_.erase(it);
  if (depth_ == 0) detachClosed();  // else at the transaction's end
}

Connection* StoreSession::connection(const QString& path) const {
  auto it = conns_.find(path);
  return it == conns_.end() ? nullptr : it->second.get();
}

// Ask again for each operation and don't keep the answer: the same file is "main" on its own
// connection outside a transaction and may be "f1" on another connection inside one. A path that
// is not open gives a null connection.
StoreSession::Handle StoreSession::handle(const QString& path) const {
  if (depth_ > 0) {
    auto it = txSchemas_.find(path);
    if (it != txSchemas_.end()) return {txConn_, *it};
  }
  return {connection(path), QStringLiteral("main")};
}

// The first path's connection carries the transaction and the other files are attached to it. Each
// path must be open in this session, else NotOpen. Inside a running transaction all paths are
// checked before the depth rises, so a refusal leaves the outer levels untouched.
int StoreSession::begin(const QStringList& paths, int timeoutMs, QString* errorText) {
  if (depth_ > 0) {
    for (const QString& p : paths)
      if (!txSchemas_.contains(p)) {
        if (errorText) *errorText = QStringLiteral("Ya hay una transacción en progreso");
        return Err::InTransaction;
      }
    ++depth_;
    return Err::Ok;
  }
  QStringList files;
  for (const QString& p : paths)
    if (!files.contains(p)) files << p;
  // Nothing to lock: no transaction starts and the depth stays 0. The caller's commit or rollback
  // then finds depth 0 and does nothing, so the pair still balances.
  if (files.isEmpty()) return Err::Ok;
  Connection* main = connection(files.first());
  if (!main) return Err::NotOpen;
  for (const QString& p : files)
    if (!connection(p)) return Err::NotOpen;
  txSchemas_.clear();
  txSchemas_.insert(files.first(), QStringLiteral("main"));
  // SQLite allows ten attachments: make room by letting go of files this
  // transaction does not use.
  constexpr int kMaxAttached = 8;
  int missing = 0;
  // Counts the attachments still to be made. With 7 attached and four files of which one is
  // attached, missing is 2 and 7 + 2 = 9 exceeds 8, so unused files are detached; with 6 attached
  // the sum is 8 and all stay. Attachments outlive their transaction to save attaching them again.
  for (int i = 1; i < files.size(); ++i) missing += main->attached.contains(files[i]) ? 0 : 1;
  if (main->attached.size() + missing > kMaxAttached)
    for (auto it = main->attached.begin(); it != main->attached.end();)
      if (!files.contains(it.key()) && main->exec(QStringLiteral("DETACH DATABASE ") + *it) == SQLITE_OK)
        it = main->attached.erase(it);
      else
        ++it;
  int rc = SQLITE_OK;
  for (int i = 1; i < files.size() && rc == SQLITE_OK; ++i) {
    if (auto a = main->attached.constFind(files[i]); a != main->attached.cend()) {
      txSchemas_.insert(files[i], *a);
      continue;
    }
    const QStringList taken = main->attached.values();
    // Takes the lowest free name: with f1 and f3 attached the new file becomes f2. Detaching
    // leaves such gaps, so the count of attachments would not give a free name.
    int n = 1;
    while (taken.contains(QStringLiteral("f%1").arg(n))) ++n;
    const QString schema = QStringLiteral("f%1").arg(n);
    Stmt s = main->prepare(QStringLiteral("ATTACH DATABASE ?1 AS ") + schema);
    if (!s.ok()) {
      rc = SQLITE_ERROR;
      break;
    }
    s.bind(1, files[i]);
    rc = s.step();
    if (rc == SQLITE_DONE) {
      rc = SQLITE_OK;
      txSchemas_.insert(files[i], schema);
      main->attached.insert(files[i], schema);
    }
  }
  if (rc == SQLITE_OK) {
    // The caller's timeout applies to the BEGIN alone. All files are attached by now, because
    // BEGIN IMMEDIATE takes the write locks of the databases attached at that moment.
    sqlite3_busy_timeout(main->db(), timeoutMs);
    rc = main->exec(QStringLiteral("BEGIN IMMEDIATE"));
    sqlite3_busy_timeout(main->db(), lockTimeoutMs());
  }
  txConn_ = main;
  if (rc != SQLITE_OK) {
    // The text is read before endTransaction(), whose DETACH statements may replace the
    // connection's last error.
    if (errorText) *errorText = main->errorMessage();
    endTransaction();
    return errorCode(rc);
  }
  depth_ = 1;
  failed_ = false;
  return Err::Ok;
}

// Only the outermost commit writes. After two begins the first commit brings the depth from 2 to 1
// and returns Ok with nothing yet on disk; the second runs COMMIT and can still fail.
int StoreSession::commit(QString* errorText) {
  if (depth_ == 0) return Err::Ok;
  if (--depth_ > 0) return Err::Ok;
  if (failed_) {
    // The decrement above made the depth 0, at which rollback() would return at once; 1 makes it
    // undo the transaction.
    depth_ = 1;
    rollback();
    if (errorText) *errorText = QStringLiteral("No se puede guardar la transacción");
    return Err::CannotCommit;
  }
  int rc = txConn_->exec(QStringLiteral("COMMIT"));
  if (rc != SQLITE_OK) {
    if (errorText) *errorText = txConn_->errorMessage();
    // A COMMIT refused by a busy file leaves the transaction open in SQLite. Rolling back returns
    // the connection to autocommit and frees its locks.
    txConn_->exec(QStringLiteral("ROLLBACK"));
    endTransaction();
    return Err::CannotCommit;
  }
  endTransaction();
  return Err::Ok;
}

// An inner rollback can't undo its part alone, so it condemns the whole: after begin, begin,
// rollback, the remaining commit rolls everything back and returns CannotCommit. Work done between
// the two is lost as well.
void StoreSession::rollback() {
  if (depth_ == 0) return;
  if (--depth_ > 0) {
    failed_ = true;  // the outer level rolls back at its commit
    return;
  }
  txConn_->exec(QStringLiteral("ROLLBACK"));
  endTransaction();
}

// Resets the state first and then drops the connections whose last close came during the
// transaction. The detaching comes last because it goes by the files still in conns_.
void StoreSession::endTransaction() {
  txSchemas_.clear();
  txConn_ = nullptr;
  depth_ = 0;
  failed_ = false;
  for (auto it = conns_.begin(); it != conns_.end();)
    it = it->second->uses <= 0 ? conns_.erase(it) : std::next(it);
  detachClosed();
}

// A failed DETACH keeps its entry in attached, so the map goes on matching what SQLite holds, and
// a later call tries again.
void StoreSession::detachClosed() {
  // A closed file is let go everywhere, so nothing of this session holds it.
  for (auto& [path, c] : conns_)
    for (auto it = c->attached.begin(); it != c->attached.end();)
      if (!conns_.count(it.key()) && c->exec(QStringLiteral("DETACH DATABASE ") + *it) == SQLITE_OK)
        it = c->attached.erase(it);
      else
        ++it;
}

// ---- Read scope -----------------------------------------------------------------------

namespace {
// A template because ReadScope::Held is private and can't be named here. The null entry of a scope
// that gave up is skipped, and the list ends empty.
template <class H>
void letGo(std::vector<H>& held) {
  for (const H& h : held) {
    if (!h.conn) continue;
    Stmt e = h.conn->prepare(QStringLiteral("COMMIT"));
    if (!e.ok() || e.step() != SQLITE_DONE) h.conn->exec(QStringLiteral("ROLLBACK"));
  }
  held.clear();
}
}  // namespace

// The locks are taken without waiting, all or none: a scope never waits for one
// file while it holds another (a station committing over both would wait for it
// in turn, until one of them gave up). When one is busy the scope lets go of all,
// and each statement takes and waits for its own lock as it does without a scope.
// A scope that gave up holds only a null entry.
void ReadScope::hold(const StoreSession& session, const QString& path) {
  if (!held_.empty() && !held_.back().conn) return;  // gave up
  Connection* c = session.handle(path).conn;
  // Nothing to take when the file is not open, or when its connection is already held through an
  // earlier path.
  if (!c || std::any_of(held_.begin(), held_.end(), [c](const Held& h) { return h.conn == c; })) return;
  if (!sqlite3_get_autocommit(c->db())) return;  // inside a transaction already
  // A plain BEGIN is deferred and takes no lock yet, which is why a read must follow.
  Stmt b = c->prepare(QStringLiteral("BEGIN"));
  if (!b.ok() || b.step() != SQLITE_DONE) return;
  // Entered before the lock is tried, so that letGo() below also ends the transaction just begun.
  // The stamp is filled in once the read succeeds.
  held_.push_back({c, {}});
  // The shared lock now: reading the data version takes it.
  sqlite3_busy_timeout(c->db(), 0);
  int rc;
  {
    Stmt s = c->prepare(QStringLiteral("PRAGMA main.data_version"));
    rc = s.ok() ? s.step() : SQLITE_ERROR;
    if (rc == SQLITE_ROW) held_.back().stamp = {c->serial, s.colInt(0), sqlite3_total_changes64(c->db())};
  }
  sqlite3_busy_timeout(c->db(), lockTimeoutMs());
  if (rc == SQLITE_ROW) return;
  letGo(held_);
  held_.push_back({nullptr, {}});
}

// Gives a stamp only for a file reached as "main" on a held connection, since the data version was
// read from that schema. An attached file gets none, and the caller has to read it afresh.
std::optional<ReadScope::Stamp> ReadScope::stamp(const StoreSession& session, const QString& path) const {
  const StoreSession::Handle h = session.handle(path);
  for (const Held& e : held_)
    if (e.conn && e.conn == h.conn && h.schema == QLatin1String("main")) return e.stamp;
  return std::nullopt;
}

ReadScope::~ReadScope() { letGo(held_); }

// ---- Schema ---------------------------------------------------------------------------

QString quoteId(const QString& id) {
  // A quote inside the name is doubled, so a"b becomes "a""b" and stays one identifier. Labels and
  // field names go into SQL only through here, because SQLite can't bind them as parameters.
  QString q = id;
  q.replace(u'"', QStringLiteral("\"\""));
  return u'"' + q + u'"';
}

namespace {
// These words are part of the signature stored in the files. Changing one gives files already
// written a signature different from that of the same declaration.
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

// True when at least one component holds something. For a text A and a number B it gives "A" <> ''
// OR "B" <> 0: the row ('', 0) stays out of the unique index, while ('', 5) is in it.
// findDuplicate applies the same rule to a record.
QString blankTest(const TableDecl& d, const KeyDecl& k) {
  QStringList parts;
  for (const KeyPart& p : k.parts) {
    int f = d.fieldIndex(p.field);
    const FieldDecl& fd = d.fields[f];
    parts << quoteId(fd.name) + (fd.type == FieldType::String ? QStringLiteral(" <> ''") : QStringLiteral(" <> 0"));
  }
  return parts.join(QStringLiteral(" OR "));
}
}  // namespace

// Names are uppercased, so a change of case alone does not alter the signature; the order of
// fields and keys does. A unique, self-numbering key PorCodigo on Codigo adds "KEY PORCODIGO UA
// +CODIGO", and a descending part has a minus in place of the plus.
QString structureSignature(const TableDecl& d) {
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

// The table name comes already quoted, perhaps with its schema. "_pos" as INTEGER PRIMARY KEY is
// SQLite's row id itself, so the last insert id is the record's position.
QString createTableStatement(const TableDecl& d, const QString& table) {
  QStringList cols;
  cols << QStringLiteral("\"_pos\" INTEGER PRIMARY KEY");
  for (const FieldDecl& f : d.fields) {
    switch (f.type) {
      case FieldType::String: cols << quoteId(f.name) + QStringLiteral(" TEXT NOT NULL DEFAULT '' COLLATE ES"); break;
      case FieldType::Real: cols << quoteId(f.name) + QStringLiteral(" REAL NOT NULL DEFAULT 0"); break;
      default: cols << quoteId(f.name) + QStringLiteral(" INTEGER NOT NULL DEFAULT 0"); break;
    }
  }
  if (d.hasMemo()) cols << quoteId(d.memoName) + QStringLiteral(" TEXT NOT NULL DEFAULT ''");
  // insert() and reserve() set the record's version to 1 without reading it back, which depends on
  // this default. "_res" is 0 for a real row and nonzero for a reservation.
  cols << QStringLiteral("\"_ver\" INTEGER NOT NULL DEFAULT 1") << QStringLiteral("\"_res\" INTEGER NOT NULL DEFAULT 0");
  return QStringLiteral("CREATE TABLE ") + table + u'(' + cols.join(QStringLiteral(", ")) + u')';
}

// For table T and key K the indexes are T_K and, when K is unique, T_K_u. indexesComplete() and
// rebuildIndexes() build the same names, so the pattern has to change in all three together.
QStringList indexStatements(const TableDecl& d, const QString& table) {
  QStringList out;
  for (const KeyDecl& k : d.keys) {
    QStringList comps;
    for (const KeyPart& p : k.parts)
      comps << quoteId(d.fields[d.fieldIndex(p.field)].name) + (p.descending ? QStringLiteral(" DESC") : QString());
    QString name = d.label + u'_' + k.label;
    // The ordering index holds every row; equal keys follow the row id.
    out << QStringLiteral("CREATE INDEX %1 ON %2(%3)").arg(quoteId(name), table, comps.join(QStringLiteral(", ")));
    // Unique keys ignore rows whose key is all zero or blank.
    if (k.unique)
      out << QStringLiteral("CREATE UNIQUE INDEX %1 ON %2(%3) WHERE %4")
                 .arg(quoteId(name + QStringLiteral("_u")), table, comps.join(QStringLiteral(", ")), blankTest(d, k));
  }
  return out;
}

void writeStructureRows(Connection& c, const TableDecl& d, int version) {
  // clave is the primary key, so writing the rows again replaces the old version and signature and
  // adds no second set.
  c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"_estructura\"(clave TEXT PRIMARY KEY, valor TEXT)"));
  const std::pair<const char*, QString> rows[] = {{"tabla", d.label},
                                                  {"version", QString::number(version)},
                                                  {"estructura", structureSignature(d)}};
  for (const auto& [k, v] : rows) {
    Stmt s = c.prepare(QStringLiteral("INSERT OR REPLACE INTO \"_estructura\"(clave, valor) VALUES(?1, ?2)"));
    s.bind(1, QString::fromLatin1(k));
    s.bind(2, v);
    s.step();
  }
}

// Each step runs only while rc is still SQLITE_OK, so the first failure skips the rest and falls
// through to the rollback. Its text is taken before the ROLLBACK, which would replace it.
int createStructure(Connection& c, const TableDecl& d, int version, QString* errorText) {
  int rc = c.exec(QStringLiteral("BEGIN IMMEDIATE"));
  QStringList stmts;
  stmts << createTableStatement(d, quoteId(d.label)) << indexStatements(d, quoteId(d.label))
        << viewIndexStatements(d, quoteId(d.label));
  for (const QString& s : stmts)
    if (rc == SQLITE_OK) rc = c.exec(s);
  if (rc == SQLITE_OK) {
    writeStructureRows(c, d, version);
    rc = c.exec(QStringLiteral("COMMIT"));
  }
  if (rc != SQLITE_OK) {
    if (errorText) *errorText = c.errorMessage();
    c.exec(QStringLiteral("ROLLBACK"));
    return errorCode(rc);
  }
  return Err::Ok;
}

// Tells three cases apart: a file with no table (empty), one whose structure rows exist (present),
// and one with tables but no structure table (neither). A file that can't be read also gives
// neither, but with the error text set, so it does not pass for an empty file.
StoredStructure readStructure(Connection& c, QString* errorText) {
  StoredStructure st;
  {
    Stmt s = c.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table'"));
    if (!s.ok() || s.step() != SQLITE_ROW) {
      if (errorText) *errorText = c.errorMessage();
      return st;
    }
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

// Goes by index names alone and does not compare columns. A failed query leaves the set empty,
// which reads as incomplete for a table that has keys.
bool indexesComplete(Connection& c, const TableDecl& d) {
  QSet<QString> have;
  Stmt s = c.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index'"));
  while (s.ok() && s.step() == SQLITE_ROW) have.insert(s.colText(0));
  for (const KeyDecl& k : d.keys) {
    QString name = d.label + u'_' + k.label;
    if (!have.contains(name) || (k.unique && !have.contains(name + QStringLiteral("_u")))) return false;
  }
  return true;
}

// Both names are dropped for each key, so a key that is no longer unique loses its _u index. If
// stored rows repeat a unique key, creating its index fails with DuplicateKey and the rollback
// brings the old indexes back.
int rebuildIndexes(Connection& c, const TableDecl& d, QString* errorText) {
  int rc = c.exec(QStringLiteral("BEGIN IMMEDIATE"));
  for (const KeyDecl& k : d.keys) {
    QString name = d.label + u'_' + k.label;
    if (rc == SQLITE_OK) rc = c.exec(QStringLiteral("DROP INDEX IF EXISTS ") + quoteId(name));
    if (rc == SQLITE_OK) rc = c.exec(QStringLiteral("DROP INDEX IF EXISTS ") + quoteId(name + QStringLiteral("_u")));
  }
  for (const QString& s : indexStatements(d, quoteId(d.label)))
    if (rc == SQLITE_OK) rc = c.exec(s);
  if (rc == SQLITE_OK) rc = c.exec(QStringLiteral("COMMIT"));
  // Runs once the new indexes are committed and also rebuilds those not made here, such as the
  // index of reserved rows.
  if (rc == SQLITE_OK) rc = c.exec(QStringLiteral("REINDEX"));
  if (rc != SQLITE_OK) {
    if (errorText) *errorText = c.errorMessage();
    c.exec(QStringLiteral("ROLLBACK"));
    return errorCode(rc);
  }
  return Err::Ok;
}

// ---- Instance lock and start-up clean-up ------------------------------------------

int connectionsOpen(const QString& path) {
  QMutexLocker lock(&openCountsMutex());
  return openCounts().value(path);
}

bool folderUsedByOthers(const QString& folder) {
  // Ensures that the folder has its lock descriptor; for a folder already entered it returns at
  // once.
  enterFolder(folder);
  const int fd = heldFolders().value(folderKey(folder), -1);
  if (fd < 0) return false;
  // Our shared lock becomes exclusive only when no other process holds one; then
  // it goes back to shared. A starting instance cannot take the lock in between:
  // either we hold it, or the other holder still does.
  const bool others = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::flock(fd, LOCK_SH);
  return others;
}

// Works once per folder and process; later calls return at the lookup. When keepPath is one of the
// files cleaned, its open connection is handed over in kept, which spares the caller a second
// open.
void enterFolder(const QString& folder, const QString& keepPath, std::unique_ptr<Connection>* kept) {
  QHash<QString, int>& held = heldFolders();  // folder -> lock file descriptor, for the life of the process
  QString key = folderKey(folder);
  if (held.contains(key)) return;
  QByteArray lockPath = (key + QStringLiteral("/talomir.lck")).toUtf8();
  int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  // Stored even when the open failed, so a folder where the lock file can't be made is not tried
  // again at each file.
  held.insert(key, fd);
  if (fd < 0) return;  // a read-only folder: nothing to clean either
  // Only a process alone in the folder gets the exclusive lock. Any other skips the clean-up and
  // goes on to the shared lock below, where it waits while another start is still cleaning.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // No other instance uses the folder: rows reserved by a run that crashed and the
    // super-journals it left are stale. Opening each file first rolls back its hot
    // journal, which must happen before its super-journal goes: deleting a
    // super-journal commits every file still pointing at it. So they go only when
    // every file opened and no file's journal is left; otherwise a later start tries again.
    QDir dir(key);
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden);
    bool allRolledBack = true;
    for (const QString& f : files) {
      if (!f.endsWith(QLatin1String(".tps"), Qt::CaseInsensitive)) continue;
      QString path = dir.filePath(f);
      std::unique_ptr<Connection> c;
      // Opened for writing, since both the rollback of a hot journal and the deletion of reserved
      // rows change the file. One failure is enough to keep the super-journals, because this file
      // may still depend on one.
      if (openConnection(path, false, false, c, nullptr) != Err::Ok) {
        allRolledBack = false;
        continue;
      }
      StoredStructure st = readStructure(*c);
      if (!st.present || st.label.isEmpty()) continue;
      // Reserved rows are few and short-lived: a partial index of them makes this
      // clean-up cost nothing on a large file (built once on files made without it).
      const QString table = quoteId(st.label);
      c->exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(\"_res\") WHERE \"_res\"<>0")
                  .arg(quoteId(st.label + QStringLiteral("__reservas")), table));
      c->exec(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE \"_res\"<>0"));
      // Compares the path as text, so keepPath has to be spelled as dir.filePath() builds it. The
      // other connections close at the end of each turn.
      if (kept && !keepPath.isEmpty() && path == keepPath) *kept = std::move(c);
    }
    // Listed again because opening the files above removes the journals that were rolled back.
    const QStringList left = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& f : left)
      if (f.endsWith(QLatin1String(".tps-journal"), Qt::CaseInsensitive)) {
        // An empty journal holds nothing to roll back; left there it would keep
        // every super-journal of the folder for good.
        if (QFileInfo(dir.filePath(f)).size() == 0 && dir.remove(f)) continue;
        allRolledBack = false;
      }
    if (allRolledBack)
      for (const QString& f : left)
        if (f.contains(QLatin1String(".tps-mj"), Qt::CaseInsensitive)) dir.remove(f);
  }
  ::flock(fd, LOCK_SH);
}

// ---- TableStore -------------------------------------------------------------------------

TableStore::TableStore(StoreSession& session, const TableDecl& storage, QString path)
    : session_(&session), decl_(&storage), path_(std::move(path)) {}

// Texts are kept per schema because the same table is "main"."T" outside a transaction and perhaps
// "f1"."T" inside one.
TableStore::Sql& TableStore::sql(const QString& schema) {
  auto it = sql_.find(schema);
  if (it != sql_.end()) return *it;
  Sql s;
  s.table = quoteId(schema) + u'.' + quoteId(decl_->label);
  QStringList cols, params;
  for (const FieldDecl& f : decl_->fields) cols << quoteId(f.name);
  if (decl_->hasMemo()) cols << quoteId(decl_->memoName);
  // Parameter i + 1 belongs to column i, fields first and the memo last. bindAll() fills them in
  // that order and reserve() edits the text by these numbers.
  for (int i = 0; i < cols.size(); ++i) params << QStringLiteral("?%1").arg(i + 1);
  s.select = QStringLiteral("SELECT \"_pos\", \"_ver\", ") + cols.join(u',') + QStringLiteral(" FROM ") + s.table;
  s.insert = QStringLiteral("INSERT INTO %1(%2) VALUES(%3)").arg(s.table, cols.join(u','), params.join(u','));
  s.selectAt = s.select + QStringLiteral(" WHERE \"_pos\"=?1");
  return *sql_.insert(schema, s);
}

// Expects the column order of Sql::select: position, version, the fields and then the memo, so
// field f is column f + 2. update() reads stored values by the same offset.
void TableStore::readRow(Stmt& s, Record& out) const {
  out.position = s.colInt(0);
  out.version = s.colInt(1);
  int c = 2;
  for (int f = 0; f < int(decl_->fields.size()); ++f, ++c) {
    switch (decl_->fields[f].type) {
      case FieldType::String: out.setString(f, s.colText(c)); break;
      case FieldType::Real: out.setReal(f, s.colReal(c)); break;
      default: out.setRawInt(f, s.colInt(c)); break;
    }
  }
  if (decl_->hasMemo()) out.setMemo(s.colText(c));
}

// Returns the next free parameter number: starting at 1 with three fields and a memo it gives back
// 5.
int TableStore::bindAll(Stmt& s, const Record& r, int i) const {
  for (int f = 0; f < int(decl_->fields.size()); ++f) s.bindField(i++, r, f);
  if (decl_->hasMemo()) s.bind(i++, r.memo());
  return i;
}

// Keeps the driver's text and returns the store's code. With no connection there is nothing to
// ask, so rc is ignored and the answer is NotOpen.
int TableStore::fail(Connection* c, int rc) {
  lastError_ = c ? c->errorMessage() : QStringLiteral("El archivo no esta abierto");
  return c ? errorCode(rc) : Err::NotOpen;
}

// A macro, so that its return leaves the calling method when the file is not open. It resolves the
// handle at each call, because a transaction may have moved the file to another connection since
// the last one.
#define TS_HANDLE                                              \
  StoreSession::Handle h = session_->handle(path_);            \
  if (!h.conn) return fail(nullptr, SQLITE_MISUSE);            \
  const Sql& q = sql(h.schema);                                \
  (void)q

// A reserved row counts as absent until update() makes it real. When nothing is found, out keeps
// its former content.
int TableStore::read(long long position, Record& out) {
  TS_HANDLE;
  Stmt s = h.conn->prepare(q.select + QStringLiteral(" WHERE \"_pos\"=?1 AND \"_res\"=0"));
  if (!s.ok()) return fail(h.conn, SQLITE_ERROR);
  s.bind(1, position);
  int rc = s.step();
  if (rc == SQLITE_ROW) {
    readRow(s, out);
    return Err::Ok;
  }
  if (rc == SQLITE_DONE) {
    lastError_ = QStringLiteral("Registro no encontrado");
    return Err::NoRecord;
  }
  return fail(h.conn, rc);
}

// Finds the row whose key equals the one in values. Among equal keys it takes the lowest position,
// so a key with duplicates gives the same row each time.
int TableStore::fetch(int key, const Record& values, Record& out) {
  StoreSession::Handle h = session_->handle(path_);
  if (!h.conn) return fail(nullptr, SQLITE_MISUSE);
  Sql& q = sql(h.schema);
  const KeyDecl& k = decl_->keys[key];
  auto text = q.fetchBy.find(key);
  if (text == q.fetchBy.end()) {
    QString where;
    int n = 0;
    for (const KeyPart& p : k.parts)
      where += quoteId(decl_->fields[decl_->fieldIndex(p.field)].name) + QStringLiteral("=?%1 AND ").arg(++n);
    // For a key of A and B the text ends in WHERE "A"=?1 AND "B"=?2 AND "_res"=0 ORDER BY "_pos"
    // LIMIT 1. It is kept per key, and the parameters follow the order of the key's parts.
    text = q.fetchBy.insert(
        key, q.select + QStringLiteral(" WHERE ") + where + QStringLiteral("\"_res\"=0 ORDER BY \"_pos\" LIMIT 1"));
  }
  Stmt s = h.conn->prepare(*text);
  if (!s.ok()) return fail(h.conn, SQLITE_ERROR);
  int i = 0;
  for (const KeyPart& p : k.parts) s.bindField(++i, values, decl_->fieldIndex(p.field));
  int rc = s.step();
  if (rc == SQLITE_ROW) {
    readRow(s, out);
    return Err::Ok;
  }
  if (rc == SQLITE_DONE) {
    lastError_ = QStringLiteral("Registro no encontrado");
    return Err::NoRecord;
  }
  return fail(h.conn, rc);
}

// SQLite's error does not give the key's number, so after a failure each unique key is searched
// for another row with the same values. Returns the first such key, or -1 when none is found.
// Reserved rows count here, as they do in the unique index.
int TableStore::findDuplicate(StoreSession::Handle& h, const Record& r) {
  const Sql& q = sql(h.schema);
  for (int k = 0; k < int(decl_->keys.size()); ++k) {
    const KeyDecl& key = decl_->keys[k];
    if (!key.unique) continue;
    QString where;
    std::vector<int> fields;
    bool blank = true;
    for (const KeyPart& p : key.parts) {
      int f = decl_->fieldIndex(p.field);
      fields.push_back(f);
      where += quoteId(decl_->fields[f].name) + QStringLiteral("=?%1 AND ").arg(fields.size());
      const FieldDecl& fd = decl_->fields[f];
      if (fd.type == FieldType::String ? !r.getString(f).isEmpty() : r.rawInt(f) != 0 || r.getReal(f) != 0) blank = false;
    }
    if (blank) continue;
    Stmt s = h.conn->prepare(QStringLiteral("SELECT 1 FROM ") + q.table + QStringLiteral(" WHERE ") + where +
                             QStringLiteral("\"_pos\"<>?%1 LIMIT 1").arg(fields.size() + 1));
    if (!s.ok()) continue;
    for (size_t i = 0; i < fields.size(); ++i) s.bindField(int(i) + 1, r, fields[i]);
    // The record's own row is left out; during an update it would otherwise be found as its own
    // duplicate.
    s.bind(int(fields.size()) + 1, r.position);
    if (s.step() == SQLITE_ROW) return k;
  }
  return -1;
}

// On success the record receives its new position and version 1; on failure it is left as it was.
// The statement's block ends before findDuplicate() runs its own queries.
int TableStore::insert(Record& r, int* dupKey) {
  TS_HANDLE;
  int rc;
  {
    Stmt s = h.conn->prepare(q.insert);
    if (!s.ok()) return fail(h.conn, SQLITE_ERROR);
    bindAll(s, r, 1);
    rc = s.step();
  }
  if (rc == SQLITE_DONE) {
    r.position = sqlite3_last_insert_rowid(h.conn->db());
    r.version = 1;
    return Err::Ok;
  }
  int code = fail(h.conn, rc);
  if (code == Err::DuplicateKey && dupKey) {
    long long keep = r.position;
    // A new record has no row of its own to leave out. Position 0 matches none that SQLite
    // numbers, while a position left from an earlier read could hide the very row that collides.
    r.position = 0;
    *dupKey = findDuplicate(h, r);
    r.position = keep;
  }
  return code;
}

// Adds a row marked as reserved, numbered by the key's first field. update() on the record turns
// it into a real row, and removeReservation() drops it. The highest number is taken over reserved
// rows too: with 41 stored and 42 reserved the next is 43, and an empty table starts at 1.
int TableStore::reserve(int key, Record& r, int* dupKey) {
  TS_HANDLE;
  int kf = decl_->fieldIndex(decl_->keys[key].parts.front().field);
  if (!q.numberAt.contains(kf))
    sql_[h.schema].numberAt.insert(kf, QStringLiteral("SELECT %1 FROM %2 WHERE \"_pos\"=?1")
                                           .arg(quoteId(decl_->fields[kf].name), q.table));
  QString& text = reserveSql_[h.schema + u'/' + QString::number(key)];
  if (text.isEmpty()) {
    // Highest number + 1 in the same statement that adds the row, so two stations
    // never take the same number; the row is marked as a reservation.
    QString col = quoteId(decl_->fields[kf].name);
    // With fields A (numbered) and B, VALUES(?1,?2) becomes VALUES((SELECT coalesce(max("A"),0)+1
    // FROM t),?2,1), and "_res" joins the column list. The ",1)" is added before the last
    // replacement because the search is for "?1," with its comma, which a numbered last column
    // would lack; the comma also keeps "?1" from matching "?11".
    text = q.insert;
    text.chop(1);  // ")"
    text.replace(QStringLiteral(") VALUES("), QStringLiteral(",\"_res\") VALUES("));
    // (No RETURNING: it makes SQLite keep a statement journal that spills to disk.)
    text += QStringLiteral(",1)");
    text.replace(QStringLiteral("?%1,").arg(kf + 1), QStringLiteral("(SELECT coalesce(max(%1),0)+1 FROM %2),").arg(col, q.table));
  }
  int n = int(decl_->fields.size() + (decl_->hasMemo() ? 1 : 0));
  int rc;
  long long number = 0;
  {
    Stmt s = h.conn->prepare(text);
    if (!s.ok()) return fail(h.conn, SQLITE_ERROR);
    // The numbered field has no parameter in this text. The others keep their explicit numbers, so
    // i advances past it.
    for (int f = 0, i = 1; f < n; ++f, ++i) {
      if (f == kf) continue;
      if (f < int(decl_->fields.size())) s.bindField(i, r, f);
      else s.bind(i, r.memo());
    }
    rc = s.step();
  }
  if (rc != SQLITE_DONE) {
    int code = fail(h.conn, rc);
    if (code == Err::DuplicateKey && dupKey) *dupKey = findDuplicate(h, r);
    return code;
  }
  // The number was worked out inside SQLite, so it is read back from the new row, found by its
  // position.
  const long long pos = sqlite3_last_insert_rowid(h.conn->db());
  {
    Stmt s = h.conn->prepare(q.numberAt.value(kf));
    if (!s.ok()) return fail(h.conn, SQLITE_ERROR);
    s.bind(1, pos);
    if ((rc = s.step()) != SQLITE_ROW) return fail(h.conn, rc);
    number = s.colInt(0);
  }
  // The row is already in the table at this point and has to go again. With a largest value of
  // 32767, a computed 32768 ends here, and r is not touched.
  if (decl_->fields[kf].isIntegral() && number > decl_->fields[kf].maxValue()) {
    // A SHORT or USHORT code would wrap onto an existing one: refuse instead.
    removeReservation(pos);
    lastError_ = QStringLiteral("No quedan números libres para la clave");
    return Err::NumberingFull;
  }
  r.setRawInt(kf, number);
  r.position = pos;
  r.version = 1;
  return Err::Ok;
}

// Returns -1 when no row has the position. Stored versions start at 1, so the two can't be
// confused.
long long TableStore::version(long long position) {
  StoreSession::Handle h = session_->handle(path_);
  if (!h.conn) return -1;
  Stmt s = h.conn->prepare(QStringLiteral("SELECT \"_ver\" FROM ") + sql(h.schema).table + QStringLiteral(" WHERE \"_pos\"=?1"));
  s.bind(1, position);
  return s.step() == SQLITE_ROW ? s.colInt(0) : -1;
}

// Mask "010" over three fields gives SET "B"=?1,"_ver"="_ver"+1, "_res"=0 WHERE "_pos"=?2 AND
// "_ver"=?3. A mask of zeros still raises the version and clears the reservation. Each mask met
// keeps its text, so repeated updates of the same columns reuse one statement.
const QString& TableStore::updateSql(Sql& q, const QByteArray& written) const {
  auto it = q.updates.find(written);
  if (it != q.updates.end()) return *it;
  QString sets;
  int n = 0;
  for (int c = 0; c < written.size(); ++c) {
    if (written[c] != '1') continue;
    const QString name = c < int(decl_->fields.size()) ? decl_->fields[c].name : decl_->memoName;
    sets += quoteId(name) + QStringLiteral("=?%1,").arg(++n);
  }
  return *q.updates.insert(written, QStringLiteral("UPDATE %1 SET %2\"_ver\"=\"_ver\"+1, \"_res\"=0 "
                                                   "WHERE \"_pos\"=?%3 AND \"_ver\"=?%4")
                                        .arg(q.table, sets)
                                        .arg(n + 1)
                                        .arg(n + 2));
}

// Writes the record only if the stored version is still the one it was read with. NoRecord means
// that the row is gone, Changed that another write came first. On success r.version goes up by one
// with the stored value, so the same record can be updated again.
int TableStore::update(Record& r, int* dupKey, bool whole) {
  StoreSession::Handle h = session_->handle(path_);
  if (!h.conn) return fail(nullptr, SQLITE_MISUSE);
  Sql& q = sql(h.schema);
  // Only the columns that differ from the stored row are written, so SQLite
  // leaves alone every index whose columns did not change (a price rewrite
  // touches no key). A value stored with another type is rewritten.
  const int nFields = int(decl_->fields.size());
  QByteArray written(nFields + (decl_->hasMemo() ? 1 : 0), '0');
  {
    Stmt s = h.conn->prepare(q.selectAt);
    if (!s.ok()) return fail(h.conn, SQLITE_ERROR);
    s.bind(1, r.position);
    const int rc = s.step();
    if (rc == SQLITE_DONE || (rc == SQLITE_ROW && s.colInt(1) != r.version)) {
      lastError_ = QStringLiteral("El registro fue cambiado por otra estación");
      return rc == SQLITE_DONE ? Err::NoRecord : Err::Changed;
    }
    if (rc != SQLITE_ROW) return fail(h.conn, rc);
    for (int f = 0; f < nFields; ++f) {
      // A derived field stays out of the mask, so its stored value remains even where the record
      // differs. Only a whole update compares it.
      if (!whole && decl_->fields[f].derived) continue;
      const int c = f + 2;
      bool same = false;
      switch (decl_->fields[f].type) {
        case FieldType::String: same = s.colType(c) == SQLITE_TEXT && s.colText(c) == r.getString(f); break;
        case FieldType::Real: same = s.colType(c) == SQLITE_FLOAT && s.colReal(c) == r.getReal(f); break;
        default: same = s.colType(c) == SQLITE_INTEGER && s.colInt(c) == r.rawInt(f); break;
      }
      if (!same) written[f] = '1';
    }
    if (decl_->hasMemo() && !(s.colType(nFields + 2) == SQLITE_TEXT && s.colText(nFields + 2) == r.memo()))
      written[nFields] = '1';
  }
  int rc;
  {
    Stmt s = h.conn->prepare(updateSql(q, written));
    if (!s.ok()) return fail(h.conn, SQLITE_ERROR);
    int i = 1;
    for (int f = 0; f < nFields; ++f)
      if (written[f] == '1') s.bindField(i++, r, f);
    if (decl_->hasMemo() && written[nFields] == '1') s.bind(i++, r.memo());
    s.bind(i, r.position);
    s.bind(i + 1, r.version);
    rc = s.step();
  }
  if (rc != SQLITE_DONE) {
    int code = fail(h.conn, rc);
    if (code == Err::DuplicateKey && dupKey) *dupKey = findDuplicate(h, r);
    return code;
  }
  // The comparison above and this UPDATE are separate statements, and outside a transaction
  // another station can write between them. The version in the WHERE clause then matches no row,
  // and a last look tells a deleted row from a changed one.
  if (sqlite3_changes(h.conn->db()) == 0) {
    long long v = version(r.position);
    lastError_ = QStringLiteral("El registro fue cambiado por otra estación");
    return v < 0 ? Err::NoRecord : Err::Changed;
  }
  r.version += 1;
  return Err::Ok;
}

// Deletes by position without comparing versions. A reservation is not touched and answers
// NoRecord.
int TableStore::remove(long long position) {
  TS_HANDLE;
  Stmt s = h.conn->prepare(QStringLiteral("DELETE FROM ") + q.table + QStringLiteral(" WHERE \"_pos\"=?1 AND \"_res\"=0"));
  if (!s.ok()) return fail(h.conn, SQLITE_ERROR);
  s.bind(1, position);
  int rc = s.step();
  if (rc != SQLITE_DONE) return fail(h.conn, rc);
  if (sqlite3_changes(h.conn->db()) == 0) {
    lastError_ = QStringLiteral("Registro no encontrado");
    return Err::NoRecord;
  }
  return Err::Ok;
}

// Only a reserved row can go this way, so a row that update() has made real survives a late call.
// Finding nothing is Ok.
int TableStore::removeReservation(long long position) {
  TS_HANDLE;
  Stmt s = h.conn->prepare(QStringLiteral("DELETE FROM ") + q.table + QStringLiteral(" WHERE \"_pos\"=?1 AND \"_res\"<>0"));
  if (!s.ok()) return fail(h.conn, SQLITE_ERROR);
  s.bind(1, position);
  int rc = s.step();
  return rc == SQLITE_DONE ? Err::Ok : fail(h.conn, rc);
}

// Appends rows in key order to out until it holds w.limit rows, counting those already there. The
// first w.fixed components equal w.range, and w.cursor with its position says where to go on. Rows
// with equal keys are ordered by position, which makes the order total, so a page neither repeats
// nor skips a row.
int TableStore::walk(const Walk& w, std::vector<Record>& out) {
  TS_HANDLE;
  const KeyDecl& k = decl_->keys[w.key];
  std::vector<int> f;
  std::vector<bool> desc;  // effective direction of each component
  for (const KeyPart& p : k.parts) {
    f.push_back(decl_->fieldIndex(p.field));
    // Reversed and backward cancel each other: with both set an ascending part stays ascending,
    // and with one set it turns descending. The position follows the same rule.
    desc.push_back(p.descending != (w.reversed != w.backward));
  }
  const bool posDesc = w.reversed != w.backward;
  const int n = int(f.size());
  const int fixed = std::clamp(w.fixed, 0, n);
  auto col = [&](int i) { return quoteId(decl_->fields[f[i]].name); };
  // Components before from are held equal in the query, so ordering by them would add nothing.
  auto orderFrom = [&](int from) {
    QStringList o;
    for (int i = from; i < n; ++i) o << col(i) + (desc[i] ? QStringLiteral(" DESC") : QString());
    o << QStringLiteral("\"_pos\"") + (posDesc ? QStringLiteral(" DESC") : QString());
    return o.join(u',');
  };
  // One query per level: equal on the first `level` components, past the cursor on
  // the next one; each is a single ordered range of the key's index.
  const QString base = w.condition.isEmpty() ? QStringLiteral("\"_res\"=0")
                                              : QStringLiteral("\"_res\"=0 AND (") + w.condition + u')';
  // A filter index the file has serves the condition in the key's order. Files
  // have it unless made by an older version and opened read-only since: the first
  // walk names it, and only a statement that does not compile for want of it
  // learns that the file lacks it.
  QString select = q.select;
  const QString known = w.index.isEmpty() ? QString() : h.schema + u'/' + w.index;
  const auto it = known.isEmpty() ? hasIndex_.end() : hasIndex_.find(known);
  const bool indexed = !known.isEmpty() && (it == hasIndex_.end() || *it);
  const bool indexUnsure = indexed && it == hasIndex_.end();
  if (indexed) select += QStringLiteral(" INDEXED BY ") + quoteId(w.index);
  const size_t start = out.size();
  bool redone = false;  // walked again without the index: that walk's result stands
  // Reached when a text does not compile. If the index was only presumed, its absence is noted,
  // the rows of this walk are dropped and the walk starts over. The second pass finds the note and
  // names no index, so it can't come here again for the same reason.
  auto prepareFailed = [&]() -> int {
    if (!indexUnsure || redone) return fail(h.conn, SQLITE_ERROR);
    hasIndex_.insert(known, false);
    out.erase(out.begin() + long(start), out.end());
    redone = true;
    return walk(w, out);
  };
  auto done = [&](int rc) {
    if (indexUnsure && !redone && rc == Err::Ok) hasIndex_.insert(known, true);
    return rc;
  };
  // One range of the walk. For A ascending and B descending with the cursor at (5, 7), position
  // 30, level 2 asks A=5, B=7 and position above 30, level 1 asks A=5 and B<7, and level 0 asks
  // A>5. Laid end to end these are the rows after the cursor.
  auto run = [&](int level, bool withCursor) -> int {
    QString where = base;
    int p = 0;
    for (int i = 0; i < level; ++i) where += QStringLiteral(" AND ") + col(i) + QStringLiteral("=?%1").arg(++p);
    bool posTest = false;
    if (withCursor && level < n)
      where += QStringLiteral(" AND ") + col(level) + (desc[level] ? u'<' : u'>') + QStringLiteral("?%1").arg(++p);
    else if (withCursor && !w.inclusive) {
      where += QStringLiteral(" AND \"_pos\"") + (posDesc ? u'<' : u'>') + QStringLiteral("?%1").arg(++p);
      posTest = true;
    }
    QString text = select + QStringLiteral(" WHERE ") + where + QStringLiteral(" ORDER BY ") +
                   orderFrom(level < n ? level : n) + QStringLiteral(" LIMIT ?%1").arg(++p);
    Stmt s = h.conn->prepare(text);
    if (!s.ok()) return prepareFailed();
    int b = 0;
    for (int i = 0; i < level; ++i) s.bindField(++b, i < fixed || !withCursor ? *w.range : *w.cursor, f[i]);
    if (withCursor && level < n) s.bindField(++b, *w.cursor, f[level]);
    if (posTest) s.bind(++b, w.cursorPosition);
    // Asks only for the rows still missing, since earlier levels may have filled part of the page.
    s.bind(++b, (long long)(w.limit - int(out.size())));
    if (w.bindCondition) w.bindCondition(s);
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
      out.emplace_back(*decl_);
      readRow(s, out.back());
    }
    return rc == SQLITE_DONE ? Err::Ok : fail(h.conn, rc);
  };
  // The fixed components always come from the range, never from the cursor: a
  // locate sets only the locator's field and leaves the others blank.
  if (fixed > 0 && !w.range) return Err::BadDeclaration;
  // Without a cursor the walk starts at the beginning of the fixed range, or of the whole key when
  // nothing is fixed.
  if (!w.cursor) return done(run(fixed, false));
  // When the free components all run the way of the row order, "after the cursor"
  // is one row-value range of the index: a single query instead of one per level.
  bool uniform = true;
  for (int i = fixed; i < n; ++i) uniform = uniform && desc[i] == posDesc;
  if (uniform) {
    QString where = base;
    int p = 0;
    for (int i = 0; i < fixed; ++i) where += QStringLiteral(" AND ") + col(i) + QStringLiteral("=?%1").arg(++p);
    QStringList lhs, rhs;
    for (int i = fixed; i < n; ++i) {
      lhs << col(i);
      rhs << QStringLiteral("?%1").arg(++p);
    }
    // For a cursor (5, 7) at position 30 the test is ("A","B","_pos")>(5,7,30). An inclusive walk
    // leaves the position out and asks ("A","B")>=(5,7), so all rows equal to the cursor's values
    // are included. With each component fixed and inclusive set, no test is left and the whole
    // range is read.
    if (!w.inclusive) {
      lhs << QStringLiteral("\"_pos\"");
      rhs << QStringLiteral("?%1").arg(++p);
    }
    if (!lhs.isEmpty())
      where += QStringLiteral(" AND (") + lhs.join(u',') + (posDesc ? QStringLiteral(")<") : QStringLiteral(")>")) +
               (w.inclusive ? QStringLiteral("=(") : QStringLiteral("(")) + rhs.join(u',') + u')';
    QString text = select + QStringLiteral(" WHERE ") + where + QStringLiteral(" ORDER BY ") + orderFrom(fixed) +
                   QStringLiteral(" LIMIT ?%1").arg(++p);
    Stmt s = h.conn->prepare(text);
    if (!s.ok()) return prepareFailed();
    int b = 0;
    for (int i = 0; i < n; ++i) s.bindField(++b, i < fixed ? *w.range : *w.cursor, f[i]);
    if (!w.inclusive) s.bind(++b, w.cursorPosition);
    s.bind(++b, (long long)(w.limit - int(out.size())));
    if (w.bindCondition) w.bindCondition(s);
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
      out.emplace_back(*decl_);
      readRow(s, out.back());
    }
    return done(rc == SQLITE_DONE ? Err::Ok : fail(h.conn, rc));
  }
  // The deepest level holds the rows nearest the cursor, so it goes first; running the levels in
  // another order would break the key order across them.
  for (int level = n; level >= fixed && int(out.size()) < w.limit; --level) {
    if (level == n && w.inclusive) {
      int rc = run(n, true);  // every row equal to the cursor's values
      if (rc || redone) return rc;
      continue;
    }
    int rc = run(level, true);
    // After a redo the second walk has already delivered all its levels, and going on here would
    // append rows twice.
    if (rc || redone) return rc;
  }
  return done(Err::Ok);
}

// Binds a value of another table's record in the form this table's column stores. A decimal is
// brought to the column's scale, so 12.5 is sought as 1250 in a column of scale 2. Text, decimals
// and reals bound for another integer column go through getInt(), because their raw form does not
// hold the plain number.
void TableStore::bindConverted(Stmt& s, int i, int field, const Record& src, int srcField) const {
  const FieldDecl& fd = decl_->fields[field];
  const FieldDecl& sd = src.decl().fields[srcField];
  if (fd.type == FieldType::String) {
    s.bind(i, src.getString(srcField));
  } else if (fd.type == FieldType::Real) {
    s.bind(i, src.getReal(srcField));
  } else if (fd.type == FieldType::Decimal) {
    s.bind(i, (long long)src.getDecimal(srcField).scaledTo(fd.scale));
  } else if (sd.type == FieldType::String || sd.type == FieldType::Decimal || sd.type == FieldType::Real) {
    s.bind(i, src.getInt(srcField));
  } else {
    s.bind(i, src.rawInt(srcField));
  }
}

// fields and srcFields run in parallel: fields[i] here is compared with srcFields[i] of src.
// Reserved rows are not counted, and an empty list counts all the others. *count is written only
// on success.
int TableStore::countWhere(const std::vector<int>& fields, const Record& src, const std::vector<int>& srcFields,
                           long long* count) {
  TS_HANDLE;
  QString where = QStringLiteral("\"_res\"=0");
  for (size_t i = 0; i < fields.size(); ++i)
    where += QStringLiteral(" AND ") + quoteId(decl_->fields[fields[i]].name) + QStringLiteral("=?%1").arg(i + 1);
  Stmt s = h.conn->prepare(QStringLiteral("SELECT count(*) FROM ") + q.table + QStringLiteral(" WHERE ") + where);
  if (!s.ok()) return fail(h.conn, SQLITE_ERROR);
  for (size_t i = 0; i < fields.size(); ++i) bindConverted(s, int(i) + 1, fields[i], src, srcFields[i]);
  int rc = s.step();
  if (rc != SQLITE_ROW) return fail(h.conn, rc);
  *count = s.colInt(0);
  return Err::Ok;
}

// Carries a changed key into the rows that refer to it, or blanks it there when clear is set;
// newSrc is then not read. With two fields ?1 and ?2 take the new values and ?3 and ?4 the old.
// Raising "_ver" makes a station that read such a row earlier get Changed from its update.
// Matching no row is Ok.
int TableStore::updateWhere(const std::vector<int>& fields, const Record& oldSrc, const Record& newSrc,
                            const std::vector<int>& srcFields, bool clear) {
  TS_HANDLE;
  QStringList sets;
  QString where = QStringLiteral("\"_res\"=0");
  int m = int(fields.size());
  for (int i = 0; i < m; ++i) {
    sets << quoteId(decl_->fields[fields[i]].name) + QStringLiteral("=?%1").arg(i + 1);
    where += QStringLiteral(" AND ") + quoteId(decl_->fields[fields[i]].name) + QStringLiteral("=?%1").arg(m + i + 1);
  }
  Stmt s = h.conn->prepare(QStringLiteral("UPDATE ") + q.table + QStringLiteral(" SET ") + sets.join(u',') +
                           QStringLiteral(", \"_ver\"=\"_ver\"+1 WHERE ") + where);
  if (!s.ok()) return fail(h.conn, SQLITE_ERROR);
  for (int i = 0; i < m; ++i) {
    if (clear) {
      if (decl_->fields[fields[i]].type == FieldType::String) s.bind(i + 1, QString());
      else s.bind(i + 1, 0LL);
    } else {
      bindConverted(s, i + 1, fields[i], newSrc, srcFields[i]);
    }
    bindConverted(s, m + i + 1, fields[i], oldSrc, srcFields[i]);
  }
  int rc = s.step();
  return rc == SQLITE_DONE ? Err::Ok : fail(h.conn, rc);
}

// Deletes the rows whose fields equal those of src, and finding none is Ok. The list must not be
// empty: the condition would then be "_res"=0 alone, which matches each real row of the table.
int TableStore::deleteWhere(const std::vector<int>& fields, const Record& src, const std::vector<int>& srcFields) {
  TS_HANDLE;
  QString where = QStringLiteral("\"_res\"=0");
  for (size_t i = 0; i < fields.size(); ++i)
    where += QStringLiteral(" AND ") + quoteId(decl_->fields[fields[i]].name) + QStringLiteral("=?%1").arg(i + 1);
  Stmt s = h.conn->prepare(QStringLiteral("DELETE FROM ") + q.table + QStringLiteral(" WHERE ") + where);
  if (!s.ok()) return fail(h.conn, SQLITE_ERROR);
  for (size_t i = 0; i < fields.size(); ++i) bindConverted(s, int(i) + 1, fields[i], src, srcFields[i]);
  int rc = s.step();
  return rc == SQLITE_DONE ? Err::Ok : fail(h.conn, rc);
}

}  // namespace talomir::store
