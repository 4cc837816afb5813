/*
 * Recomputes the stored stock of one article in a transaction, and holds the notice and table
 * handling that recomputations share. ProcesoStock raises the notice, opens the three tables,
 * recomputes and commits or rolls back, then closes the tables and shows any failure. The
 * installed notice hook is shared by all threads behind a mutex, while the nesting depth belongs
 * to each thread.
 */
#include "rules/stock/ProcesoStock.h"

#include <QMutex>

#include "data/Thread.h"
#include "data/consultas/Stock.h"
#include "platform/runtime/Message.h"
#include "platform/store/Store.h"
#include "platform/tables/ErrorReporter.h"
#include "platform/tables/Transaction.h"

namespace talomir {

using store::Err::Ok;

// ---- The notice hook --------------------------------------------------------------

namespace {

// Built on first use, so a hook can be installed during static initialisation, whatever the order
// of the source files.
QMutex& avisoMutex() {
  static QMutex m;
  return m;
}
AvisoProcesando& avisoInstalado() {
  static AvisoProcesando a;
  return a;
}

// The hook is copied under the lock and called outside it, so a slow hook holds nobody up and one
// that calls setAvisoProcesando does not deadlock.
void avisar(bool enCurso) {
  AvisoProcesando a;
  {
    QMutexLocker lock(&avisoMutex());
    a = avisoInstalado();
  }
  if (a) a(enCurso);
}

// Counted per thread: nested scopes in one thread tell once, but two threads working at the same
// time each tell their own start and end.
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

namespace {
const char* const kTablasProceso[] = {"MovimientosStock", "Articulos", "ConceptosMovStock"};
}

// All or nothing: if one table does not open, those already opened are closed again and `f` is
// left untouched, so the caller must not call cerrarArchivosProceso after a false.
bool abrirArchivosProceso(Thread& thread, ArchivosStock& f) {
  int abiertas = 0;
  for (const char* t : kTablasProceso) {
    if (thread.access(QString::fromLatin1(t)).Open() != TableResult::Ok) break;
    ++abiertas;
  }
  // The 3 has to match the number of names in kTablasProceso.
  if (abiertas < 3) {
    for (int i = 0; i < abiertas; ++i) thread.access(QString::fromLatin1(kTablasProceso[i])).Close();
    return false;
  }
  f.movimientos = thread.access(u"MovimientosStock").filePath();
  f.articulos = thread.access(u"Articulos").filePath();
  f.conceptos = thread.access(u"ConceptosMovStock").filePath();
  return true;
}

void cerrarArchivosProceso(Thread& thread) {
  for (const char* t : kTablasProceso) thread.access(QString::fromLatin1(t)).Close();
}

}  // namespace stockdetail

// ---- ProcesoStock ---------------------------------------------------------------------

ResultadoStock ProcesoStock(Thread& thread, unsigned long cod, bool mostrarErrores) {
  // Its destructor ends the notice on every way out, including the early return below.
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
      consultas::StockCalculado st;
      QString error;
      store::Err rc = consultas::recalcularStockDeArticulo(thread.session(), f.articulos, f.movimientos, f.conceptos,
                                                           cod, &st, &error);
      if (rc == Ok) {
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
        // A buffer with no row (position 0) or with another article is left alone. It is updated
        // only after the commit, so it never shows figures that were not stored.
        if (b.position != 0 && (unsigned long)b.i(u"Cod_Articulo") == cod) {
          b.setRawInt(b.field(u"Stock_Unidades"), st.unidades);
          b.setRawInt(b.field(u"Stock_Devolucion"), st.devolucion);
        }
      }
    }
  }
  // The transaction's block has ended by now, so the tables are closed with no transaction of this
  // function open.
  stockdetail::cerrarArchivosProceso(thread);
  if (mostrarErrores) muestraFallo(r, QStringLiteral("Proceso de Stock"));
  return r;
}

}  // namespace talomir
