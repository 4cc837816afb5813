#pragma once
#include <QString>
#include <functional>

#include "data/consultas/Stock.h"
#include "platform/runtime/Resultado.h"
#include "platform/store/Errors.h"

namespace talomir {

class Thread;
namespace store {
class StoreSession;
}

// Outcome of a stock recomputation or of a line posting. When !ok nothing was
// stored and `mensaje` is the Spanish text the user was (or is to be) shown.
using ResultadoStock = Resultado;

// ---- "Aguarde... Procesando..." ------------------------------------------------
// The recomputations tell that they run through this hook: the stock windows
// install the one that dresses the frame's status bar. Without one, nothing is
// told. The hook may be called from a worker thread.
using AvisoProcesando = std::function<void(bool enCurso)>;
void setAvisoProcesando(AvisoProcesando aviso);  // empty: nothing told
inline const char* const kTextoAguarde = "Aguarde... Procesando...";

// Tells the hook for its lifetime; nested scopes tell once.
class AvisoProcesandoScope {
 public:
  AvisoProcesandoScope();
  ~AvisoProcesandoScope();
  AvisoProcesandoScope(const AvisoProcesandoScope&) = delete;
  AvisoProcesandoScope& operator=(const AvisoProcesandoScope&) = delete;
};

// Recomputes ART:Stock_Unidades and ART:Stock_Devolucion of one article from all
// its movements, in one transaction over the movements, concepts and articles
// files. Only those two columns are written (the row's version is left alone, so a
// form holding the article can still store its edits). Code 0: only the notice.
// Failures are shown (unless mostrarErrores is false) and returned; nothing is
// written then.
ResultadoStock ProcesoStock(Thread& thread, unsigned long codArticulo, bool mostrarErrores = true);

namespace stockdetail {

// Paths of the three files of a recomputation, as the session knows them.
struct ArchivosStock {
  QString articulos, movimientos, conceptos;
};

// The one sign rule: a movement counts with the sign of its concept ("S"
// subtracts, any other letter or a missing concept adds); returns
// (MST:DEVOLUCION = 1) go to Stock_Devolucion with that same sign, the rest to
// Stock_Unidades. The sums over the movements (data/consultas/Stock.h) apply it,
// and consultas::recalcularStockDeArticulo is the one recompute of an article.
inline bool conceptoResta(const QString& tipoConcepto) { return tipoConcepto == QLatin1String("S"); }

// Opens (counted) the three tables of a recomputation through the thread's file
// managers; cerrar closes what abrir opened.
bool abrirArchivosProceso(Thread& thread, ArchivosStock& f);
void cerrarArchivosProceso(Thread& thread);

using consultas::kMaximoStockEscalado;

}  // namespace stockdetail
}  // namespace talomir
