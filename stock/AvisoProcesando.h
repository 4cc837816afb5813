#pragma once

namespace talomir {

// The notice of the stock recomputations, installed when the stock library loads:
// "Aguarde... Procesando..." in zone 2 of the frame's status bar; without the
// frame's service, in bold red on the status bar of the main window (when it is
// a QMainWindow), which gets its previous text back. Safe from any thread.
void avisoEnLaBarra(bool enCurso);

}  // namespace talomir
