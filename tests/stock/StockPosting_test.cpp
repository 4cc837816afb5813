#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QMainWindow>
#include <QStatusBar>
#include <functional>
#include <sqlite3.h>
#include <string_view>

#include "StockFixture.h"
#include "platform/tables/Transaction.h"
#include "stock/AvisoProcesando.h"
#include "support/SoloArchivos.h"

namespace talomir::testing {
namespace {

// The posting and the recomputations on each engine of the store.
class StockPostingEngines : public StockEngines {};
STOCK_ENGINES(StockPostingEngines);

// The road of a note's lines in numbers: entry, exit, change, delete.
TEST_P(StockPostingEngines, LineRoadInNumbers) {
  unsigned long art = articulo("Tornillo", "2.500");
  unsigned long ingreso = remito(2);
  Linea l1 = nuevaLinea(ingreso, art, "10");
  ASSERT_TRUE(l1.r.ok) << l1.r.mensaje.toStdString();

  Record linea = fila("DetalleRemitoMovStock", "COD_DETALLEREMMOVSTK", leerLinea(l1.posicion).i(u"COD_DETALLEREMMOVSTK"));
  thread->access(u"DetalleRemitoMovStock").Close();
  EXPECT_EQ(linea.d(u"PRECIOCOSTO"), dec("2.5"));
  EXPECT_EQ(linea.d(u"COSTOTOTAL"), dec("25"));
  ASSERT_NE(linea.i(u"COD_MOVSTOCK"), 0);
  Record mov = fila("MovimientosStock", "COD_MOVSTOCK", linea.i(u"COD_MOVSTOCK"));
  EXPECT_EQ(mov.i(u"COD_ARTICULO"), (long long)art);
  EXPECT_EQ(mov.d(u"CANTIDAD_UN"), dec("10"));
  EXPECT_EQ(mov.d(u"PRECIOCOSTO"), dec("2.5"));
  EXPECT_EQ(mov.i(u"FECHA"), kFecha);
  EXPECT_EQ(mov.i(u"HORA"), kHora);
  EXPECT_EQ(mov.i(u"COD_CONCEPTO"), 2);
  EXPECT_EQ(mov.i(u"COD_USUARIO"), 7);  // the logged user, not the note's
  EXPECT_EQ(mov.i(u"COD_REMITOMOVSTK"), (long long)ingreso);
  EXPECT_EQ(mov.i(u"DISABLE"), 1);
  EXPECT_EQ(mov.i(u"DEVOLUCION"), 0);
  EXPECT_EQ(stock(art), dec("10"));

  unsigned long egreso = remito(3);
  Linea l2 = nuevaLinea(egreso, art, "4");
  ASSERT_TRUE(l2.r.ok);
  EXPECT_EQ(stock(art), dec("6"));

  cambiarCosto(art, "3.000");
  Record& cambio = leerLinea(l2.posicion);
  const long long nroMov = cambio.i(u"COD_MOVSTOCK");
  cambio.set(u"CANTIDAD_UN", dec("3"));
  ASSERT_TRUE(grabar().ok);
  Record guardada = fila("DetalleRemitoMovStock", "COD_MOVSTOCK", nroMov);
  EXPECT_EQ(guardada.position, l2.posicion);  // same line, same movement
  EXPECT_EQ(guardada.d(u"PRECIOCOSTO"), dec("3"));  // the line follows the article's cost
  EXPECT_EQ(guardada.d(u"COSTOTOTAL"), dec("9"));
  Record movCambiado = fila("MovimientosStock", "COD_MOVSTOCK", nroMov);
  EXPECT_EQ(movCambiado.d(u"CANTIDAD_UN"), dec("3"));
  EXPECT_EQ(movCambiado.d(u"PRECIOCOSTO"), dec("2.5"));  // the movement keeps its cost
  EXPECT_EQ(stock(art), dec("7"));
  EXPECT_EQ(contar("MovimientosStock"), 2);

  leerLinea(l2.posicion);
  ASSERT_TRUE(borrar().ok);
  EXPECT_EQ(fila("MovimientosStock", "COD_MOVSTOCK", nroMov).position, 0);
  EXPECT_EQ(contar("DetalleRemitoMovStock"), 1);
  EXPECT_EQ(contar("MovimientosStock"), 1);
  EXPECT_EQ(stock(art), dec("10"));
  EXPECT_TRUE(messages.texts.empty());
}

TEST_P(StockPostingEngines, MovingALineToAnotherArticleRecomputesBoth) {
  unsigned long a = articulo("A", "1"), b = articulo("B", "7");
  unsigned long rem = remito(2);
  Linea l = nuevaLinea(rem, a, "5");
  ASSERT_TRUE(l.r.ok);
  nuevaLinea(rem, b, "1");
  EXPECT_EQ(stock(a), dec("5"));
  Record& linea = leerLinea(l.posicion);
  const long long nroMov = linea.i(u"COD_MOVSTOCK");
  linea.set(u"COD_ARTICULO", (long long)b);
  ASSERT_TRUE(grabar().ok);
  EXPECT_EQ(stock(a), dec("0"));
  EXPECT_EQ(stock(b), dec("6"));
  const Record mov = fila("MovimientosStock", "COD_MOVSTOCK", nroMov);
  EXPECT_EQ(mov.i(u"COD_ARTICULO"), (long long)b);
  EXPECT_EQ(mov.d(u"PRECIOCOSTO"), dec("7"));  // B's movement is valued at B's cost
}

TEST_P(StockPostingEngines, ReturnsGoApartWithTheirConceptsSign) {
  unsigned long art = articulo("Caja", "1");
  nuevaLinea(remito(2), art, "10");
  ASSERT_TRUE(nuevaLinea(remito(4), art, "2", 1).r.ok);  // return under an entry concept
  EXPECT_EQ(stock(art), dec("10"));
  EXPECT_EQ(devolucion(art), dec("2"));
  ASSERT_TRUE(nuevaLinea(remito(5), art, "0.5", 1).r.ok);  // return under an exit concept
  EXPECT_EQ(stock(art), dec("10"));
  EXPECT_EQ(devolucion(art), dec("1.5"));
}

// Each refusal shows a Spanish message and stores nothing at all.
TEST_P(StockPostingEngines, RefusedLinesStoreNothing) {
  struct Caso {
    const char* nombre;
    const char* cantidad;
    int concepto;
    int cerrado;
    const char* texto;
  };
  const Caso casos[] = {
      {"cantidad cero", "0", 2, 0, "mayor que cero"},
      {"cantidad negativa", "-3", 3, 0, "mayor que cero"},
      {"remito cerrado", "1", 2, 1, "está cerrado"},
  };
  unsigned long art = articulo("Perno", "1");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    messages.clear();
    Linea l = nuevaLinea(remito(c.concepto, c.cerrado), art, c.cantidad);
    EXPECT_FALSE(l.r.ok);
    EXPECT_TRUE(l.r.mensaje.contains(QString::fromUtf8(c.texto))) << l.r.mensaje.toStdString();
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts[0], l.r.mensaje);
    EXPECT_EQ(contar("DetalleRemitoMovStock"), 0);
    EXPECT_EQ(contar("MovimientosStock"), 0);
    EXPECT_EQ(stock(art), dec("0"));
  }
}

