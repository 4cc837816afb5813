#pragma once
#include <QString>

class QWidget;

namespace talomir {

class Thread;

// "Lista de Precios" of one list for customers: the articles of types "P" and "R"
// with a price in the list, under rubro and sub-rubro headings in the price-list
// order of rubros and sub-rubros (read from the classifications, never copied into
// the articles), ties by article code. The printed list is kept as a PDF under the
// path recorded in LIS:ArchivoLista, whichever way the run ends. Returns 1 when
// printed, else 2, and leaves that in the thread's response code. Registered as
// the procedure "ListaPrecios" with the list code as its parameter.
int ListaPrecios(Thread& thread, int codLista, QWidget* parent = nullptr);

// The folder the printed lists are kept in: "Listas" in the current folder.
QString CarpetaListas();
// The file a list described `descripcion` is kept under when printed on `fecha`
// (a standard date): the folder above, the description made safe for a file name,
// " - dd-mm-yyyy.PDF"; never longer than LIS:ArchivoLista holds.
QString ArchivoListaPrecios(const QString& descripcion, int codLista, int fecha);
// True when `path` names a PDF file inside CarpetaListas().
bool EsArchivoListaPrecios(const QString& path);

}  // namespace talomir
