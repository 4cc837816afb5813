#pragma once
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/store/Record.h"
#include "platform/store/Store.h"
#include "platform/store/TableDecl.h"
#include "platform/tables/ErrorReporter.h"

namespace talomir {

// One step of a walk along a key: a row read into the buffer, the end of the
// rows, or a read that failed (already reported: the file is damaged or held).
// A failed read is never the end of the data, so a loop must tell all three apart.
enum class [[nodiscard]] Step { Row, End, Failed };

// A keyed read of one row: found, no such row, or a read that failed (reported).
enum class [[nodiscard]] Lookup { Found, Missing, Failed };

// What the table layer's operations answer (TableManager, TableRelations), named
// for what they tell the caller. A family of its own, apart from the store's codes
// (store::Err) and the reporter's answers: nothing converts between them, and an
// answer that is dropped does not build.
enum class TableResult : int {
  Ok = 0,         // done: opened, found, read, written, deleted
  Fatal = 3,      // a file could not be opened, created, read or repaired (already shown)
  Cancelled = 4,  // the user answered No or abandoned the operation
  Failed = 5,     // failed or refused (shown unless a Try... call)
  NotFound = Failed,  // TryFetch, Fetch, Reget: no such record
  Refused = Failed,   // TableRelations: a referential rule refused the change
};

// A message's answer as the result of the operation that showed it: Yes goes on,
// No is the user's cancel, a fatal message is Fatal, a notice leaves it Failed.
TableResult resultOf(ErrorReporter::Answer answer);

// The file manager of one table in one Thread: opens its file (created when
// missing, upgraded, read-only after message 2 when it cannot be written; a file
// another station keeps busy past the lock time-out fails the open with notice
// 21, nothing fatal), reads
// and writes the thread's record buffer, numbers new records and walks keys.
// Results: TableResult (Ok; Failed or NotFound; Cancelled by the user; Fatal for
// a file that cannot be opened or read, reported through the ErrorReporter); a
// walk answers a Step, Find a Lookup.
// Subclasses give a table its defaults (PrimeFields) and field checks (ValidateField).
class TableManager {
 public:
  TableManager(const TableDecl& decl, store::StoreSession& session);
  virtual ~TableManager();
  TableManager(const TableManager&) = delete;
  TableManager& operator=(const TableManager&) = delete;

  // Binds the buffer and the reporter. `viewed`: for a second view, the viewed
  // table's manager (same file, field checks passed there). `fileNameSource`: the
  // global whose value is the file name at open time (scratch table).
  void Setup(Record* buffer, ErrorReporter* errors, TableManager* viewed = nullptr,
             const QString* fileNameSource = nullptr);
  virtual void Release();  // closes the file whatever the count, drops a pending reservation
  // Use type 5 initialises once (file name, keys); other types initialise first.
  TableResult UseFile(int useType = 5);

  [[nodiscard]] TableResult Open();   // counted; Ok opened (possibly read-only), else a failure level
  TableResult Close();  // the file really closes at the last close
  bool isOpen() const { return opens_ > 0; }
  int openCount() const { return opens_; }
  bool readOnly() const { return readOnly_; }

  // --- new records
  [[nodiscard]] TableResult PrimeRecord(bool suppressClear = false);  // clear, PrimeFields, auto-number
  [[nodiscard]] TableResult PrimeAutoNumber();                        // asks message 35 after three failed tries
  [[nodiscard]] TableResult TryPrimeAutoNumber();                     // three tries, no question
  TableResult CancelAutoIncrement();                    // deletes the reserved row of a primed record
  long long reservedPosition() const { return reserved_; }

  // --- writes of the buffer (fields validated first, in field order)
  [[nodiscard]] TableResult Insert();  // messages on failure (15 duplicate naming the key's description)
  [[nodiscard]] TableResult TryInsert();
  [[nodiscard]] TableResult Update();  // 7/8 when changed by another station since read (buffer refreshed)
  [[nodiscard]] TableResult TryUpdate();
  [[nodiscard]] TableResult DeleteRecord();  // raw delete of the buffer's row (no referential rules)
  [[nodiscard]] TableResult TryDelete();