TEST_P(StockPostingEngines, ClosedNoteRefusesChangeAndDelete) {
  unsigned long art = articulo("Perno", "1");
  unsigned long rem = remito(2);
  Linea l = nuevaLinea(rem, art, "8");
  ASSERT_TRUE(l.r.ok);

  {  // the note is printed, so closed
    TableManager& m = thread->access(u"RemitosMovStock");
    EXPECT_EQ(m.Open(), TableResult::Ok);
    m.buffer().set(u"Cod_RemitoMovStk", (long long)rem);
    ASSERT_EQ(m.TryFetch(0), TableResult::Ok);
    m.buffer().set(u"REMITOCERRADO", 1);
    ASSERT_EQ(m.Update(), TableResult::Ok);
    m.Close();
  }
  leerLinea(l.posicion).set(u"CANTIDAD_UN", dec("1"));
  EXPECT_FALSE(grabar().ok);
  leerLinea(l.posicion);
  EXPECT_FALSE(borrar().ok);
  EXPECT_EQ(messages.texts.size(), 2);
  EXPECT_EQ(contar("DetalleRemitoMovStock"), 1);
  EXPECT_EQ(fila("MovimientosStock", "COD_ARTICULO", (long long)art).d(u"CANTIDAD_UN"), dec("8"));
  EXPECT_EQ(stock(art), dec("8"));
}

