/*
 * Gives callers one table interface over two kinds of storage. The engine is chosen once, when the
 * store is constructed, and stays the same for the store's life; after that each operation goes
 * straight to it, and its result and error code come back unchanged. The store keeps a pointer to
 * the storage declaration, not a copy, so the declaration must outlive it.
 */
#include "platform/store/TableStore.h"

#include "platform/store/TableEngine.h"
#include "platform/store/postgres/PgTable.h"
#include "platform/store/sqlite/SqliteTable.h"

namespace talomir::store {

namespace {
// A null answer from serverFor means no server holds this path, and the table is then read from
// its SQLite file. The constructor calls this before it moves path into path_, because engine_ is
// declared first; swapping those members would hand over an emptied path.
std::unique_ptr<TableEngine> engineFor(StoreSession& session, const TableDecl& storage, const QString& path) {
  if (pg::Session* server = session.serverFor(path)) return std::make_unique<pg::Table>(*server, storage, path);
  return std::make_unique<SqliteTable>(session, storage, path);
}
}  // namespace

// The engine is the one that holds the table for the session: the server when the
// session opened it there, else its file.
TableStore::TableStore(StoreSession& session, const TableDecl& storage, QString path)
    : engine_(engineFor(session, storage, path)), path_(std::move(path)), decl_(&storage) {}

// Defined here, where TableEngine is complete: the header only forward-declares it, and unique_ptr
// needs the full type to delete it.
TableStore::~TableStore() = default;

Err TableStore::read(long long position, Record& out) { return engine_->read(position, out); }
Err TableStore::fetch(int key, const Record& values, Record& out) { return engine_->fetch(key, values, out); }
// dupKey may be null, its default in the header, and is passed on as it is.
Err TableStore::insert(Record& r, int* dupKey) { return engine_->insert(r, dupKey); }
Err TableStore::reserve(int key, Record& r, int* dupKey) { return engine_->reserve(key, r, dupKey); }
Err TableStore::insertNumbered(int key, Record& r, int* dupKey) { return engine_->insertNumbered(key, r, dupKey); }
Err TableStore::update(Record& r, int* dupKey, bool whole) { return engine_->update(r, dupKey, whole); }
Err TableStore::remove(long long position) { return engine_->remove(position); }
Err TableStore::removeReservation(long long position) { return engine_->removeReservation(position); }
long long TableStore::version(long long position) { return engine_->version(position); }
Err TableStore::walk(const Walk& w, std::vector<Record>& out) { return engine_->walk(w, out); }
Err TableStore::countWhere(const std::vector<int>& fields, const Record& src, const std::vector<int>& srcFields,
                           long long* count) {
  return engine_->countWhere(fields, src, srcFields, count);
}
Err TableStore::updateWhere(const std::vector<int>& fields, const Record& oldSrc, const Record& newSrc,
                            const std::vector<int>& srcFields, bool clear) {
  return engine_->updateWhere(fields, oldSrc, newSrc, srcFields, clear);
}
Err TableStore::deleteWhere(const std::vector<int>& fields, const Record& src, const std::vector<int>& srcFields) {
  return engine_->deleteWhere(fields, src, srcFields);
}
Err TableStore::positionsInOrder(const QString& orderBy, std::vector<long long>& out) {
  return engine_->positionsInOrder(orderBy, out);
}
QString TableStore::lastErrorText() const { return engine_->lastErrorText(); }

}  // namespace talomir::store
