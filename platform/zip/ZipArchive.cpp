/*
 * Writes, checks and unpacks zip archives through libzip, and turns result codes into Spanish
 * texts for the user. compressPart deflates one file into an archive of its own, and writeArchive
 * can then copy that entry without deflating it again. writeArchive builds under a temporary name
 * beside the target, reads the result back with verify and only then renames it over the target,
 * so a failure before the rename leaves an earlier archive as it was. The temporary names carry
 * workTag, by which removeStalePartials tells leftovers from work still in progress.
 */
#include "platform/zip/ZipArchive.h"

#include <zip.h>

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace talomir::zip {

namespace {

// Several libzip codes share one answer, and those not listed become Internal, which verify treats
// as a case of its own.
Code codeOf(int zipError) {
  switch (zipError) {
    case ZIP_ER_OK: return Code::Ok;
    case ZIP_ER_MEMORY: return Code::NoMemory;
    case ZIP_ER_OPEN:
    case ZIP_ER_TMPOPEN: return Code::CannotWrite;
    case ZIP_ER_WRITE:
    case ZIP_ER_CLOSE: return Code::WriteError;
    case ZIP_ER_READ:
    case ZIP_ER_SEEK: return Code::ReadError;
    case ZIP_ER_RENAME: return Code::TempFile;
    case ZIP_ER_CRC: return Code::TestFailed;
    case ZIP_ER_INCONS:
    case ZIP_ER_NOZIP: return Code::BadStructure;
    case ZIP_ER_INVAL: return Code::BadParameters;
    default: return Code::Internal;
  }
}

QString textOf(zip_error_t* e) { return QString::fromUtf8(zip_error_strerror(e)); }

// An archive opened with libzip's `flags`; null with libzip's code in *err and
// its words in *detail.
zip_t* openArchive(const QString& path, int flags, int* err, QString* detail) {
  zip_t* z = zip_open(QFile::encodeName(path).constData(), flags, err);
  if (!z) {
    zip_error_t e;
    // For codes that carry a system error libzip picks up errno here, so no other call should come
    // between the failed open and this one.
    zip_error_init_with_code(&e, *err);
    if (detail) *detail = textOf(&e);
    zip_error_fini(&e);
  }
  return z;
}

// An archive opened to read, its consistency checked.
zip_t* openToRead(const QString& path, int* err, QString* detail) {
  return openArchive(path, ZIP_RDONLY | ZIP_CHECKCONS, err, detail);
}

// Reads every entry to its end: libzip checks each CRC as the data runs out.
Code verify(const QString& path, size_t expected, QString* detail) {
  int err = 0;
  zip_t* z = openToRead(path, &err, detail);
  // A reason that codeOf does not list counts as a bad archive here. With no entries, for
  // instance, libzip leaves no file on closing, the open finds nothing, and Internal becomes
  // BadStructure.
  if (!z) return codeOf(err) == Code::Internal ? Code::BadStructure : codeOf(err);
  Code code = Code::Ok;
  const zip_int64_t n = zip_get_num_entries(z, 0);
  // Names added twice show up here: three entries of which two share a name leave 2 in the
  // archive, because the later one overwrites the earlier, and 2 against 3 expected is TestFailed.
  if (n != zip_int64_t(expected)) code = Code::TestFailed;
  char buffer[64 * 1024];
  for (zip_int64_t i = 0; i < n && code == Code::Ok; ++i) {
    zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
    if (!f) {
      code = codeOf(zip_error_code_zip(zip_get_error(z)));
      if (detail) *detail = textOf(zip_get_error(z));
      break;
    }
    zip_int64_t got;
    // The bytes are dropped; reading up to 0 is what makes libzip compare the CRC, and a mismatch
    // comes back as a negative count.
    while ((got = zip_fread(f, buffer, sizeof buffer)) > 0) {
    }
    if (got < 0) {
      code = Code::TestFailed;
      if (detail) *detail = textOf(zip_file_get_error(f));
    }
    zip_fclose(f);
  }
  zip_discard(z);
  return code;
}

// libzip deflates at zlib's highest level unless told: twice the time for a few
// bytes less.
int setCompression(zip_t* z, zip_uint64_t at) { return zip_set_file_compression(z, at, ZIP_CM_DEFLATE, 6); }

}  // namespace

Code compressPart(const QString& source, const QString& name, const QString& part, QString* detail) {
  int err = 0;
  zip_t* z = openArchive(part, ZIP_CREATE | ZIP_TRUNCATE, &err, detail);
  if (!z) return codeOf(err);
  // The error text belongs to `z`, so it is copied before the discard frees it. Callers work out
  // their code from `z` in the argument, which is also evaluated before this body runs.
  auto abandon = [&](Code code) {
    if (detail) *detail = textOf(zip_get_error(z));
    zip_discard(z);
    QFile::remove(part);
    return code;
  };
  // From offset 0, with -1 meaning up to the end of the file. The data is read in zip_close, so a
  // read error appears there and not here.
  zip_source_t* s = zip_source_file(z, QFile::encodeName(source).constData(), 0, -1);
  if (!s) return abandon(Code::CannotRead);
  const QByteArray n = name.toUtf8();
  const zip_int64_t at = zip_file_add(z, n.constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (at < 0) {
    // The archive owns the source only once the add succeeds; after a failure it is still ours to
    // free.
    zip_source_free(s);
    return abandon(codeOf(zip_error_code_zip(zip_get_error(z))));
  }
  if (setCompression(z, zip_uint64_t(at)) < 0) return abandon(Code::Internal);
  // A failed close leaves `z` open, so abandon can still read its error and discard it; a
  // successful one has already freed it.
  if (zip_close(z) < 0) return abandon(codeOf(zip_error_code_zip(zip_get_error(z))));
  return Code::Ok;
}

// Host "pc~1" with process 4120 gives "~pc1~4120~". The host loses its "~" so that the tag splits
// in one way only, and its "/" so that it fits in a file name. workOfStoppedProgram must strip the
// host in the same way, or it would take this machine's files for another's.
QString workTag() {
  static const QString tag = QStringLiteral("~%1~%2~")
                                 .arg(QSysInfo::machineHostName().remove(u'~').remove(u'/'))
                                 .arg(qint64(::getpid()));
  return tag;
}

// True when the file may be removed. A name without a tag has no owner to ask about and counts as
// a leftover.
bool workOfStoppedProgram(const QString& name) {
  static const QRegularExpression tagged(QStringLiteral("~([^~/]*)~(\\d+)~"));
  const QRegularExpressionMatch m = tagged.match(name);
  if (!m.hasMatch()) return true;
  if (m.captured(1) != QSysInfo::machineHostName().remove(u'~').remove(u'/')) return false;  // another machine's
  const qint64 pid = m.captured(2).toLongLong();
  if (pid == qint64(::getpid())) return false;
  // Signal 0 sends nothing and just tests whether the process exists. Only ESRCH means it is gone:
  // a refusal for lack of permission means it is running under another user.
  return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

int removeStalePartials(const QString& folder, const QString& prefix) {
  int removed = 0;
  const QDir dir(folder);
  // An empty prefix would make the pattern ".*", which matches every hidden file in the folder.
  if (prefix.isEmpty() || !dir.exists()) return 0;
  const QStringList names = dir.entryList({QStringLiteral(".") + prefix + u'*'}, QDir::Files | QDir::Hidden);
  for (const QString& name : names)
    if (name.contains(QLatin1String(".zip.")) && workOfStoppedProgram(name) && QFile::remove(dir.filePath(name)))
      ++removed;
  return removed;
}

Code writeArchive(const QString& path, const std::vector<Entry>& entries, const QString& comment,
                  QString* detail, const std::function<void(double)>& progress) {
  const QFileInfo target(path);
  // A name of our own beside the target: a rename then never crosses file systems.
  QString temp;
  {
    // QTemporaryFile reserves a unique name such as ".Datos.zip.~pc1~4120~aBcDeF", the form
    // removeStalePartials looks for: leading dot, ".zip." and tag. With auto-remove off the empty
    // file stays after this block, and ZIP_TRUNCATE below makes libzip start afresh over it.
    QTemporaryFile t(target.absolutePath() + QStringLiteral("/.") + target.fileName() + u'.' + workTag() +
                     QStringLiteral("XXXXXX"));
    t.setAutoRemove(false);
    if (!t.open()) {
      if (detail) *detail = t.errorString();
      return Code::CannotWrite;
    }
    temp = t.fileName();
  }
  auto fail = [&](Code code) {
    QFile::remove(temp);
    return code;
  };

  int err = 0;
  zip_t* z = openArchive(temp, ZIP_CREATE | ZIP_TRUNCATE, &err, detail);
  if (!z) return fail(codeOf(err));
  auto abandon = [&](Code code) {
    if (detail) *detail = textOf(zip_get_error(z));
    zip_discard(z);
    return fail(code);
  };
  // Parts stay open until the archive is closed: their entries are read then.
  std::vector<std::unique_ptr<zip_t, decltype(&zip_discard)>> parts;
  for (const Entry& e : entries) {
    zip_source_t* s = nullptr;
    if (e.compressed) {
      int perr = 0;
      zip_t* p = openToRead(e.source, &perr, detail);
      if (!p) {
        // Not abandon: `detail` already holds the part's own error, and abandon would replace it
        // with that of `z`, which has none.
        zip_discard(z);
        return fail(Code::CannotRead);
      }
      // Stored before the next check, so that each later return releases the part, and does so
      // after `z` has been closed or discarded.
      parts.emplace_back(p, &zip_discard);
      if (zip_get_num_entries(p, 0) != 1) {
        zip_discard(z);
        if (detail) *detail = QStringLiteral("%1 no tiene una sola entrada").arg(e.source);
        return fail(Code::BadStructure);
      }
      // ZIP_FL_COMPRESSED hands over the deflated bytes as they are. The entry takes its name from
      // `e.name` below, not from the one inside the part.
      s = zip_source_zip(z, p, 0, ZIP_FL_COMPRESSED, 0, -1);
    } else {
      s = zip_source_file(z, QFile::encodeName(e.source).constData(), 0, -1);
    }
    if (!s) return abandon(Code::CannotRead);
    const QByteArray name = e.name.toUtf8();
    const zip_int64_t at = zip_file_add(z, name.constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (at < 0) {
      zip_source_free(s);
      return abandon(codeOf(zip_error_code_zip(zip_get_error(z))));
    }
    if (!e.compressed && setCompression(z, zip_uint64_t(at)) < 0) return abandon(Code::Internal);
  }
  // libzip keeps a plain pointer to this copy and calls it during zip_close, so it must live in
  // this scope and not inside the `if`. The 0.01 step limits the calls to about one for each 1% of
  // progress.
  std::function<void(double)> report = progress;
  if (report)
    zip_register_progress_callback_with_state(
        z, 0.01, [](zip_t*, double done, void* state) { (*static_cast<std::function<void(double)>*>(state))(done); },
        nullptr, &report);
  const QByteArray c = comment.toUtf8();
  // The format stores the comment's length in 16 bits. The limit counts UTF-8 bytes, not
  // characters: 70000 bytes are cut to 65535, while the bare cast would wrap to 4464.
  if (zip_set_archive_comment(z, c.constData(), zip_uint16_t(qMin<qsizetype>(c.size(), 65535))) < 0)
    return abandon(Code::Internal);
  if (zip_close(z) < 0) return abandon(codeOf(zip_error_code_zip(zip_get_error(z))));

  // Checked while still under the temporary name, so an archive that fails the test never replaces
  // the existing one.
  if (Code code = verify(temp, entries.size(), detail); code != Code::Ok) return fail(code);
  // rename() replaces an archive of the same name in one step.
  if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
    // errno is read before fail() removes the temporary file, since that call may change it.
    if (detail) *detail = QString::fromLocal8Bit(std::strerror(errno));
    return fail(Code::TempFile);
  }
  return Code::Ok;
}

// The names in archive order. An archive that cannot be opened gives an empty list, the same
// answer as one without entries.
QStringList entryNames(const QString& path) {
  QStringList out;
  int err = 0;
  zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
  if (!z) return out;
  const zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n; ++i) out << QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_GUESS));
  zip_discard(z);
  return out;
}

