/*
 * Works out each article's stock at a date, in hundredths of a unit, keyed by article code. The
 * first calcular() opens the tables and the destructor closes them, so repeated calls on one
 * object reuse them. Sums gather in a local map that reaches the caller only when all of them fit
 * the listing; after a failure the caller's map is empty.
 */
#include "rules/stock/StockAFecha.h"

#include <QElapsedTimer>

#include "data/Thread.h"
#include "data/consultas/Stock.h"
#include "platform/runtime/Decimal.h"
#include "platform/runtime/Picture.h"
#include "platform/store/Store.h"

namespace talomir {

namespace {
// The listing's units column is a DECIMAL(9,2).
constexpr long long kMaximoUnidades = 999'999'999LL;
}  // namespace

StockAFecha::StockAFecha(Thread& thread) : thread_(thread) {}

StockAFecha::~StockAFecha() {
  if (abiertos_) stockdetail::cerrarArchivosProceso(thread_);
}

store::Err StockAFecha::calcular(long long fecha, QHash<long long, long long>& unidades, QString* error,
                          const std::function<void(long long, long long)>& progreso) {
  unidades.clear();
  // A failed opening leaves the flag false, so the next call tries again.
  if (!abiertos_) abiertos_ = stockdetail::abrirArchivosProceso(thread_, archivos_);
  if (!abiertos_) {
    if (error) *error = QStringLiteral("No se pudieron abrir los archivos de stock.");
    return store::Err::NotOpen;
  }
  store::StoreSession& session = thread_.session();
  QString salidas;
  if (store::Err rc = consultas::conceptosDeSalida(session, archivos_.conceptos, &salidas, error); rc != store::Err::Ok) return rc;
  // The sums come in article order: the progress is the article reached.
  const long long ultimo = progreso ? consultas::ultimoArticuloConMovimientos(session, archivos_.movimientos) : 0;
  QElapsedTimer reloj;
  reloj.start();
  long long fuera = 0, cuantos = 0;
  QHash<long long, long long> sumas;
  // As many articles as the last run found: the map is not regrown on the way.
  sumas.reserve(articulosVistos_);
  long long desbordado = 0;
  const store::Err rc = consultas::stockAFecha(
      session, archivos_.movimientos, salidas, fecha,
      [&](long long cod, long long u) {
        // Zero sums are left out, so an article missing from the map has no stock at that date.
        if (u != 0) sumas.insert(cod, u);
        // Keeps the first article that does not fit. The limit is 9,999,999.99 units, so a sum of
        // 1,000,000,000 hundredths is refused, and so is its negative.
        if (!fuera && (u > kMaximoUnidades || u < -kMaximoUnidades)) fuera = cod;
        // The clock is looked at once every 256 articles, and progress is told only if 30 ms have
        // passed since the last time.
        if (progreso && (++cuantos & 255) == 0 && reloj.elapsed() >= 30) {
          progreso(cod, ultimo);
          reloj.restart();
        }
      },
      &desbordado, error);
  if (rc != store::Err::Ok) {
    // Never a wrapped figure.
    if (desbordado && error)
      *error = QStringLiteral("El stock a la fecha del artículo %1 no cabe en el listado.").arg(desbordado);
    return rc;
  }
  if (fuera) {
    if (error)
      *error = QStringLiteral("El stock a la fecha del artículo %1 (%2 unidades) no cabe en el listado.")
                   .arg(fuera)
                   .arg(formatPicture(u"@n-20.2", Decimal::fromScaled(sumas.value(fuera), 2)).trimmed());
    return store::Err::Driver;
  }
  // Updated only by a successful run, as the size hint for the next one.
  articulosVistos_ = sumas.size();
  unidades = std::move(sumas);
  if (progreso) progreso(ultimo, ultimo);
  return store::Err::Ok;
}

store::Err CalculaStockAFecha(Thread& thread, long long fecha, QHash<long long, long long>& unidades, QString* error,
                       const std::function<void(long long, long long)>& progreso) {
  // The object lives for this call only, so the tables are opened and closed each time.
  StockAFecha stock(thread);
  return stock.calcular(fecha, unidades, error, progreso);
}

}  // namespace talomir
