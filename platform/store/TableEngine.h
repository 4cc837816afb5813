#pragma once
#include <vector>

#include "platform/store/TableStore.h"

namespace talomir::store {

// What a TableStore asks of the engine that keeps its rows: the SQLite files
// (sqlite/) or a PostgreSQL database (postgres/). Each operation means what the
// TableStore's of the same name promises.
class TableEngine {
 public:
  using Walk = TableStore::Walk;
  virtual ~TableEngine() = default;

  virtual Err read(long long position, Record& out) = 0;
  virtual Err fetch(int key, const Record& values, Record& out) = 0;
  virtual Err insert(Record& r, int* dupKey) = 0;
  virtual Err reserve(int key, Record& r, int* dupKey) = 0;
  virtual Err insertNumbered(int key, Record& r, int* dupKey) = 0;
  virtual Err update(Record& r, int* dupKey, bool whole) = 0;
  virtual Err remove(long long position) = 0;
  virtual Err removeReservation(long long position) = 0;
  virtual long long version(long long position) = 0;
  virtual Err walk(const Walk& w, std::vector<Record>& out) = 0;
  virtual Err countWhere(const std::vector<int>& fields, const Record& src, const std::vector<int>& srcFields,
                         long long* count) = 0;
  virtual Err updateWhere(const std::vector<int>& fields, const Record& oldSrc, const Record& newSrc,
                          const std::vector<int>& srcFields, bool clear) = 0;
  virtual Err deleteWhere(const std::vector<int>& fields, const Record& src, const std::vector<int>& srcFields) = 0;
  virtual Err positionsInOrder(const QString& orderBy, std::vector<long long>& out) = 0;
  virtual QString lastErrorText() const = 0;
};

}  // namespace talomir::store
