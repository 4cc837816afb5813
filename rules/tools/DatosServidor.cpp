/*
 * Moves whole data sets between a server and local files, and checks that stored stock agrees with
 * its movements. Copying out reads tables and settings within one snapshot and writes a file per
 * table. Loading works on copies in a temporary folder: the files are checked and converted there,
 * then go in under one transaction, and only after the commit are they read back over a new
 * connection and compared. The stock check comes last and reads through the ordinary table layer,
 * so the load points that layer at the server for a moment.
 */
#include "rules/tools/DatosServidor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "data/TableRegistry.h"
#include "platform/store/FileNames.h"
#include "platform/store/Location.h"
#include "platform/store/Maintenance.h"
#include "platform/store/Schema.h"
#include "platform/store/Session.h"
#include "platform/store/TableStore.h"
#include "platform/store/postgres/PgCopy.h"
#include "platform/store/postgres/PgSession.h"
#include "platform/upgrade/FileUpgrade.h"
#include "platform/zip/ZipArchive.h"

namespace talomir {

namespace pg = store::pg;
using store::Err;

// The declared file name is used only if it leads back to this same table; otherwise the file
// takes the table's own name. A declared name without a suffix gets ".tps", and one that has a
// suffix keeps it.
QString ArchivoDeTabla(const QString& tabla, const QString& etiqueta) {
  const TableDecl* d = tableDecl(etiqueta);
  if (d && !d->fileName.isEmpty() && pg::tableName(d->fileName) == tabla) {
    QString name = d->fileName;
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".tps");
    return name;
  }
  return tabla + QStringLiteral(".tps");
}

namespace {

// The declaration a stored table was made from, when this program has it as it is.
const TableDecl* declaracionDe(const QString& etiqueta, const QString& firma, QString* error) {
  const TableDecl* d = tableDecl(etiqueta);
  if (!d) {
    *error = QStringLiteral("la tabla %1 no es de este programa").arg(etiqueta);
    return nullptr;
  }
  // An empty signature skips the comparison, for callers that accept an older structure and
  // convert it themselves.
  if (!firma.isEmpty() && store::structureSignature(*d) != firma) {
    *error = QStringLiteral("la tabla %1 tiene otra estructura que la de esta versión del programa").arg(etiqueta);
    return nullptr;
  }
  return d;
}

}  // namespace

// Stops at the first table that fails and rolls the snapshot back; `copias` then still lists the
// tables copied before it, so the caller must go by the returned code. A table this program does
// not declare, or declares with another structure, stops the copy as BadFile.
Err CopiaTablasDelServidor(const QString& servidor, const QString& carpeta, std::vector<CopiaServidor>& copias,
                           QString* error, const std::function<void(long long, long long)>& avance,
                           AjustesServidor* ajustes,
                           const std::function<void(const CopiaServidor&, TerminaCopia)>& aparte) {
  copias.clear();
  if (ajustes) ajustes->clear();
  std::unique_ptr<pg::Copier> cp;
  if (Err rc = pg::Copier::open(servidor, cp, error); rc != Err::Ok) return rc;
  if (Err rc = cp->beginSnapshot(error); rc != Err::Ok) return rc;
  std::vector<pg::StoredTable> tablas;
  Err rc = cp->tables(tablas, error);
  for (size_t k = 0; rc == Err::Ok && k < tablas.size(); ++k) {
    const pg::StoredTable& t = tablas[k];
    QString porque;
    const TableDecl* d = declaracionDe(t.label, t.signature, &porque);
    if (!d) {
      if (error) *error = porque;
      rc = Err::BadFile;
      break;
    }
    CopiaServidor c{QDir(carpeta).filePath(ArchivoDeTabla(t.table, t.label)), t.table, 0};
    QString why;
    std::unique_ptr<pg::FileInProgress> resto;
    // `resto` is asked for only with `aparte`: the rows are read here, over the one connection,
    // and what remains to be done to the file is left to the caller.
    rc = cp->toFile(t, *d, c.archivo, &c.filas, &why, aparte ? &resto : nullptr);
    if (rc != Err::Ok) {
      if (error) *error = QStringLiteral("%1: %2").arg(t.table, why);
      break;
    }
    copias.push_back(c);
    if (aparte) {
      // std::function needs something it can copy, which a unique_ptr is not, hence the shared
      // one. The closure owns the unfinished file and its own copy of the table name, so it can
      // still run after this loop has moved on.
      std::shared_ptr<pg::FileInProgress> archivo(std::move(resto));
      const QString tabla = t.table;
      aparte(c, [archivo, tabla](QString* error) {
        QString why;
        const Err rc = archivo->finish(&why);
        if (rc != Err::Ok && error) *error = QStringLiteral("%1: %2").arg(tabla, why);
        return rc;
      });
    }
    if (avance) avance(static_cast<long long>(k + 1), static_cast<long long>(tablas.size()));
  }
  // Read before the commit, so the settings belong to the same snapshot as the tables. A failure
  // here fails the whole copy.
  if (rc == Err::Ok && ajustes) {
    AjustesServidor todos;
    rc = cp->sharedFiles(todos, error);
    // Only settings files of a plain name (a damaged one's kept copy stays out).
    for (auto& [nombre, contenido] : todos)
      if (nombre.endsWith(QLatin1String(".ini")) && QFileInfo(nombre).fileName() == nombre && !nombre.startsWith(u'.'))
        ajustes->emplace_back(nombre, contenido);
  }
  if (rc != Err::Ok) {
    cp->rollback();
    return rc;
  }
  return cp->commit(error);
}

