/*
 * Recomputes an article's stock from its movements and stores it in the article's row, with a busy
 * notice meanwhile. ProcesoStock() opens the tables, takes the write lock, has
 * recalcularArticulo() sum and update, commits, and then brings the thread's buffer up to date.
 * recalcularArticulo() neither begins nor commits, so its caller owns the transaction. The
 * installed notice is shared by all threads under a mutex, while its nesting depth is counted per
 * thread.
 */
#include "stock/ProcesoStock.h"

#include <sqlite3.h>

#include <QGuiApplication>
#include <QMainWindow>
#include <QMutex>
#include <QPointer>
#include <QStatusBar>
#include <QThread>

#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/runtime/Message.h"
#include "platform/store/Store.h"
#include "platform/tables/ErrorReporter.h"
#include "platform/tables/Transaction.h"

namespace talomir {

using store::Err::Ok;

// ---- Status-bar notice -----------------------------------------------------------

namespace {

QMutex& avisoMutex() {
  static QMutex m;
  return m;
}
AvisoProcesando& avisoInstalado() {
  static AvisoProcesando a;
  return a;
}

// GUI-thread state of the default notice.
struct EstadoBarra {
  QString texto, estilo;
};

void avisoPorDefecto(bool enCurso) {
  auto* ventana = qobject_cast<QMainWindow*>(Globals::instance().VENTANA_PRINCIPAL);
  if (!ventana) return;
  // A queued call may run after the window is gone; the QPointer is then null and the call does
  // nothing.
  QPointer<QMainWindow> p(ventana);
  auto aplicar = [p, enCurso] {
    // Static so that the call ending the notice finds what the starting call saved. It needs no
    // lock, as this code runs only on the window's thread.
    static EstadoBarra previo;
    if (!p) return;
    QStatusBar* barra = p->statusBar();
    if (enCurso) {
      previo.texto = barra->currentMessage().left(80);
      previo.estilo = barra->styleSheet();
      barra->setStyleSheet(QStringLiteral("QStatusBar { color: red; font-weight: bold; }"));
      barra->showMessage(QString::fromLatin1(kTextoAguarde));
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
      barra->setStyleSheet(previo.estilo);
      if (previo.texto.isEmpty()) barra->clearMessage();
      else barra->showMessage(previo.texto);
      // Qt stacks override cursors, so each one set at the start needs exactly one restore here.
      QGuiApplication::restoreOverrideCursor();
    }
  };
  // Widgets may be touched only on their own thread. Another thread queues the change and goes on
  // without waiting; its start and end calls run in the order they were queued.
  if (QThread::currentThread() == ventana->thread()) aplicar();
  else QMetaObject::invokeMethod(ventana, aplicar, Qt::QueuedConnection);
}

void avisar(bool enCurso) {
  AvisoProcesando a;
  {
    QMutexLocker lock(&avisoMutex());
    // Copied under the lock and called after its release, so a notice that itself calls
    // setAvisoProcesando() does not block on this non-recursive mutex.
    a = avisoInstalado();
  }
  if (a) a(enCurso);
  else avisoPorDefecto(enCurso);
}

// Only the outermost scope of a thread notifies. With one scope inside another the depth goes 0,
// 1, 2, 1, 0: the notice starts at the first step and ends at the last.
thread_local int profundidadAviso = 0;

}  // namespace

void setAvisoProcesando(AvisoProcesando aviso) {
  QMutexLocker lock(&avisoMutex());
  avisoInstalado() = std::move(aviso);
}

AvisoProcesandoScope::AvisoProcesandoScope() {
  if (profundidadAviso++ == 0) avisar(true);
}
AvisoProcesandoScope::~AvisoProcesandoScope() {
  if (--profundidadAviso == 0) avisar(false);
}

// ---- Shared pieces of both recomputations -------------------------------------------

namespace stockdetail {

// Gives the codes of the subtracting concepts as a comma list such as "3,7", empty when there are
// none. `lista` is written only on success.
int conceptosDeSalida(store::StoreSession& session, const QString& archivoConceptos, QString* lista,
                      QString* error) {
  auto h = session.handle(archivoConceptos);
  if (!h.conn) {
    if (error) *error = QStringLiteral("El archivo de conceptos no está abierto");
    return store::Err::NotOpen;
  }
  // One row per concept code, the first in file order (as a keyed read finds it);
  // reservation rows are not concepts. Exactly "S" subtracts.
  store::Stmt s = h.conn->prepare(
      QStringLiteral("SELECT \"Cod_Concepto\", \"TipoConcepto\", min(%2) FROM %1.\"ConceptosMovStock\" "
                     "WHERE %3 GROUP BY \"Cod_Concepto\"")
          .arg(store::quoteId(h.schema), store::row::position(), store::row::live()));
  if (!s.ok()) {
    if (error) *error = h.conn->errorMessage();
    return store::Err::Driver;
  }
  QStringList codigos;
  int rc;
  // The type has no aggregate of its own: SQLite takes it from the row that supplied min(). If
  // code 5 is "S" in its first row and something else in a later one, 5 is listed. Without min()
  // in the query the row used would be arbitrary.
  while ((rc = s.step()) == SQLITE_ROW)
    if (conceptoResta(s.colText(1))) codigos << QString::number(s.colInt(0));
  if (rc != SQLITE_DONE) {
    if (error) *error = h.conn->errorMessage();
    return store::errorCode(rc);
  }
  *lista = codigos.join(u',');
  return Ok;
}

// The expression names its columns through the alias m, which the enclosing query must give to the
// movements table. With "3,7", a quantity of 10 under concept 3 counts as -10, and under concept 4
// as 10.
QString cantidadConSignoSql(const QString& salidas) {
  // Codes are numbers read from the concepts file, never outside text.
  if (salidas.isEmpty()) return QStringLiteral("m.\"CANTIDAD_UN\"");
  return QStringLiteral("CASE WHEN m.\"COD_CONCEPTO\" IN (%1) THEN -m.\"CANTIDAD_UN\" ELSE m.\"CANTIDAD_UN\" END")
      .arg(salidas);
}

namespace {
QString tabla(const store::StoreSession::Handle& h, const char* label) {
  return store::quoteId(h.schema) + u'.' + store::quoteId(QString::fromLatin1(label));
}
}  // namespace

// Writes the row inside the caller's transaction, which the caller must roll back on any result
// but Ok. `unidades` and `devolucion` may be null and are set only on success.
int recalcularArticulo(store::StoreSession& session, const ArchivosStock& f, unsigned long cod,
                       long long* unidades, long long* devolucion, QString* error) {
  auto ha = session.handle(f.articulos), hm = session.handle(f.movimientos);
  if (!ha.conn || !hm.conn) {
    if (error) *error = QStringLiteral("Los archivos de stock no están abiertos");
    return store::Err::NotOpen;
  }
  QString salidas;
  if (int rc = conceptosDeSalida(session, f.conceptos, &salidas, error)) return rc;
  // The query returns no row for a group without movements, so these zeros are what gets stored
  // then. Quantities of 10 added, 4 subtracted and 2 added with DEVOLUCION=1 give u = 6 and d = 2.
  long long u = 0, d = 0;
  {
    store::Stmt s = hm.conn->prepare(QStringLiteral("SELECT m.\"DEVOLUCION\"=1, SUM(%1) FROM %2 m "
                                                    "WHERE m.\"COD_ARTICULO\"=?1 AND %3 GROUP BY 1")
                                         .arg(cantidadConSignoSql(salidas), tabla(hm, "MovimientosStock"),
                                              store::row::live(u"m")));
    if (!s.ok()) {
      if (error) *error = hm.conn->errorMessage();
      return store::Err::Driver;
    }
    s.bind(1, (long long)cod);
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) (s.colInt(0) ? d : u) = s.colInt(1);
    // A read that stops early leaves partial sums, so it must return before the update.
    if (rc != SQLITE_DONE) {
      if (error) *error = hm.conn->errorMessage();
      return store::errorCode(rc);
    }
  }
  // Checked in both directions before the update, so a figure beyond the field's limit never
  // reaches the row.
  if (u > kMaximoStockEscalado || u < -kMaximoStockEscalado || d > kMaximoStockEscalado ||
      d < -kMaximoStockEscalado) {
    if (error) *error = QStringLiteral("El stock calculado excede el máximo del campo");
    return store::Err::Driver;
  }
  store::Connection& c = *ha.conn;
  store::Stmt w = c.prepare(QStringLiteral("UPDATE %1 SET \"Stock_Unidades\"=?1, \"Stock_Devolucion\"=?2 "
                                           "WHERE \"Cod_Articulo\"=?3 AND %2")
                                .arg(tabla(ha, "Articulos"), store::row::live()));
  if (!w.ok()) {
    if (error) *error = c.errorMessage();
    return store::Err::Driver;
  }
  w.bind(1, u);
  w.bind(2, d);
  w.bind(3, (long long)cod);
  int rc = w.step();
  // An UPDATE that matches no row also ends in SQLITE_DONE, so a code without a live article row
  // returns Ok with its sums and stores nothing.
  if (rc != SQLITE_DONE) {
    if (error) *error = c.errorMessage();
    return store::errorCode(rc);
  }
  if (unidades) *unidades = u;
  if (devolucion) *devolucion = d;
  return Ok;
}

namespace {
// The test for 3 in abrirArchivosProceso() must match the length of this list.
const char* const kTablasProceso[] = {"MovimientosStock", "Articulos", "ConceptosMovStock"};
}

bool abrirArchivosProceso(Thread& thread, ArchivosStock& f) {
  int abiertas = 0;
  for (const char* t : kTablasProceso) {
    if (thread.access(QString::fromLatin1(t)).Open() != TableResult::Ok) break;
    ++abiertas;
  }
  if (abiertas < 3) {
    // Closes just the tables this call opened: if the third fails, `abiertas` is 2 and the first
    // two are closed.
    for (int i = 0; i < abiertas; ++i) thread.access(QString::fromLatin1(kTablasProceso[i])).Close();
    return false;
  }
  f.movimientos = thread.access(u"MovimientosStock").filePath();
  f.articulos = thread.access(u"Articulos").filePath();
  f.conceptos = thread.access(u"ConceptosMovStock").filePath();
  return true;
}

// Call once for each successful abrirArchivosProceso(); a failed one has already closed its own.
void cerrarArchivosProceso(Thread& thread) {
  for (const char* t : kTablasProceso) thread.access(QString::fromLatin1(t)).Close();
}

}  // namespace stockdetail

