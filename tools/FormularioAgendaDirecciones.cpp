/*
 * Holds the form that edits one address-book entry and the check that turns an e-mail text into a
 * "mailto:" link. The constructor places the fields through the FichaForm helpers, in the order
 * they appear and are tabbed through. Pressing the mail button goes through HandleAccepted to
 * EnviarEmail, which passes the entry's text to enlaceEmail and either opens the link or explains
 * the refusal.
 */
#include "tools/FormularioAgendaDirecciones.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

#include "ui/CodeLookup.h"
#include "ui/Procedures.h"
#include "platform/runtime/Message.h"
#include "tools/Ficha.h"

namespace talomir {

std::optional<QUrl> enlaceEmail(const QString& address) {
  // Only trailing blanks are cut from this copy. A leading blank stays and makes the loop below
  // refuse the address.
  QString a = address;
  while (!a.isEmpty() && a.back().isSpace()) a.chop(1);
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  // Empty text is a valid case with its own result: the caller gets a link without a recipient
  // instead of std::nullopt, which stands for a refused address.
  if (a.isEmpty()) return url;
  const qsizetype at = a.indexOf(u'@');
  // indexOf gives -1 when there is no "@", so the first test covers both a missing and a leading
  // one. In a text of five characters the sign may stand at index 1, 2 or 3; index 4 would leave
  // nothing after it. The count then refuses a second one.
  if (at <= 0 || at == a.size() - 1 || a.count(u'@') != 1) return std::nullopt;
  // The format category catches characters that cannot be seen, such as a zero-width joiner, which
  // isSpace lets through.
  for (QChar c : a)
    if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
      return std::nullopt;
  // As a path, "?", "&" and "#" in the address stay part of it, never headers.
  url.setPath(a, QUrl::DecodedMode);
  return url;
}

namespace {

class FormularioAgendaDirecciones : public FichaForm {
 public:
  explicit FormularioAgendaDirecciones(Thread& thread)
      : FichaForm(thread, QStringLiteral("FormularioAgendaDirecciones"), QStringLiteral("Agenda"),
                  QStringLiteral("Actualizando un registro de la Agenda")) {
    setOpenRelated(true);
    QLineEdit* nombre = entry(QStringLiteral("Nombre:"), QStringLiteral("AGE:Nombre"), QStringLiteral("@s40"),
                              QStringLiteral("Nombre del Individuo / Empresa (Apellido, Nombre)"));
    setRequired(nombre);
    marcaEntrada(nombre);
    FIRSTFIELD = nombre;
    QCheckBox* inactivo = check(QStringLiteral("Inactivo?"), QStringLiteral("AGE:Inactivo"),
                                QStringLiteral("Marca que indica si la entrada permanece Inactiva"));
    // Click focus alone leaves the box out of the Tab chain that FichaForm::Setup builds, so Tab
    // goes from the name straight to the address.
    inactivo->setFocusPolicy(Qt::ClickFocus);
    QLineEdit* domicilio = entry(QStringLiteral("Domicilio:"), QStringLiteral("AGE:Domicilio"), QStringLiteral("@s40"));
    setRequired(domicilio);
    marcaEntrada(domicilio);
    CodeLookup* localidad = lookup(QStringLiteral("Localidad:"), QStringLiteral("AGE:COD_POSTAL"),
                                   QStringLiteral("@S10"), QStringLiteral("F2"), QStringLiteral("ExaminarLocalidades"),
                                   QStringLiteral("Localidades"), QStringLiteral("LOC:LOC01"),
                                   QStringLiteral("LOC:NombreLocalidad"), false);
    marcaEntrada(localidad->entry());
    // The telephone entries are made with makeEntry and placed by a single row call, because entry
    // would give each a row of its own.
    QLineEdit* tel1 = makeEntry(QStringLiteral("AGE:Telefono1"), QStringLiteral("@s20"));
    marcaEntrada(tel1);
    row(QStringLiteral("Teléfonos:"), {tel1, makeEntry(QStringLiteral("AGE:TELEFONO2"), QStringLiteral("@s20")),
                                      makeEntry(QStringLiteral("AGE:TELEFONO3"), QStringLiteral("@s20"))});
    entry(QStringLiteral("Contacto:"), QStringLiteral("AGE:NombreContacto"), QStringLiteral("@s60"),
          QStringLiteral("Nombre del Contacto habitual"));
    QLineEdit* email = makeEntry(QStringLiteral("AGE:EMAIL"), QStringLiteral("@s60"), QStringLiteral("Dirección de email"));
    enviar_ = new QToolButton(general());
    enviar_->setObjectName(QStringLiteral("IMAGE1"));
    enviar_->setIcon(QIcon::fromTheme(QStringLiteral("mail-send"), style()->standardIcon(QStyle::SP_ArrowRight)));
    enviar_->setAutoRaise(true);
    enviar_->setCursor(Qt::PointingHandCursor);
    // A tool button accepts Tab focus by default, and Setup would then make it a stop between the
    // e-mail and the category.
    enviar_->setFocusPolicy(Qt::NoFocus);
    enviar_->setToolTip(QStringLiteral("Enviar un email"));
    row(QStringLiteral("Email:"), {email, enviar_});
    // Uses the same table and key as the category join in the address-book list. Like the town,
    // the category is passed as not required, which fits the blank columns that list allows.
    CodeLookup* rubro = lookup(QStringLiteral("Rubro:"), QStringLiteral("AGE:COD_RUBROAGENDA"), QStringLiteral("@n6"),
                               QStringLiteral("F3"), QStringLiteral("ExaminarRubrosAgenda"),
                               QStringLiteral("RubrosAgenda"), QStringLiteral("RAG:RAG01"),
                               QStringLiteral("RAG:Descripcion"), false);
    marcaEntrada(rubro->entry());
    memo(QStringLiteral("Notas:"));
  }

  WindowResult HandleAccepted(QWidget* control) override {
    // Checked before the base class, which knows only the lookup buttons and its own controls.
    // REQUEST is not consulted as it is for lookups, since sending changes nothing in the record.
    if (control && control == enviar_) {
      EnviarEmail();
      return WindowResult::Handled;
    }
    return FichaForm::HandleAccepted(control);
  }

 private:
  // The address as it stands on screen; the form stays open.
  void EnviarEmail() {
    auto* email = findChild<QLineEdit*>(QStringLiteral("AGE:EMAIL"));
    // If the entry is not found, its text counts as empty, and enlaceEmail gives a link for empty
    // text. The refusal branch is therefore reached only with an entry present, and can use the
    // pointer without testing it.
    const std::optional<QUrl> url = enlaceEmail(email ? email->text() : QString());
    if (!url) {
      Message(QStringLiteral("La dirección de email \"%1\" no es válida: debe tener la forma nombre@dominio, sin "
                             "espacios.")
                  .arg(email->text().trimmed()),
              windowTitle(), Icon::Exclamation);
      email->setFocus(Qt::OtherFocusReason);
      return;
    }
    QDesktopServices::openUrl(*url);
  }

  QToolButton* enviar_;
};

}  // namespace

// The address-book list names this form in setUpdateProcedure, so the two texts must stay equal.
static const ProcedureRegistration registration(QStringLiteral("FormularioAgendaDirecciones"),
                                                WindowFactory([](Thread& t) -> QWidget* {
                                                  return new FormularioAgendaDirecciones(t);
                                                }));

}  // namespace talomir