// *bytes is set to 0 first, so a server that cannot be reached leaves 0 there and not an old
// figure.
Err TamanoDelServidor(const QString& servidor, long long* bytes, QString* error) {
  *bytes = 0;
  std::unique_ptr<pg::Copier> cp;
  if (Err rc = pg::Copier::open(servidor, cp, error); rc != Err::Ok) return rc;
  return cp->tableBytes(bytes, error);
}

// Stricter than `ok`: a load can be committed and still not verified. A stock check that could not
// run counts against it just as a difference does.
bool ResultadoCarga::verificada() const {
  if (!ok || !stockRevisado || !stock.isEmpty()) return false;
  for (const TablaCargada& t : tablas)
    if (!t.iguales) return false;
  for (const AjusteCargado& a : ajustes)
    if (!a.iguales) return false;
  return true;
}

namespace {

// One file on its way to the server. `fila` points into the result's own list, so that list must
// not grow while these are in use.
struct ArchivoACargar {
  QString path;
  const TableDecl* decl = nullptr;
  int version = 0;
  TablaCargada* fila = nullptr;
};

// The source's data files, copied into `trabajo`: the source itself is never changed.
// The source's settings files go in `ajustes` (their paths).
bool juntaArchivos(const QString& origen, const QString& trabajo, QStringList* nombres, QStringList* ajustes,
                   QString* error) {
  // From a folder only its top level is read, and the settings files stay where they are, listed
  // by their source path. A backup is extracted whole, so its settings files are listed inside the
  // work folder. Suffixes are compared in lower case, so "X.TPS" counts as a data file.
  const QFileInfo info(origen);
  if (info.isDir()) {
    const QDir d(origen);
    for (const QString& name : d.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
      const QString suffix = QFileInfo(name).suffix().toLower();
      if (suffix == QLatin1String("tps")) {
        if (!QFile::copy(d.filePath(name), QDir(trabajo).filePath(name))) {
          *error = QStringLiteral("No se pudo copiar %1 a %2.").arg(name, QDir::toNativeSeparators(trabajo));
          return false;
        }
        *nombres << name;
      } else if (suffix == QLatin1String("ini")) {
        *ajustes << d.filePath(name);
      }
    }
    return true;
  }
  if (!info.isFile()) {
    *error = QStringLiteral("%1 no es una carpeta de datos ni un archivo de respaldo.").arg(origen);
    return false;
  }
  QStringList todos;
  QString detail;
  if (zip::Code c = zip::extractArchive(origen, trabajo, &todos, &detail); c != zip::Code::Ok) {
    *error = QStringLiteral("No se pudo leer el respaldo %1: %2 (%3)").arg(origen, MensajeErrorZip(c), detail);
    return false;
  }
  for (const QString& name : todos) {
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("tps")) *nombres << name;
    else if (suffix == QLatin1String("ini"))
      *ajustes << QDir(trabajo).filePath(name);
  }
  return true;
}

