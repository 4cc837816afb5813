/*
 * Builds the edit form for a dated note that can name an attached file, and handles the three
 * buttons that go with it: pick a date, choose the file, open the file. HandleAccepted is the
 * single way in for those buttons: it first brings the controls' values into the record, then
 * calls the matching private method. Those methods read and write the record and copy a changed
 * field back to its control. New notes are stamped with the current date and time.
 */
#include <QCheckBox>
#include <QCursor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QUrl>

#include "ui/Procedures.h"
#include "ui/WindowCalendario.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/StdDate.h"
#include "tools/Ficha.h"

namespace talomir {

namespace {

class FormularioTemas : public FichaForm {
 public:
  explicit FormularioTemas(Thread& thread)
      : FichaForm(thread, QStringLiteral("FormularioTemas"), QStringLiteral("Temas"),
                  QStringLiteral("Actualizando una Nota (Temas)")) {
    fecha_ = makeEntry(QStringLiteral("TEM:Fecha"), QStringLiteral("@d17"), QStringLiteral("Fecha de creación del tema"));
    // ClickFocus keeps the field out of the Tab order while a mouse click can still enter it; the
    // time, the inactive flag and the attachment are set the same way.
    fecha_->setFocusPolicy(Qt::ClickFocus);
    marcaEntrada(fecha_);
    calendario_ = boton(QStringLiteral("CALENDARIO"), QStyle::SP_FileDialogDetailedView, QStringLiteral("Elija Fecha"));
    row(QStringLiteral("Fecha:"), {fecha_, calendario_});
    entry(QStringLiteral("Hora:"), QStringLiteral("TEM:Hora"), QStringLiteral("@t7"),
          QStringLiteral("Hora de Creación de la nota"))
        ->setFocusPolicy(Qt::ClickFocus);
    check(QStringLiteral("Inactivo"), QStringLiteral("TEM:Inactivo"),
          QStringLiteral("Bandera que indica que el registro está inactivo"))
        ->setFocusPolicy(Qt::ClickFocus);
    marcaEntrada(entry(QStringLiteral("Asunto:"), QStringLiteral("TEM:Asunto"), QStringLiteral("@s120"),
                       QStringLiteral("Asunto de la Nota")));
    adjunto_ = makeEntry(QStringLiteral("TEM:ARCHIVO_ADJUNTO"), QStringLiteral("@s255"),
                         QStringLiteral("Nombre del archivo adjunto relacionado con el tema"));
    adjunto_->setFocusPolicy(Qt::ClickFocus);
    elegir_ = boton(QStringLiteral("ELEGIRADJUNTO"), QStyle::SP_DirOpenIcon, QStringLiteral("Elegir el archivo adjunto"));
    abrir_ = boton(QStringLiteral("ABRIRADJUNTO"), QStyle::SP_FileIcon, QStringLiteral("Abrir el archivo adjunto"));
    row(QStringLiteral("Adjunto:"), {adjunto_, elegir_, abrir_});
    memo(QStringLiteral("Notas"))->setFont(QFont(QStringLiteral("LettrGoth12 BT")));
  }

  // The date and time are set after the base class has primed the record, so its own starting
  // values cannot replace them. If the base class refuses, its result is passed on and nothing is
  // stamped.
  WindowResult PrimeNewRecord() override {
    if (WindowResult r = FichaForm::PrimeNewRecord(); r != WindowResult::Ok) return r;
    record().set(u"Fecha", todayStd());
    record().set(u"Hora", clockStd());
    return WindowResult::Ok;
  }

  WindowResult HandleAccepted(QWidget* control) override {
    if (!control || (control != calendario_ && control != elegir_ && control != abrir_))
      return FichaForm::HandleAccepted(control);
    // While a record is only being viewed, the date and file pickers do nothing, but the
    // attachment can still be opened.
    if (REQUEST == RequestView && control != abrir_) return WindowResult::Handled;
    // The buttons never take the focus, so clicking one does not make the field being typed in
    // lose it. The controls are therefore read here, before the methods below use the record.
    bindings().fromControls();
    if (control == calendario_) ElegirFecha();
    else if (control == elegir_) ElegirAdjunto();
    else AbreAdjuntoTema();
    return WindowResult::Handled;
  }