  // --- reads into the buffer
  [[nodiscard]] TableResult TryFetch(int key);  // key values from the buffer: Ok found, NotFound (also on a read error)
  // As TryFetch, but a read that fails is reported as a damaged file and told apart
  // from a missing row: what loops use for the rows they join by hand.
  Lookup Find(int key);
  [[nodiscard]] TableResult Fetch(int key);     // and message 1 on a read error
  [[nodiscard]] TableResult TryReget(long long position);
  [[nodiscard]] TableResult Reget(long long position);

  // Ordered walk: key order (ascending/descending components honoured, reversed
  // reads the other way), optional range (leading components fixed to the
  // buffer's values now), optional start at the buffer's key values.
  void SetOrder(int key, bool fromBuffer = false, bool reversed = false, int rangeComponents = 0);
  Step Next();      // Row read into the buffer, End, Failed (reported)
  Step Previous();  // the same towards the start

  // --- hooks for the per-table subclasses
  virtual void PrimeFields() {}
  // 0 accepted, else the failure level (the message shown when report is set).
  // A second view passes the check to the viewed table with the record copied there.
  [[nodiscard]] virtual TableResult ValidateField(int field, bool report = true);
  [[nodiscard]] TableResult ValidateRecord();  // every field in order, stopping at the first failure
  // Runs after the checks, just before the buffer is added or written: a table may
  // turn a value into its stored form (a typed password into its hash). Ok goes on.
  [[nodiscard]] virtual TableResult PrepareWrite() { return TableResult::Ok; }

  // --- access
  const TableDecl& decl() const { return *decl_; }
  const TableDecl& storageDecl() const { return viewed_ ? viewed_->storageDecl() : *decl_; }
  Record& buffer() { return *buffer_; }
  ErrorReporter& errors() { return *errors_; }
  store::StoreSession& session() { return *session_; }
  TableManager* viewed() const { return viewed_; }
  // FILENAMEVALUE: the label until first use, then the file's name (shown as %File).
  QString fileName() const { return fileNameValue_; }
  QString filePath() const { return path_; }  // full path once initialised
  store::TableStore* table() { return table_.get(); }  // once open
  int storageKey(int key) const;  // index of the storage declaration's key of the same label
  store::Err lastError() const { return lastError_; }
  QString lastErrorText() const { return lastErrorText_; }
  // A read of this file that failed part way is never the end of its data: a file
  // held past the lock time-out is notice 21, anything else a damaged file (message
  // 26, marked for the maintenance window of the next start). A transaction of this
  // session then cannot commit, so nothing is written from part of a table.
  // Returns Fatal.
  TableResult reportReadError(store::Err code, const QString& text);

 protected:
  [[nodiscard]] TableResult reportError(int messageId, store::Err code, const QString& text);

 private:
  [[nodiscard]] TableResult openFile();
  [[nodiscard]] TableResult writeInsert(bool report);
  [[nodiscard]] TableResult writeUpdate(bool report);
  [[nodiscard]] TableResult dupMessage(int storageKeyIndex, bool report);
  Step walk(bool backward);
  void dropBatch();  // keeps the walk's place, then forgets the rows read ahead

  const TableDecl* decl_;
  store::StoreSession* session_;
  Record* buffer_ = nullptr;
  ErrorReporter* errors_ = nullptr;
  TableManager* viewed_ = nullptr;
  const QString* fileNameSource_ = nullptr;
  QString fileNameValue_;
  QString path_;
  bool initialized_ = false;
  int opens_ = 0;
  bool readOnly_ = false;
  long long reserved_ = 0;
  std::unique_ptr<store::TableStore> table_;
  store::Err lastError_ = store::Err::Ok;
  QString lastErrorText_;

  // Walk state.
  int walkKey_ = -1;
  bool walkReversed_ = false;
  int walkFixed_ = 0;
  std::unique_ptr<Record> walkRange_, walkCursor_;
  long long walkCursorPos_ = 0;
  bool walkInclusive_ = false;
  std::vector<Record> batch_;
  size_t batchIndex_ = 0;
  bool batchBackward_ = false;
  bool batchShort_ = false;
  int batchSize_ = 0;
  bool cursorInBatch_ = false;  // the walk's place is batch_[batchIndex_ - 1]
  // Ranged walks of a key read their whole range as one batch when the last range
  // walked on it from its start fitted one (a few hundred rows at most): the file's
  // lock is then taken once per range rather than once per batch.
  bool walkFromStart_ = false;
  int walkRows_ = 0;
  std::vector<int> rangeBatch_;  // by key: the first batch of a ranged walk
  int firstBatch() const;
};

}  // namespace talomir