// A file of an older structure is brought to the present one, as every open does.
bool preparaArchivo(ArchivoACargar& a, const QString& name, QString* error) {
  // The damage check goes first, so that neither the structure reading nor the conversion works on
  // a broken file.
  const QString check = store::maintenance::quickCheck(a.path);
  if (check != QLatin1String("ok")) {
    *error = QStringLiteral("%1 está dañado (%2): arréglelo en \"Administrador de Archivos\" antes de cargarlo.")
                 .arg(name, check);
    return false;
  }
  pg::StoredTable st;
  QString why;
  if (pg::fileStructure(a.path, &st, &why) != Err::Ok) {
    *error = QStringLiteral("%1 no es un archivo de datos del programa (%2).").arg(name, why);
    return false;
  }
  // The signature is left out on purpose: a file of an older structure must get past this point to
  // be converted below.
  a.decl = declaracionDe(st.label, QString(), &why);
  if (!a.decl) {
    *error = QStringLiteral("%1: %2.").arg(name, why);
    return false;
  }
  a.version = fileupg::currentVersion(*a.decl);
  // Version and signature must both match; then the copy is loaded as it is.
  if (st.version == a.version && st.signature == store::structureSignature(*a.decl)) return true;
  // The conversion is done only while the program works without a server; with one set, an older
  // file is refused.
  if (!store::server().isEmpty()) {
    *error = QStringLiteral("%1 es de una versión anterior del programa: ábralo en una carpeta antes de cargarlo.")
                 .arg(name);
    return false;
  }
  store::StoreSession session;
  const Err rc = fileupg::ds_FileOpen(session, *a.decl, a.path, false, &why);
  session.close(a.path);
  // Keys still waiting to be rebuilt do not stop the load.
  if (rc != Err::Ok && rc != Err::KeysNeedRebuild) {
    *error = QStringLiteral("%1 no se pudo llevar a la estructura actual (%2).").arg(name, why);
    return false;
  }
  return true;
}

}  // namespace

