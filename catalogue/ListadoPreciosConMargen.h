#pragma once

class QWidget;

namespace talomir {

class Thread;

// "Listado de Articulos para Control de Lista de Precios": every article with a
// price in the list, grouped by family, rubro and sub-rubro (in the order of their
// descriptions, then the article's description and code), with its cost, cost
// net of VAT, sale price, real margin over the net cost and the margin recorded
// with the price. A net cost of 0 prints the real margin blank. Returns 1 when
// printed, else 2, and leaves that in the thread's response code. Registered as
// the procedure "ListadoPreciosConMargen": the list code as its parameter or,
// without one, the list in the thread's ListasPrecios buffer.
int ListadoPreciosConMargen(Thread& thread, int codLista, QWidget* parent = nullptr);

}  // namespace talomir
