// Stations posting on the PostgreSQL server as processes of their own: killed at any
// point of a posting, posting four at a time into one note, and with the server
// itself stopped at once under them. Whatever happens, every line keeps its
// movement, every article the stock of its movements, and a posting a station
// was told is stored is there once.
#include <signal.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <random>

#include "ServidorEstaciones.h"
#include "StockFixture.h"
#include "platform/store/Location.h"
#include "support/ServerSchema.h"

namespace talomir::testing {
namespace {

// ---- The station: posts lines into one note, stops itself where told ----------------

// TALOMIR_ESTACION_MODO "alta": new lines only, quantity MARCA+j for its j-th posting
// (so every line says which station and posting made it); "mixto": new lines,
// changes and deletions of any stored line of the note, at random (SEMILLA).
// PASO/VEZ: killed at the VEZ-th time a posting reaches the step PASO. LARGADA: a
// file to wait for before posting. A station stops after FALLOS refusals in a row,
// or once BASTA exists.
TEST(EstacionServidorHijo, Postea) {
  const QString servidor = entorno("TALOMIR_ESTACION_SERVIDOR");
  if (servidor.isEmpty()) GTEST_SKIP() << "la corren las pruebas de estaciones sobre el servidor";
  QDir::setCurrent(entorno("TALOMIR_ESTACION_CARPETA"));
  store::useServer(servidor);
  ErrorReporter::shared().setFatalHandler([](int id, const QString& t) { dice(QStringLiteral("fatal %1 %2").arg(id).arg(t)); });
  // RENUNCIA: the user gives up where asked to try again (a server that is gone).
  const bool renuncia = !entorno("TALOMIR_ESTACION_RENUNCIA").isEmpty();
  setMessageHandler([renuncia](const QString& text, const QString& caption, const QString&, const QString& buttons,
                               long def) -> long {
    dice(QStringLiteral("mensaje %1: %2").arg(caption, QString(text).replace(u'\n', u' ')));
    const long b = buttons.toLong();
    if (renuncia && (b & Button::No)) return Button::No;
    if (renuncia && (b & Button::Cancel)) return Button::Cancel;
    return defaultAnswer(buttons, def);
  });
  const long long rem = entorno("TALOMIR_ESTACION_REMITO").toLongLong();
  std::vector<long long> articulos;
  for (const QString& a : entorno("TALOMIR_ESTACION_ARTICULOS").split(u',')) articulos.push_back(a.toLongLong());
  const bool mixto = entorno("TALOMIR_ESTACION_MODO") == QLatin1String("mixto");
  const int posteos = entorno("TALOMIR_ESTACION_POSTEOS").toInt();
  const long long marca = entorno("TALOMIR_ESTACION_MARCA").toLongLong();
  const int maxFallos = qMax(1, entorno("TALOMIR_ESTACION_FALLOS").toInt());
  const QByteArray paso = entorno("TALOMIR_ESTACION_PASO").toUtf8();
  const int vez = entorno("TALOMIR_ESTACION_VEZ").toInt();
  std::mt19937 azar(entorno("TALOMIR_ESTACION_SEMILLA").toUInt());
  int vistos = 0;

  Thread t;
  StockPosting posting(t);
  posting.setPuntoControl([&](const char* p) {
    if (paso == p && ++vistos == vez) ::raise(SIGKILL);
  });
  dice(QStringLiteral("en marcha"));
  const QString largada = entorno("TALOMIR_ESTACION_LARGADA");
  QDeadlineTimer espera(30000);
  while (!largada.isEmpty() && !QFile::exists(largada) && !espera.hasExpired()) QThread::msleep(5);

  const QString basta = entorno("TALOMIR_ESTACION_BASTA");
  int fallos = 0;
  for (int j = 0; j < posteos && fallos < maxFallos && (basta.isEmpty() || !QFile::exists(basta)); ++j) {
    if (fallos > 0 && !basta.isEmpty()) QThread::msleep(20);  // the server is away: try again soon
    TableManager& m = t.access(u"DetalleRemitoMovStock");
    if (m.Open() != TableResult::Ok) {
      dice(QStringLiteral("rechazo %1 apertura").arg(marca + j));
      ++fallos;
      continue;
    }
    // A change or a deletion takes any line of the note stored now.
    long long otra = 0;
    const int op = mixto ? int(azar() % 4) : 0;
    if (op >= 2) {
      const auto filas = filasServidor(
          servidor, QStringLiteral("SELECT _pos FROM detrmstk WHERE _res=0 AND \"Cod_RemitoMovStk\"=%1").arg(rem));
      if (!filas.empty()) otra = filas[azar() % filas.size()].value(0).toLongLong();
    }
    const long long articulo = articulos[azar() % articulos.size()];
    const long long cantidad = mixto ? 1 + azar() % 9 : marca + j;
    ResultadoPosting r;
    QString que;
    if (otra == 0) {
      que = QStringLiteral("alta");
      if (m.PrimeRecord() != TableResult::Ok) {
        dice(QStringLiteral("rechazo %1 número").arg(marca + j));
        ++fallos;
        m.Close();
        continue;
      }
      m.buffer().set(u"Cod_RemitoMovStk", rem);
      m.buffer().set(u"COD_CONCEPTO", 2);
      m.buffer().set(u"COD_ARTICULO", articulo);
      m.buffer().set(u"CANTIDAD_UN", dec(QByteArray::number(cantidad).constData()));
      r = grabarFormulario(t, posting);
    } else if (m.TryReget(otra) != TableResult::Ok) {
      m.Close();
      continue;  // deleted by another station meanwhile
    } else if (op == 2) {
      que = QStringLiteral("cambio");
      m.buffer().set(u"COD_ARTICULO", articulo);
      m.buffer().set(u"CANTIDAD_UN", dec(QByteArray::number(cantidad).constData()));
      r = grabarFormulario(t, posting);
    } else {
      que = QStringLiteral("baja");
      r = posting.BorrarLinea(m.buffer().position);
    }
    if (r.ok) {
      fallos = 0;
      dice(QStringLiteral("ok %1 %2 %3").arg(marca + j).arg(que).arg(r.linea ? r.linea->position : otra));
    } else {
      ++fallos;
      dice(QStringLiteral("rechazo %1 %2 %3").arg(marca + j).arg(que, r.mensaje));
    }
    cerrarFormulario(t);
    m.Close();
  }
  dice(QStringLiteral("fin"));
}

// ---- The parent ------------------------------------------------------------------

class EstacionesServidor : public StockTest {
 protected:
  void SetUp() override {
    if (!estacionesHabilitadas()) GTEST_SKIP() << "la corren sus entradas de ctest (estaciones_servidor), con el servidor de prueba";
    if (const QString motivo = arrancarServidor(); !motivo.isEmpty()) GTEST_SKIP() << motivo.toStdString();
    if (HasFailure()) return;
    schema = std::make_unique<test::ServerSchema>();
    if (!schema->ready()) GTEST_SKIP() << qPrintable(schema->reason());
    conninfo = schema->connectionString();
    store::useServer(conninfo);
    StockTest::SetUp();
    a = articulo("A", "2");
    b = articulo("B", "3");
    rem = remito(2);
    ASSERT_TRUE(nuevaLinea(rem, a, "3").r.ok);
    ASSERT_TRUE(nuevaLinea(rem, b, "1").r.ok);
  }
  void TearDown() override {
    StockTest::TearDown();
    store::useServer({});
    schema.reset();
  }
  // The shared test server by default; why the test cannot run, if it cannot.
  virtual QString arrancarServidor() { return {}; }

