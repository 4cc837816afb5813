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

namespace talomir::testing {
namespace {

// ---- The child: runs one posting and stops itself at the named step -----------------

QString entorno(const char* nombre) { return qEnvironmentVariable(nombre); }

TEST(StockCrashChild, Run) {
  const QString dir = entorno("TALOMIR_STOCK_CRASH_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "run by StockCrash";
  QDir::setCurrent(dir);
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
  template <class F>
  void consultar(const char* tabla, const QString& sql, F fila) {
    TableManager& m = thread->access(QString::fromLatin1(tabla));
    ASSERT_EQ(m.Open(), TableResult::Ok);
    {
      store::Stmt s = m.session().handle(m.filePath()).conn->prepare(sql);
      ASSERT_TRUE(s.ok());
      while (s.step() == 100) fila(s);
    }
    m.Close();
  }
  Foto foto() {
    Foto f;
    consultar("DetalleRemitoMovStock",
              "SELECT COD_DETALLEREMMOVSTK, COD_ARTICULO, CANTIDAD_UN, COD_MOVSTOCK FROM DetalleRemitoMovStock "
              "WHERE _res=0",
              [&](store::Stmt& s) { f.lineas[s.colInt(0)] = {s.colInt(1), s.colInt(2), s.colInt(3)}; });
    consultar("MovimientosStock",
              "SELECT COD_MOVSTOCK, COD_ARTICULO, CANTIDAD_UN, COD_REMITOMOVSTK FROM MovimientosStock WHERE _res=0",
              [&](store::Stmt& s) { f.movs[s.colInt(0)] = {s.colInt(1), s.colInt(2), s.colInt(3)}; });
    consultar("Articulos", "SELECT Cod_Articulo, Stock_Unidades, Stock_Devolucion FROM Articulos WHERE _res=0",
              [&](store::Stmt& s) { f.stock[s.colInt(0)] = {s.colInt(1), s.colInt(2)}; });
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
