#pragma once
#include <QString>
#include <functional>
#include <optional>

#include "platform/store/Maintenance.h"

namespace talomir {

struct TableDecl;

// The upkeep of one data file, as "Administrador de Archivos" offers it. Every
// action but Info and Create needs the file to itself; an older structure is
// converted first, as every open does.
enum class AccionArchivo { Build, Pack, Release, Fix, Freshen, Info, Create };

// A data file's line in the list: its row count ("?" unknown) and its name on
// disk, or the failure in its place ("Error n : text").
struct EstadoArchivo {
  QString records = QStringLiteral("?");
  QString diskName;
};

struct ResultadoAccionArchivo {
  // The file could not be had to itself or could not be opened: the store's code
  // and text, for the user (0 when nothing of the kind happened).
  store::Err acceso = store::Err::Ok;
  QString accesoDetalle;
  // The file's line as it stands after the action, when it was read again.
  std::optional<EstadoArchivo> estado;
  // Fix: the repair ran, with its code, text and what it recovered.
  bool reparado = false;
  store::Err reparacion = store::Err::Ok;
  QString reparacionDetalle;
  store::maintenance::Recovery recuperado;
  // What the user is told besides (on a server, what it did in place of a repair).
  QString aviso;
};

// Rows (of a repair) done and in all.
using AvanceArchivo = std::function<void(long long done, long long total)>;

// "Error n : text" of a store code.
QString TextoErrorArchivo(store::Err code);
// Runs `accion` over the data file `path` of table `decl`. A missing file is
// skipped by Build, Pack and Release without a word; Fix and Freshen then read its
// line again; Create makes it. Opens connections of its own, so a repair may run
// on a worker thread; `avance` follows the rows it reads.
ResultadoAccionArchivo EjecutaAccionArchivo(AccionArchivo accion, const QString& path, const TableDecl& decl,
                                            const AvanceArchivo& avance = {});
// The file's line: its rows counted, or (missing and `crear`) the file made empty.
EstadoArchivo CreaOInformaArchivo(const QString& path, const TableDecl& decl, bool crear);
// After a repair that kept the damaged file, the user's choice: the recovered rows
// take its place (r->keptAs then names the damaged file's copy).
store::Err UsaArchivoRecuperado(const QString& path, store::maintenance::Recovery* r, QString* detail);
// Stock is the sum of the movements: a repaired file of these tables breaks that
// until the stock is reprocessed.
bool EsArchivoDeStock(const QString& tabla);

}  // namespace talomir
