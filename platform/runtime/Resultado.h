#pragma once
#include <QString>
#include <utility>

#include "platform/runtime/Message.h"

namespace talomir {

// What a long operation answers (a stock recomputation, a price recomputation, a
// backup, an export): whether it worked and, when it did not, the Spanish text the
// user is (or was) shown. `codigo` keeps the number of the failure's message when
// the operation has a numbered family of them (a backup's zip messages); 0 when
// it worked or has none. Operations with more to say extend it.
struct Resultado {
  bool ok = true;
  QString mensaje;  // Spanish, for the user; empty when ok
  int codigo = 0;

  static Resultado fallo(QString mensaje, int codigo = 0) { return {false, std::move(mensaje), codigo}; }
  void fallar(QString texto, int numero = 0) {
    ok = false;
    mensaje = std::move(texto);
    codigo = numero;
  }
};

// Shows a failed result's message with `titulo` (nothing when it worked or has no
// text). From a worker thread the message is queued to the program's thread.
void muestraFallo(const Resultado& r, const QString& titulo, const QString& icono = Icon::Exclamation);

}  // namespace talomir
