// A program stopped (SIGKILL) at any point of posting a line leaves either all of
// the posting or none of it: every line has its movement, every posted movement
// its line, and every article's stock is the sum of its movements.
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <map>
#include <tuple>

#include "StockFixture.h"
#include "platform/store/Location.h"
#include "support/ReadBack.h"
#include "support/ServerSchema.h"

namespace talomir::testing {
namespace {

// ---- The child: runs one posting and stops itself at the named step -----------------

QString entorno(const char* nombre) { return qEnvironmentVariable(nombre); }

TEST(StockCrashChild, Run) {
  const QString dir = entorno("TALOMIR_STOCK_CRASH_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "run by StockCrash";
  QDir::setCurrent(dir);
  // On the server run the child is a station of the parent's own schema.
  store::useServer(entorno("TALOMIR_STOCK_CRASH_SERVIDOR"));
  const QByteArray paso = entorno("TALOMIR_STOCK_CRASH_STEP").toUtf8();
  Thread t;
  StockPosting posting(t);
  posting.setPuntoControl([paso](const char* p) {
    if (paso == p) ::raise(SIGKILL);
  });
  TableManager& m = t.access(u"DetalleRemitoMovStock");
  ASSERT_EQ(m.Open(), TableResult::Ok);
  const QString op = entorno("TALOMIR_STOCK_CRASH_OP");
  ResultadoPosting r;
  if (op == QLatin1String("alta")) {
    EXPECT_EQ(m.PrimeRecord(), TableResult::Ok);
    m.buffer().set(u"Cod_RemitoMovStk", entorno("TALOMIR_STOCK_CRASH_REM").toLongLong());
    m.buffer().set(u"COD_CONCEPTO", 2);
    m.buffer().set(u"COD_ARTICULO", entorno("TALOMIR_STOCK_CRASH_ART").toLongLong());
    m.buffer().set(u"CANTIDAD_UN", dec("5"));
    r = grabarFormulario(t, posting);
  } else {
    ASSERT_EQ(m.TryReget(entorno("TALOMIR_STOCK_CRASH_POS").toLongLong()), TableResult::Ok);
    if (op == QLatin1String("cambio")) {
      m.buffer().set(u"COD_ARTICULO", entorno("TALOMIR_STOCK_CRASH_ART").toLongLong());
      m.buffer().set(u"CANTIDAD_UN", dec("7"));
      r = grabarFormulario(t, posting);
    } else {
      r = posting.BorrarLinea(m.buffer().position);
    }
  }
  EXPECT_TRUE(r.ok) << r.mensaje.toStdString();
  cerrarFormulario(t);
  m.Close();
}

// ---- The parent ----------------------------------------------------------------------

// What is stored, read with plain SQL (reserved rows are not data).
struct Foto {
  std::map<long long, std::tuple<long long, long long, long long>> lineas;  // line -> article, qty, movement
  std::map<long long, std::tuple<long long, long long, long long>> movs;    // movement -> article, qty, note
  std::map<long long, std::pair<long long, long long>> stock;               // article -> stored units, returns
  bool operator==(const Foto&) const = default;
};

class StockCrash : public StockTest {
 protected:
  // What is stored, read through the store as another station reads it (on the
  // files or the server alike).
  Foto foto() {
    Foto f;
    for (const Record& r : readback::rows(*thread, QStringLiteral("DetalleRemitoMovStock")))
      f.lineas[r.getInt(r.decl().requireField(u"COD_DETALLEREMMOVSTK"))] = {
          r.getInt(r.decl().requireField(u"COD_ARTICULO")), r.rawInt(r.decl().requireField(u"CANTIDAD_UN")),
          r.getInt(r.decl().requireField(u"COD_MOVSTOCK"))};
    for (const Record& r : readback::rows(*thread, QStringLiteral("MovimientosStock")))
      f.movs[r.getInt(r.decl().requireField(u"COD_MOVSTOCK"))] = {
          r.getInt(r.decl().requireField(u"COD_ARTICULO")), r.rawInt(r.decl().requireField(u"CANTIDAD_UN")),
          r.getInt(r.decl().requireField(u"COD_REMITOMOVSTK"))};
    for (const Record& r : readback::rows(*thread, QStringLiteral("Articulos")))
      f.stock[r.getInt(r.decl().requireField(u"Cod_Articulo"))] = {
          r.rawInt(r.decl().requireField(u"Stock_Unidades")), r.rawInt(r.decl().requireField(u"Stock_Devolucion"))};
    return f;
  }
  // Every line has its movement (same article and quantity), every movement its one
  // line, every article the stock of its movements (all under the entry concept 2).
  void consistente(const Foto& f) {
    std::map<long long, int> enlazados;
    for (const auto& [nro, l] : f.lineas) {
      auto [art, cant, mov] = l;
      ASSERT_TRUE(f.movs.count(mov)) << "línea " << nro << " sin movimiento";
      EXPECT_EQ(std::get<0>(f.movs.at(mov)), art);
      EXPECT_EQ(std::get<1>(f.movs.at(mov)), cant);
      ++enlazados[mov];
    }
    for (const auto& [mov, m] : f.movs) EXPECT_EQ(enlazados[mov], 1) << "movimiento " << mov;
    std::map<long long, long long> suma;
    for (const auto& [mov, m] : f.movs) suma[std::get<0>(m)] += std::get<1>(m);
    for (const auto& [art, s] : f.stock) EXPECT_EQ(s.first, suma[art]) << "artículo " << art;
  }

  // A note with a line of 3 on A and one of 1 on B, all posted.
  void preparar() {
    a = articulo("A", "2");
    b = articulo("B", "3");
    rem = remito(2);
    lineaA = nuevaLinea(rem, a, "3").posicion;
    ASSERT_TRUE(nuevaLinea(rem, b, "1").r.ok);
  }
  // Runs the child; true when it stopped itself.
  bool hijo(const QString& op, const QString& paso) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TALOMIR_STOCK_CRASH_DIR", QDir::currentPath());
    env.insert("TALOMIR_STOCK_CRASH_SERVIDOR", store::server());
    env.insert("TALOMIR_STOCK_CRASH_OP", op);
    env.insert("TALOMIR_STOCK_CRASH_STEP", paso);
    env.insert("TALOMIR_STOCK_CRASH_REM", QString::number(rem));
    env.insert("TALOMIR_STOCK_CRASH_ART", QString::number(op == QLatin1String("alta") ? a : b));
    env.insert("TALOMIR_STOCK_CRASH_POS", QString::number(lineaA));
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=StockCrashChild.Run")});
    EXPECT_TRUE(p.waitForFinished(60000));
    if (p.exitStatus() == QProcess::NormalExit) {
      EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    }
    return p.exitStatus() == QProcess::CrashExit;
  }

  unsigned long a = 0, b = 0, rem = 0;
  long long lineaA = 0;
};

// A schema of the case's own on the server run: a folder made inside the test's
// shares the test's schema, and each case seeds from nothing.
struct EsquemaPropio {
  std::unique_ptr<test::ServerSchema> schema;
  QString before;
  EsquemaPropio() {
    if (!test::serverRun()) return;
    schema = std::make_unique<test::ServerSchema>();
    EXPECT_TRUE(schema->ready()) << schema->reason().toStdString();
    before = store::server();
    store::useServer(schema->connectionString());
  }
  ~EsquemaPropio() {
    if (schema) store::useServer(before);
  }
};

TEST_F(StockCrash, StoppedAtAnyStepLeavesAllOrNothing) {
  struct Caso {
    const char* op;
    std::vector<const char*> pasos;
  };
  const Caso casos[] = {
      {"alta", {"inicio", "transaccion", "linea", "movimiento", "enlace", "stock", "confirmado"}},
      {"cambio", {"inicio", "transaccion", "linea", "movimiento", "enlace", "stock", "confirmado"}},
      {"baja", {"inicio", "transaccion", "linea", "movimiento", "stock", "confirmado"}},
  };
  for (const Caso& c : casos) {
    // The state after a posting that ran to its end.
    Foto despues;
    {
      TestFolder otra;
      const EsquemaPropio esquema;
      fileupg::resetForTest();
      thread = std::make_unique<Thread>();
      seed::seedConcepts();
      preparar();
      ASSERT_FALSE(hijo(QString::fromLatin1(c.op), QStringLiteral("ninguno")));
      despues = foto();
      consistente(despues);
      thread.reset();
    }
    for (const char* paso : c.pasos) {
      SCOPED_TRACE(std::string(c.op) + " detenido en " + paso);
      TestFolder otra;
      const EsquemaPropio esquema;
      fileupg::resetForTest();
      thread = std::make_unique<Thread>();
      seed::seedConcepts();
      preparar();
      const Foto antes = foto();
      ASSERT_TRUE(hijo(QString::fromLatin1(c.op), QString::fromLatin1(paso)));
      thread = std::make_unique<Thread>();
      const Foto ahora = foto();
      consistente(ahora);
      if (QByteArray(paso) == "confirmado") EXPECT_TRUE(ahora == despues);
      else EXPECT_TRUE(ahora == antes);
      EXPECT_FALSE(ahora == antes && ahora == despues);
      thread.reset();
    }
  }
}

}  // namespace
}  // namespace talomir::testing
