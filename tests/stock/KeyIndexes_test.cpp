// The key indexes of the movements and the articles: a unique key checked through
// its ordering index, the keys on codes the program never sets indexed only where
// a row carries one, and an older file brought to that shape when it is opened,
// with every key reading the same rows in the same order as before.
#include <QHash>
#include <memory>
#include <vector>

#include "StockFixture.h"
#include "platform/store/ViewIndexes.h"
#include "support/SoloArchivos.h"

namespace talomir::testing {
namespace {

// SQLite's result codes, as the driver answers them.
constexpr int kOk = 0, kRestriccion = 19, kFila = 100, kRestriccionDeTrigger = 19 | (7 << 8);

class KeyIndexesTest : public StockTest {
 protected:

  // The indexes and triggers of a file's keys: name -> its statement.
  QHash<QString, QString> objetos(const char* archivo) {
    QHash<QString, QString> out;
    auto c = conectar(archivo);
    store::Stmt s = c->prepare(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type IN ('index','trigger') "
                                              "AND sql IS NOT NULL"));
    while (s.step() == kFila) out.insert(s.colText(0), s.colText(1));
    return out;
  }

  // What a file made by the previous version holds for its keys: a full index per
  // key on the key alone and, for a unique key, a partial unique index beside it;
  // the movements also kept a separate index for the stock sums.
  void comoVersionAnterior(const char* archivo, const char* tabla) {
    const TableDecl& d = thread->access(QString::fromLatin1(tabla)).decl();
    auto c = conectar(archivo);
    ASSERT_EQ(c->exec(QStringLiteral("BEGIN IMMEDIATE")), kOk);
    for (const KeyDecl& k : d.keys) {
      const QString nombre = d.label + u'_' + k.label;
      QStringList cols, blanco;
      for (const KeyPart& p : k.parts) {
        const FieldDecl& f = d.fields[d.fieldIndex(p.field)];
        cols << u'"' + f.name + u'"' + (p.descending ? QStringLiteral(" DESC") : QString());
        blanco << u'"' + f.name + u'"' + (f.type == FieldType::String ? QStringLiteral(" <> ''") : QStringLiteral(" <> 0"));
      }
      for (const char* sufijo : {"_u_alta", "_u_cambio"})
        ASSERT_EQ(c->exec(QStringLiteral("DROP TRIGGER IF EXISTS \"%1%2\"").arg(nombre, QLatin1String(sufijo))), kOk);
      ASSERT_EQ(c->exec(QStringLiteral("DROP INDEX \"%1\"").arg(nombre)), kOk);
      ASSERT_EQ(c->exec(QStringLiteral("CREATE INDEX \"%1\" ON \"%2\"(%3)").arg(nombre, d.label, cols.join(u','))),
                kOk);
      if (k.unique) {
        ASSERT_EQ(c->exec(QStringLiteral("CREATE UNIQUE INDEX \"%1_u\" ON \"%2\"(%3) WHERE %4")
                              .arg(nombre, d.label, cols.join(u','), blanco.join(QStringLiteral(" OR ")))),
                  kOk);
      }
    }
    if (d.label == QLatin1String("MovimientosStock"))
      ASSERT_EQ(c->exec(QStringLiteral("CREATE INDEX \"MovimientosStock_sumas\" ON \"MovimientosStock\""
                                       "(\"COD_ARTICULO\",\"DEVOLUCION\",\"COD_CONCEPTO\",\"CANTIDAD_UN\","
                                       "\"FECHA\",\"_res\")")),
                kOk);
    ASSERT_EQ(c->exec(QStringLiteral("COMMIT")), kOk);
  }

  // Every key of a table, both ways: the codes in the order read.
  std::vector<std::vector<long long>> lecturas(const char* tabla, const char* codigo) {
    std::vector<std::vector<long long>> porClave;
    TableManager& m = thread->access(QString::fromLatin1(tabla));
    EXPECT_EQ(m.Open(), TableResult::Ok);
    for (int k = 0; k < int(m.decl().keys.size()); ++k)
      for (bool reves : {false, true}) {
        std::vector<long long> orden;
        m.SetOrder(k, false, reves);
        Step paso;
        while ((paso = m.Next()) == Step::Row) orden.push_back(m.buffer().i(QString::fromLatin1(codigo)));
        EXPECT_EQ(paso, Step::End);
        porClave.push_back(orden);
      }
    return porClave;
  }