 private:
  QPushButton* boton(const QString& name, QStyle::StandardPixmap icon, const QString& tip) {
    auto* b = new QPushButton(general());
    b->setObjectName(name);
    b->setIcon(style()->standardIcon(icon));
    b->setToolTip(tip);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
  }

  void ElegirFecha() {
    // The focus goes to the date first, so that it is there when the calendar closes and the whole
    // date is selected for typing over.
    fecha_->setFocus(Qt::OtherFocusReason);
    const QPoint p = QCursor::pos();
    const long elegida = WindowCalendario(record().i(u"Fecha"), QStringLiteral("Fecha de la Nota"), 0, p.x(), p.y(), 0);
    // Closed without a day: the date stays.
    if (elegida) record().set(u"Fecha", static_cast<long long>(elegida));
    bindings().toControl(fecha_);
    fecha_->selectAll();
  }

  // A dismissed dialog keeps the file named before.
  void ElegirAdjunto() {
    QFileDialog dialogo(this, QStringLiteral("Seleccione el archivo adjunto"),
                        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                        QStringLiteral("All Files (*)"));
    dialogo.setObjectName(QStringLiteral("SeleccionAdjunto"));
    dialogo.setFileMode(QFileDialog::ExistingFile);
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog starts in the documents folder, unless a file is already named, in which case
    // that one is preselected.
    const QString actual = record().s(u"ARCHIVO_ADJUNTO");
    if (!actual.isEmpty()) dialogo.selectFile(actual);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return;
    // The separators are converted before the length is measured, so the text tested is exactly
    // the text stored.
    const QString elegido = QDir::toNativeSeparators(dialogo.selectedFiles().first());
    // The limit matches the @s255 picture of the field: a path of 255 characters is accepted, one
    // of 256 is refused and the earlier name stays in the record.
    if (elegido.size() > 255) {
      Message(QStringLiteral("El nombre del archivo tiene más de 255 caracteres y no puede guardarse."),
              QStringLiteral("ERROR"), Icon::Hand);
      return;
    }
    record().set(u"ARCHIVO_ADJUNTO", elegido);
    bindings().toControl(adjunto_);
  }

  // Only ever opened as a local file, by the program the desktop associates with it.
  void AbreAdjuntoTema() {
    const QString nombre = record().s(u"ARCHIVO_ADJUNTO");
    if (nombre.isEmpty()) {
      Message(QStringLiteral("El tema no tiene un archivo adjunto."), QStringLiteral("ERROR"), Icon::Hand);
      return;
    }
    const QFileInfo archivo(nombre);
    // isFile is false for a folder as well as for a missing path, so both get this message.
    if (!archivo.isFile()) {
      Message(QStringLiteral("No se encontró el archivo \"%1\".").arg(nombre), QStringLiteral("ERROR"), Icon::Hand);
      return;
    }
    // A relative name is resolved against the current directory. openUrl returns false when the
    // desktop could not start a program for the file.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(archivo.absoluteFilePath())))
      Message(QStringLiteral("No hay un programa asociado para abrir el archivo \"%1\".").arg(nombre),
              QStringLiteral("ERROR"), Icon::Hand);
  }

  QLineEdit* fecha_;
  QLineEdit* adjunto_;
  QPushButton* calendario_;
  QPushButton* elegir_;
  QPushButton* abrir_;
};

}  // namespace

static const ProcedureRegistration registration(QStringLiteral("FormularioTemas"),
                                                WindowFactory([](Thread& t) -> QWidget* { return new FormularioTemas(t); }));

}  // namespace talomir
