#pragma once
#include <QString>
#include <utility>

#include "platform/runtime/Message.h"

namespace talomir {

// What a long operation answers (a stock recomputation, a price recomputation, a
// backup, an export): whether it worked and, when it did not, the Spanish text the
// user is (or was) shown. Operations with more to say (a code of their own
// family, what they wrote) extend it.
struct Resultado {
  bool ok = true;
  QString mensaje;  // Spanish, for the user; empty when ok

  static Resultado fallo(QString mensaje) { return {false, std::move(mensaje)}; }
  void fallar(QString texto) {
    ok = false;
    mensaje = std::move(texto);
  }
};

// Shows a failed result's message with `titulo` (nothing when it worked or has no
// text). From a worker thread the message is queued to the program's thread.
void muestraFallo(const Resultado& r, const QString& titulo, const QString& icono = Icon::Exclamation);

}  // namespace talomir
