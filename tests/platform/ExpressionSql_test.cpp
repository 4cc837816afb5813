// Filters selected by the store in SQL must pick exactly the rows the evaluator
// accepts: one table of filters over rows with accents, case, blanks, ñ, zero
// codes and empty texts, run both ways.
#include "StoreFixture.h"

#include "platform/store/ViewIndexes.h"
#include "platform/tables/ExpressionSql.h"
#include "platform/tables/ViewReader.h"
#include "platform/windows/ListBrowser.h"

using namespace talomir;
using namespace talomir::testing;

namespace {

struct Row {
  const char* nombre;
  int grupo;
  const char* precio;
  const char* codigo;
  const char* notas;
};
const Row kRows[] = {
    {"Ñandú", 0, "0", "", ""},          {"ñandú", 1, "10.50", "A1", "Nota"},
    {"NANDU", -1, "10.49", "", "nota  "}, {"Ácido", 2, "-3", "B2", ""},
    {"ácido", 0, "0.01", "", "  "},      {"ACIDO", 1, "1000000", "c3", "x"},
    {"Tornillo   ", 0, "10.5", "", ""},  {"tornillo", 3, "0", "", ""},
    {"", 0, "0", "", ""},                {" Tornillo", 1, "2", "", ""},
    {"O'Neil", 2, "0", "", ""},          {"zeta 50%", -1, "7", "", ""},
};

// The names of a row as a browse binds them for its filters.
std::optional<Value> valueOf(const Record& r, QStringView name) {
  const TableDecl& d = r.decl();
  if (!name.startsWith(d.prefix + u':', Qt::CaseInsensitive)) return std::nullopt;
  if (name.mid(d.prefix.size() + 1).compare(d.memoName, Qt::CaseInsensitive) == 0) return Value::text(r.memo());
  int f = d.fieldIndex(name);
  if (f < 0) return std::nullopt;
  switch (d.fields[f].type) {
    case FieldType::String: return Value::text(r.getString(f));
    case FieldType::Decimal: return Value::decimal(r.getDecimal(f));
    default: return Value::integer(r.getInt(f));
  }
}

QList<long long> codes(const std::vector<ViewRow>& rows) {
  QList<long long> out;
  for (const ViewRow& r : rows) out << r.primary.i(u"Cod");
  return out;
}

// The names of the whole view read page by page from the start, and from the end.
std::pair<QStringList, QStringList> namesPagedBothWays(ViewReader& v, int n) {
  QStringList forward, backward;
  for (auto page = v.firstPage(n); !page.empty(); page = v.pageAfter(page.back(), n))
    for (const ViewRow& r : page) forward << r.primary.s(u"Nombre");
  for (auto page = v.lastPage(n); !page.empty(); page = v.pageBefore(page.front(), n))
    for (auto it = page.rbegin(); it != page.rend(); ++it) backward.prepend(it->primary.s(u"Nombre"));
  return {forward, backward};
}

}  // namespace

using ExpressionSql = StoreTest;
// The filters mean the same on each engine of the store.
class ExpressionSqlEngines : public StoreEngines {};
STORE_ENGINES(ExpressionSqlEngines);

namespace {
// The rows of kRows added to an open table, codes 1, 2, ...
void insertRows(TableManager& m) {
  Record& b = m.buffer();
  for (const Row& r : kRows) {
    ASSERT_EQ(m.PrimeRecord(), TableResult::Ok);
    b.set(u"Nombre", r.nombre);
    b.set(u"Grupo", r.grupo);
    ASSERT_TRUE(b.set(u"Precio", *Decimal::parse(QString::fromLatin1(r.precio))));
    b.set(u"Codigo", r.codigo);
    b.setMemo(QString::fromUtf8(r.notas));
    ASSERT_EQ(m.Insert(), TableResult::Ok);
  }
}
}  // namespace