  Estacion lanzar(const QMap<QString, QString>& vars) {
    Estacion e;
    QProcessEnvironment env = entornoHijo(conninfo, folder.path());
    env.insert(QStringLiteral("TALOMIR_ESTACION_REMITO"), QString::number(rem));
    env.insert(QStringLiteral("TALOMIR_ESTACION_ARTICULOS"), QStringLiteral("%1,%2").arg(a).arg(b));
    for (auto it = vars.begin(); it != vars.end(); ++it) env.insert(QStringLiteral("TALOMIR_ESTACION_") + it.key(), it.value());
    e.proceso->setProcessEnvironment(env);
    e.proceso->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=EstacionServidorHijo.Postea")});
    EXPECT_TRUE(e.proceso->waitForStarted(10000));
    return e;
  }
  // The lines stored, by quantity (in units): how many carry each.
  QMap<long long, int> lineasPorCantidad() {
    QMap<long long, int> n;
    for (const QStringList& f : filasServidor(
             conninfo, QStringLiteral("SELECT \"CANTIDAD_UN\"/100, count(*) FROM detrmstk WHERE _res=0 "
                                      "AND \"Cod_RemitoMovStk\"=%1 GROUP BY 1").arg(rem)))
      n[f.value(0).toLongLong()] = f.value(1).toInt();
    return n;
  }
  // The lines the program sees equal the stored rows that are data: a number a
  // killed form reserved is not a line.
  void sinReservasComoDatos() {
    const long long datos = numeroServidor(conninfo, QStringLiteral("SELECT count(*) FROM detrmstk WHERE _res=0"));
    EXPECT_EQ(contar("DetalleRemitoMovStock"), datos);
    EXPECT_EQ(contar("MovimientosStock"), numeroServidor(conninfo, QStringLiteral("SELECT count(*) FROM movstock WHERE _res=0")));
  }

