/*
 * Builds a large stock folder once per size and reuses it in later runs. carpetaStock creates the
 * tables through the program's own access layer, then inserts articles, delivery notes, movements
 * and note lines by direct SQL, and runs the program's stock reprocess over them. The files are
 * found by bare name, so the process's current directory points at the folder during the build and
 * is put back at the end. A marker file written last tells a finished folder from a partial one.
 */
#include "support/StockData.h"
#include "support/Plan.h"

#include <QDir>
#include <QFile>
#include <random>
#include <vector>

#include "data/Thread.h"
#include "platform/store/Store.h"
#include "rules/stock/ReprocesoGeneralStock.h"
#include "support/Seed.h"

namespace talomir::benchdata {

namespace {

// A missing variable, text that is not a whole number, zero and negative values all give the
// default.
long long envNumero(const char* nombre, long long porDefecto) {
  bool ok = false;
  long long v = qEnvironmentVariable(nombre).toLongLong(&ok);
  return ok && v > 0 ? v : porDefecto;
}

std::unique_ptr<store::Connection> conectar(const char* archivo) {
  std::unique_ptr<store::Connection> c;
  QString error;
  if (store::openConnection(store::resolveFileName(QString::fromLatin1(archivo)), false, false, c, &error) !=
      store::Err::Ok)
    qFatal("No se pudo abrir %s: %s", archivo, qPrintable(error));
  (void)c->exec(QStringLiteral("PRAGMA cache_size=-400000"));  // speed only
  return c;
}

void paso(store::Stmt& s) {
  // An INSERT returns no rows, so the only good result is SQLITE_DONE, which is 101.
  if (s.step() != 101) qFatal("Falló una inserción del generador");
}

// Needs the current directory to be the new folder already. The tables are closed again before
// other connections insert into them.
void crearTablasYConceptos() {
  Thread t;
  for (const char* l : {"Articulos", "ConceptosMovStock", "RemitosMovStock", "DetalleRemitoMovStock",
                        "MovimientosStock"})
    if (t.access(QString::fromLatin1(l)).Open() != TableResult::Ok) qFatal("cannot open %s", l);
  seed::seedConcepts();
  for (const char* l : {"Articulos", "ConceptosMovStock", "RemitosMovStock", "DetalleRemitoMovStock",
                        "MovimientosStock"})
    t.access(QString::fromLatin1(l)).Close();
}

}  // namespace

unsigned long articulosPedidos() { return (unsigned long)envNumero("TALOMIR_BENCH_ARTICULOS", 100000); }
long long movimientosPedidos() { return envNumero("TALOMIR_BENCH_MOVIMIENTOS", 2000000); }

CarpetaStock carpetaStock(unsigned long nArt, long long nMov) {
  const QString base = qEnvironmentVariable("TALOMIR_BENCH_DIR", QDir::tempPath());
  CarpetaStock c;
  c.ruta = QStringLiteral("%1/talomir-stock-%2-%3").arg(base).arg(nArt).arg(nMov);
  c.articulos = nArt;
  c.movimientos = nMov;
  const long long lineasPorRemito = 10;
  // Rounds up so that a last, partly filled note counts: 25 movements give 3 notes, and the open
  // note is number 4.
  const long long remitos = (nMov + lineasPorRemito - 1) / lineasPorRemito;
  c.remitoAbierto = (unsigned long)remitos + 1;
  QFile marca(c.ruta + QStringLiteral("/generado.txt"));
  // Only the two sizes name the folder, so after a change to the generated data an existing folder
  // has to be deleted by hand to be rebuilt.
  if (marca.exists()) return c;

  // Without the marker, whatever is here comes from a build that did not finish, so it starts
  // again from nothing.
  QDir(c.ruta).removeRecursively();
  QDir().mkpath(c.ruta);
  const QString previa = QDir::currentPath();
  QDir::setCurrent(c.ruta);
  crearTablasYConceptos();
  // The fixed seed gives the same rows for the same sizes, as long as the order of the draws below
  // stays the same.
  std::mt19937_64 rng(42);
  // Indexed directly by article code, which starts at 1, so slot 0 is unused.
  std::vector<long long> costos(nArt + 1);
  {
    auto art = conectar("Artics.tps");
    bench::ejecutar(*art, QStringLiteral("BEGIN"));
    const QString sql = QStringLiteral(
        "INSERT INTO \"Articulos\"(\"Cod_Articulo\",\"Descripcion\",\"PrecioCosto\",\"Cod_Iva\",\"Cod_Rubro\") "
        "VALUES(?1,?2,?3,6,?4)");
    for (unsigned long i = 1; i <= nArt; ++i) {
      store::Stmt s = art->prepare(sql);
      costos[i] = 500 + (long long)(rng() % 200000);  // 0.500 .. 200.499
      s.bind(1, (long long)i);
      s.bind(2, QStringLiteral("Artículo de prueba %1").arg(i));
      s.bind(3, costos[i]);
      s.bind(4, (long long)(i % 40 + 1));
      paso(s);
    }
    bench::ejecutar(*art, QStringLiteral("COMMIT"));
  }
  std::vector<int> conceptoRemito(remitos + 2);
  const int fecha0 = 80000;
  {
    auto rms = conectar("RemiMStk.tps");
    bench::ejecutar(*rms, QStringLiteral("BEGIN"));
    const QString sql = QStringLiteral(
        "INSERT INTO \"RemitosMovStock\"(\"Cod_RemitoMovStk\",\"Fecha\",\"Hora\",\"COD_USUARIO\",\"COD_CONCEPTO\","
        "\"TIPOCONDICIONAL\",\"TIPORETORNABLE\",\"EncabezadoCerrado\",\"REMITOCERRADO\",\"Inactivo\") "
        "VALUES(?1,?2,?3,1,?4,'E','E',?5,?6,?6)");
    for (long long r = 1; r <= remitos + 1; ++r) {
      // The extra last note stays open and gets no lines, because the movements below only reach
      // note `remitos`.
      const bool abierto = r == remitos + 1;
      conceptoRemito[r] = abierto ? 2 : int(rng() % 9) + 1;
      store::Stmt s = rms->prepare(sql);
      s.bind(1, r);
      s.bind(2, (long long)(fecha0 + r * 1000 / (remitos + 1)));
      s.bind(3, (long long)(1 + rng() % 8640000));
      s.bind(4, (long long)conceptoRemito[r]);
      s.bind(5, abierto ? 0LL : 1LL);
      s.bind(6, abierto ? 0LL : (long long)(r % 2));
      paso(s);
    }
    bench::ejecutar(*rms, QStringLiteral("COMMIT"));
  }
  {
    auto mov = conectar("MovStock.tps");
    auto det = conectar("DetRMstk.tps");
    bench::ejecutar(*mov, QStringLiteral("BEGIN"));
    bench::ejecutar(*det, QStringLiteral("BEGIN"));
    const QString sqlMov = QStringLiteral(
        "INSERT INTO \"MovimientosStock\"(\"COD_MOVSTOCK\",\"COD_ARTICULO\",\"COD_CONCEPTO\",\"FECHA\",\"HORA\","
        "\"CANTIDAD_UN\",\"DISABLE\",\"PRECIOCOSTO\",\"COD_USUARIO\",\"COD_REMITOMOVSTK\",\"DEVOLUCION\") "
        "VALUES(?1,?2,?3,?4,?5,?6,1,?7,1,?8,?9)");
    // Parameter 1 is used for both the line's code and its movement's code, so line i always
    // belongs to movement i.
    const QString sqlDet = QStringLiteral(
        "INSERT INTO \"DetalleRemitoMovStock\"(\"COD_DETALLEREMMOVSTK\",\"Cod_RemitoMovStk\",\"COD_ARTICULO\","
        "\"COD_MOVSTOCK\",\"COD_CONCEPTO\",\"CANTIDAD_UN\",\"FECHA\",\"HORA\",\"COSTOTOTAL\",\"TIPOCONDICIONAL\","
        "\"PRECIOCOSTO\",\"DEVOLUCION\") VALUES(?1,?2,?3,?1,?4,?5,?6,?7,?8,'E',?9,?10)");
    for (long long i = 1; i <= nMov; ++i) {
      // Ten movements per note: 1 to 10 go to note 1, and 11 starts note 2.
      const long long r = (i - 1) / lineasPorRemito + 1;
      const long long art = 1 + (long long)(rng() % nArt);
      const long long cant = 100 * (1 + (long long)(rng() % 50));
      const long long dev = rng() % 20 == 0 ? 1 : 0;
      // Same formula as for the note header, so a line has its note's date. The time is drawn
      // separately.
      const long long fecha = fecha0 + r * 1000 / (remitos + 1);
      const long long hora = 1 + (long long)(rng() % 8640000);
      store::Stmt m = mov->prepare(sqlMov);
      m.bind(1, i);
      m.bind(2, art);
      m.bind(3, (long long)conceptoRemito[r]);
      m.bind(4, fecha);
      m.bind(5, hora);
      m.bind(6, cant);
      m.bind(7, costos[art]);
      m.bind(8, r);
      m.bind(9, dev);
      paso(m);
      store::Stmt d = det->prepare(sqlDet);
      d.bind(1, i);
      d.bind(2, r);
      d.bind(3, art);
      d.bind(4, (long long)conceptoRemito[r]);
      d.bind(5, cant);
      d.bind(6, fecha);
      d.bind(7, hora);
      // Dividing by 1000 brings five decimals down to two, cutting the rest: 300 (3.00) times 1505
      // (1.505) gives 451, that is 4.51.
      d.bind(8, cant * costos[art] / 1000);
      d.bind(9, costos[art]);
      d.bind(10, dev);
      paso(d);
    }
    bench::ejecutar(*mov, QStringLiteral("COMMIT"));
    bench::ejecutar(*det, QStringLiteral("COMMIT"));
  }
  {
    // The articles were inserted without stock figures. This runs after the commits, with the
    // connections above closed and the current directory still on the new folder.
    Thread t;
    ReprocesoGeneralStock(t, false);
  }
  // Written only after everything else has finished, so an interrupted build is not reused.
  marca.open(QIODevice::WriteOnly);
  marca.write("ok\n");
  marca.close();
  QDir::setCurrent(previa);
  return c;
}

}  // namespace talomir::benchdata