// The order matters: source files and settings are gathered, checked and read before the server is
// contacted, so a bad file is refused with nothing written. After the commit nothing can be
// undone, and from there problems are reported as notices, as tables or settings not marked equal,
// or as a failed verification.
ResultadoCarga CargaEnServidor(const PedidoCarga& pedido, const std::function<void(const QString&)>& linea) {
  ResultadoCarga r;
  auto dice = [&](const QString& s) {
    if (linea) linea(s);
  };
  QTemporaryDir trabajo;
  if (!trabajo.isValid()) {
    r.fallar(QStringLiteral("No se pudo crear una carpeta de trabajo: %1").arg(trabajo.errorString()));
    return r;
  }
  QStringList nombres, ajustes;
  QString error;
  if (!juntaArchivos(pedido.origen, trabajo.path(), &nombres, &ajustes, &error)) {
    r.fallar(error);
    return r;
  }
  if (nombres.isEmpty()) {
    r.fallar(QStringLiteral("%1 no tiene archivos de datos (*.tps).").arg(pedido.origen));
    return r;
  }
  r.tablas.reserve(size_t(nombres.size()));
  std::vector<ArchivoACargar> archivos;
  QHash<QString, QString> porTabla;
  for (const QString& name : nombres) {
    ArchivoACargar a;
    a.path = QDir(trabajo.path()).filePath(name);
    if (!preparaArchivo(a, name, &error)) {
      r.fallar(error + QStringLiteral(" No se cargó nada."));
      return r;
    }
    // The table comes from the file's name, so two names can lead to the same one; the second
    // would be loaded over or into the first, and the load is refused instead.
    const QString tabla = pg::tableName(name);
    if (porTabla.contains(tabla)) {
      r.fallar(QStringLiteral("%1 y %2 son la misma tabla: deje uno solo. No se cargó nada.").arg(porTabla[tabla], name));
      return r;
    }
    porTabla.insert(tabla, name);
    r.tablas.push_back({name, tabla, 0, -1, false});
    archivos.push_back(a);
  }
  // The pointers are taken once r.tablas is complete, because a push_back that reallocates would
  // leave earlier ones dangling.
  for (size_t k = 0; k < archivos.size(); ++k) archivos[k].fila = &r.tablas[k];
  // The settings files, read whole before anything is written.
  std::vector<QByteArray> contenidos;
  QHash<QString, QString> porNombre;
  for (const QString& path : ajustes) {
    const QString archivo = QFileInfo(path).fileName();
    // Settings are stored under their lower-case name. "Datos.ini" and "DATOS.INI" would therefore
    // be one entry, and are refused, naming both as they were found.
    const QString nombre = archivo.toLower();
    if (porNombre.contains(nombre)) {
      r.fallar(QStringLiteral("%1 y %2 son el mismo archivo de configuración: deje uno solo. No se cargó nada.")
                   .arg(porNombre[nombre], archivo));
      return r;
    }
    porNombre.insert(nombre, archivo);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
      r.fallar(QStringLiteral("No se pudo leer %1: %2. No se cargó nada.").arg(archivo, f.errorString()));
      return r;
    }
    // contenidos[k] is the content of r.ajustes[k]: the two lists must grow together, as the
    // loading and the comparison below go by the same index.
    contenidos.push_back(f.readAll());
    r.ajustes.push_back({archivo, nombre, false});
  }

  std::unique_ptr<pg::Copier> cp;
  // Only for failures up to the commit: it rolls back and tells the user that nothing was loaded,
  // which would be untrue afterwards.
  auto falla = [&](const QString& que) {
    if (cp) cp->rollback();
    r.fallar(que + QStringLiteral(" No se cargó nada."));
    return r;
  };
  if (pg::Copier::open(pedido.servidor, cp, &error) != Err::Ok || cp->beginLoad(&error) != Err::Ok)
    return falla(QStringLiteral("No se pudo empezar la carga en el servidor: %1.").arg(error));
  // Tables may exist as long as they hold no rows. The count runs on the connection that has
  // already begun the load, before its first write.
  if (pedido.soloVacia) {
    std::vector<pg::StoredTable> hay;
    if (cp->tables(hay, &error) != Err::Ok)
      return falla(QStringLiteral("No se pudieron leer las tablas del servidor: %1.").arg(error));
    for (const pg::StoredTable& t : hay) {
      long long n = 0;
      if (cp->rowCount(t.table, &n, &error) != Err::Ok)
        return falla(QStringLiteral("No se pudo contar la tabla %1 del servidor: %2.").arg(t.table, error));
      if (n > 0)
        return falla(QStringLiteral("La base del servidor ya tiene datos (la tabla %1 tiene %2 registros): la carga "
                                    "va sólo a una base vacía.")
                         .arg(t.table)
                         .arg(n));
    }
  }
  for (size_t k = 0; k < r.ajustes.size(); ++k) {
    dice(QStringLiteral("Cargando %1...").arg(r.ajustes[k].archivo));
    if (cp->putSharedFile(r.ajustes[k].nombre, contenidos[k], &error) != Err::Ok)
      return falla(QStringLiteral("No se pudo cargar %1 en el servidor: %2.").arg(r.ajustes[k].archivo, error));
  }
  for (ArchivoACargar& a : archivos) {
    dice(QStringLiteral("Cargando %1...").arg(a.fila->archivo));
    // The row count goes through `fila` straight into the result.
    if (cp->fromFile(a.path, *a.decl, a.version, a.fila->tabla, &a.fila->filas, &error) != Err::Ok)
      return falla(QStringLiteral("No se pudo cargar %1 en el servidor: %2.").arg(a.fila->archivo, error));
  }
  if (cp->commit(&error) != Err::Ok)
    return falla(QStringLiteral("El servidor no aceptó la carga: %1.").arg(error));
  // A table filled by COPY has neither statistics nor its visibility map: without
  // them the sums read the whole table instead of their index until autovacuum
  // comes by. The rows are in already, so a failure here is only told.
  for (const ArchivoACargar& a : archivos)
    if (cp->vacuumAnalyze(a.fila->tabla, &error) != Err::Ok)
      r.avisos << QStringLiteral("No se pudo preparar la tabla %1 para las consultas: %2").arg(a.fila->tabla, error);
  // The loading connection is given up so that the check below reads, on a new one, what was
  // really committed.
  cp.reset();

  // What the server holds now, read back and compared row by row with each file.
  if (pg::Copier::open(pedido.servidor, cp, &error) != Err::Ok || cp->beginSnapshot(&error) != Err::Ok) {
    // Does not use `falla`: the data is already on the server, so the text says that the load
    // ended and only its verification failed.
    r.fallar(QStringLiteral("La carga terminó pero no se pudo verificar: %1.").arg(error));
    return r;
  }
  for (ArchivoACargar& a : archivos) {
    QByteArray enArchivo, enServidor;
    long long n = 0;
    // Equal needs both the same digest and the same number of rows. An error on either side leaves
    // the table marked as not equal and the loop goes on to the next one.
    if (pg::fileDigest(a.path, *a.decl, &enArchivo, &n, &error) == Err::Ok &&
        cp->digest(a.fila->tabla, *a.decl, &enServidor, &a.fila->enServidor, &error) == Err::Ok)
      a.fila->iguales = enArchivo == enServidor && n == a.fila->enServidor;
  }
  std::vector<std::pair<QString, QByteArray>> compartidos;
  if (cp->sharedFiles(compartidos, &error) == Err::Ok)
    for (size_t k = 0; k < r.ajustes.size(); ++k)
      for (const auto& [nombre, contenido] : compartidos)
        if (nombre == r.ajustes[k].nombre) r.ajustes[k].iguales = contenido == contenidos[k];
  cp->rollback();
  cp.reset();

  // The stock of every article against its movements, read from the server.
  if (store::server().isEmpty()) {
    // Back as it was: a folder set, or the current folder wherever it goes next.
    const QString folder = store::dataFolder() == QDir::currentPath() ? QString() : store::dataFolder();
    // The stock check takes no server as a parameter; it opens its tables by the store's current
    // folder and server, so both are switched just around the call.
    store::setDataFolder(trabajo.path());
    store::useServer(pedido.servidor);
    long long articulos = 0;
    const Err rc = RevisaStockContraMovimientos(&r.stock, &articulos, &error);
    // Going back to no server is right because this branch is entered only when none was set. It
    // must happen whether the check succeeded or not, so rc is looked at afterwards.
    store::useServer({});
    store::setDataFolder(folder);
    r.stockRevisado = rc == Err::Ok;
    if (!r.stockRevisado) r.avisos << QStringLiteral("No se pudo revisar el stock: %1").arg(error);
  }
  return r;
}

