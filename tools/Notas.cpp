#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

#include "ui/BrowseWindow.h"
#include "ui/Procedures.h"
#include "data/Thread.h"
#include "platform/runtime/Message.h"
#include "platform/store/Store.h"
#include "platform/tables/TableManager.h"
#include "tools/Ficha.h"
#include "tools/ListadoDeNotas.h"

namespace talomir {

namespace {

// The buttons of the question shown when another station changed the text first.
enum Eleccion : long { Reemplazar = 1, VerElOtro = 2, DejarSinGrabar = 3 };

// The free texts: the highlighted text beside the list, edited in place.
class Notas : public BrowseWindow {
 public:
  explicit Notas(Thread& thread) : BrowseWindow(thread, QStringLiteral("Notas"), QStringLiteral("Notas")) {
    setWindowTitle(QStringLiteral("Examinando el archivo de Textos"));
    queryButton(QStringLiteral("&Consulta"));
    setEditViaPopup(false);
    setUpdateProcedure(QStringLiteral("FormularioNotas"));
    ListBrowser* b = browser();
    b->addColumn(QStringLiteral("Descripcion"), QStringLiteral("TEX:DESCRIPCION"), QStringLiteral("@s60"));
    b->addColumn(QStringLiteral("Nota"), QStringLiteral("TEX:Nota"), QStringLiteral("@s255"));
    b->list()->setColumnHidden(1, true);
    QWidget* tabs = pestanaOrden(*this, QStringLiteral("Descripcion"), QStringLiteral("Descrip.:"),
                                 QStringLiteral("TEX:TEX02"), QStringLiteral("TEX:DESCRIPCION"));

    texto_ = new QPlainTextEdit(this);
    texto_->setObjectName(QStringLiteral("TEX:Nota"));
    texto_->installEventFilter(this);
    portapapeles_ = boton(QStringLiteral("PORTAPAPELES"), QStringLiteral("Al Portapapeles..."), {});
    imprimirNota_ = boton(QStringLiteral("IMPRIMIRNOTA"), QStringLiteral("Imprimir Nota"),
                          QStringLiteral("Imprimir la Nota Actual"));
    imprimirTodas_ = boton(QStringLiteral("IMPRIMIRTODAS"), QStringLiteral("Imprimir Todas"),
                           QStringLiteral("Imprimir Todas las Notas"));

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(tabs);
    auto* centro = new QHBoxLayout;
    centro->addWidget(b, 1);
    centro->addWidget(texto_, 1);
    lay->addLayout(centro, 1);
    auto* edicion = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(queryButton()), static_cast<QWidget*>(insertButton()),
                       static_cast<QWidget*>(changeButton()), static_cast<QWidget*>(deleteButton())})
      edicion->addWidget(w);
    edicion->addStretch();
    for (QWidget* w : {portapapeles_, imprimirNota_, imprimirTodas_}) edicion->addWidget(w);
    lay->addLayout(edicion);
    auto* pie = new QHBoxLayout;
    pie->addStretch();
    pie->addWidget(selectButton());
    pie->addWidget(closeButton());
    lay->addLayout(pie);

    connect(b, &ListBrowser::currentChanged, this, [this] { cargarTexto(); });
  }

  WindowResult Setup() override {
    if (WindowResult r = BrowseWindow::Setup(); r != WindowResult::Ok) return r;
    cargarTexto();
    return WindowResult::Ok;
  }

  WindowResult Cleanup() override {
    if (FILESOPENED) guardarTexto();
    return BrowseWindow::Cleanup();
  }

  void RefreshWindow() override {
    BrowseWindow::RefreshWindow();
    imprimirNota_->setEnabled(browser()->rowCount() > 0);
    // After a form or a print the buffer may hold another row: show the highlighted one.
    // Text refused by a save stays on screen until the person moves to another row.
    if (FILESOPENED && !texto_->hasFocus() && !pendiente_) cargarTexto();
  }

  // Typed text that could not be stored. Leaving the box stores what was typed,
  // and "Salir" leaves it: the store is tried first, so only a refused one counts.
  bool CambiosSinGuardar() override {
    if (!FILESOPENED || !fila_ || REQUEST == RequestView) return false;
    guardarTexto();
    return pendiente_;
  }

  void DescartarCambios() override {
    texto_->document()->setModified(false);
    pendiente_ = false;
  }

