#pragma once
#include <QString>

class QWidget;

namespace talomir {

class Thread;

// What the options window passes to the movement listing of an article.
struct OpcionesMovStock {
  long long Cod_Articulo = 0;
  long long Cod_Concepto = 0;
  long long FechaInicio = 0;
  long long FechaFinal = 0;
  bool TODOSLOSCONCEPTOS = true;
};

// "Listado de Movimientos de Stock": the stock of one article before the period,
// each movement inside it with its entry or exit and the running stock, and a
// summary. Returns 1 when printed, else 2 (also left in the thread's response).
// Registered as "ListadoMovimientoStock" with the five options as parameters.
int ListadoMovimientoStock(Thread& thread, const OpcionesMovStock& opciones, QWidget* parent = nullptr);

// The voucher text of a movement that came from a delivery note.
QString comprobanteRemito(long long codRemito, long long nroRemito);

}  // namespace talomir
