// The stock sums give the same figures on both engines of the store: the stock
// at a date over exit concepts, returns, a code without a concept and a
// left-behind reservation; and every computation over sums that do not fit.
#include <QHash>
#include <limits>

#include "StockFixture.h"
#include "rules/stock/StockAFecha.h"

namespace talomir::testing {
namespace {

class StockSumsEngines : public StockEngines {
 protected:
  void movimiento(unsigned long art, int concepto, const char* cantidad, int devolucion, int fecha) {
    seed::addMovement(*thread, art, concepto, cantidad, devolucion, [&](Record& r) { r.set(u"FECHA", fecha); });
  }
  // A quantity no form lets in, written as it stands.
  void movimientoCrudo(unsigned long art, long long escalado) {
    seed::addMovement(*thread, art, 2, "0", 0, [&](Record& r) {
      r.setRawInt(r.decl().fieldIndex(u"CANTIDAD_UN"), escalado);
      r.set(u"FECHA", kFecha);
    });
  }
  QHash<long long, long long> aFecha(long long fecha, store::Err esperado = store::Err::Ok, QString* error = nullptr) {
    QHash<long long, long long> u;
    QString e;
    EXPECT_EQ(CalculaStockAFecha(*thread, fecha, u, &e), esperado) << e.toStdString();
    if (error) *error = e;
    return u;
  }
};

TEST_P(StockSumsEngines, StockAtADateCountsEveryKindOfMovement) {
  const unsigned long a = articulo("A", "1"), b = articulo("B", "1"), c = articulo("C", "1");
  articulo("D", "1");  // no movements: not listed
  const int d1 = kFecha - 2, d2 = kFecha - 1, d3 = kFecha;
  struct M {
    unsigned long art;
    int concepto;
    const char* cantidad;
    int devolucion, fecha;
  };
  // 3, 5, 8 and 9 are exit concepts; 99 has no concept and adds.
  const M movs[] = {{a, 2, "10", 0, d1}, {a, 3, "3", 0, d2},    {a, 4, "2", 1, d1},    {a, 5, "1", 1, d2},
                    {b, 9, "4.25", 0, d1}, {b, 99, "1", 0, d3}, {b, 8, "0.75", 1, d1}, {c, 1, "12", 0, d3}};
  for (const M& m : movs) movimiento(m.art, m.concepto, m.cantidad, m.devolucion, m.fecha);
  // A reservation left behind by a stopped program holds a quantity: no movement.
  TableManager& mov = thread->access(u"MovimientosStock");
  ASSERT_EQ(mov.Open(), TableResult::Ok);
  mov.buffer().clear();
  mov.buffer().set(u"COD_ARTICULO", (long long)a);
  mov.buffer().set(u"CANTIDAD_UN", dec("1000"));
  mov.buffer().set(u"FECHA", d1);
  ASSERT_EQ(mov.table()->reserve(0, mov.buffer()), store::Err::Ok);
  mov.Close();

  // At a date: returns left out, only articles with movements by then.
  const QHash<long long, long long> primero{{a, 1000}, {b, -425}};
  const QHash<long long, long long> segundo{{a, 700}, {b, -425}};
  const QHash<long long, long long> tercero{{a, 700}, {b, -325}, {c, 1200}};
  EXPECT_EQ(aFecha(d1 - 1), (QHash<long long, long long>{}));
  EXPECT_EQ(aFecha(d1), primero);
  EXPECT_EQ(aFecha(d2), segundo);
  EXPECT_EQ(aFecha(d3), tercero);
  // A sum leaves its station free to write, and the next sum sees what it wrote.
  movimiento(c, 1, "1", 0, d3);
  EXPECT_EQ(aFecha(d3).value(c), 1300);
  EXPECT_TRUE(messages.texts.empty());
}

// Two movements whose sum passes 64 bits, on an article after one whose sum
// fits: every computation names the article and writes nothing.
TEST_P(StockSumsEngines, ASumPastSixtyFourBitsIsNamedAndNothingWritten) {
  const unsigned long bien = articulo("Bien", "1"), mal = articulo("Mal", "1");
  nuevaLinea(remito(2), bien, "3");
  nuevaLinea(remito(2), mal, "4");
  const long long mitad = std::numeric_limits<long long>::max() / 2 + 1;
  movimientoCrudo(mal, mitad);
  movimientoCrudo(mal, mitad);

  ResultadoStock r = ReprocesoGeneralStock(*thread, false);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.mensaje.contains(QStringLiteral("artículo %1 excede el máximo").arg(mal))) << r.mensaje.toStdString();
  EXPECT_EQ(stock(bien), dec("3"));
  EXPECT_EQ(stock(mal), dec("4"));

  ResultadoStock uno = ProcesoStock(*thread, mal, false);
  EXPECT_FALSE(uno.ok);
  EXPECT_TRUE(uno.mensaje.contains(u"excede el máximo")) << uno.mensaje.toStdString();
  EXPECT_EQ(stock(mal), dec("4"));
  EXPECT_TRUE(ProcesoStock(*thread, bien, false).ok);

  QString error;
  aFecha(kFecha, store::Err::Driver, &error);
  EXPECT_TRUE(error.contains(QStringLiteral("artículo %1 no cabe").arg(mal))) << error.toStdString();
}

STOCK_ENGINES(StockSumsEngines);

}  // namespace
}  // namespace talomir::testing
