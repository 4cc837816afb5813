#pragma once
#include <QString>
#include <functional>

namespace talomir {

class Record;

// Frame set-up, before the globals load: GLO:ARCHIVO_PARAMETROS := morvek.ini in
// the current folder, GLO:SIN_CONFIGURACION_INICIAL := 1 when it does not exist.
void PreparaArchivoParametros();

// Seeds of missing files, first-run values, system parameters into the globals,
// the daily run counter and the name of the quick price editor's file.
void InicializaVariablesGlobales();

// The run of the day: [Control] Contador + 1 when [Control] Fecha is today (a
// missing Fecha counts as today, a missing Contador as 1), else 1; both written
// back. The parameters file is locked around the read and the write, so two
// instances started at once never get the same number.
int ContadorDiario(const QString& archivoParametros, int today);

// File name of the quick price editor's table for this run, inside a private
// folder of this run under %TEMP% (created here, removed at exit or by
// LiberaCarpetaTemporal).
QString ArchivoTemporalEdicionPrecios(int today, int counter);
void LiberaCarpetaTemporal();

// True when a file of that name exists in the current folder, compared without
// regard to case.
bool ExisteArchivoDatos(const QString& name);

// Seed rows of the three tables whose files are missing. Each runs in one
// transaction: when a row cannot be added nothing stays behind (the new file is
// removed), the error is shown and the seed runs again at the next start.
bool AltaCategoriasIVA();
bool AltaConcMovStock();
bool AltaListaPrecios();

// Shared by the seeds: adds rows to the table `label` (each filled on a cleared
// record buffer).
bool SiembraTabla(const QString& label, int rows, const std::function<void(int row, Record&)>& fill);

}  // namespace talomir
