#pragma once
#include <QHash>
#include <QString>
#include <functional>

#include "platform/runtime/Decimal.h"

class QWidget;

namespace talomir {

class Thread;

// The choices of "Listado de Stock a Fecha", passed to the three reports.
struct OpcionesStockAFecha {
  bool TFLIAS = true, TRUBROS = true, TSUBRUBROS = true;
  long long FLIA = 0, RUBRO = 0, SUBRUBRO = 0;
  bool SOLOLLEVASTOCK = false;
  long long FECDESDE = 0;          // the date (day number)
  QString TIPOVALORIZACION;        // "C" cost, anything else sale price (Normal report)
  // The article is inside the family, rubro, sub-rubro and only-stock choice.
  bool dentro(long long familia, long long rubro, long long subRubro, bool llevaStock) const;
};

// The stock of every article at the end of `fecha`, in units scaled by 100 (two
// decimals), computed into the caller's own map: no shared row is written, so
// runs at the same time (here or on other stations) never see each other's
// figures. The same walk for every date, today included, with the stock
// recomputation's sign rule and returns left out, so the figure at today is the
// article's stock. A stock too large for the listing's field is refused, naming
// the article. Returns 0, else an error with its Spanish text in *error.
// `progreso` (done, total: the place reached in the movements file) is called now and then.
int CalculaStockAFecha(Thread& thread, long long fecha, QHash<long long, long long>& unidades, QString* error,
                       const std::function<void(long long, long long)>& progreso = {});

// The reports; each returns 1 when printed, else 2 (also the thread's response).
int Listado_StockaFecha2(Thread& thread, const OpcionesStockAFecha& o, QWidget* parent = nullptr);
int Listado_StockaFechaRanking2(Thread& thread, const OpcionesStockAFecha& o, QWidget* parent = nullptr);
int Listado_StockaFechaInventario2(Thread& thread, const OpcionesStockAFecha& o, QWidget* parent = nullptr);

}  // namespace talomir
