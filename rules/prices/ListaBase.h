#pragma once
#include <QList>

#include "platform/runtime/Resultado.h"

namespace talomir {

class Thread;

// What marking the base list did: the lists whose mark changed, in code order.
struct ResultadoListaBase : Resultado {
  QList<int> cambiadas;
};

// Exactly the list `listaBase` carries the base-list mark (LIS:Lista_Base), all
// the lists written in one transaction: all of them or none. A file that cannot be
// read changes nothing (two lists marked as the base would be worse than none
// moved).
ResultadoListaBase MarcaListaBase(Thread& thread, int listaBase);

}  // namespace talomir
