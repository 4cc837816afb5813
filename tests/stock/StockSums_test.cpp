// The stock sums over every movement: the index they read, what they lock, and
// the files kept open between the computations of a window.
#include <QHash>
#include <memory>
#include <vector>

#include "StockFixture.h"
#include "platform/store/ViewIndexes.h"
#include "rules/stock/StockAFecha.h"

namespace talomir::testing {
namespace {

class StockSumsTest : public StockTest {
 protected:
  // Whether MST08's index carries what the sums read (the key, the row id, three
  // fields and the live mark), and whether the older separate index is there.
  bool mst08Cubre() {
    auto c = conectar("MovStock.tps");
    store::Stmt s = c->prepare(QStringLiteral("SELECT count(*) FROM pragma_index_info('MovimientosStock_MST08')"));
    return s.step() == 100 && s.colInt(0) == 8;
  }
  bool tieneIndiceAparte() {
    auto c = conectar("MovStock.tps");
    store::Stmt s = c->prepare(
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name='MovimientosStock_sumas'"));
    return s.step() == 100 && s.colInt(0) == 1;
  }
  // MST08's index as an older version made it: the key alone, and with it or
  // without it (older still) the separate index of the sums.
  void mst08Anterior(store::Connection& c, bool conIndiceAparte) {
    ASSERT_EQ(c.exec(QStringLiteral("DROP INDEX \"MovimientosStock_MST08\"")), 0);
    ASSERT_EQ(c.exec(QStringLiteral("CREATE INDEX \"MovimientosStock_MST08\" ON \"MovimientosStock\""
                                    "(\"COD_ARTICULO\", \"FECHA\", \"HORA\")")),
              0);
    if (conIndiceAparte)
      ASSERT_EQ(c.exec(QStringLiteral("CREATE INDEX \"MovimientosStock_sumas\" ON \"MovimientosStock\""
                                      "(\"COD_ARTICULO\",\"DEVOLUCION\",\"COD_CONCEPTO\",\"CANTIDAD_UN\","
                                      "\"FECHA\",\"_res\")")),
                0);
  }
  QHash<long long, long long> aFecha(long long fecha) {
    QHash<long long, long long> u;
    QString error;
    EXPECT_EQ(CalculaStockAFecha(*thread, fecha, u, &error), store::Err::Ok) << error.toStdString();
    return u;
  }
};

// A movements file made before MST08's index carried the sums' fields (with the
// separate index of the sums, or older still without it) gets the present shape
// when the program opens it for writing, telling its progress, the separate index
// dropped; the sums then give what they gave before, reading MST08's index alone.
TEST_F(StockSumsTest, AnOlderFileGetsTheSumsIndexOnOpen) {
  const unsigned long a = articulo("A", "1"), b = articulo("B", "1");
  seed::addMovement(*thread, a, 2, "10");
  seed::addMovement(*thread, a, 3, "4");     // exit concept
  seed::addMovement(*thread, a, 2, "2", 1);  // a return
  seed::addMovement(*thread, b, 99, "1.5");  // no concept: adds
  ASSERT_TRUE(mst08Cubre());  // a new file has it
  ASSERT_FALSE(tieneIndiceAparte());
  for (bool conIndiceAparte : {true, false}) {
    SCOPED_TRACE(conIndiceAparte);
    thread.reset();
    mst08Anterior(*conectar("MovStock.tps"), conIndiceAparte);
    ASSERT_FALSE(mst08Cubre());

    std::vector<std::pair<long long, long long>> progreso;
    store::setIndexProgress([&](long long hecho, long long total) { progreso.emplace_back(hecho, total); });
    thread = std::make_unique<Thread>();
    const auto hoy = aFecha(kFecha);
    store::setIndexProgress({});
    EXPECT_TRUE(mst08Cubre());
    EXPECT_FALSE(tieneIndiceAparte());
    EXPECT_EQ(progreso, conIndiceAparte
                            ? (std::vector<std::pair<long long, long long>>{{0, 2}, {1, 2}, {2, 2}})
                            : (std::vector<std::pair<long long, long long>>{{0, 1}, {1, 1}}));
    {
      // What the sums ask for, answered from MST08's index without the table.
      auto c = conectar("MovStock.tps");
      store::Stmt s = c->prepare(QStringLiteral(
          "EXPLAIN QUERY PLAN SELECT COD_ARTICULO, sum(CASE WHEN DEVOLUCION=1 THEN 0 ELSE CANTIDAD_UN END) "
          "FROM MovimientosStock WHERE _res=0 AND FECHA<=1 AND COD_CONCEPTO>0 GROUP BY COD_ARTICULO"));
      ASSERT_EQ(s.step(), 100);
      EXPECT_EQ(s.colText(3), QStringLiteral("SCAN MovimientosStock USING COVERING INDEX MovimientosStock_MST08"));
      EXPECT_NE(s.step(), 100);  // no sort
    }
    EXPECT_EQ(hoy.value(a), 600);
    EXPECT_EQ(hoy.value(b), 150);
    ASSERT_TRUE(ReprocesoGeneralStock(*thread).ok);
    EXPECT_EQ(stock(a), dec("6"));
    EXPECT_EQ(devolucion(a), dec("2"));
    EXPECT_EQ(stock(b), dec("1.5"));
  }
}

// Every key of the movements reads the same rows in the same order, both ways,
// with MST08's index carrying the sums' fields and with the key alone: equal
// keys keep following the row id.
TEST_F(StockSumsTest, EveryKeyReadsInItsOwnOrderBesideTheSumsIndex) {
  const unsigned long a = articulo("A", "1"), b = articulo("B", "1");
  // Ties on every key's leading fields: same article, concept, date and quantity;
  // the fields MST08 carries differ in the opposite order of the row ids.
  for (int i = 0; i < 6; ++i) {
    seed::addMovement(*thread, i % 2 ? a : b, 3 - i % 2 - (i / 4), std::to_string(9 - i).c_str(),
                      i % 3 == 0 ? 0 : 1, [i](Record& r) { r.set(u"FECHA", kFecha - i % 2); });
  }
  auto lecturas = [this] {
    std::vector<std::vector<long long>> porClave;
    TableManager& m = thread->access(u"MovimientosStock");
    EXPECT_EQ(m.Open(), TableResult::Ok);
    for (int k = 0; k < int(m.decl().keys.size()); ++k)
      for (bool reves : {false, true}) {
        std::vector<long long> orden;
        m.SetOrder(k, false, reves);
        Step paso;
        while ((paso = m.Next()) == Step::Row) orden.push_back(m.buffer().i(u"COD_MOVSTOCK"));
        EXPECT_EQ(paso, Step::End);
        porClave.push_back(orden);
      }
    return porClave;
  };
  ASSERT_TRUE(mst08Cubre());
  const auto conIndice = lecturas();
  // Changed by another station while this one keeps the file open, so nothing
  // brings it back before the second reading.
  mst08Anterior(*conectar("MovStock.tps"), false);
  const auto sinIndice = lecturas();
  ASSERT_FALSE(mst08Cubre());
  EXPECT_EQ(conIndice, sinIndice);
  for (const auto& orden : conIndice) EXPECT_EQ(orden.size(), 6u);
}

// The reprocess writes only the articles file, so another station holding the
// movements or the concepts file for a write does not stop it.
TEST_F(StockSumsTest, ReprocesoLocksOnlyTheArticlesFile) {
  const unsigned long a = articulo("A", "1");
  seed::addMovement(*thread, a, 2, "5");
  for (const char* archivo : {"MovStock.tps", "ConMStk.tps"}) {
    SCOPED_TRACE(archivo);
    auto otra = conectar(archivo);
    ASSERT_EQ(otra->exec(QStringLiteral("BEGIN IMMEDIATE")), 0);
    ResultadoStock r = ReprocesoGeneralStock(*thread, false);
    EXPECT_TRUE(r.ok) << r.mensaje.toStdString();
    EXPECT_EQ(otra->exec(QStringLiteral("ROLLBACK")), 0);
    EXPECT_EQ(stock(a), dec("5"));
  }
  // While another station writes the articles file, the reprocess waits and then
  // says it could not start; nothing is changed.
  seed::addMovement(*thread, a, 2, "1");
  auto otra = conectar("Artics.tps");
  ASSERT_EQ(otra->exec(QStringLiteral("BEGIN IMMEDIATE")), 0);
  EXPECT_FALSE(ReprocesoGeneralStock(*thread, false).ok);
  EXPECT_EQ(otra->exec(QStringLiteral("ROLLBACK")), 0);
  EXPECT_EQ(stock(a), dec("5"));
}

// A window's computations keep the three files open between them (so SQLite's
// cache is kept), and let them go when it ends; each computation sees the
// movements posted since the one before. On either engine.
class StockAtADateEngines : public StockEngines {};
STOCK_ENGINES(StockAtADateEngines);

TEST_P(StockAtADateEngines, StockAtADateKeepsItsFilesOpenBetweenRuns) {
  const unsigned long a = articulo("A", "1");
  seed::addMovement(*thread, a, 2, "3");
  TableManager& mov = thread->access(u"MovimientosStock");
  ASSERT_FALSE(mov.isOpen());
  {
    StockAFecha calculo(*thread);
    QHash<long long, long long> u;
    QString error;
    ASSERT_EQ(calculo.calcular(kFecha, u, &error), store::Err::Ok) << error.toStdString();
    EXPECT_EQ(u.value(a), 300);
    EXPECT_TRUE(mov.isOpen());
    seed::addMovement(*thread, a, 2, "2");
    ASSERT_EQ(calculo.calcular(kFecha, u, &error), store::Err::Ok) << error.toStdString();
    EXPECT_EQ(u.value(a), 500);
    EXPECT_TRUE(mov.isOpen());
  }
  EXPECT_FALSE(mov.isOpen());
  EXPECT_FALSE(thread->access(u"Articulos").isOpen());
  EXPECT_FALSE(thread->access(u"ConceptosMovStock").isOpen());
}

}  // namespace
}  // namespace talomir::testing
