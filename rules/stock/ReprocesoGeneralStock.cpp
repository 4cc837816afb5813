#include "rules/stock/ReprocesoGeneralStock.h"

#include <sys/file.h>

#include <QDir>
#include <QFile>

#include "data/Thread.h"
#include "data/consultas/Stock.h"
#include "platform/store/Store.h"
#include "platform/tables/ErrorReporter.h"
#include "platform/tables/Transaction.h"

namespace talomir {

using store::Err::Ok;

namespace {

const QString kTitulo = QStringLiteral("Reproceso de Stock");

// One run per data folder. The lock is the system's, on the open file: it goes
// with the program holding it, however that program ends, so a file left behind
// (empty, or written by an older program) never blocks a later run. Taken on an
// open of its own, a second run in the same program is refused as well.
class CandadoReproceso {
 public:
  explicit CandadoReproceso(const QString& path) : archivo_(path) {
    abierto_ = archivo_.open(QIODevice::ReadWrite);
    tomado_ = abierto_ && ::flock(archivo_.handle(), LOCK_EX | LOCK_NB) == 0;
  }
  ~CandadoReproceso() {
    if (tomado_) ::flock(archivo_.handle(), LOCK_UN);
  }
  bool tomado() const { return tomado_; }
  // False when the file could not be opened at all (a folder without write access).
  bool abierto() const { return abierto_; }
  QString error() const { return archivo_.errorString(); }

 private:
  QFile archivo_;
  bool abierto_ = false, tomado_ = false;
};

}  // namespace

ResultadoStock ReprocesoGeneralStock(Thread& thread, bool mostrarErrores) {
  CandadoReproceso candado(QDir(store::dataFolder()).filePath(QStringLiteral("ReprocesoStock.lck")));
  if (!candado.tomado()) {
    ResultadoStock r{false, candado.abierto()
                                ? QStringLiteral("El Reproceso de Stock ya se está ejecutando.|Espere a que termine.")
                                : QStringLiteral("No se pudo crear el archivo ReprocesoStock.lck en la carpeta de "
                                                 "datos.|Error: %1")
                                      .arg(candado.error())};
    if (mostrarErrores) muestraFallo(r, kTitulo);
    return r;
  }
  AvisoProcesandoScope aviso;
  stockdetail::ArchivosStock f;
  if (!stockdetail::abrirArchivosProceso(thread, f))
    return {false, QStringLiteral("No se pudieron abrir los archivos de stock.")};
  ResultadoStock r;
  TableManager& art = thread.access(u"Articulos");
  {
    // Only the articles file is written, so only it is locked: every writer of
    // movements holds it too, so none is half done while the sums are read, and
    // readers of the movements and concepts are not kept waiting.
    Transaction tx(thread.session());
    if (tx.begin({f.articulos}, mostrarErrores ? &art.errors() : nullptr, art.fileName()) != Ok) {
      r = {false, QStringLiteral("No se pudo iniciar el Reproceso de Stock: %1").arg(tx.errorText())};
      mostrarErrores = false;  // message 24 was shown
    } else {
      QString salidas, error;
      long long fuera = 0;
      store::Err rc = consultas::conceptosDeSalida(thread.session(), f.conceptos, &salidas, &error);
      if (rc == Ok)
        rc = consultas::reprocesarStock(thread.session(), f.articulos, f.movimientos, salidas,
                                        stockdetail::kMaximoStockEscalado, &fuera, &error);
      if (rc == Ok) {
        if (tx.commit() != Ok) {
          rc = store::Err::CannotCommit;
          error = tx.errorText();
        }
      } else {
        tx.rollback();
      }
      if (rc != Ok)
        r = {false, QStringLiteral("El Reproceso de Stock no pudo completarse.|Error: %1|"
                                   "No se modificó el stock de ningún artículo.")
                        .arg(error)};
    }
  }
  stockdetail::cerrarArchivosProceso(thread);
  if (mostrarErrores) muestraFallo(r, kTitulo);
  return r;
}

}  // namespace talomir