// ---- ProcesoStock ---------------------------------------------------------------------

ResultadoStock ProcesoStock(Thread& thread, unsigned long cod, bool mostrarErrores) {
  // Lives until the function returns, so the early return below ends the notice too.
  AvisoProcesandoScope aviso;
  stockdetail::ArchivosStock f;
  if (!stockdetail::abrirArchivosProceso(thread, f))  // the data layer has told the user
    return {false, QStringLiteral("No se pudieron abrir los archivos de stock.")};
  ResultadoStock r;
  if (cod != 0) {
    TableManager& art = thread.access(u"Articulos");
    // The articles file's write lock is enough: every writer of movements holds
    // it in its own transaction, so none is half done while we read the sums.
    Transaction tx(thread.session());
    if (tx.begin({f.articulos}, mostrarErrores ? &art.errors() : nullptr, art.fileName()) != Ok) {
      r = {false, QStringLiteral("No se pudo recalcular el stock del artículo %1: %2").arg(cod).arg(tx.errorText())};
      mostrarErrores = false;  // message 24 was shown
    } else {
      long long u = 0, d = 0;
      QString error;
      int rc = stockdetail::recalcularArticulo(thread.session(), f, cod, &u, &d, &error);
      if (rc == Ok) {
        // The commit's result replaces rc, so a failed commit is reported like a failed sum and
        // the buffer stays as it was.
        rc = tx.commit();
        if (rc != Ok) error = tx.errorText();
      } else {
        tx.rollback();
      }
      if (rc != Ok) {
        r = {false, QStringLiteral("No se pudo recalcular el stock del artículo %1.|Error: %2|"
                                   "No se modificó ningún dato.")
                        .arg(cod)
                        .arg(error)};
      } else {
        // This thread's buffer follows the stored stock, so a later write of it
        // does not put old figures back.
        Record& b = art.buffer();
        if (b.position != 0 && (unsigned long)b.i(u"Cod_Articulo") == cod) {
          b.setRawInt(b.field(u"Stock_Unidades"), u);
          b.setRawInt(b.field(u"Stock_Devolucion"), d);
        }
      }
    }
  }
  // The transaction's block has ended by now, so the tables are closed only after it is finished.
  stockdetail::cerrarArchivosProceso(thread);
  if (mostrarErrores) muestraFallo(r, QStringLiteral("Proceso de Stock"));
  return r;
}

}  // namespace talomir
