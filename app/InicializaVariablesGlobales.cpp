#include "app/InicializaVariablesGlobales.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "data/Globals.h"
#include "platform/runtime/Decimal.h"
#include "platform/runtime/Environment.h"
#include "platform/runtime/StdDate.h"
#include "platform/runtime/Message.h"
#include "platform/settings/IniFile.h"
#include "platform/store/Location.h"
#include "platform/store/Record.h"
#include "data/TableRegistry.h"

#include "platform/tables/ErrorReporter.h"
#include "platform/tables/TableManager.h"
#include "platform/tables/Transaction.h"
#include "platform/zip/ZipArchive.h"

namespace talomir {

namespace {

std::unique_ptr<QTemporaryDir>& carpetaTemporal() {
  static std::unique_ptr<QTemporaryDir> dir;
  return dir;
}

// A missing key gives the default; text that is no number reads as 0.
long long leeNumero(const IniFile& ini, const QString& section, const QString& key, long long missing) {
  auto text = ini.value(section, key);
  if (!text) return missing;
  bool ok = false;
  long long v = text->trimmed().toLongLong(&ok);
  return ok ? v : 0;
}

// False when the file could not take them (they still hold for this run).
bool escribePrimeraVez(IniFile& ini) {
  const char* const valores[][3] = {
      {"Comprobantes", "CatIVAArtics", "6"},          {"Usuario", "Usuario", "SU EMPRESA"},
      {"DatosUsuario", "1Linea", "Su Dirección"},     {"DatosUsuario", "2Linea", "Su Localidad"},
      {"DatosUsuario", "3Linea", "Sus Telefonos"},    {"DatosUsuario", "4Linea", "Su email"},
      {"DatosUsuario", "5Linea", "Su info adicional"}, {"Login", "Login", "0"},
      {"Setup", "SetupInicial", "1"},                 {"Articulos", "ModoEdicion", "1"},
      {"Precios", "ListaBase", "1"}};
  bool escritos = true;
  for (const auto& v : valores)
    escritos = ini.setValue(QString::fromUtf8(v[0]), QString::fromUtf8(v[1]), QString::fromUtf8(v[2])) && escritos;
  return escritos;
}

void cargaParametros(const IniFile& ini) {
  Globals& g = Globals::instance();
  g.LOGINREQUERIDO = int(leeNumero(ini, "Login", "Login", 0) & 0xFF);
  if (g.LOGINREQUERIDO == 0) {
    // Without a login everybody works as the administrator, with a blank name.
    g.COD_USUARIO_LOGUEADO = 0;
    g.NIVEL_ACCESO_USUARIO = Globals::NivelAdministrador;
    g.NOMBRE_USUARIO_LOGUEADO.clear();
  } else {
    // Nobody until the login window sets them.
    g.COD_USUARIO_LOGUEADO = 0;
    g.NIVEL_ACCESO_USUARIO = Globals::NivelMinimo;
    g.NOMBRE_USUARIO_LOGUEADO.clear();
  }
  g.COD_IVA_ARTICS_DEFECTO = int(leeNumero(ini, "Comprobantes", "CatIVAArtics", 0) & 0xFFFF);
  g.USUARIOSISTEMA = ini.value("Usuario", "Usuario", "SU EMPRESA").left(80);
  g.LINEA1 = ini.value("DatosUsuario", "1Linea", QStringLiteral("Su Dirección")).left(60);
  g.LINEA2 = ini.value("DatosUsuario", "2Linea", "Su Localidad").left(60);
  g.LINEA3 = ini.value("DatosUsuario", "3Linea", "Sus Telefonos").left(60);
  g.LINEA4 = ini.value("DatosUsuario", "4Linea", "Su email").left(60);
  g.LINEA5 = ini.value("DatosUsuario", "5Linea", "Su info adicional").left(60);
  Decimal margen;
  if (auto text = ini.value("Articulos", "Margen")) {
    auto d = Decimal::parse(*text);
    if (d && d->fits(7, 3)) margen = d->rounded(3);
  }
  g.MARGENPREDETERMINADO = margen.toString(3);
  g.MODALIDADEDICIONPRECIOS = int(leeNumero(ini, "Articulos", "ModoEdicion", 0) & 0xFF);
  g.COD_LISTA_BASE = int(leeNumero(ini, "Precios", "ListaBase", 1) & 0xFFFF);
}

}  // namespace

bool ExisteArchivoDatos(const QString& name) { return store::dataFileKept(name); }

void PreparaArchivoParametros() {
  Globals& g = Globals::instance();
  g.ARCHIVO_PARAMETROS = QDir::current().absoluteFilePath("morvek.ini");
  g.SIN_CONFIGURACION_INICIAL = IniFile(g.ARCHIVO_PARAMETROS).exists() ? 0 : 1;
}

int ContadorDiario(const QString& archivoParametros, int today) {
  // Two instances started together must not read the same counter.
  QLockFile lock(archivoParametros + ".lock");
  lock.setStaleLockTime(30000);
  bool locked = lock.tryLock(10000);
  IniFile ini(archivoParametros);
  long long fecha = leeNumero(ini, "Control", "Fecha", today);
  long long contador = fecha == today ? leeNumero(ini, "Control", "Contador", 1) : 0;
  int counter = int((contador + 1) & 0xFFFF);  // USHORT
  // The counter only names this run's scratch file, inside a folder of the run's
  // own: a count that could not be kept costs nothing.
  (void)(ini.setValue("Control", "Contador", QString::number(counter)) &&
         ini.setValue("Control", "Fecha", QString::number(today)));
  if (locked) lock.unlock();
  return counter;
}

QString ArchivoTemporalEdicionPrecios(int today, int counter) {
  auto& dir = carpetaTemporal();
  QString temp = expandEnvironmentStrings("%TEMP%").trimmed();
  if (temp.isEmpty() || !QFileInfo(temp).isDir()) temp = QDir::tempPath();
  // The folder carries this run's tag, so a later start removes what a killed run left.
  const QString prefijo = QStringLiteral("talomir-");
  const QDir carpeta(temp);
  for (const QString& name : carpeta.entryList({prefijo + QStringLiteral("~*")}, QDir::Dirs | QDir::Hidden))
    if (zip::workOfStoppedProgram(name)) QDir(carpeta.filePath(name)).removeRecursively();
  dir = std::make_unique<QTemporaryDir>(carpeta.filePath(prefijo + zip::workTag() + QStringLiteral("XXXXXX")));
  if (!dir->isValid()) dir = std::make_unique<QTemporaryDir>();
  QString name = QStringLiteral("TalmoTmpELPr%1%2.tps").arg(today).arg(counter, 6, 10, QLatin1Char('0'));
  return QDir(dir->path()).filePath(name);
}

void LiberaCarpetaTemporal() { carpetaTemporal().reset(); }

bool SiembraTabla(const QString& label, int rows, const std::function<void(int row, Record&)>& fill) {
  const TableDecl* decl = tableDecl(label);
  if (!decl) return false;
  ErrorReporter* errors = Globals::instance().errors ? Globals::instance().errors : &ErrorReporter::shared();
  store::StoreSession session;
  Record record(*decl);
  TableManager manager(*decl, session);
  manager.Setup(&record, errors);
  if (manager.Open() != TableResult::Ok) return false;  // the reporter has told the user
  const QString path = manager.filePath();
  QString failure;
  {
    Transaction tx(session);
    if (tx.begin({path}) != store::Err::Ok) {
      failure = tx.errorText();
    } else {
      for (int row = 0; row < rows && failure.isEmpty(); ++row) {
        record.clear();
        fill(row, record);
        if (manager.TryInsert() != TableResult::Ok)
          failure = manager.lastErrorText().isEmpty() ? QStringLiteral("Error %1").arg(store::code(manager.lastError()))
                                                       : manager.lastErrorText();
      }
      if (failure.isEmpty() && tx.commit() != store::Err::Ok) failure = tx.errorText();
    }
  }  // rolled back unless committed
  manager.Release();
  if (failure.isEmpty()) return true;
  // No half-filled file: without it the seed runs again at the next start.
  store::removeDataFile(path);
  Message(QStringLiteral("No se pudieron crear los datos iniciales del archivo %1.|%2|"
                         "Se intentará nuevamente al próximo inicio del sistema.")
              .arg(decl->fileName, failure),
          QStringLiteral("Configuración Inicial del Software"), Icon::Hand, Button::Ok);
  return false;
}

void InicializaVariablesGlobales() {
  Globals& g = Globals::instance();
  if (g.ARCHIVO_PARAMETROS.isEmpty()) PreparaArchivoParametros();
  // Before anything reads it or writes the run counter back into it.
  checkDamagedIni(g.ARCHIVO_PARAMETROS);

  if (!ExisteArchivoDatos("CatIVA.TPS")) AltaCategoriasIVA();
  if (!ExisteArchivoDatos("ConMStk.tps")) AltaConcMovStock();
  if (!ExisteArchivoDatos("Listas.tps")) AltaListaPrecios();

  // 3: the price lists are opened until step 7. Opening the first file of the
  // folder runs its crash clean-up (hot journals, reservations, super-journals)
  // now, before the frame, rather than at the first window.
  const TableDecl* listas = tableDecl(QStringLiteral("ListasPrecios"));
  store::StoreSession session;
  std::optional<Record> listasRecord;
  std::optional<TableManager> listasManager;
  if (listas) {
    listasRecord.emplace(*listas);
    listasManager.emplace(*listas, session);
    listasManager->Setup(&*listasRecord, g.errors ? g.errors : &ErrorReporter::shared());
    // Opened for its crash clean-up only: a file that cannot open has said so, and
    // the window that needs it says so again.
    (void)listasManager->Open();
  }

  IniFile ini(g.ARCHIVO_PARAMETROS);
  if (g.SIN_CONFIGURACION_INICIAL == 1 && !escribePrimeraVez(ini))
    Message(QStringLiteral("No se pudo escribir la configuración inicial en %1.|Revise que la carpeta de los datos "
                           "se pueda escribir: hasta entonces cada inicio volverá a empezar la configuración.")
                .arg(QDir::toNativeSeparators(g.ARCHIVO_PARAMETROS)),
            QStringLiteral("Configuración Inicial del Software"), Icon::Exclamation, Button::Ok);
  cargaParametros(ini);

  const int today = todayStd();
  const int counter = ContadorDiario(g.ARCHIVO_PARAMETROS, today);
  g.ARCHIVO_TMP_EDICION_PRECIOS = ArchivoTemporalEdicionPrecios(today, counter);

  // 7.
  if (listasManager) listasManager->Close();
}

}  // namespace talomir
