// The program as a station starts it: its profile says where the data lives, and
// the data folder (its current folder) is somewhere else.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include "support/ServerSchema.h"

namespace {

struct Estacion {
  QTemporaryDir datos, perfil, tmp;

  void configura(const QByteArray& estacionIni) {
    QFile f(QDir(perfil.path()).filePath("estacion.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(estacionIni);
  }
  QStringList archivosDeDatos() const { return QDir(datos.path()).entryList({"*.tps", "*.TPS"}, QDir::Files); }

  // Starts the program and waits until `listo` says it got where the test looks;
  // then ends it as a log-out does. What it wrote on its standard error.
  struct Corrida {
    QString err;
    bool llego = false;  // `listo` said so while it ran
    int rc = -1;
  };
  Corrida corre(const std::function<bool(const QString& err)>& listo) {
    Corrida out;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TEMP", tmp.path());
    env.insert("TALOMIR_PROFILE_DIR", perfil.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(datos.path());
    program.start(TALOMIR_PROGRAM, {});
    if (!program.waitForStarted(10000)) {
      out.err = QStringLiteral("<no arrancó>");
      return out;
    }
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && program.state() == QProcess::Running) {
      program.waitForReadyRead(50);
      out.err += QString::fromUtf8(program.readAllStandardError());
      if ((out.llego = listo(out.err))) break;
    }
    ::kill(pid_t(program.processId()), SIGTERM);
    if (!program.waitForFinished(30000)) program.kill();
    out.err += QString::fromUtf8(program.readAllStandardError());
    out.rc = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    return out;
  }
  // The frame is up: its set-up made this run's temporary folder.
  bool enMarco() const { return !QDir(tmp.path()).entryList({"talomir-*"}, QDir::Dirs).isEmpty(); }
};

// A database of its own on the test server for one station's start.
class BaseDePrueba {
 public:
  BaseDePrueba() {
    const QString folder = qEnvironmentVariable("TALOMIR_PG_CLUSTER");
    QFile f(folder + QStringLiteral("/conninfo"));
    if (folder.isEmpty() || !f.open(QIODevice::ReadOnly)) return;
    admin_ = QString::fromUtf8(f.readAll()).trimmed();
    char* error = nullptr;
    PQconninfoOption* o = PQconninfoParse(admin_.toUtf8().constData(), &error);
    PQfreemem(error);
    for (PQconninfoOption* i = o; i && i->keyword; ++i) {
      if (i->val && qstrcmp(i->keyword, "host") == 0) host_ = QString::fromUtf8(i->val);
      if (i->val && qstrcmp(i->keyword, "port") == 0) port_ = QString::fromUtf8(i->val);
    }
    PQconninfoFree(o);
    name_ = QStringLiteral("estacion_") + QUuid::createUuid().toString(QUuid::Id128);
    ready_ = run(QStringLiteral("CREATE DATABASE ") + name_);
  }
  ~BaseDePrueba() {
    if (ready_) run(QStringLiteral("DROP DATABASE ") + name_ + QStringLiteral(" WITH (FORCE)"));
  }
  bool ready() const { return ready_; }
  QByteArray estacionIni() const {
    return QStringLiteral("[Almacen]\nMotor=PostgreSQL\nServidor=%1\nPuerto=%2\nBase=%3\nUsuario=talomir\n")
        .arg(host_, port_, name_)
        .toUtf8();
  }
  // The first value a statement gives in this database.
  QString value(const QString& sql) const {
    PGconn* c = PQconnectdb((admin_ + QStringLiteral(" dbname=") + name_).toUtf8().constData());
    QString out = QStringLiteral("<sin conexión>");
    if (PQstatus(c) == CONNECTION_OK) {
      PGresult* r = PQexec(c, sql.toUtf8().constData());
      out = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0))
                                                                     : QString::fromUtf8(PQerrorMessage(c));
      PQclear(r);
    }
    PQfinish(c);
    return out;
  }

