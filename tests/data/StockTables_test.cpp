/*
 * Pins the declarations of four stock tables to literal figures, then runs two Thread objects over
 * one temporary folder. The first test reads the registry alone and opens no table. The second
 * inserts a record through one thread and fetches it through the other, so the file is shared
 * while the record buffers are not.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "data/TableRegistry.h"
#include "data/Thread.h"
#include "support/TestFolder.h"

using namespace talomir;

TEST(StockTables, FilesFieldsAndKeys) {
  struct Case {
    const char* label;
    int fields;
    const char* file;
    int version;
    std::vector<const char*> keyDescriptions;
  } cases[] = {
      {"ConceptosMovStock", 6, "ConMStk.tps", 2, {"Codigo", "Descripción"}},
      {"RemitosMovStock", 27, "RemiMStk.tps", 19,
       {"Codigo Interno", "Usuario", "Concepto", "Cod. Cliente", "Cod_Proveedor", "Proveedor y Remito", "Pedido",
        "Redespacho", "Dirección de Entrega"}},
      {"DetalleRemitoMovStock", 23, "DetRMstk.tps", 12,
       {"Cod. Interno", "Remito", "Articulo", "Concepto", "Mov. Stock", "Cod. Cliente"}},
      {"MovimientosStock", 16, "MovStock.tps", 12,
       {"Codigo", "Articulo", "Concepto", "Orden Listado", "Usuario", "Cod. Cpte. Venta", "Pedido", "Orden Browse",
        "Orden de Produccio", "Orden de Produccion Externa"}},
  };
  for (const auto& c : cases) {
    const TableDecl* d = tableDecl(QString::fromLatin1(c.label));
    ASSERT_TRUE(d) << c.label;
    EXPECT_EQ(int(d->fields.size()), c.fields) << c.label;
    EXPECT_EQ(d->fileName, QString::fromLatin1(c.file));
    EXPECT_EQ(d->version, c.version);
    EXPECT_EQ(d->memoName, "Notas");
    EXPECT_EQ(d->memoSize, 1000);
    // Must stop the test on a mismatch: the loop below indexes keyDescriptions by the declared key
    // count and would read past its end.
    ASSERT_EQ(d->keys.size(), c.keyDescriptions.size()) << c.label;
    for (size_t k = 0; k < d->keys.size(); ++k)
      EXPECT_EQ(d->keys[k].description, QString::fromUtf8(c.keyDescriptions[k])) << c.label << k;
    EXPECT_EQ(d->primaryKey(), 0);
    EXPECT_EQ(d->autoNumberKey(), 0);
  }
  const TableDecl* drm = tableDecl(u"DetalleRemitoMovStock");
  EXPECT_TRUE(drm->keys[4].unique);  // one line per movement
  // Key indexes start at 0, so keys[7] is "Orden Browse" in the list above: three parts,
  // duplicates allowed.
  const TableDecl* mst = tableDecl(u"MovimientosStock");
  EXPECT_EQ(mst->keys[7].parts.size(), 3u);
  EXPECT_FALSE(mst->keys[7].unique);
}

TEST(Thread, BuffersAreIndependentAndNothingOpensWhileBuilding) {
  // Declared before the threads, so it is destroyed after them.
  TestFolder folder;
  Thread a, b;
  EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
  EXPECT_FALSE(a.has(u"NoExiste"));
  // The label is in lower case here and mixed case below; both must reach the same table.
  ASSERT_EQ(a.relations(u"conceptosmovstock").Open(), TableResult::Ok);
  ASSERT_EQ(b.access(u"ConceptosMovStock").Open(), TableResult::Ok);
  TableManager& ma = a.access(u"ConceptosMovStock");
  ASSERT_EQ(ma.PrimeRecord(), TableResult::Ok);
  a.buffer(u"ConceptosMovStock").set(u"Descripcion", "Compra");
  a.buffer(u"ConceptosMovStock").set(u"TipoConcepto", "E");
  a.buffer(u"ConceptosMovStock").set(u"APLICACIONCONCEPTO", "O");  // checked on every write
  ASSERT_EQ(ma.Insert(), TableResult::Ok);
  EXPECT_EQ(b.buffer(u"ConceptosMovStock").s(u"Descripcion"), "");
  // The first number given in an empty table is 1; TryFetch(0) looks it up through key 0, using
  // the value in the buffer.
  b.buffer(u"ConceptosMovStock").set(u"Cod_Concepto", 1);
  ASSERT_EQ(b.access(u"ConceptosMovStock").TryFetch(0), TableResult::Ok);
  EXPECT_EQ(b.buffer(u"ConceptosMovStock").s(u"Descripcion"), "Compra");
  EXPECT_EQ(a.ThreadRequest, 0);
  EXPECT_EQ(RequestView, 6);
  EXPECT_EQ(ResponseCancelled, 2);
}
