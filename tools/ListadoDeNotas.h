#pragma once

class QWidget;

namespace talomir {

class Thread;

// The printed texts "Listado de Notas", in description order: the text whose
// internal code is `codigo`, or every text for 0. Runs on the caller's thread;
// its Notas buffer is left as it was. Returns 1 when printed, else 2.
int ListadoDeNotas(Thread& thread, long long codigo, QWidget* parent = nullptr);

}  // namespace talomir
