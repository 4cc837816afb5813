#include "rules/tools/Respaldo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThreadPool>
#include <algorithm>
#include <deque>

#include "platform/runtime/StdDate.h"
#include "platform/settings/IniFile.h"
#include "platform/store/Location.h"
#include "platform/store/Maintenance.h"
#include "platform/zip/ZipArchive.h"
#include "rules/tools/DatosServidor.h"
#include "rules/tools/EstadoRespaldo.h"

namespace talomir {

namespace {

const QString kPrefijoArchivo = QStringLiteral("Dorvane-");
const QString kCarpetaCopias = QStringLiteral("talomir-respaldo");
constexpr long long kMargen = 1 << 20;  // room left over besides the copies

std::function<long long(const QString&)>& lugarLibrePrueba() {
  static std::function<long long(const QString&)> f;
  return f;
}

long long lugarLibre(const QString& folder) {
  if (lugarLibrePrueba()) return lugarLibrePrueba()(folder);
  return QStorageInfo(folder).bytesAvailable();
}

bool destinoUtilizable(const QString& destino) {
  if (destino.isEmpty() || !QFileInfo(destino).isDir()) return false;
  QTemporaryFile probe(QDir(destino).filePath(QStringLiteral(".respaldo-XXXXXX")));
  return probe.open();
}

QString megas(long long bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); }

}  // namespace

void setLugarLibreParaPruebas(std::function<long long(const QString& folder)> lugar) {
  lugarLibrePrueba() = std::move(lugar);
}

int LimpiaRestosRespaldo(const QString& destino) {
  int removed = 0;
  const QDir temp(QDir::tempPath());
  for (const QString& name : temp.entryList({kCarpetaCopias + QStringLiteral("~*")}, QDir::Dirs | QDir::Hidden))
    if (zip::workOfStoppedProgram(name) && QDir(temp.filePath(name)).removeRecursively()) ++removed;
  if (!destino.trimmed().isEmpty()) removed += zip::removeStalePartials(destino.trimmed(), kPrefijoArchivo);
  return removed;
}

bool DestinoDentroDeDatos(const QString& destino, const QString& datosArg) {
  const QString d = QFileInfo(destino.trimmed()).canonicalFilePath();
  const QString datos = QFileInfo(datosArg).canonicalFilePath();
  if (d.isEmpty() || datos.isEmpty()) return false;
  return d == datos || d.startsWith(datos + u'/');
}