  WindowResult HandleAccepted(QWidget* control) override {
    if (control && (control == portapapeles_ || control == imprimirNota_ || control == imprimirTodas_)) {
      guardarTexto();
      if (control == portapapeles_) QApplication::clipboard()->setText(texto_->toPlainText());
      else if (control == imprimirNota_) ListadoDeNotas(thread(), fila_ ? registro().i(u"CODIGOINTERNO") : -1, this);
      else ListadoDeNotas(thread(), 0, this);
      return WindowResult::Handled;
    }
    return BrowseWindow::HandleAccepted(control);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == texto_ && event->type() == QEvent::FocusOut) guardarTexto();
    return BrowseWindow::eventFilter(watched, event);
  }

 private:
  QPushButton* boton(const QString& name, const QString& text, const QString& tip) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    if (!tip.isEmpty()) b->setToolTip(tip);
    return b;
  }

  Record& registro() { return thread().buffer(u"Notas"); }

  // The highlighted text into the buffer and the box; what was typed for the
  // row shown before is stored first.
  void cargarTexto() {
    guardarTexto();
    fila_ = browser()->loadCurrentIntoBuffers();
    if (fila_ && cargada_) cargada_->assignFrom(registro());
    else if (fila_) cargada_ = std::make_unique<Record>(registro());
    pendiente_ = conflicto_ = false;
    texto_->setPlainText(fila_ ? registro().memo() : QString());
    texto_->setReadOnly(!fila_ || REQUEST == RequestView);
  }

  // Stores what the person typed over the highlighted text, unless another
  // station changed it since it was read: then nothing is written until the person
  // chooses to replace the other station's text or to see it; left as it is, the
  // typed text stays on screen, unsaved, and every later save asks again. Text the
  // box only shows (after a form or a refusal) is never written back.
  void guardarTexto() {
    if (!fila_ || guardando_ || !texto_->document()->isModified()) return;
    // The row shown, as last read or written here: the thread's buffer may hold
    // another row by now.
    Record& r = registro();
    r.assignFrom(*cargada_);
    struct Keep {
      Record& from;
      Record& to;
      ~Keep() { to.assignFrom(from); }
    } keep{r, *cargada_};
    const QString typed = texto_->toPlainText();
    texto_->document()->setModified(false);
    if (typed == r.memo()) {
      pendiente_ = conflicto_ = false;
      return;
    }
    guardando_ = true;
    struct Clear {
      bool& b;
      ~Clear() { b = false; }
    } clear{guardando_};
    const QString descripcion = r.s(u"DESCRIPCION");
    const int maximo = r.decl().memoSize;
    if (maximo > 0 && typed.size() > maximo) {
      Message(QStringLiteral("El texto de \"%1\" tiene %2 caracteres y no puede pasar de %3: no se grabó. Acórtelo "
                             "para grabarlo.")
                  .arg(descripcion)
                  .arg(typed.size())
                  .arg(maximo),
              QStringLiteral("Registro no Actualizado"), Icon::Exclamation);
      pendiente_ = true;
      return;
    }
    TableManager& t = thread().access(u"Notas");
    for (;;) {
      // The buffer holds the other station's text and version once it was seen.
      if (conflicto_) {
        const long elegido = Message(
            QStringLiteral("El texto de \"%1\" fue modificado en otra estación mientras usted lo editaba, y no se "
                           "reemplazó.|Reemplazar: graba lo que usted escribió en lugar del texto de la otra "
                           "estación.|Ver el otro: muestra el texto de la otra estación; lo que usted escribió se "
                           "descarta.|Dejar sin grabar: lo que usted escribió queda en pantalla, sin grabar.")
                .arg(descripcion),
            QStringLiteral("Registro no Actualizado"), Icon::Exclamation,
            QStringLiteral("&Reemplazar|&Ver el otro|&Dejar sin grabar"), DejarSinGrabar);
        if (elegido == VerElOtro) {
          cargarTexto();  // the text as stored now
          return;
        }
        if (elegido != Reemplazar) {
          pendiente_ = true;
          return;
        }
      }
      const QString antes = r.memo();
      r.setMemo(typed);
      if (t.TryUpdate() == TableResult::Ok) {
        pendiente_ = conflicto_ = false;
        return;
      }
      pendiente_ = true;
      if (t.lastError() == store::Err::Changed) {
        conflicto_ = true;
        continue;
      }
      r.setMemo(antes);
      Message(QStringLiteral("No se pudo grabar el texto de \"%1\" (%2). Lo que usted escribió queda en pantalla.")
                  .arg(descripcion, t.lastErrorText()),
              QStringLiteral("Registro no Actualizado"), Icon::Hand);
      return;
    }
  }

  QPlainTextEdit* texto_;
  QPushButton* portapapeles_;
  QPushButton* imprimirNota_;
  QPushButton* imprimirTodas_;
  bool fila_ = false;
  bool pendiente_ = false;  // typed text on screen that was not stored
  bool conflicto_ = false;  // another station changed the text since it was loaded
  std::unique_ptr<Record> cargada_;  // the highlighted row
  bool guardando_ = false;
};

}  // namespace

static const ProcedureRegistration registration(QStringLiteral("Notas"),
                                                WindowFactory([](Thread& t) -> QWidget* { return new Notas(t); }));

}  // namespace talomir
