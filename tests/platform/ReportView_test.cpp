#include "StoreFixture.h"

#include "platform/reports/ReportView.h"

using namespace talomir;
using namespace talomir::testing;

namespace {

// Every row the view reads: the main row's name and the joined title, as the
// buffers hold them after each read.
QStringList readAll(ReportView& v, const Record& items, const Record& groups) {
  QStringList out;
  QString error;
  ReadResult rc;
  while ((rc = v.next(&error)) == ReadResult::Good) out << items.s(u"Nombre") + u'/' + groups.s(u"Titulo");
  EXPECT_EQ(rc, ReadResult::NoMoreRecords) << qPrintable(error);
  return out;
}
}  // namespace

using ReportViews = StoreTest;
class ReportViewsEngines : public StoreEngines {};
STORE_ENGINES(ReportViewsEngines);

// Rows in key order, more than one batch of them; a filter over the main table,
// a joined table and the report's own values bound by name; a range.
TEST_F(ReportViews, FiltersWithBoundNamesJoinsAndRanges) {
  Station items(itemsDecl()), groups(groupsDecl());
  ASSERT_EQ(items.manager.Open(), TableResult::Ok);
  ASSERT_EQ(groups.manager.Open(), TableResult::Ok);
  for (int i = 0; i < 70; ++i)  // more than one batch of reads
    ASSERT_EQ(insertItem(items.manager, qPrintable(QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0'))), i % 3), TableResult::Ok);
  groups.buffer.clear();
  groups.buffer.set(u"Grupo", 1);
  groups.buffer.set(u"Titulo", "uno");
  ASSERT_EQ(groups.manager.Insert(), TableResult::Ok);

  ReportView v(items.manager);
  v.setOrder(u"ITM02");
  v.addJoin(groups.manager, u"GRP01", {QStringLiteral("Grupo")});
  EXPECT_EQ(readAll(v, items.buffer, groups.buffer).size(), 70);

  int grupo = 1;
  v.bind(QStringLiteral("GrupoElegido"), [&] { return Value::integer(grupo); });
  QString error;
  ASSERT_TRUE(v.setFilter(QStringLiteral("ITM:Grupo = GrupoElegido AND GRP:Titulo = 'uno'"), &error));
  QStringList rows = readAll(v, items.buffer, groups.buffer);
  ASSERT_EQ(rows.size(), 23);
  EXPECT_EQ(rows.first(), QStringLiteral("n001/uno"));
  EXPECT_EQ(rows.last(), QStringLiteral("n067/uno"));

  // The bound value is read when the rows are: another group, no joined title.
  grupo = 2;
  ASSERT_TRUE(v.setFilter(QStringLiteral("ITM:Grupo = GrupoElegido"), &error));
  rows = readAll(v, items.buffer, groups.buffer);
  ASSERT_EQ(rows.size(), 23);
  EXPECT_EQ(rows.first(), QStringLiteral("n002/"));

  // A condition in code and a range on the order key.
  v.addCondition([](const ViewRow& r) { return r.primary.s(u"Nombre") < QStringLiteral("n020"); });
  EXPECT_EQ(readAll(v, items.buffer, groups.buffer), (QStringList{"n002/", "n005/", "n008/", "n011/", "n014/", "n017/"}));
  ReportView uno(items.manager);
  uno.setOrder(u"ITM01");
  items.buffer.clear();
  items.buffer.set(u"Cod", 42);
  uno.setRange(1);
  EXPECT_EQ(readAll(uno, items.buffer, groups.buffer), QStringList{"n041/"});
}

// A filter that cannot be set says why and leaves the view unfiltered.
TEST_F(ReportViews, AFilterThatCannotBeSetIsRefused) {
  Station items(itemsDecl());
  ASSERT_EQ(items.manager.Open(), TableResult::Ok);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(insertItem(items.manager, "x", i), TableResult::Ok);
  ReportView v(items.manager);
  for (const char* f : {"Desconocido = 1", "ITM:NoEsCampo = 1", "ITM:Grupo = = 1"}) {
    QString error;
    EXPECT_FALSE(v.setFilter(QString::fromLatin1(f), &error)) << f;
    EXPECT_FALSE(error.isEmpty()) << f;
    int n = 0;
    while (v.next(&error) == ReadResult::Good) ++n;
    EXPECT_EQ(n, 3) << f;
  }
  // With the table closed the read fails with the store's error, not "no more records".
  items.manager.Close();
  ReportView cerrada(items.manager);
  QString error;
  const ReadResult rc = cerrada.next(&error);
  EXPECT_EQ(rc, ReadResult::failed(store::Err::NotOpen));
  EXPECT_FALSE(error.isEmpty());
}

// An order no key gives: the rows in it, the position breaking ties; an order
// that names no column, or a closed table, ends the read with the store's error.
TEST_P(ReportViewsEngines, AnSqlOrderReadsTheRowsInItOrSaysWhyNot) {
  Station items(itemsDecl());
  ASSERT_EQ(items.manager.Open(), TableResult::Ok);
  for (const auto& [name, grupo] : std::vector<std::pair<const char*, int>>{{"b", 1}, {"a", 2}, {"c", 1}, {"d", 2}})
    ASSERT_EQ(insertItem(items.manager, name, grupo), TableResult::Ok);
  ReportView v(items.manager);
  v.setSqlOrder(QStringLiteral("\"Grupo\" DESC"));
  QStringList names;
  QString error;
  ReadResult rc;
  while ((rc = v.next(&error)) == ReadResult::Good) names << items.buffer.s(u"Nombre");
  EXPECT_EQ(rc, ReadResult::NoMoreRecords) << qPrintable(error);
  EXPECT_EQ(names, (QStringList{"a", "d", "b", "c"}));

  // Text in the program's collation (case and accents aside, Ñ after N), the
  // field named in any case as the files find it.
  for (const char* name : {"Oso", "Ñu", "nube", "ábaco"}) ASSERT_EQ(insertItem(items.manager, name, 3), TableResult::Ok);
  ReportView t(items.manager);
  t.setSqlOrder(QStringLiteral("\"Grupo\" DESC, nombre"));
  names.clear();
  while ((rc = t.next(&error)) == ReadResult::Good) names << items.buffer.s(u"Nombre");
  EXPECT_EQ(rc, ReadResult::NoMoreRecords) << qPrintable(error);
  EXPECT_EQ(names, (QStringList{"ábaco", "nube", "Ñu", "Oso", "a", "d", "b", "c"}));

  struct Case {
    const char* what;
    QString order;
    bool close;
    store::Err code;
  };
  for (const Case& c : {Case{"no such column", QStringLiteral("NoEsCampo"), false, store::Err::Driver},
                        Case{"closed", QStringLiteral("\"Grupo\""), true, store::Err::NotOpen}}) {
    if (c.close) items.manager.Close();
    ReportView w(items.manager);
    w.setSqlOrder(c.order);
    error.clear();
    EXPECT_EQ(w.next(&error), ReadResult::failed(c.code)) << c.what;
    EXPECT_TRUE(error.endsWith(QStringLiteral("(%1)").arg(store::code(c.code)))) << c.what << qPrintable(error);
    EXPECT_GT(error.size(), 5) << c.what;
  }
}
