#include "tools/Respaldo.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QProgressBar>
#include <QCloseEvent>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QStorageInfo>
#include <algorithm>
#include <QVBoxLayout>
#include <atomic>

#include "ui/Procedures.h"
#include "ui/Utilidades.h"
#include "data/Globals.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/Picture.h"
#include "platform/runtime/StdDate.h"
#include "platform/settings/IniFile.h"
#include "platform/store/Maintenance.h"
#include "platform/store/Store.h"
#include "platform/zip/ZipArchive.h"
#include "tools/TrabajoDeFondo.h"

namespace talomir {

namespace {

const QString kSeccion = QStringLiteral("Respaldo");
const QString kPrefijoArchivo = QStringLiteral("Dorvane-");
const QString kCarpetaCopias = QStringLiteral("talomir-respaldo");
constexpr long long kMargen = 1 << 20;  // room left over besides the copies

// One backup at a time in the whole program.
std::atomic<bool>& zipOcupado() {
  static std::atomic<bool> busy{false};
  return busy;
}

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

// A backup's "Destino", "Dia" and "Hora" into a respaldo.ini; false when the file
// would not take them all.
bool anotaRespaldo(const QString& ini, const QString& destino, long long dia, long long hora) {
  IniFile f(ini);
  return f.setValue(kSeccion, QStringLiteral("Destino"), destino) &&
         f.setValue(kSeccion, QStringLiteral("Dia"), QString::number(dia)) &&
         f.setValue(kSeccion, QStringLiteral("Hora"), QString::number(hora));
}

}  // namespace

QString archivoEstadoRespaldo() { return QDir(QDir::currentPath()).filePath(QStringLiteral("respaldo.ini")); }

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

bool DestinoDentroDeDatos(const QString& destino) {
  const QString d = QFileInfo(destino.trimmed()).canonicalFilePath();
  const QString datos = QFileInfo(store::dataFolder().isEmpty() ? QDir::currentPath() : store::dataFolder()).canonicalFilePath();
  if (d.isEmpty() || datos.isEmpty()) return false;
  return d == datos || d.startsWith(datos + u'/');
}

namespace {
ResultadoRespaldo copiaYComprime(const QString& destinoArg, const QString& usuario, const ProgresoRespaldo& progreso) {
  ResultadoRespaldo r;
  const QString destino = destinoArg.trimmed();
  const QDateTime now = Clock::now();
  r.dia = todayStd();
  r.hora = clockStd();
  r.archive = QDir(destino).filePath(kPrefijoArchivo + now.toString(QStringLiteral("yyyyMMdd-HHmm")) + QStringLiteral(".zip"));
  if (!destinoUtilizable(destino)) {
    r.codigo = zip::Code::CannotWrite;
    r.detail = destino.isEmpty() ? QStringLiteral("No se indicó la carpeta de destino.")
                                 : QStringLiteral("La carpeta %1 no existe o no se puede escribir.").arg(destino);
    return r;
  }
  LimpiaRestosRespaldo(destino);
  const QDir datos(store::dataFolder());
  std::vector<store::maintenance::FileCopy> copias;
  std::vector<zip::Entry> entries;
  QString estado;  // the folder's respaldo.ini, by its name on disk
  long long bytes = 0;
  for (const QString& name : datos.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (name.compare(QLatin1String("respaldo.ini"), Qt::CaseInsensitive) == 0) {
      estado = name;
    } else if (suffix == QLatin1String("ini")) {
      entries.push_back({datos.filePath(name), name});
    } else if (suffix == QLatin1String("tps")) {
      copias.push_back({datos.filePath(name), name, false, {}});
      bytes += QFileInfo(datos.filePath(name)).size();
    }
  }
  // The copies go to the system's temporary folder: there must be room for all.
  const long long libre = lugarLibre(QDir::tempPath());
  if (libre >= 0 && libre < bytes + kMargen) {
    r.codigo = zip::Code::TempFile;
    r.detail = QStringLiteral("No hay lugar en %1 para copiar los datos: hacen falta %2 MB y quedan %3 MB libres. "
                              "Libere lugar y vuelva a intentar.")
                   .arg(QDir::toNativeSeparators(QDir::tempPath()), megas(bytes + kMargen), megas(libre));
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
  if (store::maintenance::snapshotTogether(copias, &error, [&](long long done, long long) { avance(done); }) !=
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
      (r.danados.isEmpty() && !anotaRespaldo(ini, destinoArg, r.dia, r.hora))) {
    r.codigo = zip::Code::TempFile;
    r.detail = QStringLiteral("No se pudo escribir %1 en %2.")
                   .arg(QFileInfo(ini).fileName(), QDir::toNativeSeparators(carpeta.path()));
    return r;
  }
  if (QFileInfo::exists(ini)) entries.push_back({ini, QFileInfo(ini).fileName()});
  std::sort(entries.begin(), entries.end(), [](const zip::Entry& a, const zip::Entry& b) { return a.name < b.name; });

  QString comment = QStringLiteral("Copia de Seguridad hecha el: ") + now.toString(QStringLiteral("dd/MM/yy")) +
                    QStringLiteral(" a las ") + now.toString(QStringLiteral("HH:mm")) +
                    QStringLiteral(" por el Usuario: ") + usuario.trimmed();
  r.codigo = zip::writeArchive(r.archive, entries, comment.left(199), &r.detail,
                             [&](double done) { avance(bytes + (long long)(done * double(bytes))); });
  return r;
}
}  // namespace

ResultadoRespaldo GeneraRespaldo(const QString& destino, const QString& usuario, const ProgresoRespaldo& progreso) {
  ResultadoRespaldo r = copiaYComprime(destino, usuario, progreso);
  if (r.codigo != zip::Code::Ok)
    r.fallar(MensajeErrorZip(r.codigo) + (r.detail.isEmpty() ? QString() : u'|' + r.detail), r.codigo);
  return r;
}

RespaldoWindow::RespaldoWindow(Thread&, QWidget* parent) : ToolWindow(parent) {
  setObjectName(QStringLiteral("Respaldo"));
  setWindowTitle(QStringLiteral("Respaldo de los datos del Sistema"));
  QFont f(QStringLiteral("MS Sans Serif"));
  f.setPointSize(font().pointSize());
  setFont(f);

  auto* tabs = new QTabWidget(this);
  auto* general = new QWidget;
  tabs->addTab(general, QStringLiteral("General"));
  auto* prompt = new QLabel(QStringLiteral("Camino Para Respaldo:"), general);
  prompt->setObjectName(QStringLiteral("CAMINOPARARESPALDO:PROMPT"));
  destino_ = new QLineEdit(general);
  destino_->setObjectName(QStringLiteral("CAMINOPARARESPALDO"));
  destino_->setMaxLength(255);
  destino_->setToolTip(QStringLiteral("Camino a la Unidad / Directorio donde se hará el respaldo"));
  prompt->setBuddy(destino_);
  lookup_ = new QPushButton(QStringLiteral("..."), general);
  lookup_->setObjectName(QStringLiteral("LOOKUPFILE"));
  auto* aviso = new QLabel(QStringLiteral("Recuerde realizar diariamente el respaldo de la información de su sistema."), general);
  aviso->setObjectName(QStringLiteral("PROMPT2"));
  auto* ultimo = new QLabel(QStringLiteral("Último Respaldo realizado:"), general);
  ultimo->setObjectName(QStringLiteral("PROMPT2:3"));
  fecha_ = new QLabel(general);
  fecha_->setObjectName(QStringLiteral("FECHA"));
  hora_ = new QLabel(general);
  hora_->setObjectName(QStringLiteral("HORA"));
  auto* consejo = new QLabel(QStringLiteral("Se recomienda realizarlo en un Pendrive, u otro dispositivo externo"), general);
  consejo->setObjectName(QStringLiteral("PROMPT2:2"));

  auto* grid = new QGridLayout(general);
  grid->addWidget(prompt, 0, 0);
  grid->addWidget(destino_, 0, 1, 1, 3);
  grid->addWidget(lookup_, 0, 4);
  grid->addWidget(aviso, 1, 0, 1, 5);
  grid->addWidget(ultimo, 2, 0);
  grid->addWidget(fecha_, 2, 1);
  grid->addWidget(hora_, 2, 2);
  grid->addWidget(consejo, 3, 0, 1, 5);

  ok_ = new QPushButton(QStringLiteral("&OK"), this);
  ok_->setObjectName(QStringLiteral("OKBUTTON"));
  cancel_ = new QPushButton(QStringLiteral("&Cancelar"), this);
  cancel_->setObjectName(QStringLiteral("CANCELBUTTON"));
  AddCloseButton(cancel_, ResponseCancelled);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  progreso_ = new QProgressBar(this);
  progreso_->setObjectName(QStringLiteral("PROGRESO"));
  progreso_->setRange(0, 100);
  progreso_->hide();
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(tabs);
  lay->addWidget(progreso_);
  lay->addLayout(buttons);
}

int RespaldoWindow::Setup() {
  if (int r = ToolWindow::Setup(); r != ResultOk) return r;
  const QString ini = archivoEstadoRespaldo();
  destino_->setText(getIni(kSeccion, QStringLiteral("Destino"), {}, ini));
  fecha_->setText(formatPicture(u"@d17", getIni(kSeccion, QStringLiteral("Dia"), QStringLiteral("0"), ini).toLongLong()));
  hora_->setText(formatPicture(u"@t7", getIni(kSeccion, QStringLiteral("Hora"), QStringLiteral("0"), ini).toLongLong()));
  return ResultOk;
}

int RespaldoWindow::HandleAccepted(QWidget* control) {
  if (control == ok_) {
    GeneraArchivoRespaldo();
    return ResultHandled;
  }
  if (control == lookup_) {
    ElegirCarpeta();
    return ResultHandled;
  }
  return ToolWindow::HandleAccepted(control);
}

void RespaldoWindow::ElegirCarpeta() {
  // The data folder stays the current folder whatever the dialog does.
  const QString actual = QDir::currentPath();
  const QString elegido = QFileDialog::getExistingDirectory(this, QStringLiteral("Camino para el Respaldo"), destino_->text());
  QDir::setCurrent(actual);
  destino_->setText(QDir::toNativeSeparators(elegido));
}

void RespaldoWindow::GeneraArchivoRespaldo() {
  const QString ini = archivoEstadoRespaldo();
  // A copy beside the data goes with them when the disk fails or the machine is lost.
  if (DestinoDentroDeDatos(destino_->text()) &&
      Message(QStringLiteral("La carpeta de destino está dentro de la carpeta de los datos.|Una copia guardada junto a "
                             "los datos se pierde con ellos (un disco que se rompe, un robo, un virus).|"
                             "¿Desea hacer el respaldo en esa carpeta de todos modos?"),
              QStringLiteral("Respaldo de Datos"), Icon::Question, Button::Yes | Button::No, Button::No) != Button::Yes)
    return;
  if (zipOcupado().exchange(true)) {
    // Another backup is running: the window stays for a later try.
    Message(QStringLiteral("ZIP esta ocupado. Testeo Cancelado!."), QStringLiteral("ZIP Error"), {}, Button::Ok);
    return;
  }
  ResultadoRespaldo r;
  {
    // The copy and the compression run off the window's thread; the window shows
    // how far they came and keeps answering.
    ocupado_ = true;
    for (QWidget* w : std::initializer_list<QWidget*>{destino_, lookup_, ok_, cancel_}) w->setEnabled(false);
    progreso_->setValue(0);
    progreso_->show();
    const QString destino = destino_->text();
    const QString usuario = Globals::instance().NOMBRE_USUARIO_LOGUEADO;
    TrabajoDeFondo([&](const Avance& avance) { r = GeneraRespaldo(destino, usuario, avance); },
                   [this](long long done, long long total) {
                     if (total > 0) progreso_->setValue(int(done * 100 / total));
                   });
    ocupado_ = false;
    for (QWidget* w : std::initializer_list<QWidget*>{destino_, lookup_, ok_, cancel_}) w->setEnabled(true);
  }
  zipOcupado() = false;
  if (r.bueno()) {
    // Only a backup that was made and holds sound files is the last good one,
    // and only a destination that took one is remembered.
    if (anotaRespaldo(ini, destino_->text(), r.dia, r.hora))
      Message(QStringLiteral("La Copia de Seguridad ha terminado bien."), QStringLiteral("Atencion!"),
              Icon::Exclamation, Button::Ok);
    else  // the archive is sound, but the reminder reads only respaldo.ini
      Message(QStringLiteral("La Copia de Seguridad se hizo en %1, pero no se pudo anotar en %2.|El sistema no sabrá "
                             "que se hizo: seguirá avisando que falta el respaldo y no recordará la carpeta. "
                             "Revise que ese archivo se pueda escribir.")
                  .arg(QDir::toNativeSeparators(r.archive), QDir::toNativeSeparators(ini)),
              QStringLiteral("Atencion!"), Icon::Hand, Button::Ok);
  } else if (r.ok) {
    QStringList lineas;
    for (const QString& d : r.danados)
      lineas << d + (r.crudos.contains(d) ? QStringLiteral(" (se copió tal como está en el disco)") : QString());
    Message(QStringLiteral("La Copia de Seguridad no terminó bien: estos archivos de datos están dañados:|") +
                lineas.join(u'|') +
                QStringLiteral("|El archivo %1 se guardó con ellos tal como están, pero no cuenta como último "
                               "respaldo. Use el Administrador de Archivos (\"&Arreglar\") para repararlos y haga el "
                               "respaldo de nuevo.")
                    .arg(QFileInfo(r.archive).fileName()),
            QStringLiteral("Atencion!"), Icon::Hand, Button::Ok);
  } else {
    muestraFallo(r, QStringLiteral("ZIP Error"), {});
  }
  closeWith(ResponseCompleted);
}

void RespaldoWindow::closeEvent(QCloseEvent* event) {
  if (ocupado_) {
    event->ignore();  // the backup ends first
    return;
  }
  ToolWindow::closeEvent(event);
}

namespace {
const ProcedureRegistration reg(QStringLiteral("Respaldo"),
                                WindowFactory([](Thread& t) -> QWidget* { return new RespaldoWindow(t); }));
// The start-up's clean-up of what an interrupted backup left, in the system's
// temporary folder and in the destination kept in respaldo.ini.
const ProcedureRegistration limpieza(QStringLiteral("LimpiaRestosRespaldo"), ProcessFn([](Thread&) {
  LimpiaRestosRespaldo(getIni(kSeccion, QStringLiteral("Destino"), {}, archivoEstadoRespaldo()));
}));
}  // namespace

}  // namespace talomir
