#pragma once
#include <QHash>
#include <QString>
#include <functional>

#include "platform/runtime/Decimal.h"
#include "rules/stock/StockAFecha.h"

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
  StockAFecha* stock = nullptr;    // the window's, kept between runs (else one of the report's own)
  // The article is inside the family, rubro, sub-rubro and only-stock choice.
  bool dentro(long long familia, long long rubro, long long subRubro, bool llevaStock) const;
};

// The reports; each returns 1 when printed, else 2 (also the thread's response).
int Listado_StockaFecha2(Thread& thread, const OpcionesStockAFecha& o, QWidget* parent = nullptr);
int Listado_StockaFechaRanking2(Thread& thread, const OpcionesStockAFecha& o, QWidget* parent = nullptr);
int Listado_StockaFechaInventario2(Thread& thread, const OpcionesStockAFecha& o, QWidget* parent = nullptr);

}  // namespace talomir