  std::unique_ptr<test::ServerSchema> schema;
  QString conninfo;
  unsigned long a = 0, b = 0, rem = 0;
};

// Fifty stations killed: most at a step of a posting, the ninth posting or so
// (a new line, a change or a deletion), every fifth at a random moment while it
// posts. After each, the data are whole.
TEST_F(EstacionesServidor, AStationKilledWhilePostingLeavesEveryPostingWholeOrNotAtAll) {
  const char* pasos[] = {"inicio", "transaccion", "linea", "movimiento", "enlace", "stock", "confirmado"};
  std::mt19937 azar(35);
  int muertas = 0;
  for (int i = 0; i < 50; ++i) {
    const bool aTiempo = i % 5 == 4;
    const char* paso = pasos[azar() % std::size(pasos)];
    const int vez = 1 + int(azar() % 3);
    SCOPED_TRACE(aTiempo ? QStringLiteral("vuelta %1, a tiempo").arg(i).toStdString()
                         : QStringLiteral("vuelta %1, en %2 (vez %3)").arg(i).arg(paso).arg(vez).toStdString());
    Estacion e = lanzar({{"MODO", "mixto"},
                         {"POSTEOS", "400"},
                         {"SEMILLA", QString::number(azar())},
                         {"PASO", aTiempo ? QString() : QString::fromLatin1(paso)},
                         {"VEZ", QString::number(vez)}});
    if (aTiempo) {
      ASSERT_TRUE(e.esperar(QStringLiteral("en marcha"), 30000)) << e.proceso->readAllStandardError().toStdString();
      QThread::msleep(30 + azar() % 300);
      e.proceso->kill();
    }
    ASSERT_TRUE(e.proceso->waitForFinished(60000));
    e.leer();
    ASSERT_EQ(e.proceso->exitStatus(), QProcess::CrashExit) << e.dichos.join(u'\n').toStdString();
    ++muertas;
    const QStringList v = violaciones(conninfo);
    ASSERT_TRUE(v.isEmpty()) << v.join(u'\n').toStdString();
  }
  EXPECT_EQ(muertas, 50);
  sinReservasComoDatos();
  EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();
}

// Four stations post twelve new lines each into the same note at once, on the
// same two articles: each line told stored is there once, each refused is not.
TEST_F(EstacionesServidor, FourStationsPostingIntoOneNoteStoreEachLineOnceOrRefuseItWhole) {
  const QString largada = folder.file(QStringLiteral("largada"));
  std::vector<Estacion> estaciones;
  for (int s = 0; s < 4; ++s)
    estaciones.push_back(lanzar({{"MODO", "alta"},
                                 {"POSTEOS", "12"},
                                 {"MARCA", QString::number((s + 1) * 100)},
                                 {"SEMILLA", QString::number(s)},
                                 {"FALLOS", "12"},
                                 {"LARGADA", largada}}));
  for (Estacion& e : estaciones) ASSERT_TRUE(e.esperar(QStringLiteral("en marcha"), 30000));
  QFile(largada).open(QIODevice::WriteOnly);
  QList<long long> guardadas, rechazadas;
  for (Estacion& e : estaciones) {
    ASSERT_TRUE(e.terminar()) << "una estación no terminó";
    EXPECT_EQ(e.proceso->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(e.proceso->exitCode(), 0) << e.dichos.join(u'\n').toStdString();
    EXPECT_TRUE(e.dijo(QStringLiteral("fin")));
    guardadas += e.marcas("ok");
    rechazadas += e.marcas("rechazo");
  }
  EXPECT_EQ(guardadas.size() + rechazadas.size(), 48);
  EXPECT_GE(guardadas.size(), 24) << "casi todo rechazado: " << rechazadas.size();
  const QMap<long long, int> lineas = lineasPorCantidad();
  for (long long g : guardadas) EXPECT_EQ(lineas.value(g), 1) << "línea " << g << " contada como guardada";
  for (long long r : rechazadas) EXPECT_EQ(lineas.value(r), 0) << "línea " << r << " rechazada pero guardada";
  EXPECT_EQ(lineas.size(), guardadas.size() + 2);  // and the two of the start
  const QStringList v = violaciones(conninfo);
  EXPECT_TRUE(v.isEmpty()) << v.join(u'\n').toStdString();
  sinReservasComoDatos();
}

// The server of this test only, stopped at once and started again while two
// stations post: a second cluster, so the other tests' server never stops.
class EstacionesServidorParada : public EstacionesServidor {
 protected:
  QString arrancarServidor() override {
    script = entorno("TALOMIR_PG_SCRIPT");
    estado = entorno("TALOMIR_PG_PARADA");  // a run cut short leaves it to the next start
    if (script.isEmpty() || estado.isEmpty())
      return QStringLiteral("sin TALOMIR_PG_SCRIPT o TALOMIR_PG_PARADA (el guion y la carpeta del servidor propio)");
    QProcess p;
    p.start(script, {QStringLiteral("start"), estado});
    p.waitForFinished(120000);
    if (p.exitCode() == 77) return QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    anterior = qgetenv("TALOMIR_PG_CLUSTER");
    qputenv("TALOMIR_PG_CLUSTER", estado.toUtf8());
    return {};
  }
  void TearDown() override {
    EstacionesServidor::TearDown();
    if (estado.isEmpty()) return;
    qputenv("TALOMIR_PG_CLUSTER", anterior);
    QProcess p;
    p.start(script, {QStringLiteral("stop"), estado});
    p.waitForFinished(60000);
  }
  bool servidor(const char* accion) {
    QProcess p;
    p.start(script, {QString::fromLatin1(accion), estado});
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    EXPECT_TRUE(ok) << accion << ": " << p.readAllStandardError().toStdString();
    return ok;
  }

  QString script, estado;
  QByteArray anterior;
};

// Ten times: two stations post new lines, the server stops at once under them and
// starts again. The stations are told their postings are refused while it is
// away and post again once it is back, on a connection of their own making. Each
// posting told stored is there once; one refused is there once at most (the
// server may have committed it just before it stopped, as a power cut can), and
// always whole.
TEST_F(EstacionesServidorParada, AnImmediateStopOfTheServerLeavesEveryPostingWholeOrRefused) {
  thread.reset();  // this station's session is not the one under test
  std::mt19937 azar(35);
  int enDuda = 0;
  QStringList avisos;
  const QString basta = folder.file(QStringLiteral("basta"));
  std::vector<Estacion> estaciones;
  for (int s = 0; s < 2; ++s)
    estaciones.push_back(lanzar({{"MODO", "alta"},
                                 {"POSTEOS", "100000"},
                                 {"MARCA", QString::number(100000 * (s + 1))},
                                 {"FALLOS", "1000000"},
                                 {"RENUNCIA", "1"},
                                 {"BASTA", basta}}));
  // Waits until every station has said `que` more than `antes` times.
  auto esperar = [&](const char* que, const std::vector<qsizetype>& antes) {
    QDeadlineTimer d(30000);
    for (size_t k = 0; k < estaciones.size(); ++k)
      while (estaciones[k].marcas(que).size() <= antes[k] && !d.hasExpired() &&
             estaciones[k].proceso->state() != QProcess::NotRunning) {
        estaciones[k].proceso->waitForReadyRead(20);
        estaciones[k].leer();
      }
    for (size_t k = 0; k < estaciones.size(); ++k)
      if (estaciones[k].marcas(que).size() <= antes[k]) return false;
    return true;
  };
  auto cuantas = [&](const char* que) {
    std::vector<qsizetype> n;
    for (Estacion& e : estaciones) {
      e.leer();
      n.push_back(e.marcas(que).size());
    }
    return n;
  };
  ASSERT_TRUE(esperar("ok", {0, 0})) << estaciones[0].dichos.join(u'\n').toStdString();
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(QStringLiteral("vuelta %1").arg(i).toStdString());
    QThread::msleep(azar() % 200);
    const auto rechazos = cuantas("rechazo");
    ASSERT_TRUE(servidor("halt"));
    EXPECT_TRUE(esperar("rechazo", rechazos)) << "una estación no supo que el servidor se detuvo";
    const auto guardados = cuantas("ok");
    ASSERT_TRUE(servidor("resume"));
    EXPECT_TRUE(esperar("ok", guardados)) << "una estación no volvió a grabar con el servidor de vuelta";
  }
  QFile(basta).open(QIODevice::WriteOnly);
  QList<long long> guardadas, rechazadas;
  for (Estacion& e : estaciones) {
    EXPECT_TRUE(e.terminar()) << "una estación quedó colgada";
    EXPECT_EQ(e.proceso->exitStatus(), QProcess::NormalExit) << e.dichos.join(u'\n').toStdString();
    guardadas += e.marcas("ok");
    rechazadas += e.marcas("rechazo");
    for (const QString& d : e.dichos)
      if (d.startsWith(QLatin1String("mensaje")) || d.startsWith(QLatin1String("fatal"))) avisos << d;
  }
  const QMap<long long, int> lineas = lineasPorCantidad();
  for (long long g : guardadas) EXPECT_EQ(lineas.value(g), 1) << "línea " << g << " contada como guardada";
  for (long long r : rechazadas) {
    EXPECT_LE(lineas.value(r), 1) << "línea " << r;
    enDuda += lineas.value(r);
  }
  const QStringList v = violaciones(conninfo);
  EXPECT_TRUE(v.isEmpty()) << v.join(u'\n').toStdString();
  thread = std::make_unique<Thread>();
  sinReservasComoDatos();
  avisos.removeDuplicates();
  std::printf("refused but stored by the server as it stopped: %d\n%s\n", enDuda, qPrintable(avisos.join(u'\n')));
}

}  // namespace
}  // namespace talomir::testing
