// Damage as a failing disk leaves it: one page of a table's rows overwritten with
// zeros, the rest of the file intact.
#pragma once
#include <QFile>
#include <memory>
#include <vector>

#include "platform/store/Store.h"

namespace talomir::testing {

// The pages holding `table`'s rows in the file at `path`, in the table's order.
inline std::vector<long long> rowPages(const QString& path, const QString& table) {
  std::vector<long long> pages;
  std::unique_ptr<store::Connection> c;
  if (store::openConnection(path, true, false, c, nullptr) != store::Err::Ok) return pages;
  store::Stmt s =
      c->prepare(QStringLiteral("SELECT pageno FROM dbstat WHERE name = ?1 AND pagetype = 'leaf' ORDER BY path"));
  s.bind(1, table);
  while (s.step() == 100 /* SQLITE_ROW */) pages.push_back(s.colInt(0));
  return pages;
}

// Zeroes page `page` (the first is 1) of a file no connection holds.
inline bool zeroPage(const QString& path, long long page) {
  QFile f(path);
  if (!f.open(QIODevice::ReadWrite)) return false;
  const QByteArray header = f.read(18);
  int size = (quint8(header[16]) << 8) | quint8(header[17]);
  if (size == 1) size = 65536;
  if (!f.seek((page - 1) * size)) return false;
  return f.write(QByteArray(size, '\0')) == size;
}

}  // namespace talomir::testing