// A line changed by another station since it was read is not overwritten.
TEST_P(StockPostingEngines, LineChangedElsewhereIsNotOverwritten) {
  unsigned long art = articulo("Perno", "1");
  Linea l = nuevaLinea(remito(2), art, "8");
  Record& mia = leerLinea(l.posicion);
  {
    Thread otra;
    TableManager& m = otra.access(u"DetalleRemitoMovStock");
    EXPECT_EQ(m.Open(), TableResult::Ok);
    ASSERT_EQ(m.TryReget(l.posicion), TableResult::Ok);
    m.buffer().set(u"CANTIDAD_UN", dec("2"));
    EXPECT_EQ(otra.access(u"RemitosMovStock").Open(), TableResult::Ok);
    ASSERT_TRUE(grabarFormulario(otra, StockPosting(otra)).ok);
    otra.access(u"RemitosMovStock").Close();
    m.Close();
  }
  mia.set(u"CANTIDAD_UN", dec("20"));
  EXPECT_FALSE(grabar().ok);
  EXPECT_EQ(ErrorReporter::shared().lastMessageId(), 8);
  EXPECT_EQ(fila("DetalleRemitoMovStock", "COD_ARTICULO", (long long)art).d(u"CANTIDAD_UN"), dec("2"));
  EXPECT_EQ(stock(art), dec("2"));
}

// A posting refused after its movement was numbered takes the number back with
// it: no movement is left, not even a hidden one, and the next posting is given
// the same number, on either engine.
TEST_P(StockPostingEngines, ARefusedPostingGivesItsMovementNumberBack) {
  unsigned long art = articulo("Perno", "1");
  unsigned long rem = remito(2);
  // A stray line naming movement 1 already: the line that would name it next is refused.
  seed::addRow(*thread, QStringLiteral("DetalleRemitoMovStock"), [&](Record& r) {
    r.set(u"COD_DETALLEREMMOVSTK", 900);
    r.set(u"Cod_RemitoMovStk", (long long)rem);
    r.set(u"COD_MOVSTOCK", 1);
  });
  Linea rechazada = nuevaLinea(rem, art, "4");
  ASSERT_FALSE(rechazada.r.ok);
  EXPECT_TRUE(rechazada.r.mensaje.contains(QStringLiteral("No se pudo grabar la línea"))) << rechazada.r.mensaje.toStdString();
  EXPECT_EQ(contar("MovimientosStock"), 0);
  EXPECT_EQ(contar("DetalleRemitoMovStock"), 1);
  EXPECT_EQ(stock(art), dec("0"));

  TableManager& m = thread->access(u"DetalleRemitoMovStock");
  ASSERT_EQ(m.Open(), TableResult::Ok);
  m.buffer().set(u"COD_DETALLEREMMOVSTK", 900);
  ASSERT_EQ(m.TryFetch(0), TableResult::Ok);
  ASSERT_EQ(m.TryDelete(), TableResult::Ok);
  m.Close();
  Linea l = nuevaLinea(rem, art, "4");
  ASSERT_TRUE(l.r.ok) << l.r.mensaje.toStdString();
  EXPECT_EQ(l.r.movimiento->i(u"COD_MOVSTOCK"), 1);
  EXPECT_EQ(contar("MovimientosStock"), 1);
  EXPECT_EQ(stock(art), dec("4"));
}

// What a posting answers is what it stored: the line, its movement and the stock
// of every article it touched (both, when the line moves to another article).
TEST_P(StockPostingEngines, ThePostingAnswersWhatItStored) {
  unsigned long a = articulo("A", "2"), b = articulo("B", "3");
  Linea l = nuevaLinea(remito(2), a, "5");
  ASSERT_TRUE(l.r.ok);
  Record& linea = leerLinea(l.posicion);
  linea.set(u"COD_ARTICULO", (long long)b);
  linea.set(u"CANTIDAD_UN", dec("4"));
  const ResultadoPosting r = grabar();
  ASSERT_TRUE(r.ok);
  const Record guardada = fila("DetalleRemitoMovStock", "COD_ARTICULO", (long long)b);
  EXPECT_TRUE(r.linea->sameValues(guardada));
  EXPECT_EQ(r.linea->version, guardada.version);
  const Record mov = fila("MovimientosStock", "COD_MOVSTOCK", guardada.i(u"COD_MOVSTOCK"));
  EXPECT_TRUE(r.movimiento->sameValues(mov));
  EXPECT_EQ(r.movimiento->position, mov.position);
  EXPECT_EQ(r.stock, (std::vector<StockArticulo>{{a, 0, 0}, {b, 400, 0}}));
}

