#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/runtime/Decimal.h"
#include "platform/runtime/Message.h"
#include "platform/store/Store.h"
#include "platform/tables/ErrorReporter.h"
#include "platform/upgrade/FileUpgrade.h"
#include "rules/stock/ProcesoStock.h"
#include "rules/stock/ReprocesoGeneralStock.h"
#include "rules/stock/StockPosting.h"
#include "support/MessageLog.h"
#include "support/ReadBack.h"
#include "support/Seed.h"
#include "support/ServerSchema.h"
#include "support/TestFolder.h"

namespace talomir::testing {

using seed::dec;

// The logged user of the tests, whom the movements name.
constexpr long long kUsuario = 7;

// What the line form does on OK: posts its line by value and keeps what was
// stored (a reserved number that became the line is no longer given back).
inline ResultadoPosting grabarFormulario(Thread& t, StockPosting posting) {
  TableManager& m = t.access(u"DetalleRemitoMovStock");
  Record& b = m.buffer();
  const bool nueva = b.position == 0 || b.position == m.reservedPosition();
  ResultadoPosting r = posting.GrabarLinea({b, nueva, kUsuario});
  if (r.ok) {
    if (nueva && m.reservedPosition() == r.linea->position) m.CancelAutoIncrement();
    b = *r.linea;
  }
  return r;
}
inline ResultadoPosting borrarFormulario(Thread& t) {
  return StockPosting(t).BorrarLinea(t.access(u"DetalleRemitoMovStock").buffer().position);
}
// The form's close: a number not stored goes back, its article is recomputed.
inline void cerrarFormulario(Thread& t) {
  TableManager& m = t.access(u"DetalleRemitoMovStock");
  if (m.isOpen() && m.reservedPosition() != 0) m.CancelAutoIncrement();
  ProcesoStock(t, (unsigned long)m.buffer().i(u"COD_ARTICULO"));
}

// A data folder with the first-run movement concepts and one Thread.
class StockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fileupg::resetForTest();
    store::setDataFolder({});
    Globals::instance().reset();
    ErrorReporter::shared().setFatalHandler([this](int id, const QString&) { fatal.push_back(id); });
    thread = std::make_unique<Thread>();
    seed::seedConcepts();
  }
  void TearDown() override {
    thread.reset();
    ErrorReporter::shared().setFatalHandler({});
    setAvisoProcesando({});
    EXPECT_TRUE(fatal.empty());
  }
  // A raw connection of another station on a data file.
  std::unique_ptr<store::Connection> conectar(const char* archivo) {
    std::unique_ptr<store::Connection> c;
    EXPECT_EQ(store::openConnection(folder.file(QString::fromLatin1(archivo)), false, false, c, nullptr),
              store::Err::Ok);
    return c;
  }

  unsigned long articulo(const char* desc, const char* costo) {
    return (unsigned long)seed::addNumbered(*thread, QStringLiteral("Articulos"), [&](Record& r) {
             r.set(u"Descripcion", desc);
             r.set(u"PrecioCosto", dec(costo));
           }).i(u"Cod_Articulo");
  }
  void cambiarCosto(unsigned long art, const char* costo) {
    TableManager& m = thread->access(u"Articulos");
    EXPECT_EQ(m.Open(), TableResult::Ok);
    m.buffer().set(u"Cod_Articulo", (long long)art);
    ASSERT_EQ(m.TryFetch(0), TableResult::Ok);
    m.buffer().set(u"PrecioCosto", dec(costo));
    ASSERT_EQ(m.Update(), TableResult::Ok);
    m.Close();
  }

  static constexpr int kFecha = 80000, kHora = 3600001;
  unsigned long remito(int concepto, int cerrado = 0) {
    return (unsigned long)seed::addNumbered(*thread, QStringLiteral("RemitosMovStock"), [&](Record& r) {
             r.set(u"Fecha", kFecha);
             r.set(u"Hora", kHora);
             r.set(u"COD_USUARIO", 3);
             r.set(u"COD_CONCEPTO", concepto);
             r.set(u"REMITOCERRADO", cerrado);
           }).i(u"Cod_RemitoMovStk");
  }

  // The line form's road: open, prime (number reserved), fill, OK, close.
  struct Linea {
    ResultadoPosting r;
    long long posicion = 0;
  };
  Linea nuevaLinea(unsigned long rem, unsigned long art, const char* cantidad, int devolucion = 0) {
    return nuevaLinea(*thread, rem, art, cantidad, devolucion);
  }
  // The same on station `t`.
  static Linea nuevaLinea(Thread& t, unsigned long rem, unsigned long art, const char* cantidad, int devolucion = 0) {
    TableManager& m = t.access(u"DetalleRemitoMovStock");
    Record& rms = t.buffer(u"RemitosMovStock");
    EXPECT_EQ(t.access(u"RemitosMovStock").Open(), TableResult::Ok);
    rms.set(u"Cod_RemitoMovStk", (long long)rem);
    EXPECT_EQ(t.access(u"RemitosMovStock").TryFetch(0), TableResult::Ok);
    EXPECT_EQ(m.Open(), TableResult::Ok);
    EXPECT_EQ(m.PrimeRecord(), TableResult::Ok);
    m.buffer().set(u"Cod_RemitoMovStk", (long long)rem);
    m.buffer().set(u"COD_CONCEPTO", rms.i(u"COD_CONCEPTO"));
    m.buffer().set(u"COD_ARTICULO", (long long)art);
    m.buffer().set(u"CANTIDAD_UN", dec(cantidad));
    m.buffer().set(u"DEVOLUCION", devolucion);
    Linea l;
    l.r = grabarFormulario(t, StockPosting(t));
    l.posicion = m.buffer().position;
    cerrarFormulario(t);
    m.Close();
    t.access(u"RemitosMovStock").Close();
    return l;
  }
  // Reads the stored line for change or delete, as the browse hands it over.
  Record& leerLinea(long long posicion) {
    TableManager& m = thread->access(u"DetalleRemitoMovStock");
    EXPECT_EQ(m.Open(), TableResult::Ok);
    EXPECT_EQ(m.TryReget(posicion), TableResult::Ok);
    return m.buffer();
  }
  ResultadoPosting grabar() {
    ResultadoPosting r = grabarFormulario(*thread, StockPosting(*thread));
    cerrarFormulario(*thread);
    thread->access(u"DetalleRemitoMovStock").Close();
    return r;
  }
  ResultadoPosting borrar() {
    ResultadoPosting r = borrarFormulario(*thread);
    cerrarFormulario(*thread);
    thread->access(u"DetalleRemitoMovStock").Close();
    return r;
  }

  // Stored rows, read afresh: the first whose one-field key `campo` is `valor`
  // (blank when there is none).
  Record fila(const char* tabla, const char* campo, long long valor) {
    const TableDecl& d = thread->access(QString::fromLatin1(tabla)).decl();
    int key = -1;
    for (int k = 0; k < int(d.keys.size()); ++k)
      if (d.keys[k].parts.size() == 1 && d.keys[k].parts[0].field.compare(QString::fromLatin1(campo), Qt::CaseInsensitive) == 0) key = k;
    EXPECT_GE(key, 0);
    if (key < 0) return Record(d);
    return readback::fetch(*thread, d.label, key, [&](Record& v) { v.set(QString::fromLatin1(campo), valor); })
        .value_or(Record(d));
  }
  Record articuloGuardado(unsigned long art) { return fila("Articulos", "Cod_Articulo", (long long)art); }
  Decimal stock(unsigned long art) { return articuloGuardado(art).d(u"Stock_Unidades"); }
  Decimal devolucion(unsigned long art) { return articuloGuardado(art).d(u"Stock_Devolucion"); }
  long long contar(const char* tabla) { return readback::rowCount(*thread, tabla); }

  TestFolder folder;
  std::unique_ptr<Thread> thread;
  MessageLog messages;
  std::vector<int> fatal;
};

// The same stock tests on each engine of the store: the data folder's files
// ("Archivos") and a schema of its own on the test server ("Servidor"), skipped
// and saying why without one.
class StockEngines : public StockTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    if (QLatin1String(GetParam()) == QLatin1String("Servidor")) {
      schema_ = std::make_unique<test::ServerSchema>();
      if (!schema_->ready()) GTEST_SKIP() << qPrintable(schema_->reason());
      store::useServer(schema_->connectionString());
    }
    StockTest::SetUp();
  }
  void TearDown() override {
    StockTest::TearDown();
    store::useServer({});
    schema_.reset();
  }
  bool onServer() const { return schema_ != nullptr; }

 private:
  std::unique_ptr<test::ServerSchema> schema_;
};

#define STOCK_ENGINES(Suite)                                                             \
  INSTANTIATE_TEST_SUITE_P(Motor, Suite, ::testing::Values("Archivos", "Servidor"), \
                           [](const auto& i) { return std::string(i.param); })

}  // namespace talomir::testing
