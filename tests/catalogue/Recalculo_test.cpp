/*
 * Checks the recalculation of prices in lists derived from a base list, first the arithmetic of
 * price and margin alone, then whole runs over stored rows. The stored cases run on each engine
 * named by the parameter, and the server has to be chosen before the groups are opened and reset
 * in TearDown so that later tests do not inherit it. A run's counts and out-of-range articles are
 * compared with the rows read back by list and article. Most of these cases then run again, to
 * show that a finished recalculation has nothing left to change.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "rules/prices/RecalculoListas.h"
#include "data/DataLayerFixture.h"
#include "platform/runtime/StdDate.h"
#include "platform/store/Location.h"
#include "support/FixedClock.h"
#include "support/Seed.h"
#include "support/ServerSchema.h"

using namespace talomir;
using talomir::testing::DataFolder;

namespace {

Decimal D(const char* text) { return seed::dec(text); }

struct Row {
  Decimal precio, anterior, margen;
  long long fecha = 0;
};

// On each engine of the store: the data folder's files ("Archivos") and a schema
// of its own on the test server ("Servidor", skipped saying why without one).
struct Recalculo : ::testing::TestWithParam<const char*> {
  // With the clock fixed, the date a run stores and the todayStd() it is compared with cannot fall
  // on either side of midnight. Declared first, it is built before the data folder and destroyed
  // after it.
  talomir::testing::FixedClock clock{QDateTime(QDate(2026, 3, 7), QTime(10, 30))};  // one day throughout
  DataFolder d;
  std::unique_ptr<test::ServerSchema> schema;
  void SetUp() override {
    // The parameter is a plain character pointer, and the wrappers make this compare text instead
    // of addresses.
    if (QLatin1String(GetParam()) == QLatin1String("Servidor")) {
      schema = std::make_unique<test::ServerSchema>();
      if (!schema->ready()) GTEST_SKIP() << qPrintable(schema->reason());
      store::useServer(schema->connectionString());
    }
    ASSERT_EQ(d.openGroup(u"Precios"), TableResult::Ok);
    ASSERT_EQ(d.openGroup(u"ListasPrecios"), TableResult::Ok);
  }
  void TearDown() override { store::useServer({}); }

  void articulo(long long code, const char* costo, int inactivo = 0) {
    ASSERT_EQ(d.add(u"Articulos", [&](Record& r) {
      r.set(u"Cod_Articulo", code);
      r.set(u"Descripcion", QStringLiteral("A%1").arg(code));
      r.set(u"PrecioCosto", D(costo));
      r.set(u"Inactivo", inactivo);
    }), TableResult::Ok);
  }
  void lista(int code, int base, const char* pct, int inactivo = 0) {
    ASSERT_EQ(d.add(u"ListasPrecios", [&](Record& r) {
      r.set(u"Cod_Lista", code);
      r.set(u"Descripcion", QStringLiteral("L%1").arg(code));
      r.set(u"Cod_ListaBase", base);
      r.set(u"Porcentaje_ListaBase", D(pct));
      r.set(u"Inactivo", inactivo);
    }), TableResult::Ok);
  }
  // Each seeded row gets a maximum discount of 5, so a created row holding 0 shows that the
  // discount is not copied from the base list.
  void precio(int lista, long long art, const char* p, long long fecha = 0) {
    ASSERT_EQ(d.add(u"Precios", [&](Record& r) {
      r.set(u"COD_LISTA", lista);
      r.set(u"Cod_Articulo", art);
      r.set(u"PrecioVenta", D(p));
      r.set(u"Fecha_Ultima_Actualizacion", fecha);
      r.set(u"DctoMaximo", D("5"));
    }), TableResult::Ok);
  }
  // Gives nullopt when the pair has no row. On success the row stays in the Precios buffer, where
  // a caller can read further fields until the next fetch.
  std::optional<Row> leer(int lista, long long art) {
    if (d.fetch(u"Precios", "PRE04", [&](Record& r) {
          r.set(u"COD_LISTA", lista);
          r.set(u"Cod_Articulo", art);
        }) != TableResult::Ok)
      return std::nullopt;
    Record& r = d.thread.buffer(u"Precios");
    return Row{r.d(u"PrecioVenta"), r.d(u"PRECIOVENTAANTERIOR"), r.d(u"MARGEN"), r.i(u"Fecha_Ultima_Actualizacion")};
  }
};

TEST(PrecioDerivado, ExactAndRoundedHalfAwayFromZeroWhenStored) {
  // The exact value is checked before rounding, since the function keeps all digits: 10.001 raised
  // by 0.01 % is 10.0020001, and only the separate rounding makes it 10.002. A negative percentage
  // lowers the price: 200 at -15.50 is 200 x 0.845 = 169.
  struct Case { const char *base, *pct, *exact, *stored; };
  const Case cases[] = {
      {"100", "10", "110", "110.000"},
      {"200", "-15.50", "169", "169.000"},
      {"0.005", "10", "0.0055", "0.006"},    // half: away from zero
      {"1.111", "-50", "0.5555", "0.556"},
      {"10.001", "0.01", "10.0020001", "10.002"},
      {"33.333", "33.33", "44.4428889", "44.443"},
  };
  for (const Case& c : cases) {
    Decimal v = PrecioDerivado(D(c.base), D(c.pct));
    EXPECT_EQ(v, D(c.exact)) << c.base << " " << c.pct;
    EXPECT_EQ(v.rounded(3).toString(3), QString::fromLatin1(c.stored)) << c.base << " " << c.pct;
  }
}

TEST(MargenSobreCosto, ExactAndZeroWithoutCost) {
  // The margin is the gain as a percentage of cost: (110 - 100) / 100 x 100 = 10. A cost of zero
  // gives 0, which avoids the division.
  EXPECT_EQ(MargenSobreCosto(D("110"), D("100")), D("10"));
  EXPECT_EQ(MargenSobreCosto(D("50"), D("100")), D("-50"));
  EXPECT_EQ(MargenSobreCosto(D("110"), D("0")), D("0"));
  EXPECT_EQ(MargenSobreCosto(D("1000000"), D("1")), D("99999900"));  // the caller decides what fits
  EXPECT_EQ(MargenSobreCosto(D("10"), D("3")).rounded(3), D("233.333"));
}

// What a price row stores: rounded to 3 decimals, or held at the nearest value
// of DECIMAL(7,3) when beyond it.
TEST(MargenDePrecio, RoundedOrHeldAtTheFieldsLimit) {
  struct Case { const char *precio, *costo, *margen; bool fuera; };
  const Case cases[] = {
      {"10", "3", "233.333", false},
      {"110", "0", "0", false},
      {"100.999", "1", "9999.9", false},
      {"101", "1", "9999.999", true},          // 10000 %
      {"100.999996", "1", "9999.999", true},   // 9999.9996 rounds past the field
      {"1000", "1", "9999.999", true},
      {"9999999999.999", "0.001", "9999.999", true},
      {"1", "-0.001", "-9999.999", true},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected answer, so the check passes only if the function
    // writes the flag in both cases, not just when the margin is out of range.
    bool fuera = !c.fuera;
    EXPECT_EQ(MargenDePrecio(D(c.precio), D(c.costo), &fuera), D(c.margen)) << c.precio << " / " << c.costo;
    EXPECT_EQ(fuera, c.fuera) << c.precio << " / " << c.costo;
  }
}

TEST_P(Recalculo, DerivedRowsUpdatedCreatedAndLeftAlone) {
  articulo(1, "80");
  articulo(2, "0");
  articulo(3, "10", /*inactivo*/ 1);
  lista(1, 0, "0");
  lista(2, 1, "10");
  lista(3, 1, "-15.50", /*inactivo*/ 1);  // inactive derived lists are still recalculated
  lista(4, 2, "50");                      // derived from a derived list: one level only
  precio(1, 1, "100");
  precio(1, 2, "200");
  precio(1, 3, "300");
  precio(2, 1, "99.5", 12);
  precio(3, 3, "7");
  precio(4, 1, "1");

  ResultadoRecalculo r = RecalculaPreciosListas(d.thread, 1);
  ASSERT_TRUE(r.ok) << r.mensaje.toStdString();
  // The update is list 2, article 1, from 99.5 to 110. The three additions are article 2 in list 2
  // and articles 1 and 2 in list 3. Article 3 is inactive and list 4 hangs from list 2, so neither
  // counts.
  EXPECT_EQ(r.actualizados, 1);
  EXPECT_EQ(r.agregados, 3);

  auto a = leer(2, 1);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->precio, D("110"));
  // An update keeps the replaced price as the previous one, while a created row has none and holds
  // 0.
  EXPECT_EQ(a->anterior, D("99.5"));
  EXPECT_EQ(a->fecha, todayStd());
  EXPECT_EQ(a->margen, D("37.5"));  // 110 / 80
  auto b = leer(3, 2);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->precio, D("169"));
  EXPECT_EQ(b->anterior, D("0"));
  EXPECT_EQ(b->margen, D("0"));  // no cost: no margin, no failure
  // Reads the row that leer(3, 2) left in the buffer, so it must come before the next call to
  // leer.
  EXPECT_EQ(d.thread.buffer(u"Precios").d(u"DctoMaximo"), D("0"));
  EXPECT_EQ(leer(2, 2)->precio, D("220"));
  EXPECT_EQ(leer(3, 1)->precio, D("84.5"));
  EXPECT_EQ(leer(3, 3)->precio, D("7"));  // inactive article untouched
  EXPECT_FALSE(leer(2, 3));
  EXPECT_EQ(leer(4, 1)->precio, D("1"));  // second level untouched

  // A second run finds nothing to change and keeps the dates.
  r = RecalculaPreciosListas(d.thread, 1);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.actualizados + r.agregados, 0);
  // A needless rewrite would have moved 110 into the previous price. The old 99.5 shows that the
  // row was not touched.
  EXPECT_EQ(leer(2, 1)->anterior, D("99.5"));
}

