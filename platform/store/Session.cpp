#include "platform/store/Session.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <algorithm>

#include "platform/store/FileNames.h"
#include "platform/store/Folder.h"
#include "platform/store/FileState.h"
#include "platform/store/Location.h"
#include "platform/store/postgres/PgSession.h"

namespace talomir::store {

StoreSession::StoreSession() = default;
StoreSession::~StoreSession() {
  if (depth_ > 0) {
    depth_ = 1;
    rollback();
  }
  for (auto& [path, c] : conns_) keepConnection(std::move(c));
}

Err StoreSession::openOnServer(const QString& path, const TableDecl& decl, int version, bool readOnly,
                                QString* errorText) {
  if (!server_) server_ = std::make_unique<pg::Session>(server());
  return server_->open(path, &decl, version, readOnly, errorText);
}

pg::Session* StoreSession::serverFor(const QString& path) const {
  return server_ && server_->has(path) ? server_.get() : nullptr;
}

bool StoreSession::inTransaction() const { return depth_ > 0 || (server_ && server_->inTransaction()); }

void StoreSession::failTransaction() {
  if (depth_ > 0) failed_ = true;
  if (server_) server_->failTransaction();
}

Err StoreSession::open(const QString& path, bool readOnly, QString* errorText) {
  if (onServer(path)) {
    if (!server_) server_ = std::make_unique<pg::Session>(server());
    return server_->open(path, nullptr, 0, readOnly, errorText);
  }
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
  if (!isMemoryFile(path)) enterFolder(QFileInfo(path).absolutePath(), readOnly ? QString() : path, &c);
  if (!c) c = takeKeptConnection(path, readOnly);
  if (!c)
    if (Err rc = openConnection(path, readOnly, false, c, errorText); rc != Err::Ok) return rc;
  c->uses = 1;
  conns_[path] = std::move(c);
  return Err::Ok;
}

void StoreSession::close(const QString& path) {
  if (server_ && server_->has(path)) {
    server_->close(path);
    return;
  }
  auto it = conns_.find(path);
  if (it == conns_.end()) return;
  if (--it->second->uses > 0) return;
  if (depth_ > 0 && (txConn_ == it->second.get() || txSchemas_.contains(path))) return;  // kept until the end
  std::unique_ptr<Connection> closed = std::move(it->second);
  conns_.erase(it);
  if (depth_ == 0) detachClosed();  // else at the transaction's end
  keepConnection(std::move(closed));
}

Connection* StoreSession::connection(const QString& path) const {
  auto it = conns_.find(path);
  return it == conns_.end() ? nullptr : it->second.get();
}

StoreSession::Handle StoreSession::handle(const QString& path) const {
  if (depth_ > 0) {
    auto it = txSchemas_.find(path);
    if (it != txSchemas_.end()) return {txConn_, *it};
  }
  return {connection(path), QStringLiteral("main")};
}

Err StoreSession::begin(const QStringList& allPaths, int timeoutMs, QString* errorText) {
  // The server's tables go into the server's transaction, the files into theirs.
  QStringList paths;
  bool onServerToo = false;
  for (const QString& p : allPaths) {
    if (serverFor(p)) onServerToo = true;
    else paths << p;
  }
  // A begin inside a running transaction joins it only when it holds everything
  // asked for, on the server as on the files: else an inner commit or rollback
  // would end the outer transaction's part on the server.
  const bool serverRunning = server_ && server_->inTransaction();
  if (serverRunning || depth_ > 0) {
    bool held = !onServerToo || serverRunning;
    for (const QString& p : paths)
      if (depth_ == 0 || !txSchemas_.contains(p)) held = false;
    if (!held) {
      if (errorText) *errorText = QStringLiteral("Ya hay una transacción en progreso");
      return Err::InTransaction;
    }
    if (serverRunning)
      if (Err rc = server_->begin(timeoutMs, errorText); rc != Err::Ok) return rc;
    if (depth_ > 0) ++depth_;
    return Err::Ok;
  }
  if (onServerToo) {
    if (Err rc = server_->begin(timeoutMs, errorText); rc != Err::Ok) return rc;
    if (paths.isEmpty() && depth_ == 0) return Err::Ok;
    if (Err rc = beginFiles(paths, timeoutMs, errorText); rc != Err::Ok) {
      server_->rollback();
      return rc;
    }
    return Err::Ok;
  }
  return beginFiles(paths, timeoutMs, errorText);
}

Err StoreSession::beginFiles(const QStringList& paths, int timeoutMs, QString* errorText) {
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
  if (files.isEmpty()) return Err::Ok;
  Connection* main = connection(files.first());
  if (!main) return Err::NotOpen;
  for (const QString& p : files)
    if (!connection(p)) return Err::NotOpen;
  txSchemas_.clear();
  txSchemas_.insert(files.first(), QStringLiteral("main"));
  // BEGIN IMMEDIATE write-locks every file attached to the connection and the
  // commit's journal names them all: let go of files this transaction does not
  // use (which also keeps within SQLite's ten attachments).
  for (auto it = main->attached.begin(); it != main->attached.end();) {
    if (!files.contains(it.key()) && main->exec(QStringLiteral("DETACH DATABASE ") + *it) == SQLITE_OK)
      it = main->attached.erase(it);
    else
      ++it;
  }
  int rc = SQLITE_OK;
  for (int i = 1; i < files.size() && rc == SQLITE_OK; ++i) {
    if (auto a = main->attached.constFind(files[i]); a != main->attached.cend()) {
      txSchemas_.insert(files[i], *a);
      continue;
    }
    const QStringList taken = main->attached.values();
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
    sqlite3_busy_timeout(main->db(), timeoutMs);
    rc = main->exec(QStringLiteral("BEGIN IMMEDIATE"));
    sqlite3_busy_timeout(main->db(), lockTimeoutMs());
  }
  txConn_ = main;
  if (rc != SQLITE_OK) {
    if (errorText) *errorText = main->errorMessage();
    endTransaction();
    return errorCode(rc);
  }
  depth_ = 1;
  failed_ = false;
  return Err::Ok;
}

Err StoreSession::commit(QString* errorText) {
  if (server_ && server_->inTransaction()) {
    const bool last = server_->depthOne();
    if (Err rc = server_->commit(errorText); rc != Err::Ok) {
      if (last && depth_ > 0) {
        depth_ = 1;
        rollback();
      }
      return rc;
    }
  }
  if (depth_ == 0) return Err::Ok;
  if (--depth_ > 0) return Err::Ok;
  if (failed_) {
    depth_ = 1;
    rollback();
    if (errorText) *errorText = QStringLiteral("No se puede guardar la transacción");
    return Err::CannotCommit;
  }
  int rc = txConn_->exec(QStringLiteral("COMMIT"));
  if (rc != SQLITE_OK) {
    if (errorText) *errorText = txConn_->errorMessage();
    (void)txConn_->exec(QStringLiteral("ROLLBACK"));  // its failure leaves nothing to do here
    endTransaction();
    return Err::CannotCommit;
  }
  endTransaction();
  return Err::Ok;
}

void StoreSession::rollback() {
  if (server_) server_->rollback();
  if (depth_ == 0) return;
  if (--depth_ > 0) {
    failed_ = true;  // the outer level rolls back at its commit
    return;
  }
  (void)txConn_->exec(QStringLiteral("ROLLBACK"));  // its failure leaves nothing to do here
  endTransaction();
}

void StoreSession::endTransaction() {
  txSchemas_.clear();
  txConn_ = nullptr;
  depth_ = 0;
  failed_ = false;
  std::vector<std::unique_ptr<Connection>> closed;
  for (auto it = conns_.begin(); it != conns_.end();)
    if (it->second->uses <= 0) {
      closed.push_back(std::move(it->second));
      it = conns_.erase(it);
    } else {
      ++it;
    }
  detachClosed();
  for (auto& c : closed) keepConnection(std::move(c));
}

void StoreSession::detachClosed() {
  // A closed file is let go everywhere, so nothing of this session holds it.
  for (auto& [path, c] : conns_) {
    if (c->attached.isEmpty()) continue;  // walking an emptied hash still visits its buckets
    for (auto it = c->attached.begin(); it != c->attached.end();)
      if (!conns_.count(it.key()) && c->exec(QStringLiteral("DETACH DATABASE ") + *it) == SQLITE_OK)
        it = c->attached.erase(it);
      else
        ++it;
  }
}

// ---- Read scope -----------------------------------------------------------------------

namespace {
template <class H>
void letGo(std::vector<H>& held) {
  for (const H& h : held) {
    if (!h.conn) continue;
    Stmt e = h.conn->prepare(QStringLiteral("COMMIT"));
    if (!e.ok() || e.step() != SQLITE_DONE) (void)h.conn->exec(QStringLiteral("ROLLBACK"));  // a read: nothing to keep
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
  if (!c || std::any_of(held_.begin(), held_.end(), [c](const Held& h) { return h.conn == c; })) return;
  if (!sqlite3_get_autocommit(c->db())) return;  // inside a transaction already
  Stmt b = c->prepare(QStringLiteral("BEGIN"));
  if (!b.ok() || b.step() != SQLITE_DONE) return;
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

std::optional<ReadScope::Stamp> ReadScope::stamp(const StoreSession& session, const QString& path) const {
  const StoreSession::Handle h = session.handle(path);
  for (const Held& e : held_)
    if (e.conn && e.conn == h.conn && h.schema == QLatin1String("main")) return e.stamp;
  return std::nullopt;
}

std::optional<ReadScope::Stamp> ReadScope::unlockedStamp(const StoreSession& session, const QString& path) {
  const StoreSession::Handle h = session.handle(path);
  // A write transaction may hold changes of its own not yet counted.
  if (!h.conn || h.schema != QLatin1String("main") || sqlite3_txn_state(h.conn->db(), "main") == SQLITE_TXN_WRITE)
    return std::nullopt;
  const std::optional<long long> counter = changeCounter(*h.conn);
  if (!counter) return std::nullopt;
  return Stamp{h.conn->serial, *counter, 0};
}

ReadScope::~ReadScope() { letGo(held_); }

}  // namespace talomir::store
