#include <gtest/gtest.h>
#include <optional>

#include "rules/prices/MotorPrecios.h"
#include "data/DataLayerFixture.h"
#include "platform/runtime/StdDate.h"
#include "platform/store/Store.h"
#include "support/Seed.h"
#include "support/SoloArchivos.h"

using namespace talomir;
using talomir::testing::DataFolder;

namespace {

Decimal D(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }

std::string texto(const CifrasPrecio& c) {
  return QStringLiteral("%1 %2 %3").arg(c.costo.toString(3), c.margen.toString(3), c.precio.toString(3)).toStdString();
}

// ---- arithmetic ------------------------------------------------------------------------

TEST(MotorPrecios, GlobalChangesByKindAndMode) {
  struct Case {
    CambioGlobal cambio;
    ModoPrecios modo;
    const char *valor, *antes, *despues;  // figures "cost margin price"
    FueraDeRango::Campo fuera;
  };
  using C = CambioGlobal;
  using M = ModoPrecios;
  const Case cases[] = {
      {C::Margen, M::CostoYMargen, "30", "100 25 125", "100.000 30.000 130.000", FueraDeRango::Ninguno},
      {C::Margen, M::Directo, "-10", "100 25 125", "100.000 -10.000 90.000", FueraDeRango::Ninguno},
      {C::Porcentaje, M::Directo, "10", "100 20 120", "100.000 32.000 132.000", FueraDeRango::Ninguno},
      {C::Porcentaje, M::CostoYMargen, "10", "100 20 120", "110.000 20.000 132.000", FueraDeRango::Ninguno},
      {C::Porcentaje, M::SoloCosto, "10", "100 20 120", "110.000 20.000 132.000", FueraDeRango::Ninguno},
      {C::Porcentaje, M::Otro, "10", "100 20 120", "110.000 20.000 132.000", FueraDeRango::Ninguno},
      {C::Ninguno, M::CostoYMargen, "10", "100 20 7", "100.000 20.000 7.000", FueraDeRango::Ninguno},
      // Rounded to the 3 decimals of the fields, half away from zero.
      {C::Margen, M::CostoYMargen, "50", "1.235 0 0", "1.235 50.000 1.853", FueraDeRango::Ninguno},
      {C::Porcentaje, M::Directo, "-10", "3 0 0.005", "3.000 -99.833 0.005", FueraDeRango::Ninguno},
      {C::Margen, M::CostoYMargen, "33.333", "10 0 0", "10.000 33.333 13.333", FueraDeRango::Ninguno},
      // A cost of 0 has no margin over it.
      {C::Porcentaje, M::Directo, "10", "0 0 50", "0.000 0.000 55.000", FueraDeRango::Ninguno},
      // Out of range: nothing changes, the first figure out is named.
      {C::Porcentaje, M::Directo, "0", "0.001 0 100", "0.001 0.000 100.000", FueraDeRango::Margen},
      {C::Margen, M::CostoYMargen, "100", "9999999999.999 0 0", "9999999999.999 0.000 0.000",
       FueraDeRango::Precio},
      {C::Porcentaje, M::CostoYMargen, "-200", "100 20 120", "100.000 20.000 120.000", FueraDeRango::Costo},
      {C::Margen, M::CostoYMargen, "-150", "100 20 120", "100.000 20.000 120.000", FueraDeRango::Precio},
  };
  for (const Case& c : cases) {
    const QStringList a = QString::fromLatin1(c.antes).split(u' ');
    CifrasPrecio cifras{D(a[0].toLatin1()), D(a[1].toLatin1()), D(a[2].toLatin1())};
    const FueraDeRango fuera = AplicaCambio(cifras, c.cambio, c.modo, D(c.valor));
    SCOPED_TRACE(std::string(c.antes) + " / " + c.valor);
    EXPECT_EQ(texto(cifras), c.despues);
    EXPECT_EQ(fuera.campo, c.fuera);
  }
}

TEST(MotorPrecios, RowFormRecomputesTheFigureTheModeDoesNotType) {
  struct Case {
    ModoPrecios modo;
    const char *antes, *despues;
    FueraDeRango::Campo fuera;
    const char* valorFuera;
  };
  using M = ModoPrecios;
  const Case cases[] = {
      {M::CostoYMargen, "80 25 0", "80.000 25.000 100.000", FueraDeRango::Ninguno, "0"},
      {M::Directo, "50 0 60", "50.000 20.000 60.000", FueraDeRango::Ninguno, "0"},
      {M::SoloCosto, "40 20 60", "40.000 50.000 60.000", FueraDeRango::Ninguno, "0"},
      {M::Otro, "40 20 60", "40.000 20.000 60.000", FueraDeRango::Ninguno, "0"},
      {M::Directo, "0 5 60", "0.000 0.000 60.000", FueraDeRango::Ninguno, "0"},
      {M::Directo, "3 0 10", "3.000 233.333 10.000", FueraDeRango::Ninguno, "0"},
      {M::Directo, "0.001 7 100", "0.001 7.000 100.000", FueraDeRango::Margen, "9999900"},
      {M::CostoYMargen, "9999999999.999 1 5", "9999999999.999 1.000 5.000", FueraDeRango::Precio,
       "10099999999.999"},
  };
  for (const Case& c : cases) {
    const QStringList a = QString::fromLatin1(c.antes).split(u' ');
    CifrasPrecio cifras{D(a[0].toLatin1()), D(a[1].toLatin1()), D(a[2].toLatin1())};
    const FueraDeRango fuera = RecalculaCifras(cifras, c.modo);
    SCOPED_TRACE(c.antes);
    EXPECT_EQ(texto(cifras), c.despues);
    EXPECT_EQ(fuera.campo, c.fuera);
    if (fuera) {
      EXPECT_EQ(fuera.valor, D(c.valorFuera));
    }
  }
}

TEST(MotorPrecios, ModeLetters) {
  EXPECT_EQ(ModoPreciosDeLetra(QStringLiteral("C")), ModoPrecios::CostoYMargen);
  EXPECT_EQ(ModoPreciosDeLetra(QStringLiteral(" v")), ModoPrecios::Directo);
  EXPECT_EQ(ModoPreciosDeLetra(QStringLiteral("U")), ModoPrecios::SoloCosto);
  EXPECT_EQ(ModoPreciosDeLetra(QStringLiteral("2")), ModoPrecios::Otro);
  // Direct editing never writes a cost, cost-only never a price.
  EXPECT_FALSE(GrabaCostos(ModoPrecios::Directo));
  EXPECT_FALSE(GrabaPrecios(ModoPrecios::SoloCosto));
  EXPECT_TRUE(GrabaCostos(ModoPrecios::Otro) && GrabaPrecios(ModoPrecios::Otro));
}

// ---- writes ----------------------------------------------------------------------------

struct Motor : ::testing::Test {
  DataFolder d;
  void SetUp() override {
    ASSERT_EQ(d.openGroup(u"Precios"), TableResult::Ok);
    ASSERT_EQ(d.openGroup(u"ListasPrecios"), TableResult::Ok);
    for (int l : {1, 2})
      ASSERT_EQ(d.add(u"ListasPrecios", [&](Record& r) {
        r.set(u"Cod_Lista", l);
        r.set(u"Descripcion", QStringLiteral("L%1").arg(l));
      }), TableResult::Ok);
  }
  void articulo(long long code, const char* costo, const char* precio = "0") {
    ASSERT_EQ(d.add(u"Articulos", [&](Record& r) {
      r.set(u"Cod_Articulo", code);
      r.set(u"Descripcion", QStringLiteral("A%1").arg(code));
      r.set(u"PrecioCosto", D(costo));
      r.set(u"PrecioVenta", D(precio));
    }), TableResult::Ok);
  }
  void precio(int lista, long long art, const char* p, const char* margen = "0", long long codigo = 0) {
    ASSERT_EQ(d.add(u"Precios", [&](Record& r) {
      if (codigo) r.set(u"COD_PRECIO", codigo);
      r.set(u"COD_LISTA", lista);
      r.set(u"Cod_Articulo", art);
      r.set(u"PrecioVenta", D(p));
      r.set(u"MARGEN", D(margen));
      r.set(u"DctoMaximo", D("5"));
      r.set(u"Fecha_Ultima_Actualizacion", 1000);
    }), TableResult::Ok);
  }
  // "price margin previous discount date" of a price row, or "-" when there is none.
  std::string fila(int lista, long long art) {
    if (d.fetch(u"Precios", "PRE04", [&](Record& r) {
          r.set(u"COD_LISTA", lista);
          r.set(u"Cod_Articulo", art);
        }) != TableResult::Ok)
      return "-";
    const Record& r = d.thread.buffer(u"Precios");
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(r.d(u"PrecioVenta").toString(3), r.d(u"MARGEN").toString(3), r.d(u"PRECIOVENTAANTERIOR").toString(3),
             r.d(u"DctoMaximo").toString(3),
             r.i(u"Fecha_Ultima_Actualizacion") == todayStd() ? QStringLiteral("hoy")
                                                               : QString::number(r.i(u"Fecha_Ultima_Actualizacion")))
        .toStdString();
  }
  // "cost price" of an article.
  std::string art(long long code) {
    EXPECT_EQ(d.fetch(u"Articulos", "ART01", [&](Record& r) { r.set(u"Cod_Articulo", code); }), TableResult::Ok);
    const Record& r = d.thread.buffer(u"Articulos");
    return (r.d(u"PrecioCosto").toString(3) + u' ' + r.d(u"PrecioVenta").toString(3)).toStdString();
  }
  // A row of the editor as loaded from what the files hold now, then edited.
  FilaEditada editada(int lista, long long code, const char* costo, const char* margen, const char* precio) {
    FilaEditada f;
    f.codigo = code;
    f.nombre = QStringLiteral("A%1").arg(code);
    EXPECT_EQ(d.fetch(u"Articulos", "ART01", [&](Record& r) { r.set(u"Cod_Articulo", code); }), TableResult::Ok);
    f.cargado = MotorPrecios(d.thread).LeePrecioEnLista(d.thread.buffer(u"Articulos"), lista).cargado;
    f.cifras = {D(costo), D(margen), D(precio)};
    return f;
  }
  // Another station's change to one field of a stored row.
  void otraEstacion(const char16_t* tabla, const char* clave, const std::function<void(Record&)>& busca,
                    const char16_t* campo, const char* valor) {
    seed::changeElsewhere(QString::fromUtf16(tabla), clave, busca, [&](Record& r) { r.set(campo, D(valor)); });
  }
};

// What a save writes, by list and mode: only list 1 carries the price into the
// article; the cost follows the modes that edit it; a price of 0 takes the row out.
TEST_F(Motor, SaveWritesWhatTheModeEditsAndListOneIntoTheArticle) {
  struct Case {
    int lista;
    ModoPrecios modo;
    bool conFila;                 // the article has a row in the list (120, margin 10)
    const char *costo, *precio;   // as edited (margin 20), over cost 100 and price 120
    const char *articulo, *fila;  // the article's "cost price" and the row afterwards
  };
  using M = ModoPrecios;
  const Case cases[] = {
      {1, M::CostoYMargen, true, "110", "132", "110.000 132.000", "132.000 20.000 120.000 5.000 hoy"},
      {2, M::CostoYMargen, true, "110", "132", "110.000 120.000", "132.000 20.000 120.000 5.000 hoy"},
      {1, M::Directo, true, "110", "132", "100.000 132.000", "132.000 20.000 120.000 5.000 hoy"},
      {1, M::SoloCosto, true, "110", "132", "110.000 120.000", "120.000 10.000 0.000 5.000 1000"},
      {1, M::SoloCosto, true, "0", "120", "100.000 120.000", "120.000 10.000 0.000 5.000 1000"},
      {1, M::CostoYMargen, true, "110", "0", "100.000 120.000", "-"},
      {1, M::CostoYMargen, false, "110", "132", "110.000 132.000", "132.000 20.000 0.000 0.000 hoy"},
      {2, M::Directo, false, "100", "132", "100.000 120.000", "132.000 20.000 0.000 0.000 hoy"},
  };
  long long code = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(++code);
    articulo(code, "100", "120");
    if (c.conFila) precio(c.lista, code, "120", "10");
    const FilaEditada f = editada(c.lista, code, c.costo, "20", c.precio);
    const ResultadoGrabacion g = MotorPrecios(d.thread).GrabaFilas(c.lista, c.modo, {f}, {});
    EXPECT_TRUE(g.ok()) << g.error.toStdString();
    EXPECT_EQ(art(code), c.articulo);
    EXPECT_EQ(fila(c.lista, code), c.fila);
  }
  EXPECT_TRUE(d.messages.texts.isEmpty());
}