// Stops at the first failure. Files already extracted stay in the folder, replacing those of the
// same name, and `names` is appended to only for entries read to their end.
Code extractArchive(const QString& path, const QString& folder, QStringList* names, QString* detail) {
  int err = 0;
  zip_t* z = openToRead(path, &err, detail);
  if (!z) return codeOf(err);
  const QDir dir(folder);
  const zip_int64_t n = zip_get_num_entries(z, 0);
  Code code = Code::Ok;
  for (zip_int64_t i = 0; i < n && code == Code::Ok; ++i) {
    const QString name = QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_GUESS));
    // Only plain names: an entry never lands outside the folder.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name == u"." || name == u"..") {
      code = Code::BadStructure;
      if (detail) *detail = QStringLiteral("el archivo contiene un nombre que no es de un archivo de datos: %1").arg(name);
      break;
    }
    zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
    if (!f) {
      code = codeOf(zip_error_code_zip(zip_get_error(z)));
      if (detail) *detail = textOf(zip_get_error(z));
      break;
    }
    QFile out(dir.filePath(name));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      code = Code::CannotWrite;
      if (detail) *detail = out.errorString();
    }
    char buffer[1 << 16];
    zip_int64_t got;
    // `code` is tested first here and below: when the output file could not be opened `got` has no
    // value yet, and control must pass straight to zip_fclose.
    while (code == Code::Ok && (got = zip_fread(f, buffer, sizeof buffer)) > 0)
      if (out.write(buffer, got) != got) {
        code = Code::WriteError;
        if (detail) *detail = out.errorString();
      }
    // A damaged entry shows up at this point: its CRC error, found as the data runs out, becomes
    // TestFailed through codeOf.
    if (code == Code::Ok && got < 0) {
      code = codeOf(zip_error_code_zip(zip_file_get_error(f)));
      if (detail) *detail = textOf(zip_file_get_error(f));
    }
    zip_fclose(f);
    if (code == Code::Ok && names) *names << name;
  }
  zip_discard(z);
  return code;
}

}  // namespace talomir::zip

