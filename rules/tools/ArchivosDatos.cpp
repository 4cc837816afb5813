/*
 * Counts, rebuilds, compacts, repairs or makes one data file, or works on the table that stands
 * for it when the store places its path on a server, and hands back its line for the list.
 * CreaOInformaArchivo and EjecutaAccionArchivo ask store::onServer first and send server paths to
 * helpers of their own. A local action checks that the file is free, opens it once where an older
 * structure must be converted, and closes it before the maintenance call works on the path. The
 * line is read after the action, so it shows what the action left.
 */
#include "rules/tools/ArchivosDatos.h"

#include <QStringList>

#include "platform/store/Location.h"
#include "platform/store/postgres/PgCopy.h"
#include "platform/store/postgres/PgSession.h"
#include "platform/tables/ErrorReporter.h"
#include "platform/upgrade/FileUpgrade.h"

namespace talomir {

namespace mnt = store::maintenance;

// The number is put in first, so a percent sign inside the error text is never taken for a place
// still to fill.
QString TextoErrorArchivo(store::Err code) {
  return QStringLiteral("Error %1 : %2").arg(store::code(code)).arg(ErrorReporter::errorText(code));
}

namespace {

QString nombreEnServidor(const QString& path) {
  return QStringLiteral("%1 (tabla del servidor)").arg(store::pg::tableName(path));
}

// The table on the server: opened (made when missing, as every open does) and counted.
EstadoArchivo informaEnServidor(const QString& path, const TableDecl& decl) {
  EstadoArchivo e;
  QString detail;
  store::StoreSession session;
  store::Err rc = fileupg::ds_FileOpen(session, decl, path, true, &detail);
  // Closed whatever the open returned; the rows are then counted over a separate connection.
  session.close(path);
  std::unique_ptr<store::pg::Copier> cp;
  long long count = 0;
  if (rc == store::Err::Ok) rc = store::pg::Copier::open(store::server(), cp, &detail);
  if (rc == store::Err::Ok) rc = cp->rowCount(store::pg::tableName(path), &count, &detail);
  // On failure records keeps its initial "?" and the error text stands where the name would.
  if (rc != store::Err::Ok) {
    e.diskName = TextoErrorArchivo(rc);
    return e;
  }
  e.records = QString::number(count);
  e.diskName = nombreEnServidor(path);
  return e;
}

// What the server does for itself in place of each upkeep of a file. Each takes
// the table's exclusive lock: while a station uses the table the lock wait ends in
// the exclusive-access message, as a file in use does.
ResultadoAccionArchivo accionEnServidor(AccionArchivo accion, const QString& path, const TableDecl& decl) {
  ResultadoAccionArchivo r;
  const QString tabla = store::pg::tableName(path);
  // Runs one step on a connection of its own, which is gone before the table's line is read below.
  // A failure leaves its code in r.acceso and its text in r.accesoDetalle, and the callers then
  // return without a line.
  auto enServidor = [&](auto&& paso) {
    std::unique_ptr<store::pg::Copier> cp;
    store::Err rc = store::pg::Copier::open(store::server(), cp, &r.accesoDetalle);
    if (rc == store::Err::Ok) rc = paso(*cp);
    if (rc != store::Err::Ok) r.acceso = rc;
    return rc == store::Err::Ok;
  };
  switch (accion) {
    case AccionArchivo::Build:
      if (!enServidor([&](store::pg::Copier& c) { return c.reindex(tabla, &r.accesoDetalle); })) return r;
      break;
    case AccionArchivo::Pack:
    case AccionArchivo::Freshen:
      if (!enServidor([&](store::pg::Copier& c) { return c.vacuumFull(tabla, &r.accesoDetalle); })) return r;
      break;
    case AccionArchivo::Fix:
      // The indexes are rebuilt only once the table has been rewritten. r.reparado stays false
      // here, so the outcome is told by acceso and aviso and not by the repair fields.
      if (!enServidor([&](store::pg::Copier& c) {
            const store::Err rc = c.vacuumFull(tabla, &r.accesoDetalle);
            return rc == store::Err::Ok ? c.reindex(tabla, &r.accesoDetalle) : rc;
          }))
        return r;
      r.aviso = QStringLiteral("el servidor reescribió la tabla y reconstruyó sus índices; sus datos los cuida el "
                               "propio servidor, no hay registros que recuperar.");
      break;
    case AccionArchivo::Release:
      // A station's locks on the server end with its connection: nothing stays held.
      break;
    case AccionArchivo::Info:
    case AccionArchivo::Create:
      break;
  }
  r.estado = informaEnServidor(path, decl);
  return r;
}

}  // namespace

// A missing file with `crear` comes back as "0" rows under its path; without `crear` it comes back
// as "?" with the NotFound text. A count that fails after a good open also ends in the error line.
EstadoArchivo CreaOInformaArchivo(const QString& path, const TableDecl& decl, bool crear) {
  if (store::onServer(path)) return informaEnServidor(path, decl);
  EstadoArchivo e;
  QString detail;
  store::StoreSession session;
  store::Err rc = fileupg::ds_FileOpen(session, decl, path, true, &detail);
  if (rc == store::Err::Ok) {
    long long count = 0;
    rc = mnt::recordCount(*session.connection(path), decl, &count, &detail);
    session.close(path);
    if (rc == store::Err::Ok) {
      e.records = QString::number(count);
      e.diskName = path;
      return e;
    }
  } else if (rc == store::Err::NotFound && crear) {
    rc = fileupg::createFile(decl, path, &detail);
    if (rc == store::Err::Ok) {
      e.diskName = path;
      e.records = QStringLiteral("0");
      return e;
    }
  }
  e.records = QStringLiteral("?");
  e.diskName = TextoErrorArchivo(rc);
  return e;
}

ResultadoAccionArchivo EjecutaAccionArchivo(AccionArchivo accion, const QString& path, const TableDecl& decl,
                                            const AvanceArchivo& avance) {
  if (store::onServer(path)) return accionEnServidor(accion, path, decl);
  ResultadoAccionArchivo r;
  QString& detail = r.accesoDetalle;
  // False ends the action. A missing file is not put in r.acceso, so the caller sees no access
  // error; another failure is.
  auto sinUso = [&]() -> bool {
    const store::Err rc = mnt::checkExclusive(path, &detail);
    if (rc == store::Err::Ok) return true;
    if (rc == store::Err::NotFound) {
      if (accion == AccionArchivo::Fix || accion == AccionArchivo::Freshen) r.estado = CreaOInformaArchivo(path, decl, false);
      return false;
    }
    r.acceso = rc;
    return false;
  };
  // Brings an older structure up to date before the work. Keys that need rebuilding count as
  // opened, otherwise Build could never reach the file it is meant to mend. The session is closed
  // here because the maintenance calls open the path themselves.
  auto abreYConvierte = [&]() -> bool {
    store::StoreSession session;
    const store::Err rc = fileupg::ds_FileOpen(session, decl, path, false, &detail);
    session.close(path);
    if (rc == store::Err::Ok || rc == store::Err::KeysNeedRebuild) return true;
    if (rc != store::Err::NotFound) r.acceso = rc;
    return false;
  };
  const int version = fileupg::currentVersion(decl);
  store::Err rc = store::Err::Ok;
  switch (accion) {
    case AccionArchivo::Build:
      if (!sinUso() || !abreYConvierte()) return r;
      rc = mnt::rebuildKeys(path, decl, &detail);
      break;
    case AccionArchivo::Pack:
      if (!sinUso() || !abreYConvierte()) return r;
      rc = mnt::pack(path, &detail);
      break;
    case AccionArchivo::Release: {
      if (!sinUso() || !abreYConvierte()) return r;
      long long released = 0;
      rc = mnt::release(path, decl, &released, &detail);
      break;
    }
    // No opening beforehand: a damaged file might not open at all. The result goes to r.reparacion
    // and its own detail, leaving r.acceso for the exclusive check alone.
    case AccionArchivo::Fix:
      if (!sinUso()) return r;
      r.reparado = true;
      // The file's line is read again once the user has chosen what to do with a
      // repair that kept the damaged file.
      r.reparacion = mnt::repair(path, decl, version, &r.recuperado, &r.reparacionDetalle, avance);
      return r;
    case AccionArchivo::Freshen: {
      // Like Fix it goes without the converting open, and hands the current version to the
      // maintenance call.
      if (!sinUso()) return r;
      long long rows = 0;
      rc = mnt::freshen(path, decl, version, &rows, &detail);
      break;
    }
    case AccionArchivo::Info:
    case AccionArchivo::Create:
      r.estado = CreaOInformaArchivo(path, decl, accion == AccionArchivo::Create);
      return r;
  }
  // After a failure `estado` stays empty, which tells the caller that the line was not read again.
  if (rc != store::Err::Ok) r.acceso = rc;
  else r.estado = CreaOInformaArchivo(path, decl, false);
  return r;
}

store::Err UsaArchivoRecuperado(const QString& path, mnt::Recovery* r, QString* detail) {
  return mnt::useRecovered(path, r, detail);
}

// The table names are compared exactly, upper and lower case included.
bool EsArchivoDeStock(const QString& tabla) {
  static const QStringList deStock = {"Articulos", "RemitosMovStock", "DetalleRemitoMovStock", "MovimientosStock"};
  return deStock.contains(tabla);
}

}  // namespace talomir
