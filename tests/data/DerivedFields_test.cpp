#include <gtest/gtest.h>

#include <sqlite3.h>

#include "data/DataLayerFixture.h"
#include "support/SoloArchivos.h"

using namespace talomir;

// A form holding an article while its stock is recomputed must not put the old
// figures back when it saves its own changes.
TEST(DerivedFields, AWholeRecordWriteKeepsTheRecomputedStock) {
  SOLO_ARCHIVOS("un valor escrito en el archivo por fuera de la capa de tablas");
  talomir::testing::DataFolder d;
  ASSERT_EQ(d.openGroup(u"Articulos"), TableResult::Ok);
  TableManager& art = d.thread.access(u"Articulos");
  ASSERT_EQ(d.add(u"Articulos", [](Record& r) { r.set(u"Descripcion", "TORNILLO"); }), TableResult::Ok);
  Record held(art.decl());
  held.assignFrom(d.thread.buffer(u"Articulos"));  // the form's copy, stock 0

  // The recomputation writes only the stock column (10.00 is 1000 scaled).
  store::Connection* c = d.thread.session().connection(art.filePath());
  ASSERT_EQ(c->exec(QStringLiteral("UPDATE \"Articulos\" SET \"Stock_Unidades\"=1000")), SQLITE_OK);

  d.thread.buffer(u"Articulos").assignFrom(held);
  d.thread.buffer(u"Articulos").set(u"Descripcion", "TORNILLO 3/8");
  ASSERT_EQ(art.Update(), TableResult::Ok);

  ASSERT_EQ(art.TryReget(held.position), TableResult::Ok);
  EXPECT_EQ(d.thread.buffer(u"Articulos").s(u"Descripcion"), "TORNILLO 3/8");
  EXPECT_EQ(d.thread.buffer(u"Articulos").d(u"Stock_Unidades"), Decimal(10));
}
