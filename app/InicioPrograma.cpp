#include "app/InicioPrograma.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMainWindow>
#include <QTextStream>

#include "ui/Evo_Message.h"
#include "ui/Procedures.h"
#include "data/Globals.h"
#include "data/TableRegistry.h"
#include "data/Thread.h"
#include "platform/runtime/Message.h"
#include "platform/settings/ConfigServidor.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/Profile.h"
#include "platform/store/FileNames.h"
#include "platform/store/Location.h"
#include "platform/store/Maintenance.h"
#include "platform/settings/SettingsStore.h"
#include "platform/tables/ErrorReporter.h"
#include "platform/tables/TextTranslator.h"
#include "platform/upgrade/FileUpgrade.h"

namespace talomir {

namespace {

// The upgrade library's registration runs once per process.
bool& tablesRegistered() {
  static bool done = false;
  return done;
}

// The record-file driver's dummy table handed to the upgrade library.
const TableDecl& dummyDriverTable() {
  static const TableDecl d = [] {
    TableDecl t;
    t.label = QStringLiteral("Dummy");
    t.prefix = QStringLiteral("DUM");
    t.fields.push_back(FieldDecl{QStringLiteral("Dummy"), FieldType::Byte, 0, 0, 0});
    return t;
  }();
  return d;
}

const QString kRuntimeVersionLine = QStringLiteral("[Net Kit] Runtime version 6.3");

}  // namespace

const QStringList& InicioPrograma::netSwitches() {
  static const QStringList s{QStringLiteral("/netlog"), QStringLiteral("/netlogerrors"),
                             QStringLiteral("/neterrors"), QStringLiteral("/netall")};
  return s;
}

InicioPrograma::InicioPrograma(QStringList arguments, TraceSink trace)
    : args_(std::move(arguments)), trace_(std::move(trace)) {
  if (!trace_) {
    trace_ = [](const QString& line) { QTextStream(stderr) << line << Qt::endl; };
  }
}

InicioPrograma::~InicioPrograma() = default;

bool InicioPrograma::traceOn() const {
  auto has = [this](const QString& s) {
    return std::any_of(args_.begin(), args_.end(),
                       [&](const QString& a) { return a.compare(s, Qt::CaseInsensitive) == 0; });
  };
  if (has(QStringLiteral("/netnolog"))) return false;
  return std::any_of(netSwitches().begin(), netSwitches().end(), has);
}

void InicioPrograma::writeBanner(bool closing) {
  if (!traceOn()) return;
  trace_(QStringLiteral("[Net Kit] Net Kit Template version 7.31"));
  trace_(kRuntimeVersionLine);
  if (closing) {
    trace_(QStringLiteral("[Net Kit] Closing Down Net Kit (Object) version 7.31"));
  } else {
    trace_(QStringLiteral("[Net Kit] Net Kit Object version 7.31"));
    trace_(QStringLiteral("[Net Kit] Template Chain"));
  }
}

// The store the station chose, before any table opens: a station set to a server
// that does not answer does not start on the data folder's files instead, where
// its work would be apart from the other stations'.
bool InicioPrograma::chooseStore() {
  const AlmacenEstacion almacen = almacenEstacion();
  QString problema;
  if (almacen.tipo == TipoAlmacen::Invalido) {
    problema = QStringLiteral("La configuración del almacén de esta estación no se puede usar:|%1").arg(almacen.problema);
  } else if (almacen.tipo == TipoAlmacen::Servidor) {
    QString causa;
    if (store::serverAnswers(almacen.conexion, &causa)) {
      store::useServer(almacen.conexion);
      return true;
    }
    const ConfigServidor c = leerConfigServidor().config;
    problema = QStringLiteral("No se puede conectar con el servidor de datos %1 (puerto %2, base %3, usuario %4): %5.|"
                              "Revise que el servidor esté encendido y se llegue a él por la red, y la clave con "
                              "\"talomir-estacion clave\".")
                   .arg(c.host)
                   .arg(c.puerto)
                   .arg(c.base, c.usuario, causa);
  } else {
    return true;
  }
  problema += QStringLiteral("|El programa se cierra sin abrir ningún dato.");
  // Also where a start from a terminal or a session log shows it.
  QTextStream(stderr) << QString(problema).replace(u'|', u'\n') << Qt::endl;
  Message(problema, QStringLiteral("Servidor de datos"), Icon::Hand, Button::Ok);
  return false;
}

bool InicioPrograma::StartUp() {
  Globals& g = Globals::instance();
  // 1-2: the shared services.
  errors_ = std::make_unique<ErrorReporter>();
  g.errors = errors_.get();
  translator_ = std::make_unique<TextTranslator>();
  translator_->Init();
  g.translator = translator_.get();
  settings_ = std::make_unique<SettingsStore>();
  settings_->Setup(QStringLiteral("TALOMIR.INI"), 0, 0);
  g.settings = settings_.get();
  // 3: the main thread's data layer.
  mainThread_ = std::make_unique<Thread>();
  // 4: the networking kit's banner.
  writeBanner(false);
  // 5-6: icon and localisation. Messages are drawn by our own message window from
  // here on, so even the maintenance window of step 9 speaks Spanish.
  if (qApp) QApplication::setWindowIcon(QIcon(QStringLiteral("sistema.ico")));
  installEvoMessage();
  checkDamagedIni(settings_->fileName());
  if (!chooseStore()) return false;
  // 7-8: the upgrade library and the tables.
  fileupg::ds_PassHandleForUpgrading();
  registerTables();
  // Work files that a backup or repair stopped half-way left behind.
  Procedures::call(QStringLiteral("LimpiaRestosRespaldo"), *mainThread_);
  store::maintenance::removeStaleWork(store::dataFolder());
  // 9: a file the previous run could not open or convert.
  checkBadFile();
  // 10: font globals.
  g.FontNameSetting.clear();
  g.FontSizeSetting = g.FontColorSetting = g.FontStyleSetting = g.FontCharsetSetting = -1;
  g.FontSettingsFlags = 3;
  g.FontSettingsFile.clear();
  g.FontSettingsSection = QStringLiteral("AnyFont");
  return true;
}

void InicioPrograma::registerTables() {
  if (tablesRegistered()) return;
  tablesRegistered() = true;
  using namespace fileupg;
  ds_SetOption(QStringLiteral("silentupgrading"), 1);
  ds_SetOption(QStringLiteral("BadFile"), 1);
  long driverVariable = 0;
  ds_AddDriver(QStringLiteral("Rec"), &dummyDriverTable(), 1, &driverVariable);
  ds_IgnoreDriver(QStringLiteral("AllFiles"), 1);
  ds_SetOption(QStringLiteral("SPCreate"), 1);
  for (const TableDecl* t : declaredTables()) {
    ds_UsingFileEx(*t, t->prefix, t->label, t->version, 0);
    if (!t->viewOf.isEmpty()) {
      // A second view maps its memo and every field onto the table it views.
      const TableDecl* viewed = tableDecl(t->viewOf);
      if (!viewed) continue;
      const QString memo = t->hasMemo() ? t->memoName : QStringLiteral("Notas");
      ds_AlternateFieldName(t->prefix + u':' + memo, viewed->prefix + u':' + memo);
      for (const FieldDecl& f : t->fields)
        ds_AlternateFieldName(t->prefix + u':' + f.name, viewed->prefix + u':' + f.name);
      ds_AlternateFieldName(t->prefix + u':' + memo, memo);
    } else if (t->hasMemo()) {
      ds_AlternateFieldName(t->prefix + u':' + t->memoName, t->memoName);
    }
  }
}

void InicioPrograma::checkBadFile() {
  const QString bad = getProfileString(fileupg::ds_AppName(), QStringLiteral("BadFile"), QString());
  if (bad.trimmed().isEmpty()) return;
  // The entry is kept in the profile, but names a file of the folder it was met in:
  // a start in another data folder leaves it for a start in that one.
  const QFileInfo file(bad.trimmed());
  const QString datos = store::dataFolder().isEmpty() ? QDir::currentPath() : store::dataFolder();
  if (file.isAbsolute() && QFileInfo(file.absolutePath()).canonicalFilePath() != QFileInfo(datos).canonicalFilePath())
    return;
  // The maintenance window clears the entry; the start-up goes on whatever it did.
  Procedures::call(QStringLiteral("RuntimeFileManager"), *mainThread_);
}

void InicioPrograma::ShutDown() {
  // The networking kit's callback window does not exist here: nothing to close.
  writeBanner(true);
  Globals& g = Globals::instance();
  if (settings_) settings_->Release();
  g.settings = nullptr;
  mainThread_.reset();
  if (translator_) translator_->Kill();
  g.translator = nullptr;
  translator_.reset();
}

int InicioPrograma::Run() {
  if (!StartUp()) {
    ShutDown();
    return 1;
  }
  if (!Procedures::call(QStringLiteral("Principal"), *mainThread_)) {
    // Until the frame exists: a bare main window.
    QMainWindow bare;
    bare.setWindowTitle(QStringLiteral("Talomir"));
    bare.setAttribute(Qt::WA_DeleteOnClose, false);
    bare.show();
    qApp->exec();
  }
  ShutDown();
  return 0;
}

}  // namespace talomir