// A posting write-locks only the three files it writes: the note's and the
// concepts' files stay free for another station's writer to start, also after a
// transaction of the same station over them.
TEST_F(StockTest, APostingLocksOnlyTheFilesItWrites) {
  SOLO_ARCHIVOS("qué archivos enteros bloquea; el servidor bloquea filas");
  unsigned long art = articulo("Perno", "1");
  const unsigned long rem = remito(2);
  const char* const tablas[] = {"DetalleRemitoMovStock", "MovimientosStock", "Articulos", "RemitosMovStock",
                                "ConceptosMovStock"};
  QStringList rutas;
  for (const char* t : tablas) {
    ASSERT_EQ(thread->access(QString::fromLatin1(t)).Open(), TableResult::Ok);
    rutas << thread->access(QString::fromLatin1(t)).filePath();
  }
  {  // another operation of this station over the note's files
    Transaction tx(thread->session());
    ASSERT_EQ(tx.begin({rutas[0], rutas[3], rutas[4]}), store::Err::Ok);
    ASSERT_EQ(tx.commit(), store::Err::Ok);
  }
  auto escritorEmpieza = [](const QString& ruta) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(ruta.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK;
  };
  std::vector<bool> libres;
  StockPosting posting(*thread);
  posting.setPuntoControl([&](const char* paso) {
    if (std::string_view(paso) != "transaccion") return;
    for (const QString& r : rutas) libres.push_back(escritorEmpieza(r));
  });
  TableManager& m = thread->access(u"DetalleRemitoMovStock");
  EXPECT_EQ(m.PrimeRecord(), TableResult::Ok);
  m.buffer().set(u"Cod_RemitoMovStk", (long long)rem);
  m.buffer().set(u"COD_CONCEPTO", 2);
  m.buffer().set(u"COD_ARTICULO", (long long)art);
  m.buffer().set(u"CANTIDAD_UN", dec("3"));
  ASSERT_TRUE(grabarFormulario(*thread, posting).ok);
  ASSERT_TRUE(posting.BorrarLinea(m.buffer().position).ok);
  const std::vector<bool> una{false, false, false, true, true};
  std::vector<bool> dos = una;
  dos.insert(dos.end(), una.begin(), una.end());
  EXPECT_EQ(libres, dos);  // writing, then deleting
  for (const char* t : tablas) thread->access(QString::fromLatin1(t)).Close();
  EXPECT_EQ(stock(art), dec("0"));
}