// A save writes over no change another station made since the rows were loaded:
// those articles are named and nothing at all is written, until the user leaves
// them as the other station made them.
TEST_F(Motor, SaveNeverOverwritesAnotherStationsChange) {
  for (long long a = 1; a <= 3; ++a) {
    articulo(a, "100", "120");
    precio(1, a, "120", "20");
  }
  QList<FilaEditada> filas;
  for (long long a = 1; a <= 3; ++a) filas << editada(1, a, "110", "20", "132");
  otraEstacion(u"Precios", "PRE04", [](Record& r) {
    r.set(u"COD_LISTA", 1);
    r.set(u"Cod_Articulo", 1);
  }, u"MARGEN", "21");
  otraEstacion(u"Articulos", "ART01", [](Record& r) { r.set(u"Cod_Articulo", 3); }, u"PrecioCosto", "105");

  MotorPrecios motor(d.thread);
  ResultadoGrabacion g = motor.GrabaFilas(1, ModoPrecios::CostoYMargen, filas, {});
  EXPECT_FALSE(g.ok());
  EXPECT_TRUE(g.error.isEmpty());
  EXPECT_EQ(g.conflictos, (QList<long long>{1, 3}));
  EXPECT_EQ(g.nombres, (QStringList{"A1", "A3"}));
  EXPECT_EQ(art(2), "100.000 120.000");  // article 2 was free, but nothing is written in this pass
  EXPECT_EQ(fila(1, 2), "120.000 20.000 0.000 5.000 1000");

  g = motor.GrabaFilas(1, ModoPrecios::CostoYMargen, filas, {1, 3});
  EXPECT_TRUE(g.ok());
  EXPECT_EQ(art(2), "110.000 132.000");
  EXPECT_EQ(art(1), "100.000 120.000");
  EXPECT_EQ(fila(1, 1), "120.000 21.000 0.000 5.000 1000");
  EXPECT_EQ(art(3), "105.000 120.000");

  // Mode "V" edits no cost: the other station's cost is no conflict for it.
  FilaEditada tres = editada(1, 3, "100", "20", "150");
  tres.cargado.costo = D("100");
  EXPECT_TRUE(motor.GrabaFilas(1, ModoPrecios::Directo, {tres}, {}).ok());
  EXPECT_EQ(art(3), "105.000 150.000");
}

