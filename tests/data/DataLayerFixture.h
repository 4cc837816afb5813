#pragma once
// A fresh data folder with one Thread on it, and every message box answered and
// recorded through the message hook.
#include <QStringList>
#include <functional>

#include "data/Thread.h"
#include "support/MessageLog.h"
#include "support/ReadBack.h"
#include "support/TestFolder.h"

namespace talomir::testing {

struct DataFolder {
  TestFolder folder;
  MessageLog messages;
  Thread thread;

  // Opens the group of `label` (every table related to it).
  TableResult openGroup(const char16_t* label) {
    TableRelations& r = thread.relations(label);
    r.EnableOpenRelated();
    return r.Open();
  }
  // A new record: primed (defaults, number), filled, added.
  TableResult add(const char16_t* label, const std::function<void(Record&)>& fill) {
    TableManager& m = thread.access(label);
    if (TableResult rc = m.PrimeRecord(); rc != TableResult::Ok) return rc;
    fill(thread.buffer(label));
    return m.Insert();
  }
  // The row whose key `key` (label such as "LOC01") equals the values `fill` sets.
  TableResult fetch(const char16_t* label, const char* key, const std::function<void(Record&)>& fill) {
    Record& b = thread.buffer(label);
    b.clear();
    fill(b);
    TableManager& m = thread.access(label);
    return m.TryFetch(m.decl().keyIndex(QString::fromLatin1(key)));
  }
  // Rows of a table in its first key's order, each as the text `show` makes of it.
  QStringList rows(const char16_t* label, const std::function<QString(const Record&)>& show) {
    QStringList out;
    for (const Record& r : readback::rows(thread, QString::fromUtf16(label))) out << show(r);
    return out;
  }
};

}  // namespace talomir::testing