// Another station holding the articles file for writing: the posting waits for
// it, then tells message 24 once and stores nothing; once free, the same line posts.
TEST_F(StockTest, APostingThatCannotLockItsFilesTellsSoAndStoresNothing) {
  SOLO_ARCHIVOS("un archivo bloqueado entero por otra conexión SQLite");
  const unsigned long art = articulo("Perno", "1");
  const unsigned long rem = remito(2);
  TableManager& arts = thread->access(u"Articulos");
  ASSERT_EQ(arts.Open(), TableResult::Ok);
  const QString ruta = arts.filePath();
  arts.Close();
  sqlite3* otra = nullptr;
  ASSERT_EQ(sqlite3_open_v2(ruta.toUtf8().constData(), &otra, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(otra, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  TableManager& m = thread->access(u"DetalleRemitoMovStock");
  ASSERT_EQ(m.Open(), TableResult::Ok);
  ASSERT_EQ(m.PrimeRecord(), TableResult::Ok);
  m.buffer().set(u"Cod_RemitoMovStk", (long long)rem);
  m.buffer().set(u"COD_CONCEPTO", 2);
  m.buffer().set(u"COD_ARTICULO", (long long)art);
  m.buffer().set(u"CANTIDAD_UN", dec("3"));
  messages.clear();
  StockPosting posting(*thread);
  ResultadoPosting r = grabarFormulario(*thread, posting);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.mensaje.startsWith(QStringLiteral("No se pudo iniciar la transacción: "))) << r.mensaje.toStdString();
  ASSERT_EQ(messages.texts.size(), 1);
  EXPECT_EQ(messages.captions[0], QStringLiteral("Transacción Cancelada"));
  EXPECT_TRUE(messages.texts[0].contains(QStringLiteral("al intentar enmarcar una transacción sobre tabla")))
      << messages.texts[0].toStdString();
  EXPECT_EQ(contar("MovimientosStock"), 0);

  sqlite3_exec(otra, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(otra);
  ASSERT_TRUE(grabarFormulario(*thread, posting).ok);
  m.Close();
  EXPECT_EQ(contar("DetalleRemitoMovStock"), 1);
  EXPECT_EQ(contar("MovimientosStock"), 1);
  EXPECT_EQ(stock(art), dec("3"));
}

// Movements of every kind, a missing concept, a stale article and rows reserved by
// a stopped program: both recomputations give the same figures.
TEST_P(StockPostingEngines, ProcesoAndReprocesoAgree) {
  const unsigned long a = articulo("A", "1"), b = articulo("B", "1"), c = articulo("C", "1");
  TableManager& mov = thread->access(u"MovimientosStock");
  ASSERT_EQ(mov.Open(), TableResult::Ok);
  struct M {
    unsigned long art;
    int concepto;
    const char* cantidad;
    int devolucion;
  };
  const M movs[] = {{a, 2, "10", 0},  {a, 3, "3", 0},   {a, 4, "2", 1},    {a, 5, "1", 1},
                    {b, 9, "4.25", 0}, {b, 99, "1", 0}, {b, 8, "0.75", 1}, {c, 1, "12", 0}};
  for (const M& m : movs) seed::addMovement(*thread, m.art, m.concepto, m.cantidad, m.devolucion);
  // A reservation left behind holds a quantity: it is no movement.
  mov.buffer().clear();
  mov.buffer().set(u"COD_ARTICULO", (long long)a);
  mov.buffer().set(u"CANTIDAD_UN", dec("1000"));
  ASSERT_EQ(mov.table()->reserve(0, mov.buffer()), store::Err::Ok);
  mov.Close();
  cambiarCosto(c, "1");  // c's stored stock is stale (0) until recomputed

  struct Esperado {
    unsigned long art;
    const char* unidades;
    const char* devoluciones;
  };
  const Esperado esperado[] = {{a, "7", "1"}, {b, "-3.25", "-0.75"}, {c, "12", "0"}};
  for (const Esperado& e : esperado) ASSERT_TRUE(ProcesoStock(*thread, e.art).ok);
  for (const Esperado& e : esperado) {
    EXPECT_EQ(stock(e.art), dec(e.unidades)) << e.art;
    EXPECT_EQ(devolucion(e.art), dec(e.devoluciones)) << e.art;
  }
  // Scramble, then the general recomputation must give the same.
  {
    TableManager& m = thread->access(u"Articulos");
    EXPECT_EQ(m.Open(), TableResult::Ok);
    for (unsigned long art : {a, b, c}) {
      m.buffer().set(u"Cod_Articulo", (long long)art);
      EXPECT_EQ(m.TryFetch(0), TableResult::Ok);
      m.buffer().set(u"Stock_Unidades", dec("555"));
      m.buffer().set(u"Stock_Devolucion", dec("-5"));
      EXPECT_EQ(m.Update(), TableResult::Ok);
    }
    m.Close();
  }
  unsigned long sinMovimientos = articulo("D", "1");
  ASSERT_TRUE(ReprocesoGeneralStock(*thread).ok);
  for (const Esperado& e : esperado) {
    EXPECT_EQ(stock(e.art), dec(e.unidades)) << e.art;
    EXPECT_EQ(devolucion(e.art), dec(e.devoluciones)) << e.art;
  }
  EXPECT_EQ(stock(sinMovimientos), dec("0"));
  EXPECT_TRUE(messages.texts.empty());
}

// A failing general recomputation changes nothing and says so.
TEST_P(StockPostingEngines, ReprocesoFailuresAreReportedAndRolledBack) {
  unsigned long art = articulo("A", "1");
  nuevaLinea(remito(2), art, "3");
  // A sum beyond the field's 13 digits.
  for (int i = 0; i < 2; ++i) seed::addMovement(*thread, art, 2, "99999999999.99");
  ResultadoStock r = ReprocesoGeneralStock(*thread);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.mensaje.contains(u"excede el máximo")) << r.mensaje.toStdString();
  ASSERT_EQ(messages.texts.size(), 1);
  EXPECT_EQ(stock(art), dec("3"));
  EXPECT_FALSE(ProcesoStock(*thread, art).ok);
  EXPECT_EQ(stock(art), dec("3"));
}

// Only a living program holding the run's lock refuses another run: a lock file
// left empty by a kill, one in the format of an older program whose process is
// gone, and one whose holder has just ended all let the reprocess run.
TEST_F(StockTest, ReprocesoIsBlockedOnlyByALivingHolder) {
  unsigned long art = articulo("A", "1");
  seed::addMovement(*thread, art, 2, "4");
  const QString lck = folder.file(QStringLiteral("ReprocesoStock.lck"));
  auto escribe = [&](const QByteArray& contenido) {
    QFile f(lck);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(contenido);
  };
  auto corre = [&] {
    ResultadoStock r = ReprocesoGeneralStock(*thread, false);
    EXPECT_TRUE(r.ok) << r.mensaje.toStdString();
    EXPECT_EQ(stock(art), dec("4"));
  };
  escribe({});
  corre();
  escribe("999999\ntalomir\notra-estacion\n");  // pid, program, host of a process gone
  corre();

  // Another program holds the lock while it lives.
  QProcess otro;
  otro.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import fcntl, sys, time\n"
                             "f = open(sys.argv[1], 'a')\n"
                             "fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)\n"
                             "print('tomado', flush=True)\n"
                             "time.sleep(60)\n"),
              lck});
  ASSERT_TRUE(otro.waitForReadyRead(10000)) << "the other program did not take the lock";
  ResultadoStock r = ReprocesoGeneralStock(*thread, false);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.mensaje.contains(u"ya se está ejecutando")) << r.mensaje.toStdString();
  EXPECT_TRUE(messages.texts.empty());

  // Killed, it holds nothing: the file it leaves blocks no one.
  otro.kill();
  ASSERT_TRUE(otro.waitForFinished(10000));
  ASSERT_TRUE(QFileInfo::exists(lck));
  corre();
}

