// Backup, restore, load and upkeep of the data kept on a PostgreSQL server; they run
// against the throw-away cluster of the tests, each in a schema of its own.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QSet>
#include <QUuid>
#include <atomic>
#include <memory>
#include <thread>

#include "ToolsSupport.h"
#include "app/ComandoEstacion.h"
#include "data/TableRegistry.h"
#include "data/Thread.h"
#include "platform/settings/IniFile.h"
#include "platform/store/Location.h"
#include "platform/store/Schema.h"
#include "platform/store/Store.h"
#include "platform/upgrade/FileUpgrade.h"
#include "platform/zip/ZipArchive.h"
#include "rules/tools/ArchivosDatos.h"
#include "rules/tools/DatosServidor.h"
#include "rules/tools/EstadoRespaldo.h"
#include "rules/tools/Respaldo.h"
#include "support/DamagedPage.h"
#include "support/MessageLog.h"
#include "support/ReadBack.h"
#include "support/Seed.h"
#include "support/ServerSchema.h"
#include "support/TestFolder.h"

using namespace talomir;
using seed::dec;

namespace {

// The rows of a table as the program reads them: position, version and every field.
QStringList filas(const QString& tabla) {
  QStringList out;
  for (const Record& r : readback::rows(tabla, 0)) {
    QStringList campos{QString::number(r.position), QString::number(r.version)};
    for (int f = 0; f < int(r.decl().fields.size()); ++f) campos << r.getString(f);
    if (r.decl().hasMemo()) campos << r.memo();
    out << campos.join(u'|');
  }
  return out;
}

// A shop's data: accents and Ñ (sort keys), a memo, a deleted row (positions not
// given again), concepts, articles whose stock is their movements' sum.
void siembra(Thread& t) {
  seed::seedConcepts();  // 2 "Ingreso por Compras" adds, 3 "Egreso por Ventas" subtracts
  seed::addClassification(t, "Marcas", "Cod_Marca", 1, QStringLiteral("Ñandú"));
  seed::addClassification(t, "Marcas", "Cod_Marca", 2, QStringLiteral("árbol"));
  seed::addClassification(t, "Marcas", "Cod_Marca", 3, QStringLiteral("Borrada"));
  TableManager& m = t.access(u"Marcas");
  ASSERT_EQ(m.Open(), TableResult::Ok);
  m.buffer().clear();
  m.buffer().set(u"Cod_Marca", 3);
  ASSERT_EQ(m.TryFetch(0), TableResult::Ok);
  ASSERT_EQ(m.DeleteRecord(), TableResult::Ok);
  m.Close();
  seed::addArticle(t, 10, QStringLiteral("Tornillo"), [](Record& r) {
    r.set(u"Stock_Unidades", dec("7.50"));
    r.setMemo(QStringLiteral("línea uno\nlínea\tdos \\ tres"));
  });
  seed::addArticle(t, 11, QStringLiteral("Tuerca"), [](Record& r) { r.set(u"Stock_Devolucion", dec("1")); });
  seed::addMovement(t, 10, 2, "10");
  seed::addMovement(t, 10, 3, "2.50");
  seed::addMovement(t, 11, 2, "1", 1);
}

const QStringList kTablas = {"Marcas", "Articulos", "MovimientosStock", "ConceptosMovStock"};

QMap<QString, QStringList> todas() {
  QMap<QString, QStringList> out;
  for (const QString& t : kTablas) out[t] = filas(t);
  return out;
}

class EnServidor : public ::testing::Test {
 protected:
  void SetUp() override {
    fileupg::resetForTest();
    schema_ = std::make_unique<test::ServerSchema>();
    if (!schema_->ready()) GTEST_SKIP() << schema_->reason().toStdString();
  }
  void TearDown() override { store::useServer({}); }
  QString servidor() const { return schema_->connectionString(); }
  QString valor(const QString& sql) {
    QString v;
    EXPECT_TRUE(schema_->run(sql, &v)) << schema_->reason().toStdString();
    return v;
  }
  std::unique_ptr<test::ServerSchema> schema_;
  talomir::testing::MessageLog messages_;
};

// A data folder moves onto an empty server whole: the check finds every table
// equal and the stock equal to the movements; the stations then read the same
// rows, with the same positions and versions, and a new row never takes the
// position of one deleted before the move.
TEST_F(EnServidor, UnaCarpetaSeCargaEnElServidorYSeVerifica) {
  TestFolder carpeta;
  QMap<QString, QStringList> antes;
  {
    Thread t;
    siembra(t);
  }
  antes = todas();
  ASSERT_EQ(antes["Marcas"].size(), 2);

  QStringList dicho;
  const ResultadoCarga r = CargaEnServidor({carpeta.path(), servidor(), true}, [&](const QString& l) { dicho << l; });
  ASSERT_TRUE(r.ok) << r.mensaje.toStdString();
  EXPECT_TRUE(r.verificada());
  EXPECT_TRUE(r.stockRevisado);
  EXPECT_TRUE(r.stock.isEmpty()) << r.stock.join(u'\n').toStdString();
  QStringList cargadas;
  for (const TablaCargada& t : r.tablas) {
    EXPECT_TRUE(t.iguales) << t.archivo.toStdString();
    cargadas << t.tabla;
  }
  EXPECT_TRUE(cargadas.contains("marcas") && cargadas.contains("artics") && cargadas.contains("movstock"));
  // The load leaves each table vacuumed and analysed: the stock sums read their
  // index alone from the first day, not the whole table until autovacuum comes.
  for (const char* t : {"artics", "movstock"}) {
    QString listo;
    // (Whether every page is then marked all-visible depends on the transactions
    // other tests hold open on the same server: the vacuum itself is what is asked.)
    ASSERT_TRUE(schema_->run(QStringLiteral("SELECT last_vacuum IS NOT NULL AND last_analyze IS NOT NULL "
                                            "FROM pg_stat_user_tables WHERE relid = '%1'::regclass")
                                 .arg(QLatin1String(t)),
                             &listo));
    EXPECT_EQ(listo, QStringLiteral("t")) << t;
  }

  TestFolder otra;  // a station of the server has no files of its own
  store::useServer(servidor());
  EXPECT_EQ(todas(), antes);
  Thread t;
  const long long nueva = seed::addNumbered(t, "Marcas", [](Record& m) { m.set(u"Descripcion", "Nueva"); }).position;
  EXPECT_GT(nueva, 3);

  // A second load finds the database holding rows: refused, nothing changed.
  const ResultadoCarga otraVez = CargaEnServidor({carpeta.path(), servidor(), true});
  EXPECT_FALSE(otraVez.ok);
  EXPECT_TRUE(otraVez.mensaje.contains(QStringLiteral("ya tiene datos"))) << otraVez.mensaje.toStdString();
  EXPECT_EQ(filas("Marcas").size(), 3);
}

// The folder's settings files go to the server with its data, in the same
// transaction: a station of the server (its profile apart, no files of its own)
// reads them through the settings store. A load that fails leaves the server's.
TEST_F(EnServidor, LosAjustesDeLaCarpetaVanAlServidorConSusDatos) {
  TestFolder carpeta;
  {
    Thread t;
    siembra(t);
  }
  ASSERT_TRUE(AnotaEstadoRespaldo(archivoEstadoRespaldo(carpeta.path()), {"/copias/negocio", 80000, 360000}));
  ASSERT_TRUE(putIni("Usuario", "Usuario", QStringLiteral("Ferretería Ñandú"), carpeta.file("MORVEK.INI")));
  const ResultadoCarga r = CargaEnServidor({carpeta.path(), servidor(), true});
  ASSERT_TRUE(r.ok) << r.mensaje.toStdString();
  EXPECT_TRUE(r.verificada());
  QStringList cargados;
  for (const AjusteCargado& a : r.ajustes) {
    EXPECT_TRUE(a.iguales) << a.archivo.toStdString();
    cargados << a.nombre;
  }
  EXPECT_EQ(cargados, QStringList({"morvek.ini", "respaldo.ini"}));

  QTemporaryDir perfil;
  qputenv("TALOMIR_PROFILE_DIR", perfil.path().toUtf8());
  {
    TestFolder estacion;
    qputenv("TALOMIR_PROFILE_DIR", perfil.path().toUtf8());
    store::useServer(servidor());
    const EstadoRespaldo estado = LeeEstadoRespaldo(archivoEstadoRespaldo(estacion.path()));
    EXPECT_EQ(estado.destino, "/copias/negocio");
    EXPECT_EQ(estado.dia, 80000);
    EXPECT_EQ(getIni("Usuario", "Usuario", {}, estacion.file("morvek.ini")), QStringLiteral("Ferretería Ñandú"));
    EXPECT_TRUE(QDir(estacion.path()).entryList({"*.ini"}).isEmpty());

    // A restore whose table cannot be written (another station holds it) changes
    // no setting either.
    QTemporaryDir otra;
    ASSERT_TRUE(QFile::copy(carpeta.file("MARCAS.tps"), otra.filePath("MARCAS.tps")));
    {
      QFile f(otra.filePath("respaldo.ini"));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("[Respaldo]\nDestino=/otro\n");
    }
    store::useServer({});
    PGconn* ocupa = PQconnectdb(servidor().toUtf8().constData());
    ASSERT_EQ(PQstatus(ocupa), CONNECTION_OK);
    PQclear(PQexec(ocupa, "BEGIN; UPDATE marcas SET \"_ver\" = \"_ver\" WHERE \"_pos\" = 1"));
    store::setLockTimeoutForTest(200);
    const ResultadoCarga fallida = CargaEnServidor({otra.path(), servidor(), false});
    store::setLockTimeoutForTest(0);
    PQclear(PQexec(ocupa, "ROLLBACK"));
    PQfinish(ocupa);
    EXPECT_FALSE(fallida.ok);
    EXPECT_TRUE(fallida.mensaje.endsWith(QStringLiteral("No se cargó nada."))) << fallida.mensaje.toStdString();
    store::useServer(servidor());
    EXPECT_EQ(LeeEstadoRespaldo(archivoEstadoRespaldo(estacion.path())).destino, "/copias/negocio");
  }
  qputenv("TALOMIR_PROFILE_DIR", carpeta.path().toUtf8());
}

// The check tells an article whose stock is not its movements' sum.
TEST_F(EnServidor, LaVerificacionNombraElStockQueNoEsSusMovimientos) {
  TestFolder carpeta;
  {
    Thread t;
    siembra(t);
    seed::addArticle(t, 12, QStringLiteral("Arandela"), [](Record& r) { r.set(u"Stock_Unidades", dec("5")); });
    seed::addMovement(t, 12, 2, "3");
  }
  const ResultadoCarga r = CargaEnServidor({carpeta.path(), servidor(), true});
  ASSERT_TRUE(r.ok) << r.mensaje.toStdString();
  EXPECT_FALSE(r.verificada());
  ASSERT_EQ(r.stock.size(), 1);
  EXPECT_TRUE(r.stock[0].startsWith(QStringLiteral("Artículo 12: stock 5.00"))) << r.stock[0].toStdString();
  EXPECT_TRUE(r.stock[0].contains(QStringLiteral("movimientos 3.00"))) << r.stock[0].toStdString();
}

// "Respaldo de Datos" on the server writes the archive of a folder: unzipped, a
// station without a server opens it and reads every row as the server held it,
// and goes on numbering above every position the server gave.
TEST_F(EnServidor, ElRespaldoDelServidorSeAbreEnUnaCarpeta) {
  TestFolder datos;
  store::useServer(servidor());
  {
    Thread t;
    siembra(t);
  }
  const QMap<QString, QStringList> enServidor = todas();
  // The stations' settings (kept on the server: the station's profile is apart, and
  // the folder has no settings file of its own) go in as the server holds them.
  QTemporaryDir perfil;
  qputenv("TALOMIR_PROFILE_DIR", perfil.path().toUtf8());
  ASSERT_TRUE(putIni("Usuario", "Usuario", QStringLiteral("Ferretería Ñandú"), datos.file("morvek.ini")));
  ASSERT_TRUE(AnotaEstadoRespaldo(archivoEstadoRespaldo(datos.path()), {"/copias/antes", 80000, 360000}));
  ASSERT_TRUE(QDir(datos.path()).entryList({"*.ini"}).isEmpty());
  QTemporaryDir destino;
  const ResultadoRespaldo r =
      GeneraRespaldo({datos.path(), destino.path(), "Ana", QDateTime(QDate(2026, 3, 7), QTime(10, 30))});
  ASSERT_TRUE(r.bueno()) << r.mensaje.toStdString() << r.danados.join(u' ').toStdString();
  store::useServer({});
  qputenv("TALOMIR_PROFILE_DIR", datos.path().toUtf8());

  const QMap<QString, QByteArray> archivo = talomir::testing::readArchive(r.archive);
  for (const char* f : {"Artics.tps", "MARCAS.tps", "MovStock.tps", "ConMStk.tps", "respaldo.ini", "morvek.ini"})
    EXPECT_TRUE(archivo.contains(QString::fromLatin1(f))) << f << " " << archivo.keys().join(u' ').toStdString();

  TestFolder restaurada;
  for (auto it = archivo.begin(); it != archivo.end(); ++it) {
    QFile f(restaurada.file(it.key()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(it.value());
  }
  EXPECT_EQ(todas(), enServidor);
  EXPECT_EQ(getIni("Usuario", "Usuario", {}, restaurada.file("morvek.ini")), QStringLiteral("Ferretería Ñandú"));
  // The archive's respaldo.ini is this backup's own.
  const EstadoRespaldo estado = LeeEstadoRespaldo(restaurada.file("respaldo.ini"));
  EXPECT_EQ(estado.destino, destino.path());
  EXPECT_NE(estado.dia, 80000);
  // Each file of the archive has the shape of a file the station makes itself:
  // the same table, indexes, key checks and structure rows.
  const auto forma = [](const QString& file) {
    std::unique_ptr<store::Connection> c;
    QStringList out;
    if (store::openConnection(file, true, false, c, nullptr) != store::Err::Ok) return out;
    for (const char* q : {"SELECT type, name, sql FROM sqlite_master ORDER BY name",
                          "SELECT clave, valor FROM \"_estructura\" ORDER BY clave"}) {
      store::Stmt s = c->prepare(QString::fromLatin1(q));
      while (s.ok() && s.step() == SQLITE_ROW) out << s.colText(0) + u'|' + s.colText(1) + u'|' + s.colText(2);
    }
    return out;
  };
  for (const char* tabla : {"Articulos", "MovimientosStock"}) {
    const TableDecl* d = tableDecl(QString::fromLatin1(tabla));
    ASSERT_NE(d, nullptr) << tabla;
    TestFolder nueva;
    {
      std::unique_ptr<store::Connection> c;
      ASSERT_EQ(store::openConnection(nueva.file("nuevo.tps"), false, true, c, nullptr), store::Err::Ok);
      ASSERT_EQ(store::createStructure(*c, *d, 1, nullptr), store::Err::Ok);
    }
    const QStringList esperada = forma(nueva.file("nuevo.tps"));
    const QStringList copia = forma(restaurada.file(d->fileName));
    // The version is the server table's, and the reservations' index is made when
    // a station opens the file: compare the rest.
    const auto resto = [](QStringList l) {
      l.removeIf([](const QString& x) { return x.startsWith(QLatin1String("version|")) || x.contains(QLatin1String("__reservas")); });
      return l.join(u'\n').toStdString();
    };
    EXPECT_EQ(resto(copia), resto(esperada)) << tabla;
    EXPECT_FALSE(esperada.isEmpty()) << tabla;
  }
  Thread t;
  EXPECT_GT(seed::addNumbered(t, "Marcas", [](Record& m) { m.set(u"Descripcion", "Otra"); }).position, 3);
}

// Restoring an archive over a server that holds other rows: the archive's rows
// replace them. An archive with a damaged file changes nothing.
TEST_F(EnServidor, RestaurarReemplazaLasTablasDelServidor) {
  TestFolder carpeta;
  {
    Thread t;
    siembra(t);
  }
  const QMap<QString, QStringList> delRespaldo = todas();
  QTemporaryDir destino;
  const ResultadoRespaldo respaldo =
      GeneraRespaldo({carpeta.path(), destino.path(), "Ana", QDateTime(QDate(2026, 3, 7), QTime(10, 30))});
  ASSERT_TRUE(respaldo.bueno()) << respaldo.mensaje.toStdString();

  TestFolder estacion;
  store::useServer(servidor());
  {
    Thread t;
    seed::addClassification(t, "Marcas", "Cod_Marca", 7, QStringLiteral("Del servidor"));
    seed::addArticle(t, 99, QStringLiteral("Del servidor"));
  }
  store::useServer({});
  const ResultadoCarga r = CargaEnServidor({respaldo.archive, servidor(), false});
  ASSERT_TRUE(r.ok) << r.mensaje.toStdString();
  EXPECT_TRUE(r.verificada());
  store::useServer(servidor());
  EXPECT_EQ(todas(), delRespaldo);
  store::useServer({});

  // A damaged data file in the archive: refused before anything is written.
  QTemporaryDir danada;
  QDir().mkpath(danada.path());
  ASSERT_TRUE(QFile::copy(carpeta.file("MARCAS.tps"), danada.filePath("MARCAS.tps")));
  ASSERT_TRUE(QFile::copy(carpeta.file("Artics.tps"), danada.filePath("Artics.tps")));
  const std::vector<long long> paginas = talomir::testing::rowPages(danada.filePath("Artics.tps"), "Articulos");
  ASSERT_FALSE(paginas.empty());
  ASSERT_TRUE(talomir::testing::zeroPage(danada.filePath("Artics.tps"), paginas.front()));
  store::useServer(servidor());
  {
    Thread t;
    seed::addClassification(t, "Marcas", "Cod_Marca", 8, QStringLiteral("Después"));
  }
  const QStringList marcas = filas("Marcas");
  store::useServer({});
  const ResultadoCarga mala = CargaEnServidor({danada.path(), servidor(), false});
  EXPECT_FALSE(mala.ok);
  EXPECT_TRUE(mala.mensaje.contains(QStringLiteral("Artics.tps está dañado"))) << mala.mensaje.toStdString();
  EXPECT_TRUE(mala.mensaje.endsWith(QStringLiteral("No se cargó nada."))) << mala.mensaje.toStdString();
  store::useServer(servidor());
  EXPECT_EQ(filas("Marcas"), marcas);
}

// The file manager on the server: a table's line counts its rows; its upkeep is
// the server's own, and a table another station is writing gives the exclusive
// access failure once the lock wait is over.
TEST_F(EnServidor, ElAdministradorDeArchivosUsaLasOperacionesDelServidor) {
  TestFolder datos;
  store::useServer(servidor());
  {
    Thread t;
    seed::addBrands(t, 4);
  }
  const TableDecl& decl = *tableDecl(u"Marcas");
  const QString path = store::resolveFileName(decl.fileName);
  for (AccionArchivo a : {AccionArchivo::Info, AccionArchivo::Build, AccionArchivo::Pack, AccionArchivo::Fix}) {
    const ResultadoAccionArchivo r = EjecutaAccionArchivo(a, path, decl);
    EXPECT_EQ(r.acceso, store::Err::Ok) << int(a) << " " << r.accesoDetalle.toStdString();
    ASSERT_TRUE(r.estado.has_value()) << int(a);
    EXPECT_EQ(r.estado->records, "4") << int(a);
    EXPECT_EQ(r.estado->diskName, "marcas (tabla del servidor)") << int(a);
    EXPECT_EQ(r.aviso.isEmpty(), a != AccionArchivo::Fix) << int(a);
  }

  PGconn* otra = PQconnectdb(servidor().toUtf8().constData());
  ASSERT_EQ(PQstatus(otra), CONNECTION_OK);
  PQclear(PQexec(otra, "BEGIN; UPDATE marcas SET \"_ver\" = \"_ver\" WHERE \"_pos\" = 1"));
  store::setLockTimeoutForTest(200);
  const ResultadoAccionArchivo ocupada = EjecutaAccionArchivo(AccionArchivo::Pack, path, decl);
  store::setLockTimeoutForTest(0);
  PQclear(PQexec(otra, "ROLLBACK"));
  PQfinish(otra);
  EXPECT_EQ(ocupada.acceso, store::Err::FileLocked) << ocupada.accesoDetalle.toStdString();
  EXPECT_FALSE(ocupada.estado.has_value());
}

}  // namespace

namespace {

// A database of its own on the test server, dropped at the end.
struct BaseDePrueba {
  test::ServerSchema& schema;
  QString nombre = QStringLiteral("carga_") + QUuid::createUuid().toString(QUuid::Id128);
  explicit BaseDePrueba(test::ServerSchema& s) : schema(s) { ok = schema.run(QStringLiteral("CREATE DATABASE ") + nombre); }
  ~BaseDePrueba() {
    if (ok) (void)schema.run(QStringLiteral("DROP DATABASE ") + nombre + QStringLiteral(" WITH (FORCE)"));
  }
  bool ok = false;
};

// The value of one setting of a libpq connection string ("host=/tmp/x port=5 ...").
QString ajuste(const QString& conninfo, const QString& clave) {
  for (const QString& parte : conninfo.split(u' ', Qt::SkipEmptyParts))
    if (parte.startsWith(clave + u'=')) return parte.mid(clave.size() + 1);
  return {};
}

}  // namespace

// Moving a shop onto the server is one command of the station: it loads the data
// folder into the empty database it is set to use and prints the check; a second
// run finds the database holding rows and refuses.
TEST_F(EnServidor, ElComandoDeLaEstacionCargaLaCarpetaYLaVerifica) {
  BaseDePrueba base(*schema_);
  ASSERT_TRUE(base.ok) << schema_->reason().toStdString();
  TestFolder carpeta;
  {
    Thread t;
    siembra(t);
  }
  ASSERT_TRUE(AnotaEstadoRespaldo(archivoEstadoRespaldo(carpeta.path()), {"/copias", 80000, 360000}));
  const QString info = qEnvironmentVariable("TALOMIR_PG_CLUSTER");
  QFile f(info + QStringLiteral("/conninfo"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString conninfo = QString::fromUtf8(f.readAll()).trimmed();
  QStringList salida, errores;
  const ConsolaEstacion consola{[](const QString&) { return std::optional<QString>(QStringLiteral("clave")); },
                                [&](const QString& l) { salida << l; }, [&](const QString& l) { errores << l; }};
  ASSERT_EQ(comandoEstacion({"servidor", "host=" + ajuste(conninfo, "host"), "puerto=" + ajuste(conninfo, "port"),
                             "base=" + base.nombre, "usuario=" + ajuste(conninfo, "user")},
                            consola),
            0)
      << errores.join(u'\n').toStdString();
  salida.clear();
  EXPECT_EQ(comandoEstacion({"cargar", carpeta.path()}, consola), 0) << errores.join(u'\n').toStdString();
  const QString todo = salida.join(u'\n');
  EXPECT_TRUE(todo.contains(QStringLiteral("  MARCAS.tps: 2 registros, iguales en el servidor."))) << todo.toStdString();
  EXPECT_TRUE(todo.contains(QStringLiteral("  Artics.tps: 2 registros, iguales en el servidor."))) << todo.toStdString();
  EXPECT_TRUE(todo.contains(QStringLiteral("  respaldo.ini: igual en el servidor."))) << todo.toStdString();
  EXPECT_TRUE(todo.contains(QStringLiteral("Stock: el de cada artículo es la suma de sus movimientos.")))
      << todo.toStdString();
  EXPECT_TRUE(salida.last().startsWith(QStringLiteral("Listo: los datos están en el servidor"))) << todo.toStdString();

  salida.clear();
  errores.clear();
  EXPECT_EQ(comandoEstacion({"cargar", carpeta.path()}, consola), 1);
  EXPECT_TRUE(errores.join(u'\n').contains(QStringLiteral("ya tiene datos"))) << errores.join(u'\n').toStdString();
}

// Another station posts all along, each time a movement and its article together:
// every archive holds both as of one moment, and the station is never held up
// while the tables are copied.
TEST_F(EnServidor, ElRespaldoEsUnMomentoDelServidorMientrasOtraEstacionGraba) {
  TestFolder datos;
  store::useServer(servidor());
  {
    Thread t;
    siembra(t);
  }
  std::atomic<bool> parar{false};
  std::atomic<long long> grabadas{0};
  std::thread estacion([&] {
    PGconn* c = PQconnectdb(servidor().toUtf8().constData());
    for (long long n = 1; !parar && PQstatus(c) == CONNECTION_OK; ++n) {
      const QByteArray sql = QStringLiteral("BEGIN; UPDATE artics SET \"Stock_Minimo\" = %1 WHERE \"Cod_Articulo\" = 10; "
                                            "UPDATE movstock SET \"PRECIOCOSTO\" = %1; COMMIT")
                                 .arg(n)
                                 .toUtf8();
      PGresult* r = PQexec(c, sql.constData());
      if (PQresultStatus(r) == PGRES_COMMAND_OK) ++grabadas;
      PQclear(r);
    }
    PQfinish(c);
  });
  QTemporaryDir destino;
  for (int vez = 0; vez < 6; ++vez) {
    const long long antes = grabadas;
    const ResultadoRespaldo r = GeneraRespaldo(
        {datos.path(), destino.path(), "Ana", QDateTime(QDate(2026, 3, 7), QTime(10, vez))});
    ASSERT_TRUE(r.bueno()) << r.mensaje.toStdString();
    const QMap<QString, QByteArray> archivo = talomir::testing::readArchive(r.archive);
    TestFolder abierta;
    for (const char* n : {"Artics.tps", "MovStock.tps"}) {
      QFile f(abierta.file(QString::fromLatin1(n)));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(archivo.value(QString::fromLatin1(n)));
    }
    store::useServer({});
    const std::vector<Record> arts = readback::rows("Articulos", 0), movs = readback::rows("MovimientosStock", 0);
    store::useServer(servidor());
    ASSERT_EQ(movs.size(), 3u);
    const long long minimo = arts.front().rawInt(arts.front().decl().requireField(u"Stock_Minimo"));
    for (const Record& m : movs)
      EXPECT_EQ(m.rawInt(m.decl().requireField(u"PRECIOCOSTO")), minimo) << "respaldo " << vez;
    EXPECT_GT(grabadas.load(), antes) << "la otra estación no grabó mientras se copiaba";
  }
  parar = true;
  estacion.join();
}

// While a restore replaces two tables, another station reading both in one
// statement sees the old rows of both or the new rows of both, never a mix.
TEST_F(EnServidor, OtraEstacionVeElServidorAntesODespuesDeRestaurarNuncaAMedias) {
  TestFolder carpeta;
  {
    Thread t;
    siembra(t);
    seed::addBrands(t, 40, QStringLiteral("Nueva"));
  }
  const ResultadoCarga primera = CargaEnServidor({carpeta.path(), servidor(), true});
  ASSERT_TRUE(primera.ok) << primera.mensaje.toStdString();
  {
    TestFolder estacion;
    store::useServer(servidor());
    Thread t;
    seed::addArticle(t, 50, QStringLiteral("Sólo en el servidor"));
    store::useServer({});
  }
  const QByteArray cuenta = "SELECT (SELECT count(*) FROM marcas) || '/' || (SELECT count(*) FROM artics)";
  std::atomic<bool> parar{false};
  QSet<QString> vistas;
  std::thread lector([&] {
    PGconn* c = PQconnectdb(servidor().toUtf8().constData());
    while (!parar && PQstatus(c) == CONNECTION_OK) {
      PGresult* r = PQexec(c, cuenta.constData());
      if (PQresultStatus(r) == PGRES_TUPLES_OK) vistas.insert(QString::fromUtf8(PQgetvalue(r, 0, 0)));
      PQclear(r);
    }
    PQfinish(c);
  });
  for (int vez = 0; vez < 4; ++vez) {
    const ResultadoCarga r = CargaEnServidor({carpeta.path(), servidor(), false});
    ASSERT_TRUE(r.ok) << r.mensaje.toStdString();
  }
  parar = true;
  lector.join();
  vistas.remove(QStringLiteral("42/2"));  // the folder's
  vistas.remove(QStringLiteral("42/3"));  // the server's before the first restore
  EXPECT_TRUE(vistas.isEmpty()) << QStringList(vistas.values()).join(u' ').toStdString();
}

// An archive entry that names a folder is refused: nothing lands outside the
// folder the archive is read into.
TEST(ArchivoDeRespaldo, UnNombreConCarpetaNoSaleDeLaCarpeta) {
  QTemporaryDir dir;
  QFile f(dir.filePath("dato"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
  f.close();
  const QString archivo = dir.filePath("r.zip");
  ASSERT_EQ(zip::writeArchive(archivo, {{dir.filePath("dato"), "Marcas.tps"}, {dir.filePath("dato"), "../fuera.tps"}}, {}),
            zip::Code::Ok);
  QDir(dir.path()).mkdir("dentro");
  QStringList nombres;
  QString detail;
  EXPECT_EQ(zip::extractArchive(archivo, dir.filePath("dentro"), &nombres, &detail), zip::Code::BadStructure);
  EXPECT_FALSE(QFile::exists(dir.filePath("fuera.tps")));
  EXPECT_TRUE(detail.contains("../fuera.tps")) << detail.toStdString();
}

// The stock sums read the movements' article key alone: on the server its index
// carries the fields they add up, as columns after the position (a date or the
// reservation mark is then tested in the index). A table made before it carried
// them, or that carried them as INCLUDE, gets them when a station opens it, and
// the movements read in the same order as before.
TEST_F(EnServidor, LaClaveDeLasSumasLlevaSusCamposTambienEnUnaTablaAnterior) {
  store::useServer(servidor());
  const auto sumas = [] {
    QStringList out;
    for (const Record& r : readback::rows(QStringLiteral("MovimientosStock"), 1)) {
      QStringList campos;
      for (const char* f : {"COD_ARTICULO", "COD_MOVSTOCK", "CANTIDAD_UN", "DEVOLUCION"})
        campos << r.getString(r.decl().fieldIndex(QString::fromLatin1(f)));
      out << campos.join(u'|');
    }
    return out;
  };
  const QString definicion =
      QStringLiteral("SELECT indexdef FROM pg_indexes WHERE indexname = 'movstock_MST02' AND schemaname = current_schema()");
  const QString llevados =
      QStringLiteral("(\"COD_ARTICULO\", _pos, \"DEVOLUCION\", \"COD_CONCEPTO\", \"CANTIDAD_UN\", \"FECHA\", _res)");
  {
    Thread t;
    siembra(t);  // two movements of article 10: equal keys follow the position
  }
  EXPECT_TRUE(valor(definicion).endsWith(llevados)) << valor(definicion).toStdString();
  const QStringList antes = sumas();
  ASSERT_EQ(antes.size(), 3);

  for (const char* anterior : {"(\"COD_ARTICULO\", \"_pos\")",
                               "(\"COD_ARTICULO\", \"_pos\") INCLUDE (\"DEVOLUCION\", \"COD_CONCEPTO\", "
                               "\"CANTIDAD_UN\", \"FECHA\", \"_res\")"}) {
    SCOPED_TRACE(anterior);
    ASSERT_TRUE(schema_->run(QStringLiteral("DROP INDEX \"movstock_MST02\"; CREATE INDEX \"movstock_MST02\" ON movstock ") +
                             QString::fromLatin1(anterior)))
        << schema_->reason().toStdString();
    ASSERT_FALSE(valor(definicion).endsWith(llevados));
    store::useServer({});
    store::useServer(servidor());
    EXPECT_EQ(sumas(), antes);
    EXPECT_TRUE(valor(definicion).endsWith(llevados)) << valor(definicion).toStdString();
  }
}

// Every kind of value a table holds comes out of the server into the archive as
// it went in: negative and widest numbers, reals with a fraction, texts with tabs,
// line ends, backslashes and letters of any alphabet, an empty text, and a row
// still reserved for a number.
TEST_F(EnServidor, CadaValorDelServidorLlegaIgualAlArchivo) {
  TestFolder datos;
  store::useServer(servidor());
  // The station that holds the reservation is still working during the backup.
  Thread t;
  {
    seed::seedConcepts();
    seed::addArticle(t, 4294967295LL, QStringLiteral("tab\tfin\nbarra \\ \\N ñ € 漢字 🙂"), [](Record& r) {
      r.set(u"Stock_Unidades", dec("-99999999999.99"));
      r.set(u"Stock_Devolucion", dec("99999999999.99"));
      r.setMemo(QString());
    });
    seed::addArticle(t, 1, QString(), [](Record& r) { r.set(u"Stock_Unidades", dec("-0.01")); });
    seed::addNumbered(t, "RemitosMovStock", [](Record& r) {
      r.setReal(r.decl().fieldIndex(u"NRO_REMITO"), 1234567.125);
      r.setReal(r.decl().fieldIndex(u"NRO_REMITO_PROVEEDOR"), -0.1);
      r.setReal(r.decl().fieldIndex(u"NRO_REMITO_TRANSPORTE"), 1e300);
    });
    // A number reserved by a form that is still open.
    TableManager& m = t.access(u"RemitosMovStock");
    ASSERT_EQ(m.Open(), TableResult::Ok);
    ASSERT_EQ(m.TryPrimeAutoNumber(), TableResult::Ok);
  }
  const QStringList tablas = {"Articulos", "RemitosMovStock"};
  QMap<QString, QStringList> enServidor;
  for (const QString& t : tablas) enServidor[t] = filas(t);
  const QString reservadas = valor(QStringLiteral("SELECT count(*) FROM remimstk WHERE _res <> 0"));
  ASSERT_EQ(enServidor["RemitosMovStock"].size(), 1);
  QTemporaryDir destino;
  const ResultadoRespaldo r = GeneraRespaldo({datos.path(), destino.path(), "Ana", QDateTime::currentDateTime()});
  ASSERT_TRUE(r.bueno()) << r.mensaje.toStdString();
  EXPECT_EQ(t.access(u"RemitosMovStock").CancelAutoIncrement(), TableResult::Ok);
  t.access(u"RemitosMovStock").Close();
  store::useServer({});
  TestFolder restaurada;
  const QMap<QString, QByteArray> archivo = talomir::testing::readArchive(r.archive);
  for (auto it = archivo.begin(); it != archivo.end(); ++it) {
    QFile f(restaurada.file(it.key()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(it.value());
  }
  // The reserved row travels with its mark (a station's start clears it there).
  {
    std::unique_ptr<store::Connection> c;
    ASSERT_EQ(store::openConnection(restaurada.file("RemiMStk.tps"), true, false, c, nullptr), store::Err::Ok);
    store::Stmt s = c->prepare(QStringLiteral("SELECT count(*) FROM \"RemitosMovStock\" WHERE \"_res\" <> 0"));
    ASSERT_TRUE(s.ok() && s.step() == SQLITE_ROW);
    EXPECT_EQ(QString::number(s.colInt(0)).toStdString(), reservadas.toStdString());
  }
  for (const QString& t : tablas) EXPECT_EQ(filas(t), enServidor[t]) << t.toStdString();
}

// A backup that cannot read a table after others were read leaves nothing: no
// archive, no half-written one, no copies in the temporary folder.
TEST_F(EnServidor, UnRespaldoQueNoLeeUnaTablaNoDejaNada) {
  TestFolder datos;
  QTemporaryDir temporal;
  const QByteArray antes = qgetenv("TMPDIR");
  qputenv("TMPDIR", temporal.path().toUtf8());
  store::useServer(servidor());
  {
    Thread t;
    siembra(t);
  }
  // Tables are read by name: artics, conmstk, marcas have been written when
  // movstock fails.
  ASSERT_TRUE(schema_->run(QStringLiteral("ALTER TABLE movstock DROP COLUMN \"HORA\""))) << schema_->reason().toStdString();
  QTemporaryDir destino;
  const ResultadoRespaldo r = GeneraRespaldo({datos.path(), destino.path(), "Ana", QDateTime::currentDateTime()});
  qputenv("TMPDIR", antes);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.codigo, zip::Code::CannotRead);
  EXPECT_TRUE(r.detail.contains(QLatin1String("movstock"))) << r.detail.toStdString();
  EXPECT_EQ(QDir(destino.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(u' ').toStdString(), "");
  EXPECT_EQ(QDir(temporal.path()).entryList({"talomir-respaldo*"}, QDir::AllEntries | QDir::Hidden).join(u' ').toStdString(), "");
}
