/*
 * Moves records between one thread's buffer and a table's store, and turns store errors into
 * messages and results. Setup binds the buffer and reporter, then a counted open creates the table
 * object that reads, writes and walks need. Failures leave their code and text in shared fields,
 * which the reporting variants pick up after their silent Try counterparts. A reserved row and the
 * rows read ahead by a walk are state that spans calls, so writes, closes and new walks each
 * settle it first.
 */
#include "platform/tables/TableManager.h"

#include <QElapsedTimer>
#include <QThread>

#include "platform/tables/ErrorReporter.h"
#include "platform/upgrade/FileUpgrade.h"

namespace talomir {

// A failed operation passes the reporter's answer on as its result.

using namespace store;

namespace {
constexpr int kBatch = 64, kMaxBatch = 1024;  // a walk's reads grow while it goes on
constexpr int kMaxRangeBatch = 256;           // a range learned from the last one walked
constexpr int kLockRecover = 10;  // LOCKRECOVER: SQLite rolls back a stale hot journal itself
}  // namespace

TableManager::TableManager(const TableDecl& decl, StoreSession& session)
    : decl_(&decl), session_(&session), fileNameValue_(decl.label) {}

// A virtual call from a destructor runs this class's version, so a subclass that overrides Release
// must call its own from its own destructor.
TableManager::~TableManager() { Release(); }

// Only pointers are kept, so the buffer and the file name source must outlive the manager, whose
// last close may still touch the buffer. The open count is set to 0 without closing anything: call
// this while the file is closed.
void TableManager::Setup(Record* buffer, ErrorReporter* errors, TableManager* viewed, const QString* fileNameSource) {
  buffer_ = buffer;
  errors_ = errors ? errors : &ErrorReporter::shared();
  viewed_ = viewed;
  fileNameSource_ = fileNameSource;
  fileNameValue_ = decl_->label;
  initialized_ = false;
  opens_ = 0;
}

// Goes through Close for each counted open, so the last one also removes a pending reservation.
void TableManager::Release() {
  while (opens_ > 0) Close();
}

TableResult TableManager::UseFile(int useType) {
  if (useType != 5) UseFile(5);
  if (!initialized_) {
    // The name is looked for in this order: the own source, the viewed manager's source, the
    // viewed declaration, the own declaration.
    QString name = viewed_ ? viewed_->decl().fileName : decl_->fileName;
    if (fileNameSource_) name = *fileNameSource_;
    else if (viewed_ && viewed_->fileNameSource_) name = *viewed_->fileNameSource_;
    fileNameValue_ = name;
    path_ = resolveFileName(name);
    initialized_ = true;
  }
  return TableResult::Ok;
}

// A second view may number its keys differently from the table it views, so the label links the
// two. The store must be given the index returned here, never the view's own.
int TableManager::storageKey(int key) const {
  if (!viewed_) return key;
  return storageDecl().keyIndex(decl_->keys[key].label);
}

// Notes the error even when nothing is shown: message 0 is how the Try calls stay silent. The
// given text counts only when the code has no text of its own. With a message, the user's answer
// decides the result.
TableResult TableManager::reportError(int messageId, store::Err code, const QString& text) {
  lastError_ = code;
  QString t = ErrorReporter::errorText(code);
  lastErrorText_ = t.isEmpty() ? text : t;
  if (messageId <= 0) return TableResult::Failed;
  errors_->setErrorText(lastErrorText_);
  errors_->setFile(fileNameValue_);
  return resultOf(errors_->showMessage(messageId));
}

TableResult TableManager::reportReadError(store::Err code, const QString& text) {
  session_->failTransaction();
  if (code == Err::FileLocked) {
    (void)reportError(21, code, text);  // a notice: the answer is Fatal whatever it says
  } else {
    fileupg::recordBadFile(path_);
    (void)reportError(26, code, text);
  }
  return TableResult::Fatal;
}

// Only the first open touches the file; two opens need two closes. A failed first open leaves the
// count at 0, so the next call tries again from the beginning.
TableResult TableManager::Open() {
  UseFile(5);
  if (opens_ > 0) {
    ++opens_;
    return TableResult::Ok;
  }
  const TableResult rc = openFile();
  if (rc == TableResult::Ok) ++opens_;
  return rc;
}

TableResult TableManager::openFile() {
  // Runs only while the count is 0, so a change of the global never moves a file that is already
  // open.
  if (fileNameSource_ || (viewed_ && viewed_->fileNameSource_)) {  // the global's value now
    initialized_ = false;
    UseFile(5);
  }
  if (fileNameValue_.trimmed().isEmpty()) return reportError(26, Err::BadDeclaration, {});
  readOnly_ = false;
  const TableDecl& storage = storageDecl();
  // A file only busy (another station in a long write: a recomputation, a
  // conversion, a pack) is tried again until the lock time-out has passed; then
  // a notice and a failure: no read-only fallback, no end of the program.
  QElapsedTimer waited;
  waited.start();
  // True means try again. One clock serves opening and creating alike, so both together share a
  // single time-out; with 1000 ms and pauses of 50 ms that is about twenty repeats at most.
  auto stillBusy = [&](Err rc) {
    if (rc != Err::FileLocked || waited.elapsed() >= lockTimeoutMs()) return false;
    QThread::msleep(50);
    return true;
  };
  auto busyFailure = [&](const QString& text) {
    // An earlier pass may have switched to read-only before the file turned out busy, and a failed
    // open must not leave that behind.
    readOnly_ = false;
    return reportError(21, Err::FileLocked, text);
  };
  // Two passes (a created file is opened again); the read-only repeat of a pass is the third.
  for (int pass = 0; pass < 3; ++pass) {
    QString text;
    Err rc;
    do {
      // Each try starts with an empty text, so the message shown belongs to the last try alone.
      text.clear();
      rc = fileupg::ds_FileOpen(*session_, storage, path_, readOnly_, &text);
    } while (stillBusy(rc));  // "Recover=" LOCKRECOVER: the store clears a stale lock itself
    (void)kLockRecover;
    if (rc == Err::Ok) {
      table_ = std::make_unique<TableStore>(*session_, storage, path_);
      return TableResult::Ok;
    }
    if (rc == Err::FileLocked) return busyFailure(text);
    if (rc == Err::NotFound) {
      Err c;
      do {
        c = fileupg::createFile(storage, path_, &text);
      } while (stillBusy(c));
      if (c == Err::FileLocked) return busyFailure(text);
      if (c != Err::Ok) return reportError(12, c, text);
      // The new file is not used directly: the next pass opens it through the same checks as one
      // that was already there.
      continue;
    }
    // The test on readOnly_ makes this a single step down: a file refused even for reading falls
    // through to message 26.
    if (rc == Err::AccessDenied && !readOnly_) {  // really not writable: read-only after message 2
      readOnly_ = true;
      (void)reportError(2, rc, text);  // a notice: the file opens read-only
      continue;
    }
    if (rc == Err::KeysNeedRebuild) {
      (void)reportError(30, rc, text);  // a notice: the keys are rebuilt now
      Connection* c = session_->connection(path_);
      const Err r = c ? rebuildIndexes(*c, storage, &text) : Err::NotOpen;
      if (r == Err::FileLocked) {
        // The count is still 0 here, so Close would return at once; the session's connection has
        // to be closed directly.
        session_->close(path_);
        return busyFailure(text);
      }
      if (r != Err::Ok) {
        session_->close(path_);
        return reportError(29, r, text);
      }
      table_ = std::make_unique<TableStore>(*session_, storage, path_);
      return TableResult::Ok;
    }
    return reportError(26, rc, text);
  }
  // Reached when all three passes were spent on creating the file or stepping down to read-only
  // and none opened it.
  return reportError(26, Err::AccessDenied, {});
}

// The order matters: the reservation goes first, because its row can only be removed while table_
// exists, and the session lets go of the file last. An extra close with the count at 0 does
// nothing.
TableResult TableManager::Close() {
  if (opens_ == 0) return TableResult::Ok;
  if (--opens_ > 0) return TableResult::Ok;
  (void)CancelAutoIncrement();  // always Ok
  cursorInBatch_ = false;
  batch_.clear();
  table_.reset();
  session_->close(path_);
  readOnly_ = false;
  return TableResult::Ok;
}

// ---- new records -----------------------------------------------------------------

TableResult TableManager::PrimeRecord(bool suppressClear) {
  (void)CancelAutoIncrement();  // always Ok
  if (!suppressClear) buffer_->clear();
  // Defaults come after the clearing, which would wipe them, and before the numbering, which hands
  // the whole buffer to the store.
  PrimeFields();
  if (decl_->autoNumberKey() >= 0) return PrimeAutoNumber();
  return TableResult::Ok;
}

TableResult TableManager::TryPrimeAutoNumber() {
  int key = decl_->autoNumberKey();
  if (key < 0) return TableResult::Ok;
  // Message 0 shows nothing; the caller reads the reason from the last error.
  if (!table_) return reportError(0, Err::NotOpen, {});
  if (readOnly_) return reportError(0, Err::AccessDenied, {});
  (void)CancelAutoIncrement();  // always Ok
  int sk = storageKey(key);
  for (int attempt = 0; attempt < 3; ++attempt) {
    int dup = -1;
    const Err rc = table_->reserve(sk, *buffer_, &dup);
    if (rc == Err::Ok) {
      // The store leaves the reserved row's position in the buffer. Keeping it here lets a later
      // insert or delete recognise that row.
      reserved_ = buffer_->position;
      return TableResult::Ok;
    }
    lastError_ = rc;
    lastErrorText_ = ErrorReporter::errorText(rc);
    // dup is an index into the storage declaration's keys, so the description is taken from there
    // and not from the view.
    if (rc == Err::DuplicateKey && dup >= 0)
      lastErrorText_ += QStringLiteral(" (") + storageDecl().keys[dup].description + u')';
    if (rc == Err::NumberingFull) {
      lastErrorText_ += QStringLiteral(" (") + storageDecl().keys[sk].description + u')';
      break;  // trying again gives the same number
    }
  }
  return TableResult::Failed;
}

TableResult TableManager::PrimeAutoNumber() {
  // Each round makes up to three tries, and only Yes starts another one; any other answer gives up
  // without a number.
  for (;;) {
    if (TryPrimeAutoNumber() == TableResult::Ok) return TableResult::Ok;
    errors_->setErrorText(lastErrorText_);
    errors_->setFile(fileNameValue_);
    if (errors_->showMessage(35) != ErrorReporter::Answer::Yes) return TableResult::Failed;
  }
}

TableResult TableManager::CancelAutoIncrement() {
  // 0 stands for no reservation, so this can be called at any time, even twice in a row.
  if (reserved_ == 0) return TableResult::Ok;
  // A reservation that cannot be removed now is released by the file's maintenance.
  if (table_) (void)table_->removeReservation(reserved_);
  // The buffer must not go on pointing at a row that is gone, or a later update or delete would
  // address it.
  if (buffer_->position == reserved_) buffer_->position = 0;
  reserved_ = 0;
  return TableResult::Ok;
}

// ---- checks ---------------------------------------------------------------------------

TableResult TableManager::ValidateField(int field, bool report) {
  // Without a viewed table every field is accepted; subclasses add the real checks.
  if (!viewed_) return TableResult::Ok;
  // The viewed table's check reads its own buffer, so that buffer is lent for the call and
  // restored afterwards. Whatever the check changes in it is lost and does not come back to this
  // buffer.
  Record keep(viewed_->decl());
  keep.assignFrom(viewed_->buffer());
  viewed_->buffer().assignFrom(*buffer_);
  const TableResult rc = viewed_->ValidateField(field, report);
  viewed_->buffer().assignFrom(keep);
  return rc;
}

TableResult TableManager::ValidateRecord() {
  // The whole record is handed over at once, so the viewed table runs through its own fields in
  // its own order.
  if (viewed_) {
    Record keep(viewed_->decl());
    keep.assignFrom(viewed_->buffer());
    viewed_->buffer().assignFrom(*buffer_);
    const TableResult rc = viewed_->ValidateRecord();
    viewed_->buffer().assignFrom(keep);
    return rc;
  }
  for (int f = 0; f < int(decl_->fields.size()); ++f)
    if (TableResult rc = ValidateField(f, true); rc != TableResult::Ok) return rc;
  return TableResult::Ok;
}

// ---- writes -------------------------------------------------------------------------------

TableResult TableManager::dupMessage(int key, bool report) {
  lastError_ = Err::DuplicateKey;
  lastErrorText_ = ErrorReporter::errorText(Err::DuplicateKey);
  if (!report) return TableResult::Failed;
  // A key of -1 means the store did not say which key clashed, and the description stays empty.
  QString desc = key >= 0 ? storageDecl().keys[key].description : QString();
  errors_->setFile(fileNameValue_);
  return resultOf(errors_->showMessage(15, desc));
}

// Writes the buffer in one of three ways: into the row reserved earlier, into a row reserved now
// because the number is still 0, or as a plain insert with the number it already has. When report
// is false every failure stays silent.
TableResult TableManager::writeInsert(bool report) {
  if (!table_) return reportError(report ? 4 : 0, Err::NotOpen, {});
  if (readOnly_) return reportError(report ? 4 : 0, Err::AccessDenied, {});
  if (TableResult v = ValidateRecord(); v != TableResult::Ok) return v;
  if (TableResult v = PrepareWrite(); v != TableResult::Ok) return v;
  // Rows read ahead may no longer match the file after the write. The walk keeps its place, and
  // its next step reads again.
  dropBatch();
  int dup = -1;
  Err rc;
  int ak = decl_->autoNumberKey();
  if (reserved_ != 0 && buffer_->position == reserved_) {
    rc = table_->update(*buffer_, &dup, true);  // the reserved row becomes the record
    if (rc == Err::Ok) reserved_ = 0;
  } else {
    // The buffer may still carry the position of a record read before, while an insert must give a
    // new row.
    buffer_->position = 0;
    // The first part of the auto-number key is the field that decides: with 0 in it a number is
    // reserved now, with 57 the record goes in under 57.
    int kf = ak >= 0 ? decl_->fieldIndex(decl_->keys[ak].parts.front().field) : -1;
    if (kf >= 0 && buffer_->rawInt(kf) == 0) {
      rc = table_->reserve(storageKey(ak), *buffer_, &dup);  // numbered now
      if (rc == Err::Ok) {
        // Noted before the update, so that the row just reserved can be taken away if the update
        // fails, for example on a duplicate in another key.
        long long pos = buffer_->position;
        rc = table_->update(*buffer_, &dup, true);
        if (rc != Err::Ok) (void)table_->removeReservation(pos);  // left over: maintenance releases it
      }
    } else {
      rc = table_->insert(*buffer_, &dup);
    }
  }
  if (rc == Err::Ok) return TableResult::Ok;
  if (rc == Err::DuplicateKey) return dupMessage(dup, report);
  return reportError(report ? 4 : 0, rc, table_->lastErrorText());
}

TableResult TableManager::Insert() { return writeInsert(true); }
TableResult TableManager::TryInsert() { return writeInsert(false); }

TableResult TableManager::writeUpdate(bool report) {
  if (!table_) return reportError(report ? 28 : 0, Err::NotOpen, {});
  if (readOnly_) return reportError(report ? 28 : 0, Err::AccessDenied, {});
  if (TableResult v = ValidateRecord(); v != TableResult::Ok) return v;
  if (TableResult v = PrepareWrite(); v != TableResult::Ok) return v;
  dropBatch();
  int dup = -1;
  const Err rc = table_->update(*buffer_, &dup);
  if (rc == Err::Ok) return TableResult::Ok;
  if (rc == Err::DuplicateKey) return dupMessage(dup, report);
  if (rc == Err::Changed || rc == Err::NoRecord) {
    // Another station wrote or deleted it since we read it: show theirs, never
    // overwrite (a deleted row's position is never another row's).
    Record now(*decl_);
    // When the row was deleted there is nothing to read, and the buffer keeps what the user typed.
    if (table_->read(buffer_->position, now) == Err::Ok) buffer_->assignFrom(now);
    return reportError(report ? 8 : 0, rc, {});
  }
  return reportError(report ? 28 : 0, rc, table_->lastErrorText());
}

TableResult TableManager::Update() { return writeUpdate(true); }
TableResult TableManager::TryUpdate() { return writeUpdate(false); }

TableResult TableManager::TryDelete() {
  if (!table_) return reportError(0, Err::NotOpen, {});
  // Deleting a primed record just gives its reservation back. The test for 0 is needed because
  // reserved_ is 0 without a reservation: a buffer with no row would otherwise match it and the
  // delete would answer Ok.
  if (buffer_->position != 0 && buffer_->position == reserved_) return CancelAutoIncrement();
  if (readOnly_) return reportError(0, Err::AccessDenied, {});
  dropBatch();
  const Err rc = table_->remove(buffer_->position);
  if (rc == Err::Ok) return TableResult::Ok;
  return reportError(0, rc, table_->lastErrorText());
}

// The silent delete has already noted code and text; they are passed on to message 13, whose
// answer becomes the result.
TableResult TableManager::DeleteRecord() {
  const TableResult rc = TryDelete();
  if (rc != TableResult::Ok) return reportError(13, lastError_, lastErrorText_);
  return rc;
}

// ---- reads ----------------------------------------------------------------------------------

TableResult TableManager::TryFetch(int key) {
  if (!table_) return reportError(0, Err::NotOpen, {});
  // The row is read into a record of its own, so a failed read leaves the buffer and the key
  // values in it as they were.
  Record found(storageDecl());
  const Err rc = table_->fetch(storageKey(key), *buffer_, found);
  if (rc == Err::Ok) {
    buffer_->assignFrom(found);
    return TableResult::Ok;
  }
  // A missing row and a failed read give the same result here; only lastError_ being NoRecord
  // tells them apart, and Find and Fetch rely on that.
  lastError_ = rc;
  lastErrorText_ = ErrorReporter::errorText(rc);
  return TableResult::NotFound;
}

Lookup TableManager::Find(int key) {
  if (!table_) return Lookup::Failed;  // its open failed, and said so
  if (TryFetch(key) == TableResult::Ok) return Lookup::Found;
  if (lastError_ == Err::NoRecord) return Lookup::Missing;
  (void)reportReadError(lastError_, table_ ? table_->lastErrorText() : lastErrorText_);  // told; Failed says it
  return Lookup::Failed;
}

TableResult TableManager::Fetch(int key) {
  const TableResult rc = TryFetch(key);
  if (rc != TableResult::Ok && lastError_ != Err::NoRecord) return reportError(1, lastError_, lastErrorText_);
  return rc;
}

// Works as TryFetch does, but by row position, so the buffer's key values play no part.
TableResult TableManager::TryReget(long long position) {
  if (!table_) return reportError(0, Err::NotOpen, {});
  Record found(storageDecl());
  const Err rc = table_->read(position, found);
  if (rc == Err::Ok) {
    buffer_->assignFrom(found);
    return TableResult::Ok;
  }
  lastError_ = rc;
  lastErrorText_ = ErrorReporter::errorText(rc);
  return TableResult::NotFound;
}

TableResult TableManager::Reget(long long position) {
  const TableResult rc = TryReget(position);
  if (rc != TableResult::Ok && lastError_ != Err::NoRecord) return reportError(1, lastError_, lastErrorText_);
  return rc;
}

// Reads nothing, it only sets up the next walk. Range and start are copied from the buffer now,
// because each step overwrites the buffer and would otherwise shift them.
void TableManager::SetOrder(int key, bool fromBuffer, bool reversed, int rangeComponents) {
  walkKey_ = storageKey(key);
  walkReversed_ = reversed;
  walkFixed_ = rangeComponents;
  walkRange_.reset();
  walkCursor_.reset();
  if (rangeComponents > 0) {
    walkRange_ = std::make_unique<Record>(*decl_);
    walkRange_->assignFrom(*buffer_);
  }
  if (fromBuffer) {
    walkCursor_ = std::make_unique<Record>(*decl_);
    walkCursor_->assignFrom(*buffer_);
  }
  // The start is given by key values alone, with no row yet, and is inclusive: a row with exactly
  // these values comes first.
  walkCursorPos_ = 0;
  walkInclusive_ = fromBuffer;
  // Only a range walked from its first row can be measured; starting at the buffer's values would
  // count just a part of it.
  walkFromStart_ = !fromBuffer && rangeComponents > 0;
  walkRows_ = 0;
  // The old rows are cleared directly and not through dropBatch, which would carry the former
  // walk's place over into the new cursor.
  cursorInBatch_ = false;
  batch_.clear();
}

Step TableManager::walk(bool backward) {
  if (!table_ || walkKey_ < 0) {
    (void)reportError(0, Err::NotOpen, {});  // shows nothing; Failed says it
    return Step::Failed;
  }
  // With 10 rows and a batch of 64, the first read returns 10 and counts as short, so the eleventh
  // step ends here without touching the file.
  if (batchShort_ && batchBackward_ == backward && !batch_.empty() && batchIndex_ >= batch_.size()) {
    // The last read came back short: the range ended there, no need to ask again.
    dropBatch();
    batchShort_ = false;
    return Step::End;
  }
  // A new read is needed at the start, when the batch is used up, or when the direction turns,
  // since the rows read ahead lie on the wrong side.
  if (batch_.empty() || batchIndex_ >= batch_.size() || batchBackward_ != backward) {
    // Same way again after a whole batch: a long loop, read more at once.
    const bool continuing = !batch_.empty() && batchIndex_ >= batch_.size() && batchBackward_ == backward;
    dropBatch();
    TableStore::Walk w;
    w.key = walkKey_;
    w.reversed = walkReversed_;
    w.fixed = walkFixed_;
    w.range = walkRange_.get();
    w.cursor = walkCursor_.get();
    w.cursorPosition = walkCursorPos_;
    w.inclusive = walkInclusive_;
    w.backward = backward;
    // Doubles with each whole batch used up: 64, 128, 256, 512, then 1024 for the rest. A turn or
    // a write in between starts again from the first size.
    batchSize_ = continuing ? std::min(batchSize_ * 2, kMaxBatch) : firstBatch();
    w.limit = batchSize_;
    const Err rc = table_->walk(w, batch_);
    if (rc != Err::Ok) {
      // Rows that arrived before the error are not handed out; the walk's place stays at the last
      // row given.
      batch_.clear();
      (void)reportReadError(rc, table_->lastErrorText());  // told; Failed says it
      return Step::Failed;
    }
    batchIndex_ = 0;
    // Before any row was read, batchBackward_ is left from an earlier walk and says nothing about
    // a turn, hence the test on walkRows_.
    if (batchBackward_ != backward && walkRows_ > 0) walkFromStart_ = false;  // turned: no longer one range's count
    batchBackward_ = backward;
    batchShort_ = batch_.size() < size_t(batchSize_);
    walkRows_ += int(batch_.size());
    if (walkFromStart_ && batchShort_) {
      // The whole range is read: the next one on this key starts with a batch it
      // would fit in (one row more, so a batch that comes back short ends it).
      if (rangeBatch_.size() <= size_t(walkKey_)) rangeBatch_.resize(walkKey_ + 1, kBatch);
      // A range of 200 rows is read as 64, 128 and 8, and the next one asks for 201 at once. 10
      // rows still give 64, and 300 rows are held at 256.
      rangeBatch_[walkKey_] = std::clamp(walkRows_ + 1, kBatch, kMaxRangeBatch);
      walkFromStart_ = false;
    }
    // Happens when the rows ran out exactly at a batch's edge, as with 64 rows and a batch of 64:
    // only this further read shows the end.
    if (batch_.empty()) return Step::End;
  }
  const Record& row = batch_[batchIndex_++];
  buffer_->assignFrom(row);
  // The position is noted at once, while the key values stay in the batch until dropBatch copies
  // them. The store needs both from the same row to go on after it.
  walkCursorPos_ = row.position;
  walkInclusive_ = false;
  cursorInBatch_ = true;  // copied out only when the batch goes
  return Step::Row;
}

// Learned sizes apply to ranged walks only; a key that has none yet starts with kBatch.
int TableManager::firstBatch() const {
  if (walkFixed_ <= 0 || size_t(walkKey_) >= rangeBatch_.size()) return kBatch;
  return rangeBatch_[walkKey_];
}

void TableManager::dropBatch() {
  // batchIndex_ is one past the row last handed out. After two steps forward the cursor becomes
  // batch_[1], so a step back gives the first row and not the last one read ahead.
  if (cursorInBatch_ && batchIndex_ > 0 && batchIndex_ <= batch_.size()) {
    if (!walkCursor_) walkCursor_ = std::make_unique<Record>(*decl_);
    walkCursor_->assignFrom(batch_[batchIndex_ - 1]);
  }
  cursorInBatch_ = false;
  batch_.clear();
}

TableResult resultOf(ErrorReporter::Answer answer) {
  switch (answer) {
    case ErrorReporter::Answer::Yes: return TableResult::Ok;
    case ErrorReporter::Answer::Stopped: return TableResult::Fatal;
    case ErrorReporter::Answer::No: return TableResult::Cancelled;
    case ErrorReporter::Answer::Noticed: break;
  }
  return TableResult::Failed;
}

Step TableManager::Next() { return walk(false); }
Step TableManager::Previous() { return walk(true); }

}  // namespace talomir