TEST_P(StockPostingEngines, StockWriteLeavesAFormsRecordWritable) {
  unsigned long art = articulo("A", "1");
  Thread formulario;  // an article form on another thread holds the article
  TableManager& m = formulario.access(u"Articulos");
  EXPECT_EQ(m.Open(), TableResult::Ok);
  m.buffer().set(u"Cod_Articulo", (long long)art);
  ASSERT_EQ(m.TryFetch(0), TableResult::Ok);
  m.buffer().set(u"Descripcion", "A cambiada");
  ASSERT_TRUE(nuevaLinea(remito(2), art, "4").r.ok);
  EXPECT_EQ(m.Update(), TableResult::Ok);
  m.Close();
  EXPECT_EQ(articuloGuardado(art).s(u"Descripcion"), QStringLiteral("A cambiada"));
}

TEST_F(StockTest, WaitNoticeDuringRecomputations) {
  std::vector<bool> avisos;
  setAvisoProcesando([&](bool enCurso) { avisos.push_back(enCurso); });
  ProcesoStock(*thread, 0);
  ReprocesoGeneralStock(*thread);
  EXPECT_EQ(avisos, (std::vector<bool>{true, false, true, false}));

  setAvisoProcesando(avisoEnLaBarra);  // the frame's status bar gets its text back
  QMainWindow frame;
  frame.statusBar()->showMessage(QStringLiteral("Tiempo Sin Uso: 00:01"));
  Globals::instance().VENTANA_PRINCIPAL = &frame;
  QString durante;
  {
    AvisoProcesandoScope aviso;
    durante = frame.statusBar()->currentMessage();
  }
  EXPECT_EQ(durante, QStringLiteral("Aguarde... Procesando..."));
  EXPECT_EQ(frame.statusBar()->currentMessage(), QStringLiteral("Tiempo Sin Uso: 00:01"));
  Globals::instance().VENTANA_PRINCIPAL = nullptr;
}

}  // namespace
}  // namespace talomir::testing
