/*
 * Lets the user choose a destination and makes a backup of the data folder there, off the window's
 * thread. Setup fills the window from the state file, and OK asks about a destination inside the
 * data, claims a program-wide flag, runs the backup with a progress bar and then reports one of
 * three results: good, made with damaged files, or failed. Only a good result is written back to
 * the state file. While the work runs, ocupado_ and the disabled controls keep the window from
 * being closed or started again. A second registered procedure clears what an interrupted backup
 * left.
 */
#include "tools/Respaldo.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <atomic>

#include "ui/Procedures.h"
#include "data/Globals.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/Picture.h"
#include "platform/store/Store.h"
#include "rules/tools/EstadoRespaldo.h"
#include "rules/tools/Respaldo.h"
#include "tools/TrabajoDeFondo.h"

namespace talomir {

namespace {
// One backup at a time in the whole program.
std::atomic<bool>& zipOcupado() {
  // The flag is a local static, created on first use and shared by every window of this process;
  // another running copy of the program has its own.
  static std::atomic<bool> busy{false};
  return busy;
}
}  // namespace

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
  // Cancelar closes through the base class with ResponseCancelled, so HandleAccepted has no case
  // for it.
  AddCloseButton(cancel_, ResponseCancelled);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  progreso_ = new QProgressBar(this);
  progreso_->setObjectName(QStringLiteral("PROGRESO"));
  progreso_->setRange(0, 100);
  // The bar takes part in the layout from the start but stays hidden until a backup begins.
  progreso_->hide();
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(tabs);
  lay->addWidget(progreso_);
  lay->addLayout(buttons);
}

WindowResult RespaldoWindow::Setup() {
  // The base window is set up first, and any result other than Ok is passed on before the state
  // file is read.
  if (WindowResult r = ToolWindow::Setup(); r != WindowResult::Ok) return r;
  const EstadoRespaldo ultimo = LeeEstadoRespaldo(archivoEstadoRespaldo(store::dataFolder()));
  destino_->setText(ultimo.destino);
  fecha_->setText(formatPicture(u"@d17", ultimo.dia));
  hora_->setText(formatPicture(u"@t7", ultimo.hora));
  return WindowResult::Ok;
}

WindowResult RespaldoWindow::HandleAccepted(QWidget* control) {
  if (control == ok_) {
    GeneraArchivoRespaldo();
    return WindowResult::Handled;
  }
  if (control == lookup_) {
    ElegirCarpeta();
    return WindowResult::Handled;
  }
  return ToolWindow::HandleAccepted(control);
}

void RespaldoWindow::ElegirCarpeta() {
  // The data folder stays the current folder whatever the dialog does.
  const QString actual = QDir::currentPath();
  // The dialog opens at the folder now in the entry, which may have been typed by hand.
  const QString elegido = QFileDialog::getExistingDirectory(this, QStringLiteral("Camino para el Respaldo"), destino_->text());
  QDir::setCurrent(actual);
  destino_->setText(QDir::toNativeSeparators(elegido));
}

