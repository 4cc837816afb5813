#pragma once
#include <QString>

class QWidget;

namespace talomir {

class Thread;

// The printed topics "Reporte de Notas - Filtrado por consulta": every topic the
// filter expression `filtro` selects (the whole expression; empty: all), in date
// order, each with its whole text. `orden` is accepted and not used. Returns 1
// when printed, else 2, and leaves that in the thread's response code.
int ReporteTemasFiltrado(Thread& thread, const QString& filtro, const QString& orden, QWidget* parent = nullptr);

}  // namespace talomir
