#include <initializer_list>

#include "StockFixture.h"
#include "support/PreviousRowScheme.h"
#include "support/SoloArchivos.h"

namespace talomir::testing {
namespace {

// Another station deletes the row this one read and adds a new one, which used to
// take the deleted row's position and version: the stale write must be refused
// with message 8 and the new row stay as written. On a new file, and on a file
// written before positions were never given again, upgraded when opened.
class StaleEdit : public StockTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    StockTest::SetUp();
    if (GetParam()) SOLO_ARCHIVOS("archivos de la estructura anterior, reescritos con SQLite");
  }
  // The upgraded case: the files of `tables` are rewritten as the earlier program
  // made them and the thread starts afresh, so its next open upgrades them.
  void previousStructure(std::initializer_list<const char16_t*> tables) {
    if (!GetParam()) return;
    for (const char16_t* t : tables) {
      const QString label = QString::fromUtf16(t);
      files_.push_back({store::resolveFileName(thread->access(label).decl().fileName), label});
    }
    thread.reset();
    for (const auto& [path, label] : files_) {
      EXPECT_EQ(store::connectionsOpen(path), 0) << path.toStdString();
      EXPECT_TRUE(toPreviousRowScheme(path, label)) << path.toStdString();
    }
    thread = std::make_unique<Thread>();
    ASSERT_FALSE(HasFailure());
  }
  void TearDown() override {
    for (const auto& [path, label] : files_)
      EXPECT_TRUE(tableDefinition(path, label).contains(QLatin1String("AUTOINCREMENT"))) << path.toStdString();
    StockTest::TearDown();
  }

 private:
  std::vector<std::pair<QString, QString>> files_;  // path, table
};

TEST_P(StaleEdit, ALineDeletedAndPostedAgainElsewhereIsNotOverwritten) {
  seed::addArticle(*thread, 5, QStringLiteral("Cinco"), "1");
  seed::addArticle(*thread, 7, QStringLiteral("Siete"), "1");
  const unsigned long rem = remito(2);
  const Linea primera = nuevaLinea(rem, 5, "10");
  ASSERT_TRUE(primera.r.ok);
  previousStructure({u"DetalleRemitoMovStock", u"MovimientosStock", u"Articulos", u"RemitosMovStock"});
  if (HasFatalFailure()) return;

  Record& mia = leerLinea(primera.posicion);  // station A reads the line
  {
    Thread b;  // station B deletes it and posts another
    TableManager& m = b.access(u"DetalleRemitoMovStock");
    ASSERT_EQ(m.Open(), TableResult::Ok);
    ASSERT_EQ(m.TryReget(primera.posicion), TableResult::Ok);
    ASSERT_TRUE(borrarFormulario(b).ok);
    cerrarFormulario(b);
    m.Close();
    ASSERT_TRUE(nuevaLinea(b, rem, 7, "20").r.ok);
  }
  mia.set(u"CANTIDAD_UN", dec("99"));
  messages.clear();
  EXPECT_FALSE(grabar().ok);
  EXPECT_EQ(ErrorReporter::shared().lastMessageId(), 8);
  EXPECT_EQ(messages.captions, QStringList{QStringLiteral("Registro no Actualizado")});

  EXPECT_EQ(contar("DetalleRemitoMovStock"), 1);
  const Record linea = fila("DetalleRemitoMovStock", "COD_ARTICULO", 7);
  EXPECT_EQ(linea.d(u"CANTIDAD_UN"), dec("20"));
  EXPECT_NE(linea.position, primera.posicion);
  EXPECT_EQ(contar("MovimientosStock"), 1);
  const Record mov = fila("MovimientosStock", "COD_MOVSTOCK", linea.i(u"COD_MOVSTOCK"));
  EXPECT_EQ(mov.i(u"COD_ARTICULO"), 7);
  EXPECT_EQ(mov.d(u"CANTIDAD_UN"), dec("20"));
  EXPECT_EQ(stock(5), dec("0"));
  EXPECT_EQ(stock(7), dec("20"));
}

TEST_P(StaleEdit, AnArticleDeletedElsewhereWithANewOneAddedIsNotOverwritten) {
  seed::addArticle(*thread, 300, QStringLiteral("Tornillo"), "1");
  previousStructure({u"Articulos"});
  if (HasFatalFailure()) return;

  TableManager& a = thread->access(u"Articulos");  // station A reads article 300
  ASSERT_EQ(a.Open(), TableResult::Ok);
  a.buffer().set(u"Cod_Articulo", 300);
  ASSERT_EQ(a.TryFetch(0), TableResult::Ok);
  {
    Thread b;  // station B deletes it and adds 301
    TableManager& m = b.access(u"Articulos");
    ASSERT_EQ(m.Open(), TableResult::Ok);
    m.buffer().set(u"Cod_Articulo", 300);
    ASSERT_EQ(m.TryFetch(0), TableResult::Ok);
    ASSERT_EQ(m.TryDelete(), TableResult::Ok);
    seed::addArticle(b, 301, QStringLiteral("Tuerca"), "2");
    m.Close();
  }
  a.buffer().set(u"Descripcion", "Tornillo largo");
  messages.clear();
  EXPECT_NE(a.Update(), TableResult::Ok);
  EXPECT_EQ(ErrorReporter::shared().lastMessageId(), 8);
  EXPECT_EQ(messages.captions, QStringList{QStringLiteral("Registro no Actualizado")});
  a.Close();

  EXPECT_EQ(contar("Articulos"), 1);
  const Record nuevo = articuloGuardado(301);
  EXPECT_EQ(nuevo.s(u"Descripcion"), QStringLiteral("Tuerca"));
  EXPECT_EQ(nuevo.d(u"PrecioCosto"), dec("2"));
}

INSTANTIATE_TEST_SUITE_P(, StaleEdit, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "UpgradedFile" : "NewFile"; });

}  // namespace
}  // namespace talomir::testing
