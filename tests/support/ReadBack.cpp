/*
 * Reads go through the thread's own table manager, so one helper wraps them: it opens the table if
 * it was closed, saves the record buffer, runs the caller's lambda, then restores both. Results
 * are copied into records of their own before the buffer is put back. The overloads without a
 * thread build a temporary one and pass it on.
 */
#include "support/ReadBack.h"

#include "data/Thread.h"

namespace talomir::readback {

namespace {

// Runs `read` on `table`'s manager, opened for it when closed, and puts the
// buffer back afterwards. False when the table does not open.
bool reading(Thread& t, const QString& table, const std::function<void(TableManager&)>& read) {
  TableManager& m = t.access(table);
  const bool opened = !m.isOpen();
  if (opened && m.Open() != TableResult::Ok) return false;
  Record saved(m.buffer().decl());
  saved.assignFrom(m.buffer());
  read(m);
  m.buffer().assignFrom(saved);
  if (opened) m.Close();
  return true;
}

}  // namespace

std::optional<Record> fetch(Thread& t, const QString& table, int key, const Fill& fill) {
  std::optional<Record> out;
  reading(t, table, [&](TableManager& m) {
    m.buffer().clear();
    fill(m.buffer());
    // Any result but Ok leaves `out` empty, as does a table that does not open, because the lambda
    // then never runs.
    if (m.TryFetch(key) != TableResult::Ok) return;
    out.emplace(m.buffer().decl());
    out->assignFrom(m.buffer());
  });
  return out;
}

std::optional<Record> fetch(Thread& t, const QString& table, const char* keyName, const Fill& fill) {
  return fetch(t, table, t.access(table).decl().keyIndex(QString::fromLatin1(keyName)), fill);
}

std::vector<Record> rows(Thread& t, const QString& table, int key) {
  std::vector<Record> out;
  reading(t, table, [&](TableManager& m) {
    m.SetOrder(key);
    while (m.Next() == Step::Row) {
      out.emplace_back(m.buffer().decl());
      out.back().assignFrom(m.buffer());
    }
  });
  return out;
}

std::vector<Record> rows(const QString& table, int key) {
  Thread own;
  return rows(own, table, key);
}

long long rowCount(Thread& t, const QString& table) {
  long long n = 0;
  // Tells a walk that reached the end from one that stopped on any other step, so a partial count
  // comes back as -1.
  bool whole = false;
  if (!reading(t, table, [&](TableManager& m) {
        m.SetOrder(0);
        Step paso;
        while ((paso = m.Next()) == Step::Row) ++n;
        whole = paso == Step::End;
      }) ||
      !whole)
    return -1;
  return n;
}

long long rowCount(const QString& table) {
  Thread own;
  return rowCount(own, table);
}

}  // namespace talomir::readback
