#pragma once

#include <QString>

class QWidget;

namespace talomir {

class Thread;

// "Listado de Articulos para Control": the articles that pass the articles
// browse's filter (`filtro`, read whole), grouped by family,
// rubro and sub-rubro, with a running count of the lines after every sub-rubro.
// Within a group the articles follow their code. Returns 1 when printed, else 2,
// and leaves that in the thread's response code. Registered as the procedure
// "ListadoArticulos_Matriz", the filter its first parameter.
int ListadoArticulos_Matriz(Thread& thread, const QString& filtro, QWidget* parent = nullptr);

}  // namespace talomir