namespace {

// Every record of a table in its first key's order, a page at a time.
Err recorre(store::StoreSession& s, const QString& etiqueta, const std::function<void(const Record&)>& cada,
            QString* error) {
  const TableDecl* d = tableDecl(etiqueta);
  if (!d) return Err::BadDeclaration;
  const QString path = store::resolveFileName(d->fileName);
  Err rc = fileupg::ds_FileOpen(s, *d, path, true, error);
  if (rc == Err::NotFound) return Err::Ok;  // no rows at all
  if (rc != Err::Ok && rc != Err::KeysNeedRebuild) return rc;
  rc = Err::Ok;
  {
    // The inner block ends the table's use before the session closes the path under it.
    store::TableStore t(s, *d, path);
    store::TableStore::Walk w;
    // A page shorter than the limit is the last. With 4500 rows the pages hold 2000, 2000 and 500;
    // with 4000 a third, empty page ends the walk.
    w.limit = 2000;
    std::optional<Record> ultimo;
    std::vector<Record> pagina;
    for (;;) {
      pagina.clear();
      if (ultimo) {
        w.cursor = &*ultimo;
        w.cursorPosition = ultimo->position;
      }
      rc = t.walk(w, pagina);
      if (rc != Err::Ok) {
        if (error) *error = t.lastErrorText();
        break;
      }
      for (const Record& r : pagina) cada(r);
      if (int(pagina.size()) < w.limit) break;
      // The last record is copied out because `pagina` is cleared at the next turn while the
      // cursor still needs it. The cursor is a bare pointer to this copy and is set again before
      // each further page.
      ultimo.emplace(*d);
      ultimo->assignFrom(pagina.back());
      ultimo->position = pagina.back().position;
    }
  }
  s.close(path);
  return rc;
}

// The label must be one the registry knows, since the result is dereferenced directly.
const TableDecl& tabla(QStringView etiqueta) { return *tableDecl(etiqueta); }

// Writes a figure scaled by 100 with two decimals: 1234 gives "12.34". The sign is written apart
// because -5 / 100 is 0 and would lose it; this way -5 gives "-0.05".
QString cifra(long long escalado) {
  return QStringLiteral("%1%2.%3")
      .arg(escalado < 0 ? QStringLiteral("-") : QString())
      .arg(std::abs(escalado) / 100)
      .arg(std::abs(escalado) % 100, 2, 10, QChar(u'0'));
}

}  // namespace