// The two early returns, a No to the question and a flag already taken, leave the window open with
// nothing changed. Past them the window closes at the end whatever the backup's result.
void RespaldoWindow::GeneraArchivoRespaldo() {
  const QString ini = archivoEstadoRespaldo(store::dataFolder());
  // A copy beside the data goes with them when the disk fails or the machine is lost.
  if (DestinoDentroDeDatos(destino_->text(), store::dataFolder()) &&
      Message(QStringLiteral("La carpeta de destino está dentro de la carpeta de los datos.|Una copia guardada junto a "
                             "los datos se pierde con ellos (un disco que se rompe, un robo, un virus).|"
                             "¿Desea hacer el respaldo en esa carpeta de todos modos?"),
              QStringLiteral("Respaldo de Datos"), Icon::Question, Button::Yes | Button::No, Button::No) != Button::Yes)
    return;
  // exchange sets the flag and returns its old value in one step, so two callers cannot both find
  // it free. When it was already true it belongs to the other backup, so this return must not
  // clear it. The question about the folder comes earlier, so answering No leaves nothing to
  // release.
  if (zipOcupado().exchange(true)) {
    // Another backup is running: the window stays for a later try.
    Message(QStringLiteral("ZIP esta ocupado. Testeo Cancelado!."), QStringLiteral("ZIP Error"), {}, Button::Ok);
    return;
  }
  // Declared outside the block because the background work fills it by reference and the reports
  // below read it.
  ResultadoRespaldo r;
  {
    // The copy and the compression run off the window's thread; the window shows
    // how far they came and keeps answering.
    ocupado_ = true;
    // The window goes on handling events during the copy, so without this a second click on OK
    // would enter this method again and the destination could change under the run.
    for (QWidget* w : std::initializer_list<QWidget*>{destino_, lookup_, ok_, cancel_}) w->setEnabled(false);
    progreso_->setValue(0);
    progreso_->show();
    // Everything the work needs is gathered here on the window's thread, so the work itself
    // touches no widget.
    const PedidoRespaldo pedido{store::dataFolder(), destino_->text(), Globals::instance().NOMBRE_USUARIO_LOGUEADO,
                                Clock::now()};
    // Both r and pedido are captured by reference, so this call must not return before the work
    // has ended; the lines after it rely on that as well.
    TrabajoDeFondo([&](const Avance& avance) { r = GeneraRespaldo(pedido, avance); },
                   [this](long long done, long long total) {
                     // The product is formed in long long before the division, so large byte
                     // counts keep their precision: 300 of 1200 gives 30000 / 1200 = 25. A total
                     // of 0 is skipped, as it would divide by zero.
                     if (total > 0) progreso_->setValue(int(done * 100 / total));
                   });
    ocupado_ = false;
    for (QWidget* w : std::initializer_list<QWidget*>{destino_, lookup_, ok_, cancel_}) w->setEnabled(true);
  }
  // Released before the result is shown, so a message left open does not hold up another backup.
  zipOcupado() = false;
  if (r.bueno()) {
    // Only a backup that was made and holds sound files is the last good one,
    // and only a destination that took one is remembered.
    if (AnotaEstadoRespaldo(ini, {destino_->text(), r.dia, r.hora}))
      Message(QStringLiteral("La Copia de Seguridad ha terminado bien."), QStringLiteral("Atencion!"),
              Icon::Exclamation, Button::Ok);
    else  // the archive is sound, but the reminder reads only respaldo.ini
      Message(QStringLiteral("La Copia de Seguridad se hizo en %1, pero no se pudo anotar en %2.|El sistema no sabrá "
                             "que se hizo: seguirá avisando que falta el respaldo y no recordará la carpeta. "
                             "Revise que ese archivo se pueda escribir.")
                  .arg(QDir::toNativeSeparators(r.archive), QDir::toNativeSeparators(ini)),
              QStringLiteral("Atencion!"), Icon::Hand, Button::Ok);
  } else if (r.ok) {
    // Here the archive exists but holds damaged files. Each is listed by name, with a remark when
    // it also appears in crudos, meaning it was copied as it lies on the disk. The state file is
    // left alone, so the previous good backup stays the last one on record.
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
  // Reached after a failure too, so another try means opening the window again.
  closeWith(ResponseCompleted);
}

void RespaldoWindow::closeEvent(QCloseEvent* event) {
  // The progress callback and the code after the background work still use this window's widgets,
  // so the window has to outlive the run.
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
  // The destination comes from the state file, so the clean-up looks where the last good backup
  // went, not at a folder typed later for a backup that failed.
  LimpiaRestosRespaldo(LeeEstadoRespaldo(archivoEstadoRespaldo(store::dataFolder())).destino);
}));
}  // namespace

}  // namespace talomir
