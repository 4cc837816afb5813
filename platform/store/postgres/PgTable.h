#pragma once
#include <QHash>
#include <QSet>
#include <QString>

#include "platform/store/TableEngine.h"
#include "platform/store/postgres/PgSession.h"

namespace talomir::store::pg {

// The name of the lock under which a table's key is numbered: whoever takes the
// next number (highest + 1) of that key holds it while counting.
QString numberingLock(const QString& path, int key);

// A table kept on the server. Text fields carry a sort key beside them, which
// every key order and every comparison of text reads, so rows order and match as
// they do in the files.
class Table final : public TableEngine {
 public:
  Table(Session& session, const TableDecl& storage, const QString& path);

  Err read(long long position, Record& out) override;
  Err fetch(int key, const Record& values, Record& out) override;
  Err insert(Record& r, int* dupKey) override;
  Err reserve(int key, Record& r, int* dupKey) override;
  Err insertNumbered(int key, Record& r, int* dupKey) override;
  Err update(Record& r, int* dupKey, bool whole) override;
  Err remove(long long position) override;
  Err removeReservation(long long position) override;
  long long version(long long position) override;
  Err walk(const Walk& w, std::vector<Record>& out) override;
  Err countWhere(const std::vector<int>& fields, const Record& src, const std::vector<int>& srcFields,
                 long long* count) override;
  Err updateWhere(const std::vector<int>& fields, const Record& oldSrc, const Record& newSrc,
                  const std::vector<int>& srcFields, bool clear) override;
  Err deleteWhere(const std::vector<int>& fields, const Record& src, const std::vector<int>& srcFields) override;
  Err positionsInOrder(const QString& orderBy, std::vector<long long>& out) override;
  QString lastErrorText() const override { return lastError_; }

 private:
  bool isText(int f) const { return decl_->fields[f].type == FieldType::String; }
  // The column a key or a comparison reads for a field: its sort key when text.
  QString keyColumn(int f) const;
  void addField(Params& p, const Record& r, int f) const;     // the value as stored
  void addRow(Params& p, const Record& r, int skip = -1, bool derived = true) const;
  void addKeyValue(Params& p, const Record& r, int f) const;  // as keyColumn compares it
  void addConverted(Params& p, int field, const Record& src, int srcField, bool asKey) const;
  QString selectOf(const std::vector<bool>* columns) const;
  void readRow(const Result& res, int row, Record& out, const std::vector<bool>* columns = nullptr,
               int first = 0) const;
  // The walk's joins as LEFT JOINs of its own statement: the select list's and the
  // FROM clause's additions, and the joined tables in order; empty when one of
  // them cannot be read there (another engine or session, a key the row's fields
  // do not match as the look-up would).
  struct Joins {
    QString columns, from;
    std::vector<const Table*> tables;
  };
  Joins joinsOf(const Walk& w) const;
  QString numberedInsert(int key, const Record& r, bool live, Params& p, int* kf) const;
  QString numberingLockStatement(int key) const;
  // What a numbered insert answered, into r (number, position, version).
  Err numbered(const Result& res, int kf, Record& r, int* dupKey, bool live);
  Err readOne(const Result& res, Record& out);
  Err fail(const Result& res);
  Err notOpen();
  int findDuplicate(const Record& r);
  QString equalities(const std::vector<int>& fields, int firstParam) const;
  QString serverOrder(const QString& orderBy) const;

  Session* session_;
  const TableDecl* decl_;
  QString table_;  // quoted
  QString path_;
  QString select_, insert_, read_;
  // Statement texts built on first use: an update's (derived fields left out, or
  // not) and a numbered insert's (by key, reservation or record).
  QString updateText_[2];
  mutable QHash<int, QString> numberedText_, lockText_;
  QHash<int, QString> fetchText_;  // a keyed read's, by key
  // Positions this table reserved, and those of them an update made records,
  // with the session's transaction that did it.
  QSet<long long> reservedHere_;
  QHash<long long, long long> madeLive_;
  QString lastError_;
};

}  // namespace talomir::store::pg