// Three passes over one session: concepts give the signs, movements are added up by article, and
// each article's stored figures are compared with its sums. Differences are not an error: the code
// is still Ok and `distintos` names them, so a caller must look at both.
Err RevisaStockContraMovimientos(QStringList* distintos, long long* articulos, QString* error) {
  distintos->clear();
  *articulos = 0;
  // Field positions are looked up once here, so the passes below do not search by name for each
  // record.
  const int conCodigo = tabla(u"ConceptosMovStock").requireField(u"Cod_Concepto");
  const int conTipo = tabla(u"ConceptosMovStock").requireField(u"TipoConcepto");
  const int movArticulo = tabla(u"MovimientosStock").requireField(u"COD_ARTICULO");
  const int movCantidad = tabla(u"MovimientosStock").requireField(u"CANTIDAD_UN");
  const int movConcepto = tabla(u"MovimientosStock").requireField(u"COD_CONCEPTO");
  const int movDevolucion = tabla(u"MovimientosStock").requireField(u"DEVOLUCION");
  const int artCodigo = tabla(u"Articulos").requireField(u"Cod_Articulo");
  const int artUnidades = tabla(u"Articulos").requireField(u"Stock_Unidades");
  const int artDevolucion = tabla(u"Articulos").requireField(u"Stock_Devolucion");
  store::StoreSession s;
  // The sign rule: a concept of type "S" subtracts (its first row decides), any
  // other or a missing one adds; returns count apart.
  QHash<long long, bool> salida;
  Err rc = recorre(
      s, QStringLiteral("ConceptosMovStock"),
      [&](const Record& r) {
        const long long cod = r.getInt(conCodigo);
        if (!salida.contains(cod)) salida.insert(cod, r.getString(conTipo) == u"S");
      },
      error);
  if (rc != Err::Ok) return rc;
  struct Suma {
    long long u = 0, d = 0;
  };
  QHash<long long, Suma> sumas;
  rc = recorre(
      s, QStringLiteral("MovimientosStock"),
      [&](const Record& r) {
        // The sums use the raw scaled integers, so no rounding enters. An entry of 10.00 and an
        // exit of 3.50 give 1000 - 350 = 650, shown as 6.50.
        long long q = r.rawInt(movCantidad);
        // The sign is applied before the return mark is looked at, so returns follow the concept's
        // sign too.
        if (salida.value(r.getInt(movConcepto), false)) q = -q;
        Suma& suma = sumas[r.getInt(movArticulo)];
        (r.getInt(movDevolucion) == 1 ? suma.d : suma.u) += q;
      },
      error);
  if (rc != Err::Ok) return rc;
  return recorre(
      s, QStringLiteral("Articulos"),
      [&](const Record& r) {
        const long long art = r.getInt(artCodigo);
        const long long u = r.rawInt(artUnidades), dv = r.rawInt(artDevolucion);
        // An article without movements gets zeros here, so stock stored for it is reported as a
        // difference.
        const Suma m = sumas.value(art);
        ++*articulos;
        if (u != m.u || dv != m.d)
          *distintos << QStringLiteral("Artículo %1: stock %2 (devoluciones %3), movimientos %4 (devoluciones %5)")
                            .arg(art)
                            .arg(cifra(u), cifra(dv), cifra(m.u), cifra(m.d));
      },
      error);
}

}  // namespace talomir
