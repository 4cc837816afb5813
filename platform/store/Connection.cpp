#include "platform/store/Connection.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <atomic>
#include <cerrno>
#include <vector>

#include "platform/store/Collation.h"
#include "platform/store/FileNames.h"
#include "platform/store/FileState.h"
#include "platform/store/Schema.h"

namespace talomir::store {

namespace {
std::function<bool(const QString&)>& writeDenied() {
  static std::function<bool(const QString&)> f;
  return f;
}
constexpr int kBusyTimeoutMs = 5000;
int& lockTimeoutSlot() {
  static int ms = 0;
  return ms;
}
// Connections of this process per file; maintenance needs a file no one else uses.
QHash<QString, int>& openCounts() {
  static QHash<QString, int> counts;
  return counts;
}
QMutex& openCountsMutex() {
  static QMutex m;
  return m;
}
}  // namespace

int lockTimeoutMs() { return lockTimeoutSlot() > 0 ? lockTimeoutSlot() : kBusyTimeoutMs; }
void setLockTimeoutForTest(int ms) { lockTimeoutSlot() = ms > 0 ? ms : 0; }

void setWriteDeniedForTest(std::function<bool(const QString&)> denied) { writeDenied() = std::move(denied); }

Stmt::~Stmt() {
  if (s_) {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
}
void Stmt::bind(int i, long long v) { sqlite3_bind_int64(s_, i, v); }
void Stmt::bind(int i, double v) { sqlite3_bind_double(s_, i, v); }
void Stmt::bind(int i, const QString& v) {
  QByteArray u = v.toUtf8();
  sqlite3_bind_text(s_, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}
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
  auto p = reinterpret_cast<const char*>(sqlite3_column_text(s_, c));
  return p ? QString::fromUtf8(p, sqlite3_column_bytes(s_, c)) : QString();
}
bool Stmt::colIsNull(int c) const { return sqlite3_column_type(s_, c) == SQLITE_NULL; }
int Stmt::colType(int c) const { return sqlite3_column_type(s_, c); }

namespace {
std::atomic<long long> connectionSerial{0};
}

Connection::Connection(sqlite3* db, QString path, bool readOnly)
    : serial(++connectionSerial), db_(db), path_(std::move(path)), readOnly_(readOnly) {
  QMutexLocker lock(&openCountsMutex());
  ++openCounts()[path_];
}

Connection::~Connection() {
  if (counted_) {
    QMutexLocker lock(&openCountsMutex());
    if (--openCounts()[path_] <= 0) openCounts().remove(path_);
  }
  for (sqlite3_stmt* s : std::as_const(cache_)) sqlite3_finalize(s);
  sqlite3_close_v2(db_);
}

Stmt Connection::prepare(const QString& sql) {
  auto it = cache_.find(sql);
  if (it != cache_.end()) return Stmt(*it);
  sqlite3_stmt* s = nullptr;
  QByteArray u = sql.toUtf8();
  if (sqlite3_prepare_v3(db_, u.constData(), int(u.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr) !=
      SQLITE_OK) {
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

namespace {
constexpr int kPageCacheKiB = 32 * 1024;  // per connection, at most
}

Err openConnection(const QString& path, bool readOnly, bool create, std::unique_ptr<Connection>& out,
                   QString* errorText) {
  const bool memory = isMemoryFile(path);
  if (!create && !memory && !QFileInfo::exists(path)) {
    if (errorText) *errorText = QStringLiteral("No se encontró el archivo");
    return Err::NotFound;
  }
  // A new file in a folder we may not write: SQLite reports only that it could not
  // open it, which reads as a missing file.
  const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
  bool denied = (!readOnly && writeDenied() && writeDenied()(path)) ||
                (create && !QFileInfo::exists(path) && ::access(folder.constData(), W_OK) != 0 && errno != ENOENT);
  if (denied) {
    if (errorText) *errorText = QStringLiteral("Acceso denegado");
    return Err::AccessDenied;
  }
  sqlite3* db = nullptr;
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
  auto conn = std::make_unique<Connection>(db, path, readOnly || sqlite3_db_readonly(db, "main") == 1);
  // Rollback journal (never WAL): multi-file commits stay atomic. Reading the
  // schema here also rolls back a hot journal left by a stopped station.
  rc = conn->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
  // Pages stay cached between reads while no other connection writes the file: a
  // large file paged through would otherwise be read again from the system at
  // every page. SQLite takes the memory only as pages are read.
  if (rc == SQLITE_OK) rc = conn->exec(QStringLiteral("PRAGMA cache_size=-%1").arg(kPageCacheKiB));
  if (rc == SQLITE_OK) rc = conn->exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
  if (rc != SQLITE_OK) {
    if (errorText) *errorText = conn->errorMessage();
    return errorCode(rc);
  }
  if (!readOnly && conn->readOnly()) {
    if (errorText) *errorText = QStringLiteral("Acceso denegado");
    return Err::AccessDenied;
  }
  out = std::move(conn);
  return Err::Ok;
}

namespace {
constexpr int kOnePassCacheKiB = 2000;  // SQLite's own default
}

OnePassRead::OnePassRead(Connection& c, const QString& schema) : c_(c), schema_(quoteId(schema)) {
  Stmt s = c_.prepare(QStringLiteral("PRAGMA %1.cache_size").arg(schema_));
  if (!s.ok() || s.step() != SQLITE_ROW) return;
  before_ = s.colInt(0);
  set_ = c_.exec(QStringLiteral("PRAGMA %1.cache_size=-%2").arg(schema_).arg(kOnePassCacheKiB)) == SQLITE_OK;
}

OnePassRead::~OnePassRead() {
  if (set_) (void)c_.exec(QStringLiteral("PRAGMA %1.cache_size=%2").arg(schema_).arg(before_));  // a size: cannot fail
}

int connectionsOpen(const QString& path) {
  QMutexLocker lock(&openCountsMutex());
  return openCounts().value(path);
}

// ---- Connections kept for the next open ------------------------------------------

namespace {
constexpr int kKeptMax = 48;                       // files; the oldest goes first
constexpr long long kKeptCacheBytes = 8LL << 20;  // a kept connection's cache above this is let go
constexpr long long kRecentNs = 50LL * 1000000;    // written this recently: not kept
struct Kept {
  std::unique_ptr<Connection> conn;
  FileState file;
};
std::vector<Kept>& keptConnections() {
  static std::vector<Kept> kept;
  return kept;
}
QMutex& keptMutex() {
  static QMutex m;
  return m;
}
// The file layer a connection reads through. Only SQLite's own is kept: one put
// in place for a while (a test's full disk) may be gone when the connection is
// next used.
sqlite3_vfs* fileLayer(sqlite3* db) {
  sqlite3_vfs* vfs = nullptr;
  return sqlite3_file_control(db, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) == SQLITE_OK ? vfs : nullptr;
}
// Whether a connection holds the file's writer lock (or more): unknown counts as held.
bool writerHolds(Connection& c) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(c.db(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
      !file->pMethods)
    return true;
  int held = 0;
  return file->pMethods->xCheckReservedLock(file, &held) != SQLITE_OK || held != 0;
}
void countOpen(const QString& path, int delta) {
  QMutexLocker lock(&openCountsMutex());
  if ((openCounts()[path] += delta) <= 0) openCounts().remove(path);
}
}  // namespace

void keepConnection(std::unique_ptr<Connection> c) {
  if (!c || isMemoryFile(c->path()) || !sqlite3_get_autocommit(c->db())) return;
  if (!fileLayer(c->db()) || fileLayer(c->db()) != sqlite3_vfs_find("unix")) return;
  for (sqlite3_stmt* s = sqlite3_next_stmt(c->db(), nullptr); s; s = sqlite3_next_stmt(c->db(), s))
    if (sqlite3_stmt_busy(s)) return;
  for (auto it = c->attached.begin(); it != c->attached.end(); it = c->attached.erase(it))
    if (c->exec(QStringLiteral("DETACH DATABASE ") + *it) != SQLITE_OK) return;
  if (sqlite3_db_name(c->db(), 2)) return;  // attached by someone else
  {
    // A run's temporary tables end with its connection.
    Stmt t = c->prepare(QStringLiteral("SELECT 1 FROM temp.sqlite_master LIMIT 1"));
    if (!t.ok() || t.step() != SQLITE_DONE) return;
  }
  const std::optional<FileState> file = fileState(*c);
  if (!file) return;
  // A file's time of change moves by clock ticks: written within the last moments,
  // a later write by a program that leaves the commit counter as it is (bytes
  // written over a page) could show the same time and size. Such a file is not kept.
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  if (static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec - file->modified < kRecentNs) return;
  int current = 0, highest = 0;
  if (sqlite3_db_status(c->db(), SQLITE_DBSTATUS_CACHE_USED, &current, &highest, 0) == SQLITE_OK &&
      current > kKeptCacheBytes)
    sqlite3_db_release_memory(c->db());
  c->uses = 0;
  c->takenState.reset();
  sqlite3_busy_timeout(c->db(), lockTimeoutMs());
  c->counted_ = false;
  countOpen(c->path(), -1);
  std::unique_ptr<Connection> oldest;  // closed outside the lock
  QMutexLocker lock(&keptMutex());
  std::vector<Kept>& kept = keptConnections();
  if (int(kept.size()) >= kKeptMax) {
    oldest = std::move(kept.front().conn);
    kept.erase(kept.begin());
  }
  kept.push_back({std::move(c), *file});
}

std::unique_ptr<Connection> takeKeptConnection(const QString& path, bool readOnly) {
  std::unique_ptr<Connection> c, stale;
  FileState was;
  {
    QMutexLocker lock(&keptMutex());
    std::vector<Kept>& kept = keptConnections();
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
      if (it->conn->path() == path && it->conn->readOnly() == readOnly) {
        c = std::move(it->conn);
        was = it->file;
        kept.erase(std::next(it).base());
        break;
      }
  }
  if (!c) return nullptr;
  if (!readOnly && writeDenied() && writeDenied()(path)) return nullptr;
  if (fileLayer(c->db()) != sqlite3_vfs_find(nullptr)) return nullptr;  // another layer in use now
  // A file some connection is writing (this process's or another station's) is
  // opened afresh, which waits for it and says why, as a new connection's first
  // read does. Asking for the writer's lock is one call; a read under a shared
  // lock, which would tell the same, is eight.
  if (writerHolds(*c)) return nullptr;
  const std::optional<FileState> now = fileState(*c);
  if (!now || *now != was) return nullptr;  // changed or replaced since: opened afresh
  c->takenState = now;
  c->counted_ = true;
  countOpen(path, +1);
  return c;
}

void releaseKeptConnections(const QString& path) {
  std::vector<Kept> closing;
  {
    QMutexLocker lock(&keptMutex());
    std::vector<Kept>& kept = keptConnections();
    for (auto it = kept.begin(); it != kept.end();)
      if (path.isEmpty() || it->conn->path() == path) {
        closing.push_back(std::move(*it));
        it = kept.erase(it);
      } else {
        ++it;
      }
  }
}

std::optional<long long> changeCounter(Connection& c) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(c.db(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
      !file->pMethods)
    return std::nullopt;
  // Bytes 24-27 of the header, big-endian.
  unsigned char b[4];
  if (file->pMethods->xRead(file, b, 4, 24) != SQLITE_OK) return std::nullopt;
  return (static_cast<long long>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
}

std::optional<FileState> fileState(Connection& c) {
  if (isMemoryFile(c.path())) return std::nullopt;
  struct stat st {};
  if (::stat(QFile::encodeName(c.path()).constData(), &st) != 0) return std::nullopt;
  const std::optional<long long> counter = changeCounter(c);
  if (!counter) return std::nullopt;
  return FileState{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
                   static_cast<long long>(st.st_size),
                   static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec, *counter};
}

}  // namespace talomir::store
