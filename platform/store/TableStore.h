#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/store/Record.h"
#include "platform/store/Session.h"
#include "platform/store/TableDecl.h"

namespace talomir::store {

class TableEngine;
namespace pg {
class Params;
}

// Reads and writes a declared table through a session. Storage declaration = the
// declaration that shaped the file (for a second view: the viewed table's); rows
// are read into and written from records of the same layout. Reservation rows
// (auto-numbers being inserted) are never read.
class TableStore {
 public:
  TableStore(StoreSession& session, const TableDecl& storage, QString path);
  ~TableStore();
  TableStore(const TableStore&) = delete;
  TableStore& operator=(const TableStore&) = delete;
  const QString& path() const { return path_; }
  const TableDecl& decl() const { return *decl_; }

  Err read(long long position, Record& out);
  // First row (in key order) whose components of `key` equal those of `values`.
  Err fetch(int key, const Record& values, Record& out);
  // Adds the record; on a duplicate returns DuplicateKey with *dupKey set.
  Err insert(Record& r, int* dupKey = nullptr);
  // Adds a reservation row holding r's values and the next number of `key`
  // (highest present + 1), stores number, position and version into r. A number
  // beyond the field's range is never given (NumberingFull, nothing added).
  Err reserve(int key, Record& r, int* dupKey = nullptr);
  // The same numbering for a row stored at once (not a reservation), inside a
  // transaction that holds the file: one statement where reserve and update take four.
  Err insertNumbered(int key, Record& r, int* dupKey = nullptr);
  // Writes r over the row at r.position if its version is still r.version
  // (Changed otherwise, NoRecord when the row is gone); clears a reservation mark.
  // Derived fields keep their stored value unless `whole` (completing a reserved
  // row, which is the record's first real write).
  Err update(Record& r, int* dupKey = nullptr, bool whole = false);
  Err remove(long long position);
  Err removeReservation(long long position);
  long long version(long long position);  // -1 when gone

  // Key-ordered reads (keyset pagination over the key's index).
  struct Walk {
    int key = 0;
    bool reversed = false;       // the key's order read backwards
    int fixed = 0;               // leading components fixed to range's values
    const Record* range = nullptr;
    const Record* cursor = nullptr;  // start after this row (key values + position); null: range start
    long long cursorPosition = 0;
    bool inclusive = false;      // with a cursor: rows equal to its key values come too (locate)
    bool backward = false;       // read towards the start
    int limit = 64;
    // A further condition on the row's columns (parameters from ?101 on) and what binds them.
    QString condition;
    std::function<void(Stmt&)> bindCondition;
    // The same condition on the server: adds its values to a statement's parameters
    // and gives its text, numbered after the parameters already there.
    std::function<QString(pg::Params&)> serverCondition;
    // A filter index (ViewIndexes.h) that serves the condition in the key's order; used
    // when the file has it.
    QString index;
    // The fields leading that index (held equal by the condition) and what adds their
    // values to a server statement, as the fields' columns compare them: the server
    // bounds its read of the index by them too, so its planner sees the index serve
    // the order whatever values it plans for.
    std::vector<int> leading;
    std::function<void(pg::Params&)> serverLeading;
    // The fields read (one flag per field, then one for the memo); null: all of them.
    // The others are left blank in the rows given.
    const std::vector<bool>* columns = nullptr;
    // Tables left-joined to each row: the first live row (by position) of `table`
    // whose key `key` equals the row's `fields`. An engine that reads them in the
    // walk's own statement puts, for each row given, one record per join (in the
    // joined table's storage layout, cleared with position 0 when none) into
    // *joined; one that does not leaves *joined empty and the caller looks them up.
    struct Join {
      const TableStore* table = nullptr;
      int key = 0;
      std::vector<int> fields;
    };
    const std::vector<Join>* joins = nullptr;
    std::vector<Record>* joined = nullptr;
  };
  Err walk(const Walk& w, std::vector<Record>& out);
  // Number of rows whose link fields equal values (child look-up of the relations).
  // `src` may be a record of another table: its srcFields give the values.
  Err countWhere(const std::vector<int>& fields, const Record& src, const std::vector<int>& srcFields,
                 long long* count);
  // Rewrites fields of every row whose fields equal the old values.
  Err updateWhere(const std::vector<int>& fields, const Record& oldSrc, const Record& newSrc,
                  const std::vector<int>& srcFields, bool clear);
  Err deleteWhere(const std::vector<int>& fields, const Record& src, const std::vector<int>& srcFields);
  // Positions of every record in an order no key gives: `orderBy` is an SQL ORDER
  // BY over the table's columns, the position breaks ties. One statement that ends
  // here, so none stays open while the caller reads the rows. Driver when the
  // order cannot be prepared.
  Err positionsInOrder(const QString& orderBy, std::vector<long long>& out);

  QString lastErrorText() const;
  const TableEngine& engine() const { return *engine_; }

 private:
  std::unique_ptr<TableEngine> engine_;  // the SQLite file's or the server's
  QString path_;
  const TableDecl* decl_;
};

}  // namespace talomir::store
