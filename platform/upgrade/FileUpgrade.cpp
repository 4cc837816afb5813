#include "platform/upgrade/FileUpgrade.h"

#include <utility>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QUuid>
#include <map>
#include <utility>

#include "platform/store/Conversion.h"
#include "platform/store/FileState.h"
#include "platform/store/NumberTexts.h"
#include "platform/store/ViewIndexes.h"
#include "platform/upgrade/ProfileIni.h"

namespace talomir::fileupg {

namespace {
struct State {
  QHash<QString, long> options;
  std::map<QString, Registration> tables;  // upper-case label -> registration
  QHash<QString, QString> alternates;     // upper-case field name -> alternate
};
State& state() {
  static State s;
  return s;
}

// Files this process found sound, as they stood then: opened again unchanged (the
// same file, not written since), they are not checked again. A window opens a
// dozen related files; checking each one every time cost more than its page.
struct Checked {
  const TableDecl* decl;
  int version;
  bool writable;  // checked with its repairs (a read-only open makes none)
  store::FileState file;
};
QMutex checkedMutex;
QHash<QString, Checked>& checkedFiles() {
  static QHash<QString, Checked> c;
  return c;
}
bool stillChecked(store::Connection& c, const QString& path, const TableDecl& d, bool readOnly) {
  // A connection just taken from the kept ones was looked at as it was handed out.
  const std::optional<store::FileState> now =
      c.takenState ? std::exchange(c.takenState, std::nullopt) : store::fileState(c);
  if (!now) return false;
  QMutexLocker lock(&checkedMutex);
  auto it = checkedFiles().constFind(path);
  return it != checkedFiles().cend() && it->decl == &d && it->version == currentVersion(d) &&
         (it->writable || readOnly) && it->file == *now;
}
void rememberChecked(store::Connection& c, const QString& path, const TableDecl& d, bool readOnly) {
  const std::optional<store::FileState> now = store::fileState(c);
  QMutexLocker lock(&checkedMutex);
  if (now) checkedFiles().insert(path, Checked{&d, currentVersion(d), !readOnly, *now});
  else checkedFiles().remove(path);
}

}  // namespace

long ds_PassHandleForUpgrading() { return 0; }
void ds_SetOption(const QString& option, long value) { state().options.insert(option.toUpper(), value); }
long ds_GetOption(const QString& option) { return state().options.value(option.toUpper(), 0); }
void ds_AddDriver(const QString&, const TableDecl*, long, long* variable) {
  if (variable) *variable = 0;
}
void ds_IgnoreDriver(const QString&, long) {}

long ds_UsingFileEx(const TableDecl&, const QString& prefix, const QString& label, long version, long) {
  state().tables[label.toUpper()] = Registration{prefix, label, version};
  return 0;
}

void ds_AlternateFieldName(const QString& fieldName, const QString& alternate) {
  state().alternates.insert(fieldName.toUpper(), alternate);
}

QString ds_AppName() { return QStringLiteral("Talomir"); }

const Registration* registration(const QString& label) {
  auto it = state().tables.find(label.toUpper());
  return it == state().tables.end() ? nullptr : &it->second;
}

QString alternateName(const QString& fieldName) { return state().alternates.value(fieldName.toUpper()); }

int currentVersion(const TableDecl& d) {
  const Registration* r = registration(d.label);
  return r ? int(r->version) : d.version;
}

void recordBadFile(const QString& path) { profile::writeString(ds_AppName(), QStringLiteral("BadFile"), path); }

store::Err createFile(const TableDecl& d, const QString& path, QString* errorText) {
  if (store::isMemoryFile(path)) {
    std::unique_ptr<store::Connection> c;
    store::Err rc = store::openConnection(path, false, true, c, errorText);
    if (rc != store::Err::Ok) return rc;
    return store::createStructure(*c, d, currentVersion(d), errorText);
  }
  if (QFileInfo::exists(path)) return store::Err::Ok;  // another thread or station created it first
  // Made whole under a name of its own beside it, then put in place only while the
  // name is free: a data file is never seen empty, so an empty one is a damaged one.
  const QString made = QStringLiteral("%1.nuevo-%2").arg(path).arg(QUuid::createUuid().toString(QUuid::Id128));
  store::Err rc;
  {
    std::unique_ptr<store::Connection> c;
    rc = store::openConnection(made, false, true, c, errorText);
    if (rc == store::Err::Ok) rc = store::createStructure(*c, d, currentVersion(d), errorText);
  }
  if (rc == store::Err::Ok && !QFile::rename(made, path) && !QFileInfo::exists(path)) {
    if (errorText) *errorText = QStringLiteral("No se pudo crear el archivo");
    rc = store::Err::AccessDenied;
  }
  QFile::remove(made);
  return rc;
}

store::Err ds_FileOpen(store::StoreSession& session, const TableDecl& d, const QString& path, bool readOnly,
                QString* errorText) {
  // On the server the table is made from the declaration when missing; its
  // structure is checked there.
  if (store::onServer(path)) return session.openOnServer(path, d, currentVersion(d), readOnly, errorText);
  bool fresh = session.connection(path) == nullptr;
  store::Err rc = session.open(path, readOnly, errorText);
  if (rc == store::Err::BadFile) recordBadFile(path);
  if (rc != store::Err::Ok) return rc;
  if (!fresh) return store::Err::Ok;  // checked when this session first opened it
  store::Connection& c = *session.connection(path);
  if (stillChecked(c, path, d, readOnly || c.readOnly())) return store::Err::Ok;
  auto failWith = [&](store::Err code) {
    if (code == store::Err::BadFile) recordBadFile(path);
    session.close(path);
    return code;
  };
  QString err;
  store::StoredStructure st = store::readStructure(c, &err);
  if (!st.present) {
    if (!err.isEmpty()) {
      if (errorText) *errorText = err;
      return failWith(store::Err::BadFile);
    }
    if (!st.empty) {
      if (errorText) *errorText = QStringLiteral("Archivo de datos no válido");
      return failWith(store::Err::BadFile);
    }
    if (!store::isMemoryFile(path)) {  // it lost what it held: never refilled as a new, empty table
      if (errorText) *errorText = QStringLiteral("El archivo está vacío: no contiene ninguna tabla");
      return failWith(store::Err::BadFile);
    }
    if (readOnly) return failWith(store::Err::AccessDenied);
    rc = store::createStructure(c, d, currentVersion(d), errorText);  // a scratch file in memory
    return rc == store::Err::Ok ? rc : failWith(rc);
  }
  int version = currentVersion(d);
  if (st.version != version || st.signature != store::structureSignature(d) || st.label != d.label) {
    if (readOnly || c.readOnly()) return failWith(store::Err::AccessDenied);
    std::vector<QString> alternates;
    for (int f = 0; f < int(d.fields.size()); ++f) alternates.push_back(alternateName(d.qualified(f)));
    rc = store::convertTable(c, d, st, version, alternates, errorText);
    if (rc != store::Err::Ok) return failWith(rc);
  } else if (!readOnly && !c.readOnly() && !store::positionsNeverReused(c, d.label)) {
    // (Read only, it is read as it is: no write can land on a reused position.)
    rc = store::keepPositionsApart(c, d, errorText);
    if (rc != store::Err::Ok) return failWith(rc);
  }
  if (!store::indexesComplete(c, d)) {
    if (errorText) *errorText = QStringLiteral("El archivo índice tiene que ser reconstruido");
    return store::Err::KeysNeedRebuild;  // left open: the caller rebuilds the keys
  }
  // Filter indexes added since the file was made; without them filters only cost more.
  if (!readOnly && !c.readOnly()) {
    // Missing, they only make filters slower: a later open for writing adds them.
    (void)store::ensureViewIndexes(c, d);
    // Codes an older program kept padded ("' 1'") read as the number they hold;
    // a busy file is mended by a later open.
    (void)store::mendNumberTexts(c, d);
  }
  rememberChecked(c, path, d, readOnly || c.readOnly());
  return store::Err::Ok;
}

void resetForTest() {
  state() = State();
  QMutexLocker lock(&checkedMutex);
  checkedFiles().clear();
}

}  // namespace talomir::fileupg