TEST_P(ExpressionSqlEngines, SqlAndEvaluatorSelectTheSameRows) {
  Station s(itemsDecl());
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  ASSERT_NO_FATAL_FAILURE(insertRows(s.manager));
  ViewReader all(s.manager);
  std::vector<ViewRow> rows = all.firstPage(1000);
  ASSERT_EQ(rows.size(), std::size(kRows));
  ListBrowser browse(s.manager);
  browse.addColumn("Cod", "ITM:Cod", "@n6");
  const SqlColumns columns = sqlColumnsOf(s.decl);

  using K = SqlFilter::Kind;
  const struct {
    const char* filter;
    K kind;  // what the translation must give: a filter that loses its SQL form is a fault too
  } cases[] = {
      {"ITM:Grupo = 0", K::Exact},
      {"ITM:Grupo <> 0", K::Exact},
      {"0 = ITM:Grupo", K::Exact},
      {"ITM:Grupo = -1", K::Exact},
      {"ITM:Grupo > -1", K::Exact},
      {"-1 < ITM:Grupo", K::Exact},
      {"ITM:Grupo >= 1", K::Exact},
      {"ITM:Grupo < 1.5", K::Exact},
      {"ITM:Grupo <= -0.5", K::Exact},
      {"ITM:Grupo > 0.5", K::Exact},
      {"ITM:Grupo = 0.5", K::Exact},
      {"ITM:Grupo <> 0.5", K::Exact},
      {"ITM:Grupo = '1'", K::Exact},
      {"ITM:Grupo = 'x'", K::Exact},  // text that is no number counts as 0
      {"ITM:Grupo", K::Exact},
      {"NOT ITM:Grupo", K::Exact},
      {"ITM:Cod = 0", K::Exact},
      {"ITM:Precio = 10.5", K::Exact},
      {"ITM:Precio = 10.500", K::Exact},
      {"ITM:Precio = 10.505", K::Exact},
      {"ITM:Precio > 10.499", K::Exact},
      {"ITM:Precio >= 10.491", K::Exact},
      {"ITM:Precio < 0.005", K::Exact},
      {"ITM:Precio <= -0.001", K::Exact},
      {"ITM:Precio > 99999999999999999999", K::None},  // beyond any stored number
      {"ITM:Nombre = 'Ñandú'", K::Exact},
      {"ITM:Nombre = 'ñandú'", K::Exact},
      {"ITM:Nombre = 'NANDU'", K::Exact},
      {"ITM:Nombre = 'Ácido   '", K::Exact},
      {"ITM:Nombre = 'Tornillo'", K::Exact},
      {"ITM:Nombre = ' Tornillo'", K::Exact},
      {"ITM:Nombre = 'O''Neil'", K::Exact},
      {"ITM:Nombre = ''", K::Exact},
      {"ITM:Nombre <> ''", K::Exact},
      {"'' <> ITM:Nombre", K::Exact},
      {"ITM:Nombre", K::Exact},
      {"NOT ITM:Nombre", K::Exact},
      {"ITM:Codigo = 'A1'", K::Exact},
      {"ITM:Codigo <> 'a1'", K::Exact},
      {"UPPER(ITM:Nombre) = 'ÑANDÚ'", K::Exact},
      {"UPPER(ITM:Nombre) = UPPER('ácido')", K::Exact},
      {"UPPER(ITM:Nombre) = 'acido'", K::Exact},
      {"UPPER(ITM:Nombre) <> 'TORNILLO'", K::Exact},
      {"ITM:Notas = 'Nota'", K::Exact},
      {"ITM:Notas = 'nota'", K::Exact},
      {"ITM:Notas = ''", K::Exact},
      {"ITM:Notas", K::Exact},
      {"ITM:Grupo = 1 OR ITM:Nombre = 'zeta 50%'", K::Exact},
      {"NOT (ITM:Grupo = 0 OR ITM:Precio > 5)", K::Exact},
      {"ITM:Grupo = 0 AND NOT ITM:Codigo = '' AND ITM:Precio >= 0", K::Exact},
      {"ITM:Grupo = 1 AND MATCH(ITM:Nombre,'*a*',17)", K::Narrows},
      {"MATCH(ITM:Nombre,'*a*',17) AND (ITM:Grupo = 0 OR ITM:Grupo = 1)", K::Narrows},
      {"NOT (ITM:Grupo = 1 AND MATCH(ITM:Nombre,'*a*',17))", K::None},
      {"ITM:Grupo = 1 OR MATCH(ITM:Nombre,'*a*',17)", K::None},
      {"ITM:Nombre > 'N'", K::None},  // the evaluator's order of text is not the key's
      {"ITM:Nombre = 1", K::None},    // text against a number: both as numbers
      {"-ITM:Grupo = 1", K::None},
      {"ITM:Grupo + 1 = 2", K::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    ParseResult p = compileExpression(QString::fromUtf8(c.filter));
    ASSERT_TRUE(p.ok());
    QList<long long> expected;
    for (const ViewRow& r : rows)
      if (p.expr->test(FunctionResolver([&](QStringView n) { return valueOf(r.primary, n); })))
        expected << r.primary.i(u"Cod");

    SqlFilter sql = translateFilter(*p.expr, columns);
    EXPECT_EQ(int(sql.kind), int(c.kind));
    // What SQL alone selects: all of it for an exact form, at least all of it otherwise.
    ViewReader bySql(s.manager);
    bySql.setFilter("f", [](const ViewRow&) { return true; }, sql, true);
    QList<long long> selected = codes(bySql.firstPage(1000));
    EXPECT_EQ(bySql.lastError(), store::Err::Ok);
    if (sql.exact()) {
      EXPECT_EQ(selected, expected);
    }
    for (long long code : expected) EXPECT_TRUE(selected.contains(code)) << code;

    // And what the browse shows with the filter set as windows set it.
    ASSERT_TRUE(browse.setFilter("f", QString::fromUtf8(c.filter)));
    QList<long long> shown;
    EXPECT_EQ(browse.forEachRow([&](const BrowseRow& b) {
      shown << b.row.primary.i(u"Cod");
      return true;
    }),
              Step::End);
    EXPECT_EQ(shown, expected);
  }
}

// Paging with a filter the SQL narrows and the evaluator finishes keeps every
// row once, in order, from either end.
TEST_P(ExpressionSqlEngines, PagesOfANarrowedFilterJoinUp) {
  Station s(itemsDecl());
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  for (int i = 0; i < 300; ++i)
    ASSERT_EQ(insertItem(s.manager, qPrintable(QStringLiteral("n%1%2").arg(i % 7 ? "a" : "b").arg(i, 3, 10, QLatin1Char('0'))),
                         i % 3),TableResult::Ok);
  ParseResult p = compileExpression(u"ITM:Grupo <> 2 AND MATCH(ITM:Nombre, 'nb*', 17)");
  ASSERT_TRUE(p.ok());
  std::shared_ptr<Expr> expr(std::move(p.expr));
  SqlFilter sql = translateFilter(*expr, sqlColumnsOf(s.decl));
  ASSERT_EQ(sql.kind, SqlFilter::Kind::Narrows);
  ViewReader v(s.manager);
  v.setOrder(1);
  v.setFilter("f", [expr](const ViewRow& r) {
    return expr->test(FunctionResolver([&](QStringView n) { return valueOf(r.primary, n); }));
  }, sql, true);
  QStringList expected;
  for (int i = 0; i < 300; ++i)
    if (i % 7 == 0 && i % 3 != 2) expected << QStringLiteral("nb%1").arg(i, 3, 10, QLatin1Char('0'));
  auto [forward, backward] = namesPagedBothWays(v, 4);
  EXPECT_EQ(forward, expected);
  EXPECT_EQ(backward, expected);
}

// A filter index (a filtered field, then a key) serves pages in the key's order,
// forwards and backwards, on a key with a descending component too; a file made
// before the index was declared reads the same rows without it while opened
// read-only, and gets it when opened for writing.
TEST_F(ExpressionSql, FilterIndexServesPagesInTheKeysOrder) {
  TableDecl decl = itemsDecl(QStringLiteral("ItemsIdx"));
  decl.label = QStringLiteral("ItemsIdx");  // its own label: the indexes declared here reach no other test
  {
    Station s(decl);
    ASSERT_EQ(s.manager.Open(), TableResult::Ok);
    for (int i = 0; i < 120; ++i)
      ASSERT_EQ(insertItem(s.manager, qPrintable(QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0'))), i % 4,
                           qPrintable(QStringLiteral("c%1").arg(i))),TableResult::Ok);
    s.manager.Close();
  }
  store::declareViewIndex(QStringLiteral("ItemsIdx"), {QStringLiteral("Grupo")}, QStringLiteral("ITM02"));
  store::declareViewIndex(QStringLiteral("ItemsIdx"), {QStringLiteral("Grupo")}, QStringLiteral("ITM03"));
  for (bool writable : {false, true}) {
    SCOPED_TRACE(writable);
    store::setWriteDeniedForTest([&](const QString&) { return !writable; });
    Station s(decl);
    ASSERT_EQ(s.manager.Open(), TableResult::Ok);
    EXPECT_EQ(s.manager.readOnly(), !writable);
    {
      std::unique_ptr<store::Connection> c;
      ASSERT_EQ(store::openConnection(s.manager.filePath(), true, false, c, nullptr), store::Err::Ok);
      store::Stmt q = c->prepare(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE 'ItemsIdx_Grupo_%'"));
      ASSERT_EQ(q.step(), 100);
      EXPECT_EQ(q.colInt(0), writable ? 2 : 0);
    }
    ParseResult p = compileExpression(u"ITM:Grupo = 2 AND ITM:Nombre <> 'n010'");
    ASSERT_TRUE(p.ok());
    SqlFilter sql = translateFilter(*p.expr, sqlColumnsOf(s.decl));
    EXPECT_EQ(sql.equalFields, QStringList{"Grupo"});
    ASSERT_EQ(sql.equalValues.size(), 1u);
    EXPECT_EQ(sql.equalValues[0].number, 2);
    for (auto [key, reversed] : {std::pair{1, false}, std::pair{1, true}, std::pair{2, false}, std::pair{2, true}}) {
      SCOPED_TRACE(key * 10 + reversed);
      ViewReader v(s.manager);
      v.setOrder(key, reversed);
      v.setFilter("f", {}, sql, true);
      QStringList expected;
      for (int i = 0; i < 120; ++i)
        if (i % 4 == 2 && i != 10) expected << QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0'));
      if (reversed != (key == 2)) std::reverse(expected.begin(), expected.end());  // ITM03: Nombre descending
      auto [forward, backward] = namesPagedBothWays(v, 7);
      EXPECT_EQ(forward, expected);
      EXPECT_EQ(backward, expected);
      EXPECT_EQ(v.lastError(), store::Err::Ok);
    }
  }
}

// A table made after its filter indexes are declared has them on either engine
// (on the server over the text's sort key), and they serve the filter's pages.
TEST_P(ExpressionSqlEngines, ANewTableHasItsFilterIndexes) {
  TableDecl decl = itemsDecl(QStringLiteral("ItemsFiltro"));
  decl.label = QStringLiteral("ItemsFiltro");  // its own label: the indexes declared here reach no other test
  store::declareViewIndex(decl.label, {QStringLiteral("Grupo")}, QStringLiteral("ITM03"));
  store::declareViewIndex(decl.label, {QStringLiteral("Nombre")}, QStringLiteral("ITM01"));
  Station s(decl);
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  QStringList expected;
  for (int i = 0; i < 60; ++i) {
    const QString nombre = i % 5 ? QStringLiteral("n%1").arg(i) : i % 10 ? QStringLiteral("Ç") : QStringLiteral("ç");
    ASSERT_EQ(insertItem(s.manager, qPrintable(nombre), i % 4), TableResult::Ok);
    if (i % 5 == 0) expected << nombre;
  }
  if (onServer()) {
    QString indexes;
    ASSERT_TRUE(server().run(QStringLiteral("SELECT string_agg(indexdef, ' | ' ORDER BY indexname) FROM pg_indexes "
                                            "WHERE tablename = 'itemsfiltro'"),
                             &indexes));
    EXPECT_TRUE(indexes.contains(QStringLiteral("(\"Grupo\", \"Nombre~es\" DESC, _pos)"))) << indexes.toStdString();
    EXPECT_TRUE(indexes.contains(QStringLiteral("(\"Nombre~es\", \"Cod\", _pos)"))) << indexes.toStdString();
  } else {
    std::unique_ptr<store::Connection> c;
    ASSERT_EQ(store::openConnection(s.manager.filePath(), true, false, c, nullptr), store::Err::Ok);
    store::Stmt q = c->prepare(
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN ('ItemsFiltro_Grupo_ITM03', 'ItemsFiltro_Nombre_ITM01')"));
    ASSERT_EQ(q.step(), 100);
    EXPECT_EQ(q.colInt(0), 2);
  }
  ParseResult p = compileExpression(u"UPPER(ITM:Nombre) = 'Ç'");
  ASSERT_TRUE(p.ok());
  ViewReader v(s.manager);
  v.setOrder(0);
  v.setFilter("f", {}, translateFilter(*p.expr, sqlColumnsOf(s.decl)), true);
  auto [forward, backward] = namesPagedBothWays(v, 4);
  EXPECT_EQ(forward, expected);
  EXPECT_EQ(backward, expected);
}

// Windows set every filter again whenever one changes: a filter set again with the
// same text keeps selecting by its variables' values now, and a new text replaces it.
TEST_P(ExpressionSqlEngines, AFilterSetAgainFollowsItsTextAndVariables) {
  Station s(itemsDecl());
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  ASSERT_NO_FATAL_FAILURE(insertRows(s.manager));
  auto inGroup = [](int g) {
    QList<long long> out;
    for (size_t i = 0; i < std::size(kRows); ++i)
      if (kRows[i].grupo == g) out << static_cast<long long>(i + 1);
    return out;
  };
  ListBrowser browse(s.manager);
  browse.addColumn("Cod", "ITM:Cod", "@n6");
  browse.setPageSize(20);
  int chosen = 1;
  browse.bindVariable("Grupo_Elegido", [&] { return Value::integer(chosen); });
  auto shown = [&] {
    browse.ApplyFilter();
    QList<long long> out;
    for (const BrowseRow& r : browse.pageRows()) out << r.row.primary.i(u"Cod");
    return out;
  };
  const QString byVariable = QStringLiteral("ITM:Grupo = Grupo_Elegido");
  ASSERT_TRUE(browse.setFilter("f", byVariable));
  EXPECT_EQ(shown(), inGroup(1));
  chosen = 0;
  ASSERT_TRUE(browse.setFilter("f", byVariable));
  EXPECT_EQ(shown(), inGroup(0));
  ASSERT_TRUE(browse.setFilter("F", "ITM:Grupo = 2"));
  EXPECT_EQ(shown(), inGroup(2));
  ASSERT_TRUE(browse.setFilter("f", "ITM:Grupo = 2"));
  EXPECT_EQ(shown(), inGroup(2));
  ASSERT_TRUE(browse.setFilter("f", byVariable));
  EXPECT_EQ(shown(), inGroup(0));
  EXPECT_FALSE(browse.setFilter("f", "ITM:Grupo = ("));
  EXPECT_EQ(shown(), inGroup(0));
  browse.removeFilter("f");
  ASSERT_TRUE(browse.setFilter("f", "ITM:Grupo = 2"));
  EXPECT_EQ(shown(), inGroup(2));
}
