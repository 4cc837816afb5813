#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include "data/TableRegistry.h"
#include "support/SourceScan.h"

using namespace talomir;

// Fields are named as text across the program ("ART:PrecioVenta", r.set(u"Stock")):
// a misspelt name ends the program when that line runs. These tests find one the
// day it is written, for every name the sources spell out.

namespace {

bool declares(const TableDecl& t, QStringView name) {
  return t.fieldIndex(name) >= 0 || t.keyIndex(name) >= 0 ||
         (t.hasMemo() && name.compare(t.memoName, Qt::CaseInsensitive) == 0);
}

}  // namespace

// "PRE:Name" as a whole literal: PRE is a table's prefix, Name one of its fields,
// keys or its memo. Literals with another prefix (GLO:, EVO:, ...) are no fields,
// and LOC: names a window's own variables as often as a town's fields.
TEST(FieldNames, EveryQualifiedNameInTheSourcesIsDeclared) {
  QHash<QString, std::vector<const TableDecl*>> byPrefix;
  for (const TableDecl* t : declaredTables()) byPrefix[t->prefix.toUpper()].push_back(t);
  byPrefix.remove(QStringLiteral("LOC"));
  static const QRegularExpression qualified(QStringLiteral(R"re("([A-Za-z]\w*):(\w+)")re"));
  int checked = 0;
  for (const auto& src : talomir::testing::programSources()) {
    for (auto it = qualified.globalMatch(src.text); it.hasNext();) {
      const auto m = it.next();
      const auto tables = byPrefix.value(m.captured(1).toUpper());
      if (tables.empty()) continue;
      ++checked;
      const QString bare = m.captured(2);
      const bool found = std::any_of(tables.begin(), tables.end(), [&](const TableDecl* t) { return declares(*t, bare); });
      EXPECT_TRUE(found) << src.path.toStdString() << ": " << m.captured(0).toStdString();
    }
  }
  EXPECT_GT(checked, 200);
}

// Bare names given to a record by name (r.i(u"Stock"), r.set(u"Precio", ...)): the
// record's table is not known here, so the name must be a field of some table.
TEST(FieldNames, EveryNameGivenToARecordIsAFieldOfSomeTable) {
  QSet<QString> fields;
  for (const TableDecl* t : declaredTables())
    for (const FieldDecl& f : t->fields) fields << f.name.toUpper();
  static const QRegularExpression byName(QStringLiteral(R"re((?:\.|->)(?:i|s|d|set)\(\s*u"(\w+)")re"));
  int checked = 0;
  for (const auto& src : talomir::testing::programSources()) {
    for (auto it = byName.globalMatch(src.text); it.hasNext(); ++checked) {
      const QString name = it.next().captured(1);
      EXPECT_TRUE(fields.contains(name.toUpper())) << src.path.toStdString() << ": u\"" << name.toStdString() << "\"";
    }
  }
  EXPECT_GT(checked, 200);
}
