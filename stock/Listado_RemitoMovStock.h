#pragma once
#include <QString>

class QWidget;

namespace talomir {

class Thread;

// The printed delivery note "Remito de Movimiento de Stock (Uso Interno)": the
// note's header and lines through the report run (progress, preview, printing).
// Returns 1 when it was printed, else 2, and leaves that in the thread's
// response code. At its end the thread's RemitosMovStock buffer holds the note's
// stored header. Registered as the procedure "Listado_RemitoMovStock", which
// prints copy 1 of the note in that buffer.
int Listado_RemitoMovStock(Thread& thread, long long nota, int copia, QWidget* parent = nullptr);

// The name of copy `copia` ("Original", "Duplicado", ... "Indefinido").
QString nombreCopia(int copia);

// "Imprimir Remito": prints `copias` copies of the note, then closes it for good
// (RMS:REMITOCERRADO and RMS:Inactivo set to 1 in the thread's buffer and written
// through the table layer). False, with a message, when the closed header could
// not be written.
bool ImprimirRemito(Thread& thread, long long nota, int copias, QWidget* parent = nullptr);

}  // namespace talomir