TEST_P(Recalculo, AListNamingItselfAsBaseIsNotItsOwnDerived) {
  articulo(1, "1");
  lista(1, 1, "10");
  precio(1, 1, "100");
  ResultadoRecalculo r = RecalculaPreciosListas(d.thread, 1);
  ASSERT_TRUE(r.ok);
  // Taken as its own derived list, it would have gone up by 10 % to 110, and again on each later
  // run.
  EXPECT_EQ(leer(1, 1)->precio, D("100"));
}

// One article of cost 1 and price 1000 among others, one whose derived price does
// not fit: every other derived price is written, in one batch or article by
// article; the first is written with its margin at the field's limit, the other
// keeps its row; the run completes and names both; a second run changes nothing.
class RecalculoFueraDeRangoMotor : public ::testing::TestWithParam<const char*> {
 protected:
  // The data folder is made inside the test, once for each batch size, so this fixture has only
  // the engine to reset.
  void TearDown() override { store::useServer({}); }
};

TEST_P(RecalculoFueraDeRangoMotor, TheRunGoesOnAndNamesTheArticles) {
  // 500 takes the five articles in one batch and 1 takes them one by one. Both must give the same
  // rows and the same report.
  for (int porLote : {500, 1}) {
    SCOPED_TRACE(porLote);
    // Declared before the data folder, so at the end of each pass the folder and its Thread are
    // destroyed first and the schema after them.
    std::unique_ptr<test::ServerSchema> schema;  // each run's own tables
    if (QLatin1String(GetParam()) == QLatin1String("Servidor")) {
      schema = std::make_unique<test::ServerSchema>();
      if (!schema->ready()) GTEST_SKIP() << qPrintable(schema->reason());
      store::useServer(schema->connectionString());
    }
    DataFolder f;
    ASSERT_EQ(f.openGroup(u"Precios"), TableResult::Ok);
    ASSERT_EQ(f.openGroup(u"ListasPrecios"), TableResult::Ok);
    // A failed assertion in here leaves only the lambda, not the test.
    auto add = [&](const char16_t* t, std::function<void(Record&)> fill) { ASSERT_EQ(f.add(t, fill), TableResult::Ok); };
    // Article 2 overflows the margin: 1000 at cost 1 is 99900 %. Article 4 overflows the price in
    // list 2, where 9999999999.999 is raised by half; list 3 adds 0 %, so there it still fits.
    auto base = [](long long a) { return a == 2 ? "1000" : a == 4 ? "9999999999.999" : "2"; };
    for (long long a = 1; a <= 5; ++a)
      add(u"Articulos", [&](Record& r) {
        r.set(u"Cod_Articulo", a);
        r.set(u"Descripcion", QStringLiteral("Tornillo %1").arg(a));
        r.set(u"PrecioCosto", D("1"));
      });
    add(u"ListasPrecios", [](Record& r) { r.set(u"Cod_Lista", 1); });
    for (int l : {2, 3})
      add(u"ListasPrecios", [&](Record& r) {
        r.set(u"Cod_Lista", l);
        r.set(u"Cod_ListaBase", 1);
        r.set(u"Porcentaje_ListaBase", D(l == 2 ? "50" : "0"));
      });
    for (long long a = 1; a <= 5; ++a)
      add(u"Precios", [&](Record& r) {
        r.set(u"COD_LISTA", 1);
        r.set(u"Cod_Articulo", a);
        r.set(u"PrecioVenta", D(base(a)));
      });
    // As this row needs no write, its margin is not worked out into the report, although the same
    // price at cost 1 would be far beyond the limit.
    add(u"Precios", [](Record& r) {  // article 4's row in list 3, already at its price
      r.set(u"COD_LISTA", 3);
      r.set(u"Cod_Articulo", 4);
      r.set(u"PrecioVenta", D("9999999999.999"));
    });
    auto derivado = [&](int lista, long long a) -> std::optional<std::pair<Decimal, Decimal>> {
      if (f.fetch(u"Precios", "PRE04", [&](Record& p) {
            p.set(u"COD_LISTA", lista);
            p.set(u"Cod_Articulo", a);
          }) != TableResult::Ok)
        return std::nullopt;
      const Record& p = f.thread.buffer(u"Precios");
      return std::pair{p.d(u"PrecioVenta"), p.d(u"MARGEN")};
    };

    ResultadoRecalculo r = RecalculaPreciosListas(f.thread, 1, porLote);
    ASSERT_TRUE(r.ok) << r.mensaje.toStdString();
    // Two lists of five articles make ten rows, less the two of article 4.
    EXPECT_EQ(r.agregados, 8);  // list 2: all but 4; list 3: all but 4, which it has
    for (long long a : {1, 3, 5}) {
      // An absent row compares unequal to the pair, so it fails the check instead of being
      // dereferenced. In list 2 the price is 2 x 1.5 = 3 and the margin (3 - 1) / 1 = 200 %.
      EXPECT_EQ(derivado(2, a), std::pair(D("3"), D("200")));
      EXPECT_EQ(derivado(3, a), std::pair(D("2"), D("100")));
    }
    EXPECT_EQ(derivado(2, 2), std::pair(D("1500"), D("9999.999")));
    EXPECT_EQ(derivado(3, 2), std::pair(D("1000"), D("9999.999")));
    EXPECT_FALSE(derivado(2, 4));
    ASSERT_EQ(r.margenFuera.size(), 1);
    EXPECT_EQ(r.margenFuera[0].codigo, 2);
    // An article is reported once, with all the lists concerned, rather than once per list.
    EXPECT_EQ(r.margenFuera[0].listas, QList<int>({2, 3}));
    ASSERT_EQ(r.precioFuera.size(), 1);
    EXPECT_EQ(r.precioFuera[0].codigo, 4);
    EXPECT_EQ(r.precioFuera[0].listas, QList<int>({2}));
    const QString aviso = r.avisoFueraDeRango();
    EXPECT_TRUE(aviso.contains(QStringLiteral("2 \"Tornillo 2\" (listas 2, 3)"))) << aviso.toStdString();
    EXPECT_TRUE(aviso.contains(QStringLiteral("4 \"Tornillo 4\" (lista 2)"))) << aviso.toStdString();

    // Nothing left to change: the margin is not named again, the price that does
    // not fit still is.
    r = RecalculaPreciosListas(f.thread, 1, porLote);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.actualizados + r.agregados, 0);
    // A margin is reported when its row is written, and now no row is. The price of article 4 in
    // list 2 was never stored, so each run meets it again.
    EXPECT_TRUE(r.margenFuera.isEmpty());
    ASSERT_EQ(r.precioFuera.size(), 1);
    EXPECT_EQ(derivado(2, 2), std::pair(D("1500"), D("9999.999")));
  }
}