  void cargar() {
    // Ties on every key: equal descriptions, families and brands, movements of one
    // article on one date, and a few movements that carry an order or voucher code.
    for (int i = 0; i < 8; ++i)
      seed::addNumbered(*thread, QStringLiteral("Articulos"), [i](Record& r) {
        r.set(u"Descripcion", i % 3 ? "Tornillo" : "tornillo ");
        r.set(u"Cod_Familia", (long long)(i % 2));
        r.set(u"Cod_Marca", (long long)(i % 4 == 0 ? 0 : 5));
      });
    // The fields MST02's index carries after its key run against the row ids.
    for (int i = 0; i < 12; ++i)
      seed::addMovement(*thread, 1 + i % 3, 2 + i % 2, std::to_string(20 - i).c_str(), i % 5 == 0 ? 1 : 0, [i](Record& r) {
        r.set(u"FECHA", kFecha - i % 2);
        if (i % 4 == 1) r.set(u"COD_PEDIDO", (long long)(9 - i % 3));
        if (i % 6 == 2) r.set(u"COD_CPTEVENTA", 4LL);
        if (i == 7) r.set(u"COD_ORDEN_PRODUCCION", 3LL);
        if (i == 3) r.set(u"COD_ORDEN_PRODEXTERNA", 8LL);
      });
  }
};

// An older file (a full index on every key, a second partial unique index beside
// each unique key, a separate index for the stock sums) is brought to the present shape when the program opens it,
// telling its progress; every key of the movements and the articles reads the same
// rows in the same order, both ways, before and after.
TEST_F(KeyIndexesTest, AnOlderFileGetsThePresentKeyIndexesOnOpenAndEveryKeyReadsAsBefore) {
  SOLO_ARCHIVOS("un archivo de una versión anterior, hecho a mano con SQLite");
  cargar();
  const auto movimientos = lecturas("MovimientosStock", "COD_MOVSTOCK");
  const auto articulos = lecturas("Articulos", "Cod_Articulo");
  for (const auto& orden : movimientos) EXPECT_EQ(orden.size(), 12u);
  for (const auto& orden : articulos) EXPECT_EQ(orden.size(), 8u);

  // The other station's change, under the files this one keeps open: read again in
  // the older shape.
  comoVersionAnterior("MovStock.tps", "MovimientosStock");
  comoVersionAnterior("Artics.tps", "Articulos");
  ASSERT_TRUE(objetos("MovStock.tps").contains(QStringLiteral("MovimientosStock_MST01_u")));
  EXPECT_EQ(lecturas("MovimientosStock", "COD_MOVSTOCK"), movimientos);
  EXPECT_EQ(lecturas("Articulos", "Cod_Articulo"), articulos);

  thread.reset();
  std::vector<std::pair<long long, long long>> progreso;
  store::setIndexProgress([&](long long hecho, long long total) { progreso.emplace_back(hecho, total); });
  thread = std::make_unique<Thread>();
  EXPECT_EQ(lecturas("MovimientosStock", "COD_MOVSTOCK"), movimientos);
  EXPECT_EQ(lecturas("Articulos", "Cod_Articulo"), articulos);
  store::setIndexProgress({});
  // The movements: MST01, the four sparse keys, MST02 and the sums' index
  // dropped; the articles: ART01.
  EXPECT_EQ(progreso, (std::vector<std::pair<long long, long long>>{
                          {0, 7}, {1, 7}, {2, 7}, {3, 7}, {4, 7}, {5, 7}, {6, 7}, {7, 7}, {0, 1}, {1, 1}}));

  const auto mov = objetos("MovStock.tps");
  EXPECT_FALSE(mov.contains(QStringLiteral("MovimientosStock_MST01_u")));
  EXPECT_TRUE(mov.contains(QStringLiteral("MovimientosStock_MST01_u_alta")));
  EXPECT_TRUE(mov.contains(QStringLiteral("MovimientosStock_MST01_u_cambio")));
  for (const char* k : {"MST06", "MST07", "MST09", "MST10"})
    EXPECT_TRUE(mov.value(QStringLiteral("MovimientosStock_") + QLatin1String(k)).contains(QLatin1String(" WHERE ")))
        << k;
  for (const char* k : {"MST02", "MST05", "MST08"})
    EXPECT_FALSE(mov.value(QStringLiteral("MovimientosStock_") + QLatin1String(k)).contains(QLatin1String(" WHERE ")))
        << k;
  EXPECT_TRUE(mov.value(QStringLiteral("MovimientosStock_MST02"))
                  .contains(QLatin1String("(\"COD_ARTICULO\", \"_pos\", \"DEVOLUCION\", \"COD_CONCEPTO\", \"CANTIDAD_UN\", "
                                          "\"FECHA\", \"_res\")")));
  EXPECT_TRUE(mov.value(QStringLiteral("MovimientosStock_MST08")).endsWith(QLatin1String("\"HORA\")")));
  EXPECT_FALSE(mov.contains(QStringLiteral("MovimientosStock_sumas")));
  const auto art = objetos("Artics.tps");
  EXPECT_FALSE(art.contains(QStringLiteral("Articulos_ART01_u")));
  EXPECT_TRUE(art.contains(QStringLiteral("Articulos_ART01_u_alta")));
  EXPECT_EQ(objetos("MovStock.tps"), mov);  // a later open changes nothing
}

// The notes' and lines' keys on codes the program never sets (client, supplier,
// supplier's note, order, forwarder, delivery address) index only the rows that
// carry one once an older file is opened; every key of both reads the same rows
// in the same order, both ways, before and after.
TEST_F(KeyIndexesTest, TheNotesKeysOnCodesNeverSetIndexOnlyTheRowsThatCarryOne) {
  SOLO_ARCHIVOS("un archivo de una versión anterior, hecho a mano con SQLite");
  for (int i = 0; i < 6; ++i) {
    seed::addNote(*thread, 1 + i, 2, 1, [i](Record& r) {
      if (i == 1) r.set(u"COD_CLIENTE", 4LL);
      if (i == 2 || i == 4) r.set(u"COD_PROVEEDOR", 3LL);
      if (i == 4) r.set(u"NRO_REMITO_PROVEEDOR", dec("77"));
      if (i == 3) r.set(u"COD_PEDIDO", 5LL);
      if (i == 5) r.set(u"COD_REDESPACHO", 2LL);
      if (i == 5) r.set(u"COD_DIRECCIONENTREGA", 6LL);
    });
    seed::addRow(*thread, QStringLiteral("DetalleRemitoMovStock"), [i](Record& r) {
      r.set(u"COD_DETALLEREMMOVSTK", (long long)(10 + i));
      r.set(u"Cod_RemitoMovStk", (long long)(1 + i % 2));
      r.set(u"COD_MOVSTOCK", (long long)(20 + i));
      if (i % 3 == 1) r.set(u"COD_CLIENTE", (long long)(9 - i));
    });
  }
  const auto notas = lecturas("RemitosMovStock", "Cod_RemitoMovStk");
  const auto lineas = lecturas("DetalleRemitoMovStock", "COD_DETALLEREMMOVSTK");
  for (const auto& orden : notas) EXPECT_EQ(orden.size(), 6u);
  for (const auto& orden : lineas) EXPECT_EQ(orden.size(), 6u);

  comoVersionAnterior("RemiMStk.tps", "RemitosMovStock");
  comoVersionAnterior("DetRMstk.tps", "DetalleRemitoMovStock");
  thread.reset();
  thread = std::make_unique<Thread>();
  EXPECT_EQ(lecturas("RemitosMovStock", "Cod_RemitoMovStk"), notas);
  EXPECT_EQ(lecturas("DetalleRemitoMovStock", "COD_DETALLEREMMOVSTK"), lineas);

  const auto rms = objetos("RemiMStk.tps");
  for (const char* k : {"RMS04", "RMS05", "RMS06", "RMS07", "RMS08", "RMS09"})
    EXPECT_TRUE(rms.value(QStringLiteral("RemitosMovStock_") + QLatin1String(k)).contains(QLatin1String(" WHERE ")))
        << k;
  for (const char* k : {"RMS02", "RMS03"})
    EXPECT_FALSE(rms.value(QStringLiteral("RemitosMovStock_") + QLatin1String(k)).contains(QLatin1String(" WHERE ")))
        << k;
  const auto drm = objetos("DetRMstk.tps");
  EXPECT_TRUE(drm.value(QStringLiteral("DetalleRemitoMovStock_DRM06")).contains(QLatin1String(" WHERE ")));
  EXPECT_FALSE(drm.value(QStringLiteral("DetalleRemitoMovStock_DRM03")).contains(QLatin1String(" WHERE ")));
}

// A unique key checked through its ordering index refuses what the unique index
// refused, on an insert and on a change, and lets blank keys repeat.
TEST_F(KeyIndexesTest, AUniqueKeyRefusesASecondRowWithItsValueOnInsertAndOnChange) {
  SOLO_ARCHIVOS("los índices del archivo, mirados con SQLite");
  cargar();
  auto c = conectar("MovStock.tps");
  long long primero = 0, segundo = 0;
  {
    store::Stmt s = c->prepare(QStringLiteral("SELECT COD_MOVSTOCK FROM MovimientosStock ORDER BY 1 LIMIT 2"));
    ASSERT_EQ(s.step(), kFila);
    primero = s.colInt(0);
    ASSERT_EQ(s.step(), kFila);
    segundo = s.colInt(0);
  }
  struct Caso {
    QString sql;
    int esperado;
  };
  const Caso casos[] = {
      {QStringLiteral("INSERT INTO MovimientosStock(COD_MOVSTOCK) VALUES(%1)").arg(primero), kRestriccion},
      {QStringLiteral("UPDATE MovimientosStock SET COD_MOVSTOCK=%1 WHERE COD_MOVSTOCK=%2").arg(primero).arg(segundo),
       kRestriccion},
      {QStringLiteral("UPDATE MovimientosStock SET COD_MOVSTOCK=%1, FECHA=1 WHERE COD_MOVSTOCK=%1").arg(primero),
       kOk},  // the row keeps its own value
      {QStringLiteral("INSERT INTO MovimientosStock(COD_MOVSTOCK) VALUES(0)"), kOk},
      {QStringLiteral("INSERT INTO MovimientosStock(COD_MOVSTOCK) VALUES(0)"), kOk},  // blank twice
  };
  for (const Caso& k : casos) EXPECT_EQ(c->exec(k.sql) & 0xff, k.esperado) << k.sql.toStdString();
  EXPECT_EQ(store::errorCode(kRestriccionDeTrigger), store::Err::DuplicateKey);
}

}  // namespace
}  // namespace talomir::testing