 private:
  bool run(const QString& sql) const {
    PGconn* c = PQconnectdb(admin_.toUtf8().constData());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
      PGresult* r = PQexec(c, sql.toUtf8().constData());
      ok = PQresultStatus(r) == PGRES_COMMAND_OK;
      PQclear(r);
    }
    PQfinish(c);
    return ok;
  }
  QString admin_, host_, port_, name_;
  bool ready_ = false;
};

class EstacionAlmacen : public ::testing::TestWithParam<const char*> {};

}  // namespace

// The station's choice is taken at start, before any table opens: on the server
// the first start makes its tables there and leaves no file in the data folder.
TEST_P(EstacionAlmacen, TheProgramStartsOnTheStoreTheStationChose) {
  const bool servidor = QLatin1String(GetParam()) == QLatin1String("Servidor");
  Estacion e;
  std::unique_ptr<BaseDePrueba> base;
  if (servidor) {
    base = std::make_unique<BaseDePrueba>();
    if (!base->ready()) GTEST_SKIP() << "sin servidor de prueba (TALOMIR_PG_CLUSTER)";
    e.configura(base->estacionIni());
  }
  const Estacion::Corrida c = e.corre([&](const QString&) { return e.enMarco(); });
  ASSERT_TRUE(c.llego) << c.err.toStdString();
  if (servidor) {
    EXPECT_EQ(e.archivosDeDatos(), QStringList());
    // The first start's own rows: the VAT categories and stock concepts it adds.
    EXPECT_GT(base->value("SELECT count(*) FROM cativa").toInt(), 0);
    EXPECT_GT(base->value("SELECT count(*) FROM conmstk").toInt(), 0);
  } else {
    EXPECT_TRUE(e.archivosDeDatos().contains("CatIVA.tps", Qt::CaseInsensitive)) << e.archivosDeDatos().join(' ').toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Motor, EstacionAlmacen, ::testing::Values("Archivos", "Servidor"),
                         [](const auto& i) { return std::string(i.param); });

// A server that cannot be had is said in Spanish, and the program ends without
// opening anything: no file of the data folder is made in its place. One that
// takes the connection and never answers is given up within its wait, not hung on.
TEST(EstacionSinServidor, AServerThatDoesNotAnswerIsSaidAndTheProgramEnds) {
  // A port that takes connections (the system does) and never says a word.
  const int mudo = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(mudo, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t largo = sizeof a;
  ASSERT_EQ(::bind(mudo, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(mudo, 8), 0);
  ASSERT_EQ(::getsockname(mudo, reinterpret_cast<sockaddr*>(&a), &largo), 0);
  QTemporaryDir sinServidor;
  struct Caso {
    QByteArray ini;
    const char* dice;
  } casos[] = {
      {"[Almacen]\nMotor=PostgreSQL\nServidor=" + sinServidor.path().toUtf8() + "\nPuerto=5432\nBase=b\nUsuario=u\n",
       "No se puede conectar con el servidor de datos"},
      {"[Almacen]\nMotor=PostgreSQL\nServidor=127.0.0.1\nPuerto=" + QByteArray::number(ntohs(a.sin_port)) +
           "\nBase=b\nUsuario=u\n",
       "No se puede conectar con el servidor de datos 127.0.0.1"},
      {"[Almacen]\nMotor=Oracle\n", "La configuración del almacén de esta estación no se puede usar"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.ini.constData());
    Estacion e;
    e.configura(c.ini);
    const QString dice = QString::fromUtf8(c.dice);
    bool marco = false;
    const Estacion::Corrida r = e.corre([&](const QString& err) {
      marco = marco || e.enMarco();
      return err.contains(QStringLiteral("El programa se cierra sin abrir ningún dato.")) || marco;
    });
    EXPECT_TRUE(r.err.contains(dice)) << r.err.toStdString();
    EXPECT_TRUE(r.llego && !marco) << r.err.toStdString();
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(e.archivosDeDatos(), QStringList());
  }
  ::close(mudo);
}