INSTANTIATE_TEST_SUITE_P(Motor, Recalculo, ::testing::Values("Archivos", "Servidor"),
                         [](const auto& i) { return std::string(i.param); });

INSTANTIATE_TEST_SUITE_P(Motor, RecalculoFueraDeRangoMotor, ::testing::Values("Archivos", "Servidor"),
                         [](const auto& i) { return std::string(i.param); });

TEST(RecalculoFueraDeRango, ALongListIsCutInTheNotice) {
  ResultadoRecalculo r;
  // With 25 articles the notice shows the first 20 and counts the rest: 25 - 20 = 5. No price is
  // out of range here, so that count is the end of the text.
  for (int a = 1; a <= 25; ++a) r.margenFuera << ArticuloFueraDeRango{a, QString::number(a), {2}};
  const QString aviso = r.avisoFueraDeRango();
  EXPECT_TRUE(aviso.contains(QStringLiteral("|   20 (lista 2)")));
  EXPECT_FALSE(aviso.contains(QStringLiteral("|   21 (lista 2)")));
  EXPECT_TRUE(aviso.endsWith(QStringLiteral("... y 5 artículos más.")));
  EXPECT_TRUE(ResultadoRecalculo{}.avisoFueraDeRango().isEmpty());
}

}  // namespace
