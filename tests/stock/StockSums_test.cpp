// The stock sums over every movement: the index they read, what they lock, and
// the files kept open between the computations of a window.
#include <QHash>
#include <memory>
#include <vector>

#include "StockFixture.h"
#include "platform/store/ViewIndexes.h"
#include "rules/stock/StockAFecha.h"
#include "support/SoloArchivos.h"

namespace talomir::testing {
namespace {

class StockSumsTest : public StockTest {
 protected:
  // Whether MST02's index carries what the sums read (the key, the row id, four
  // fields and the live mark), and whether the older separate index is there.
  bool sumasCubiertas() {
    auto c = conectar("MovStock.tps");
    store::Stmt s = c->prepare(QStringLiteral("SELECT count(*) FROM pragma_index_info('MovimientosStock_MST02')"));
    return s.step() == 100 && s.colInt(0) == 7;
  }
  bool tieneIndiceAparte() {
    auto c = conectar("MovStock.tps");
    store::Stmt s = c->prepare(
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name='MovimientosStock_sumas'"));
    return s.step() == 100 && s.colInt(0) == 1;
  }
  // The shapes older versions gave the sums: MST08's index carrying them, a
  // separate index of its own, and none (MST02 and MST08 on their keys alone).
  enum class Anterior { CubiertoEnMst08, IndiceAparte, SoloClaves };
  void comoAnterior(store::Connection& c, Anterior forma) {
    const QString mst08 = forma == Anterior::CubiertoEnMst08
                              ? QStringLiteral("\"COD_ARTICULO\", \"FECHA\", \"HORA\", \"_pos\", \"DEVOLUCION\", "
                                               "\"COD_CONCEPTO\", \"CANTIDAD_UN\", \"_res\"")
                              : QStringLiteral("\"COD_ARTICULO\", \"FECHA\", \"HORA\"");
    for (const QString& sql :
         {QStringLiteral("DROP INDEX \"MovimientosStock_MST02\""), QStringLiteral("DROP INDEX \"MovimientosStock_MST08\""),
          QStringLiteral("CREATE INDEX \"MovimientosStock_MST02\" ON \"MovimientosStock\"(\"COD_ARTICULO\")"),
          QStringLiteral("CREATE INDEX \"MovimientosStock_MST08\" ON \"MovimientosStock\"(%1)").arg(mst08)})
      ASSERT_EQ(c.exec(sql), 0) << sql.toStdString();
    if (forma == Anterior::IndiceAparte)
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

// A movements file made before MST02's index carried the sums' fields (with
// MST08's index carrying them, with a separate index of the sums, or older still
// with neither) gets the present shape when the program opens it for writing,
// telling its progress, MST08 back on its key and the separate index dropped; the
// sums then give what they gave before, reading MST02's index alone.
TEST_F(StockSumsTest, AnOlderFileGetsTheSumsIndexOnOpen) {
  SOLO_ARCHIVOS("un archivo de una versión anterior, hecho a mano con SQLite");
  const unsigned long a = articulo("A", "1"), b = articulo("B", "1");
  seed::addMovement(*thread, a, 2, "10");
  seed::addMovement(*thread, a, 3, "4");     // exit concept
  seed::addMovement(*thread, a, 2, "2", 1);  // a return
  seed::addMovement(*thread, b, 99, "1.5");  // no concept: adds
  ASSERT_TRUE(sumasCubiertas());  // a new file has it
  ASSERT_FALSE(tieneIndiceAparte());
  using Pasos = std::vector<std::pair<long long, long long>>;
  const struct {
    Anterior forma;
    Pasos progreso;  // MST02 made covering, then MST08 or the separate index
  } casos[] = {
      {Anterior::CubiertoEnMst08, {{0, 2}, {1, 2}, {2, 2}}},
      {Anterior::IndiceAparte, {{0, 2}, {1, 2}, {2, 2}}},
      {Anterior::SoloClaves, {{0, 1}, {1, 1}}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(int(caso.forma));
    thread.reset();
    comoAnterior(*conectar("MovStock.tps"), caso.forma);
    ASSERT_FALSE(sumasCubiertas());

    Pasos progreso;
    store::setIndexProgress([&](long long hecho, long long total) { progreso.emplace_back(hecho, total); });
    thread = std::make_unique<Thread>();
    const auto hoy = aFecha(kFecha);
    store::setIndexProgress({});
    EXPECT_TRUE(sumasCubiertas());
    EXPECT_FALSE(tieneIndiceAparte());
    EXPECT_EQ(progreso, caso.progreso);
    {
      auto c = conectar("MovStock.tps");
      store::Stmt m = c->prepare(QStringLiteral("SELECT count(*) FROM pragma_index_info('MovimientosStock_MST08')"));
      ASSERT_EQ(m.step(), 100);
      EXPECT_EQ(m.colInt(0), 3);  // its key alone
      // What the sums ask for, answered from MST02's index without the table.
      store::Stmt s = c->prepare(QStringLiteral(
          "EXPLAIN QUERY PLAN SELECT COD_ARTICULO, sum(CASE WHEN DEVOLUCION=1 THEN 0 ELSE CANTIDAD_UN END) "
          "FROM MovimientosStock WHERE _res=0 AND FECHA<=1 AND COD_CONCEPTO>0 GROUP BY COD_ARTICULO"));
      ASSERT_EQ(s.step(), 100);
      EXPECT_EQ(s.colText(3), QStringLiteral("SCAN MovimientosStock USING COVERING INDEX MovimientosStock_MST02"));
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
// with MST02's index carrying the sums' fields and with the key alone: equal
// keys keep following the row id.
TEST_F(StockSumsTest, EveryKeyReadsInItsOwnOrderBesideTheSumsIndex) {
  SOLO_ARCHIVOS("el índice de sumas del archivo, mirado con SQLite");
  const unsigned long a = articulo("A", "1"), b = articulo("B", "1");
  // Ties on every key's leading fields: same article, concept, date and quantity;
  // the fields MST02 carries differ in the opposite order of the row ids.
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
  ASSERT_TRUE(sumasCubiertas());
  const auto conIndice = lecturas();
  // Changed by another station while this one keeps the file open, so nothing
  // brings it back before the second reading.
  comoAnterior(*conectar("MovStock.tps"), Anterior::SoloClaves);
  const auto sinIndice = lecturas();
  ASSERT_FALSE(sumasCubiertas());
  EXPECT_EQ(conIndice, sinIndice);
  for (const auto& orden : conIndice) EXPECT_EQ(orden.size(), 6u);
}

// The reprocess writes only the articles file, so another station holding the
// movements or the concepts file for a write does not stop it.
TEST_F(StockSumsTest, ReprocesoLocksOnlyTheArticlesFile) {
  SOLO_ARCHIVOS("qué archivos enteros bloquea; el servidor bloquea filas");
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
