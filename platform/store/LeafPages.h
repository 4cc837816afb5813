#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace talomir::store {

// The rows of a damaged file read straight from its table leaf pages, for when
// the pages above them are lost and SQLite cannot reach them any more. Pages on
// the file's free list are left out: what they hold was deleted.
struct LeafValue {
  enum Kind { Null, Integer, Real, Text, Blob } kind = Null;
  long long i = 0;
  double d = 0;
  QByteArray bytes;  // text as UTF-8, or a blob
};
struct LeafRow {
  long long rowid = 0;
  long long page = 0;
  std::vector<LeafValue> values;
};
// Calls `row` for every cell of every table leaf page whose record has `columns`
// values. Returns the number of pages read, -1 when the file cannot be opened.
long long readLeafRows(const QString& path, int columns, const std::function<void(const LeafRow&)>& row);

}  // namespace talomir::store