namespace {
ResultadoRespaldo copiaYComprime(const PedidoRespaldo& pedido, const ProgresoRespaldo& progreso) {
  ResultadoRespaldo r;
  const QString destino = pedido.destino.trimmed();
  const QDateTime& now = pedido.momento;
  r.dia = toStdDate(now.date());
  r.hora = toStdTime(now.time());
  r.archive = QDir(destino).filePath(kPrefijoArchivo + now.toString(QStringLiteral("yyyyMMdd-HHmm")) + QStringLiteral(".zip"));
  if (!destinoUtilizable(destino)) {
    r.codigo = zip::Code::CannotWrite;
    r.detail = destino.isEmpty() ? QStringLiteral("No se indicó la carpeta de destino.")
                                 : QStringLiteral("La carpeta %1 no existe o no se puede escribir.").arg(destino);
    return r;
  }
  LimpiaRestosRespaldo(destino);
  const QDir datos(pedido.datos);
  std::vector<store::maintenance::FileCopy> copias;
  std::vector<zip::Entry> entries;
  QString estado;  // the folder's respaldo.ini, by its name on disk
  long long bytes = 0;
  // On a server the tables come from its database, not from the folder's files.
  const QString servidor = store::server();
  // The settings files as the settings store has them: on a server, the ones the
  // stations share, taken with the tables (unless the folder is this station's profile).
  const bool ajustesCompartidos =
      !servidor.isEmpty() && !store::sharedFileName(datos.filePath(QStringLiteral("respaldo.ini"))).isEmpty();
  for (const QString& name : datos.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("ini") && ajustesCompartidos) {
      continue;
    } else if (name.compare(QLatin1String("respaldo.ini"), Qt::CaseInsensitive) == 0) {
      estado = name;
    } else if (suffix == QLatin1String("ini")) {
      entries.push_back({datos.filePath(name), name});
    } else if (suffix == QLatin1String("tps") && servidor.isEmpty()) {
      copias.push_back({datos.filePath(name), name, false, {}});
      bytes += QFileInfo(datos.filePath(name)).size();
    }
  }
  // The copies go to the system's temporary folder: there must be room for all
  // (from a server, about what its tables take there; unknown when it does not
  // answer, and then the copy says why).
  long long necesarios = bytes;
  if (!servidor.isEmpty()) (void)TamanoDelServidor(servidor, &necesarios, nullptr);
  const long long libre = lugarLibre(QDir::tempPath());
  if (libre >= 0 && libre < necesarios + kMargen) {
    r.codigo = zip::Code::TempFile;
    r.detail = QStringLiteral("No hay lugar en %1 para copiar los datos: hacen falta %2 MB y quedan %3 MB libres. "
                              "Libere lugar y vuelva a intentar.")
                   .arg(QDir::toNativeSeparators(QDir::tempPath()), megas(necesarios + kMargen), megas(libre));
    return r;
  }
  QTemporaryDir carpeta(QDir(QDir::tempPath()).filePath(kCarpetaCopias + zip::workTag() + QStringLiteral("XXXXXX")));
  if (!carpeta.isValid()) {
    r.codigo = zip::Code::TempFile;
    r.detail = carpeta.errorString();
    return r;
  }
  for (auto& c : copias) c.copy = carpeta.filePath(c.copy);
  // Copy, then compress: each half of the progress.
  auto avance = [&](long long done) {
    if (progreso) progreso(done, 2 * bytes);
  };
  QString error;
  if (!servidor.isEmpty()) {
    // One snapshot of the whole database, each table written as the folder's file.
    // While a table is read, the files already read get their indexes built,
    // are checked and compressed on other threads: the snapshot ends when the
    // last row is read, and the archive is put together from what they compressed.
    struct Archivo {
      QString copia, nombre, parte;
      store::Err rc = store::Err::Ok;
      QString error, revision;
      zip::Code comprimido = zip::Code::Ok;
    };
    std::deque<Archivo> archivos;
    const QString partes = carpeta.filePath(QStringLiteral(".partes"));
    if (!QDir().mkpath(partes)) {
      r.codigo = zip::Code::TempFile;
      r.detail = QStringLiteral("No se pudo crear %1.").arg(QDir::toNativeSeparators(partes));
      return r;
    }
    QThreadPool hilos;
    hilos.setMaxThreadCount(2);
    std::vector<CopiaServidor> tablas;
    AjustesServidor ajustes;
    const store::Err leido = CopiaTablasDelServidor(
        servidor, carpeta.path(), tablas, &error, {}, ajustesCompartidos ? &ajustes : nullptr,
        [&](const CopiaServidor& t, TerminaCopia termina) {
          const QString nombre = QFileInfo(t.archivo).fileName();
          Archivo& a = archivos.emplace_back(Archivo{t.archivo, nombre, QDir(partes).filePath(nombre)});
          hilos.start([&a, termina = std::move(termina)] {
            a.rc = termina(&a.error);
            if (a.rc != store::Err::Ok) return;
            a.revision = store::maintenance::quickCheck(a.copia);
            a.comprimido = zip::compressPart(a.copia, a.nombre, a.parte, &a.error);
          });
        });
    if (leido != store::Err::Ok) hilos.clear();  // what has not begun is not needed
    hilos.waitForDone();
    if (leido != store::Err::Ok) {
      r.codigo = zip::Code::CannotRead;
      r.detail = QStringLiteral("No se pudieron leer los datos del servidor: ") + error;
      return r;
    }
    for (const Archivo& a : archivos) {
      if (a.rc != store::Err::Ok) {
        r.codigo = zip::Code::TempFile;
        r.detail = QStringLiteral("No se pudieron escribir los datos del servidor: ") + a.error;
        return r;
      }
      if (a.comprimido != zip::Code::Ok) {
        r.codigo = a.comprimido;
        r.detail = a.error;
        return r;
      }
      if (a.revision != QLatin1String("ok"))
        r.danados << a.nombre + QStringLiteral(": el archivo está dañado (") + a.revision + u')';
      entries.push_back({a.parte, a.nombre, true});
      bytes += QFileInfo(a.copia).size();
    }
    avance(bytes);
    for (const auto& [nombre, contenido] : ajustes) {
      const QString copia = carpeta.filePath(nombre);
      QFile f(copia);
      if (!f.open(QIODevice::WriteOnly) || f.write(contenido) != contenido.size() || !f.flush()) {
        r.codigo = zip::Code::TempFile;
        r.detail = QStringLiteral("No se pudo escribir %1 en %2.").arg(nombre, QDir::toNativeSeparators(carpeta.path()));
        return r;
      }
      // respaldo.ini gets this backup's own state below.
      if (nombre != QLatin1String("respaldo.ini")) entries.push_back({copia, nombre});
    }
  } else if (store::maintenance::snapshotTogether(copias, &error, [&](long long done, long long) { avance(done); }) !=
             store::Err::Ok) {
    r.codigo = zip::Code::CannotRead;
    r.detail = error;
    return r;
  }
  // The locks are released: each copy is checked page by page without holding
  // the other stations. A copy SQLite reads page for page as the file lay, so a
  // damaged page shows here.
  for (const auto& c : copias) {
    const QString name = QFileInfo(c.source).fileName();
    entries.push_back({c.copy, name});
    if (c.raw) {
      r.crudos << name + QStringLiteral(": ") + c.why;
      r.danados << r.crudos.last();
      continue;
    }
    const QString check = store::maintenance::quickCheck(c.copy);
    if (check != QLatin1String("ok")) r.danados << name + QStringLiteral(": el archivo está dañado (") + check + u')';
  }
  // The archive's respaldo.ini tells this backup's own destination, day and time;
  // a backup of damaged files is no last good backup, so it keeps the folder's.
  const QString ini = carpeta.filePath(estado.isEmpty() ? QStringLiteral("respaldo.ini") : estado);
  // An archive whose respaldo.ini is missing or not its own would, once restored,
  // show another backup as the last one: no archive then.
  if ((!estado.isEmpty() && !QFile::copy(datos.filePath(estado), ini)) ||
      (r.danados.isEmpty() && !AnotaEstadoRespaldo(ini, {pedido.destino, r.dia, r.hora}))) {
    r.codigo = zip::Code::TempFile;
    r.detail = QStringLiteral("No se pudo escribir %1 en %2.")
                   .arg(QFileInfo(ini).fileName(), QDir::toNativeSeparators(carpeta.path()));
    return r;
  }
  if (QFileInfo::exists(ini)) entries.push_back({ini, QFileInfo(ini).fileName()});
  std::sort(entries.begin(), entries.end(), [](const zip::Entry& a, const zip::Entry& b) { return a.name < b.name; });

  QString comment = QStringLiteral("Copia de Seguridad hecha el: ") + now.toString(QStringLiteral("dd/MM/yy")) +
                    QStringLiteral(" a las ") + now.toString(QStringLiteral("HH:mm")) +
                    QStringLiteral(" por el Usuario: ") + pedido.usuario.trimmed();
  r.codigo = zip::writeArchive(r.archive, entries, comment.left(199), &r.detail,
                             [&](double done) { avance(bytes + (long long)(done * double(bytes))); });
  return r;
}
}  // namespace

ResultadoRespaldo GeneraRespaldo(const PedidoRespaldo& pedido, const ProgresoRespaldo& progreso) {
  ResultadoRespaldo r = copiaYComprime(pedido, progreso);
  if (r.codigo != zip::Code::Ok)
    r.fallar(MensajeErrorZip(r.codigo) + (r.detail.isEmpty() ? QString() : u'|' + r.detail));
  return r;
}

}  // namespace talomir