namespace talomir {

// Ok gives a null string. The switch has no default, so a compiler can warn about a Code left
// without a text; a value outside the list reaches the last return.
QString MensajeErrorZip(zip::Code code) {
  using zip::Code;
  switch (code) {
    case Code::Ok: return {};
    case Code::Reentry: return QStringLiteral("No se pudo volver a ingresar al Zip");
    case Code::UnexpectedEnd: return QStringLiteral("Inesperado final de Fichero Zip");
    case Code::BadStructure: return QStringLiteral("Error en la Estructura del Fichero Zip");
    case Code::NoMemory: return QStringLiteral("No hay suficiente memoria");
    case Code::Internal: return QStringLiteral("Error interno");
    case Code::ListTooLong: return QStringLiteral("La lista de Ficheros es muy larga para dividirlo");
    case Code::BadComment: return QStringLiteral("Formato de comentario invalido");
    case Code::TestFailed: return QStringLiteral("Testeo de Zip (-T) ha fallado o no hay suficiente memoria");
    case Code::Cancelled: return QStringLiteral("Operacion cancelada por usuario");
    case Code::TempFile: return QStringLiteral("Error al usar archivo temporal");
    case Code::ReadError: return QStringLiteral("Error en lectura o en Busqueda");
    case Code::NotPossible: return QStringLiteral("No es posible realizar la operacion");
    case Code::Empty: return QStringLiteral("Fichero Zip vacio");
    case Code::WriteError: return QStringLiteral("Error al escribir el Fichero");
    case Code::CannotWrite: return QStringLiteral("No es posible abrir el Fichero para Escritura");
    case Code::BadParameters: return QStringLiteral("Parametros invalidos");
    case Code::Incomplete: return QStringLiteral("No se puede completar la Operacion");
    case Code::CannotRead: return QStringLiteral("No se puede abrir el Fichero para Lectura");
    case Code::MediaError: return QStringLiteral("Media error... Disco no esta listo, HW r/w error, etc.");
    case Code::BadMultiVolume: return QStringLiteral("Parametro de Multi-Volumen invalido");
    case Code::MultiVolumeMisuse: return QStringLiteral("Uso inapropiado de Multi-Volumen para Fichero Zip");
  }
  return QStringLiteral("Error desconocido");
}

}  // namespace talomir
