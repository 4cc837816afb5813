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
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <atomic>

#include "ui/Procedures.h"
#include "ui/Utilidades.h"
#include "data/Globals.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/Picture.h"
#include "platform/runtime/StdDate.h"
#include "platform/settings/IniFile.h"
#include "platform/store/Maintenance.h"
#include "platform/store/Store.h"
#include "platform/zip/ZipArchive.h"

namespace talomir {

namespace {

const QString kSeccion = QStringLiteral("Respaldo");

// One backup at a time in the whole program.
std::atomic<bool>& zipOcupado() {
  static std::atomic<bool> busy{false};
  return busy;
}

bool destinoUtilizable(const QString& destino) {
  if (destino.isEmpty() || !QFileInfo(destino).isDir()) return false;
  QTemporaryFile probe(QDir(destino).filePath(QStringLiteral(".respaldo-XXXXXX")));
  return probe.open();
}

}  // namespace

QString archivoEstadoRespaldo() { return QDir(QDir::currentPath()).filePath(QStringLiteral("respaldo.ini")); }

ResultadoRespaldo GeneraRespaldo(const QString& destinoArg, const QString& usuario) {
  ResultadoRespaldo r;
  const QString destino = destinoArg.trimmed();
  const QDateTime now = QDateTime::currentDateTime();
  r.archive = QDir(destino).filePath(QStringLiteral("Dorvane-") + now.toString(QStringLiteral("yyyyMMdd-HHmm")) +
                                     QStringLiteral(".zip"));
  if (!destinoUtilizable(destino)) {
    r.code = zip::Code::CannotWrite;
    r.detail = destino.isEmpty() ? QStringLiteral("No se indicó la carpeta de destino.")
                                 : QStringLiteral("La carpeta %1 no existe o no se puede escribir.").arg(destino);
    return r;
  }
  QTemporaryDir copias;
  if (!copias.isValid()) {
    r.code = zip::Code::TempFile;
    r.detail = copias.errorString();
    return r;
  }
  const QDir datos(store::dataFolder());
  std::vector<zip::Entry> entries;
  for (const QString& name : datos.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("ini")) {
      entries.push_back({datos.filePath(name), name});
    } else if (suffix == QLatin1String("tps")) {
      const QString copy = copias.filePath(name);
      QString error;
      if (store::maintenance::snapshot(datos.filePath(name), copy, &error) != store::Err::Ok) {
        r.code = zip::Code::CannotRead;
        r.detail = name + QStringLiteral(": ") + error;
        return r;
      }
      entries.push_back({copy, name});
    }
  }
  QString comment = QStringLiteral("Copia de Seguridad hecha el: ") + now.toString(QStringLiteral("dd/MM/yy")) +
                    QStringLiteral(" a las ") + now.toString(QStringLiteral("HH:mm")) +
                    QStringLiteral(" por el Usuario: ") + usuario.trimmed();
  r.code = zip::writeArchive(r.archive, entries, comment.left(199), &r.detail);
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
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(tabs);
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
  putIni(kSeccion, QStringLiteral("Destino"), destino_->text(), ini);
  if (zipOcupado().exchange(true)) {
    // Another backup is running: the window stays for a later try.
    Message(QStringLiteral("ZIP esta ocupado. Testeo Cancelado!."), QStringLiteral("ZIP Error"), {}, Button::Ok);
    return;
  }
  ResultadoRespaldo r;
  {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    r = GeneraRespaldo(destino_->text(), Globals::instance().NOMBRE_USUARIO_LOGUEADO);
    QApplication::restoreOverrideCursor();
  }
  zipOcupado() = false;
  if (r.code == 0) {
    putIni(kSeccion, QStringLiteral("Dia"), QString::number(todayStd()), ini);
    putIni(kSeccion, QStringLiteral("Hora"), QString::number(clockStd()), ini);
    Message(QStringLiteral("La Copia de Seguridad ha terminado bien."), QStringLiteral("Atencion!"), Icon::Exclamation,
            Button::Ok);
  } else {
    QString text = MensajeErrorZip(r.code);
    if (!r.detail.isEmpty()) text += u'|' + r.detail;
    Message(text, QStringLiteral("ZIP Error"), {}, Button::Ok);
  }
  closeWith(ResponseCompleted);
}

namespace {
const ProcedureRegistration reg(QStringLiteral("Respaldo"),
                                WindowFactory([](Thread& t) -> QWidget* { return new RespaldoWindow(t); }));
}  // namespace

}  // namespace talomir