// A save that fails part way leaves nothing written: the rows before the failure
// are rolled back with it.
TEST_F(Motor, SaveFailingPartWayLeavesNothingWritten) {
  articulo(1, "100", "120");
  articulo(2, "100", "120");
  precio(1, 1, "120", "20", 4294967295LL);  // the last number a price row can take
  const QList<FilaEditada> filas{editada(1, 1, "110", "20", "132"), editada(1, 2, "110", "20", "132")};
  const ResultadoGrabacion g = MotorPrecios(d.thread).GrabaFilas(1, ModoPrecios::CostoYMargen, filas, {});
  EXPECT_FALSE(g.ok());
  EXPECT_TRUE(g.error.startsWith("No se pudo numerar el precio del artículo A2")) << g.error.toStdString();
  EXPECT_EQ(art(1), "100.000 120.000");
  EXPECT_EQ(fila(1, 1), "120.000 20.000 0.000 5.000 1000");
  EXPECT_EQ(art(2), "100.000 120.000");
  EXPECT_EQ(fila(1, 2), "-");
}

// The price form's write: a row of list 1 and the article's own price together or
// not at all; a row of another list never touches the article.
TEST_F(Motor, PriceRowAndArticleWrittenTogether) {
  SOLO_ARCHIVOS("un archivo de solo lectura en esta estación");
  articulo(1, "100", "120");
  precio(1, 1, "120");
  precio(2, 1, "130");
  TableManager& pre = d.thread.access(u"Precios");
  MotorPrecios motor(d.thread);
  auto cambia = [&](int lista, const char* nuevo, std::optional<TableResult> respuesta) {
    EXPECT_EQ(d.fetch(u"Precios", "PRE04", [&](Record& r) {
      r.set(u"COD_LISTA", lista);
      r.set(u"Cod_Articulo", 1);
    }), TableResult::Ok);
    pre.buffer().set(u"PrecioVenta", D(nuevo));
    QString error;
    const TableResult rc =
        motor.GrabaPrecioYArticulo(pre, [&] { return respuesta ? *respuesta : pre.TryUpdate(); }, &error);
    return std::pair{rc, error};
  };
  EXPECT_EQ(cambia(2, "140", {}).first, TableResult::Ok);
  EXPECT_EQ(fila(2, 1), "140.000 0.000 0.000 5.000 1000");
  EXPECT_EQ(art(1), "100.000 120.000");

  EXPECT_EQ(cambia(1, "125", {}).first, TableResult::Ok);
  EXPECT_EQ(fila(1, 1), "125.000 0.000 0.000 5.000 1000");
  EXPECT_EQ(art(1), "100.000 125.000");

  // The row's write refused: the article keeps its price.
  EXPECT_EQ(cambia(1, "150", TableResult::Failed).first, TableResult::Failed);
  EXPECT_EQ(art(1), "100.000 125.000");

  // The article cannot be written (its file is read-only on this station): the
  // row's write is rolled back, and the text says so.
  store::setWriteDeniedForTest([](const QString& p) { return p.endsWith(QLatin1String("Artics.tps"), Qt::CaseInsensitive); });
  {
    Thread otra;
    TableManager& p = otra.access(u"Precios");
    ASSERT_EQ(p.Open(), TableResult::Ok);
    p.buffer().clear();
    p.buffer().set(u"COD_LISTA", 1);
    p.buffer().set(u"Cod_Articulo", 1);
    ASSERT_EQ(p.TryFetch(p.decl().keyIndex(u"PRE04")), TableResult::Ok);
    p.buffer().set(u"PrecioVenta", D("160"));
    bool grabada = false;
    QString error;
    const TableResult rc = MotorPrecios(otra).GrabaPrecioYArticulo(p, [&] {
      grabada = p.TryUpdate() == TableResult::Ok;
      return grabada ? TableResult::Ok : TableResult::Failed;
    }, &error);
    p.Close();
    EXPECT_TRUE(grabada);
    EXPECT_NE(rc, TableResult::Ok);
    EXPECT_TRUE(error.contains("No se guardó ningún cambio")) << error.toStdString();
  }
  store::setWriteDeniedForTest({});
  EXPECT_EQ(fila(1, 1), "125.000 0.000 0.000 5.000 1000");
  EXPECT_EQ(art(1), "100.000 125.000");
}

TEST_F(Motor, TheArticlesOwnPriceIsItsRowInListOne) {
  articulo(1, "100");
  articulo(2, "100");
  precio(2, 1, "130", "30");
  precio(1, 1, "125", "25");
  precio(2, 2, "90", "-10");
  MotorPrecios motor(d.thread);
  TableManager& pre = d.thread.access(u"Precios");
  const std::optional<PrecioPropio> uno = motor.LeePrecioPropio(pre, 1);
  ASSERT_TRUE(uno);
  EXPECT_TRUE(uno->hay);
  EXPECT_EQ(uno->precio, D("125"));
  EXPECT_EQ(uno->margen, D("25"));
  const std::optional<PrecioPropio> dos = motor.LeePrecioPropio(pre, 2);
  ASSERT_TRUE(dos);
  EXPECT_FALSE(dos->hay);
  EXPECT_EQ(dos->precio, D("0"));
}

}  // namespace
