/*
 * Edits one line of a stock-movement note and stores it together with its movement and the stock
 * of its article. The form works on the caller's Thread: a new line takes its note and concept
 * from the RemitosMovStock buffer, and the article lookup answers through the Articulos buffer.
 * Accepting an article sets the line's cost, and accepting the quantity works out the total from
 * it, so that order matters. TakeCompleted repeats both checks in that order and passes the line
 * to StockPosting; Cleanup then recomputes the article's stock.
 */
#include "stock/FormularioDetalleRemitoMovStock.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/CodeLookup.h"
#include "ui/Procedures.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/Picture.h"
#include "platform/runtime/StdDate.h"
#include "rules/stock/StockPosting.h"
#include "rules/stock/ProcesoStock.h"

namespace talomir {

FormularioDetalleRemitoMovStock::FormularioDetalleRemitoMovStock(Thread& thread, QWidget* parent)
    : UpdateForm(thread, QStringLiteral("FormularioDetalleRemitoMovStock"), QStringLiteral("DetalleRemitoMovStock"),
                 parent) {
  setWindowTitle(QStringLiteral("Actualizando un registro de Detalle de Remitos de Mov. de Stock."));
  setOpenRelated(true);
  auto* tabs = new QTabWidget(this);
  tabs->setObjectName(QStringLiteral("Sheet1"));
  auto* page = new QWidget(tabs);
  tabs->addTab(page, QStringLiteral("General"));

  // Hidden until Setup finds that the request is a deletion.
  aviso_ = new QLabel(QStringLiteral("El articulo será borrado..."), page);
  aviso_->setObjectName(QStringLiteral("AvisoBorrado"));
  aviso_->hide();
  remito_ = bindEntry(new QLineEdit(page), QStringLiteral("DRM:Cod_RemitoMovStk"), QStringLiteral("@n6"));
  remito_->setObjectName(QStringLiteral("DRM:Cod_RemitoMovStk"));
  remito_->setToolTip(QStringLiteral("Codigo interno del Remito (Nro. de Remito)"));
  setReadOnlyEntry(remito_);
  fecha_ = new QLabel(page);
  fecha_->setObjectName(QStringLiteral("RMS:Fecha"));
  articulo_ = bindEntry(new QLineEdit(page), QStringLiteral("DRM:COD_ARTICULO"), QStringLiteral("@n13"));
  articulo_->setObjectName(QStringLiteral("DRM:COD_ARTICULO"));
  articulo_->setToolTip(QStringLiteral("Código de Articulo"));
  f2_ = new QPushButton(QStringLiteral("F2"), page);
  f2_->setObjectName(QStringLiteral("LookupArticulo"));
  descArticulo_ = new QLabel(page);
  descArticulo_->setObjectName(QStringLiteral("ART:Descripcion"));
  // Kept in a member because aceptar has it check the typed code, and AcceptControl asks it
  // whether that code names a row.
  lookupArticulo_ = addCodeLookup(articulo_, QStringLiteral("ExaminarArticulos"), QStringLiteral("Articulos"),
                                  QStringLiteral("ART:ART01"), descArticulo_, QStringLiteral("ART:Descripcion"), true);
  concepto_ = bindEntry(new QLineEdit(page), QStringLiteral("DRM:COD_CONCEPTO"), QStringLiteral("@n6"));
  concepto_->setObjectName(QStringLiteral("DRM:COD_CONCEPTO"));
  concepto_->setToolTip(QStringLiteral("Codigo de Concepto de Movimiento de Stock"));
  setReadOnlyEntry(concepto_);
  tipoConcepto_ = new QLabel(page);
  tipoConcepto_->setObjectName(QStringLiteral("CMS:TipoConcepto"));
  descConcepto_ = new QLabel(page);
  descConcepto_->setObjectName(QStringLiteral("CMS:Descripcion"));
  cantidad_ = bindEntry(new QLineEdit(page), QStringLiteral("DRM:CANTIDAD_UN"), QStringLiteral("@n-18.2"));
  cantidad_->setObjectName(QStringLiteral("DRM:CANTIDAD_UN"));
  cantidad_->setToolTip(QStringLiteral("Cantidad en Unidades"));
  setRequired(cantidad_);
  devolucion_ = new QCheckBox(QStringLiteral("Devolucion"), page);
  devolucion_->setObjectName(QStringLiteral("DRM:DEVOLUCION"));
  devolucion_->setToolTip(QStringLiteral("Marca que indica que el articulo se devuelve (y sera devuelto al proveedor)"));
  bindings().bindCheck(devolucion_, QStringLiteral("DRM:DEVOLUCION"));
  auto* notasBox = new QGroupBox(QStringLiteral("Notas:"), page);
  notas_ = new QPlainTextEdit(notasBox);
  notas_->setObjectName(QStringLiteral("DRM:Notas"));
  bindings().bindMemo(notas_);
  (new QVBoxLayout(notasBox))->addWidget(notas_);

  auto* g = new QGridLayout(page);
  auto label = [page](const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, page);
    l->setBuddy(buddy);
    return l;
  };
  g->addWidget(aviso_, 0, 0, 1, 5);
  g->addWidget(label(QStringLiteral("Nº Remito:"), remito_), 1, 0);
  g->addWidget(remito_, 1, 1);
  g->addWidget(fecha_, 1, 2, 1, 3);
  g->addWidget(label(QStringLiteral("Artículo:"), articulo_), 2, 0);
  g->addWidget(articulo_, 2, 1);
  g->addWidget(f2_, 2, 2);
  g->addWidget(descArticulo_, 2, 3, 1, 2);
  g->addWidget(label(QStringLiteral("Concepto:"), concepto_), 3, 0);
  g->addWidget(concepto_, 3, 1);
  g->addWidget(tipoConcepto_, 3, 2);
  g->addWidget(descConcepto_, 3, 3, 1, 2);
  g->addWidget(label(QStringLiteral("Cantidad:"), cantidad_), 4, 0);
  g->addWidget(cantidad_, 4, 1);
  g->addWidget(new QLabel(QStringLiteral("(Unidades)"), page), 4, 2);
  g->addWidget(devolucion_, 5, 1);
  g->addWidget(notasBox, 6, 0, 1, 5);
  g->setColumnStretch(4, 1);

  layOut(tabs);
  setHistory(true);
}

// A deletion shows the line with these entries disabled, so the user sees what will go before
// completing the form.
WindowResult FormularioDetalleRemitoMovStock::Setup() {
  if (WindowResult r = UpdateForm::Setup(); r != WindowResult::Ok) return r;
  if (REQUEST == RequestDelete) {
    aviso_->show();
    for (QWidget* w : QList<QWidget*>{articulo_, f2_, concepto_, cantidad_, notas_}) w->setEnabled(false);
  }
  // Turned off for a view; elegirArticulo tests the request as well, so the browse does not open
  // by another way.
  if (REQUEST == RequestView) f2_->setEnabled(false);
  return WindowResult::Ok;
}

// Whatever way the form closes, a number reserved and not stored goes back and
// the article's stock is recomputed from its movements.
WindowResult FormularioDetalleRemitoMovStock::Cleanup() {
  // Without open files there is neither a reserved number nor a stock to deal with, and only the
  // base has work to do.
  if (FILESOPENED) {
    TableManager& m = access();
    if (m.isOpen() && m.reservedPosition() != 0) m.CancelAutoIncrement();
    ProcesoStock(thread(), (unsigned long)record().i(u"COD_ARTICULO"));
  }
  return UpdateForm::Cleanup();
}

// The caller must have the note in the RemitosMovStock buffer before a line is inserted: its
// number and concept are copied from there. Day and hour are those of the moment the line is
// begun, not of the note.
WindowResult FormularioDetalleRemitoMovStock::PrimeNewRecord() {
  if (WindowResult r = UpdateForm::PrimeNewRecord(); r != WindowResult::Ok) return r;
  const Record& rms = thread().buffer(u"RemitosMovStock");
  record().set(u"Cod_RemitoMovStk", rms.i(u"Cod_RemitoMovStk"));
  record().set(u"COD_CONCEPTO", rms.i(u"COD_CONCEPTO"));
  record().set(u"FECHA", (long long)todayStd());
  record().set(u"HORA", (long long)clockStd());
  return WindowResult::Ok;
}

// Reads a row by a one-field key into its buffer; a missing row clears it (or,
// for the note, keeps what the caller left there).
void FormularioDetalleRemitoMovStock::leer(const char* table, const char* keyLabel, const char* keyField,
                                           long long value, bool clearWhenMissing) {
  TableManager& m = thread().access(QString::fromLatin1(table));
  if (!m.isOpen()) return;
  // The search below wipes the buffer, so its contents are copied first. Position and version are
  // saved apart, since assignFrom is not relied on to carry them.
  Record copia(m.decl());
  copia.assignFrom(m.buffer());
  const long long pos = m.buffer().position, ver = m.buffer().version;
  m.buffer().clear();
  m.buffer().set(QString::fromLatin1(keyField), value);
  // A code of 0 counts as missing and is not searched for. For a line with COD_MOVSTOCK = 0, the
  // MovimientosStock buffer simply ends up cleared.
  if (value != 0 && m.TryFetch(m.decl().keyIndex(QString::fromLatin1(keyLabel))) == TableResult::Ok) return;
  if (clearWhenMissing) {
    m.buffer().clear();
  } else {
    m.buffer().assignFrom(copia);
    m.buffer().position = pos;
    m.buffer().version = ver;
  }
}

// Brings the related rows into their buffers before the labels are filled from them. The note is
// read with clearWhenMissing false, so one that cannot be found keeps the values the caller left,
// which PrimeNewRecord also uses. Nothing is reread while TakeCompleted is at work, so the buffers
// stay put during the storing.
void FormularioDetalleRemitoMovStock::RefreshWindow() {
  if (completando_) return;
  leer("MovimientosStock", "MST01", "COD_MOVSTOCK", record().i(u"COD_MOVSTOCK"), true);
  leer("ConceptosMovStock", "CMS01", "Cod_Concepto", record().i(u"COD_CONCEPTO"), true);
  leer("RemitosMovStock", "RMS01", "Cod_RemitoMovStk", record().i(u"Cod_RemitoMovStk"), false);
  UpdateForm::RefreshWindow();  // the article's description (its row into the buffer)
  const Record& cms = thread().buffer(u"ConceptosMovStock");
  tipoConcepto_->setText(cms.s(u"TipoConcepto"));
  descConcepto_->setText(cms.s(u"Descripcion"));
  fecha_->setText(formatPicture(u"@d17", thread().buffer(u"RemitosMovStock").i(u"Fecha")));
}

// Runs the articles browse in select mode. The request goes out in ThreadRequest, the answer comes
// back in ThreadResponse, and the chosen row is left in the Articulos buffer. A view or a deletion
// may not change the article.
void FormularioDetalleRemitoMovStock::elegirArticulo() {
  if (REQUEST == RequestView || REQUEST == RequestDelete) return;
  thread().buffer(u"Articulos").set(u"Cod_Articulo", record().i(u"COD_ARTICULO"));
  thread().ThreadRequest = RequestSelect;
  // Reset so that a completed answer from an earlier window is not taken for a choice made now.
  thread().ThreadResponse = ResponseNone;
  const bool llamado = Procedures::call(QStringLiteral("ExaminarArticulos"), thread());
  // Cleared at once, so the next window opened on this thread does not find a select request.
  thread().ThreadRequest = RequestNone;
  if (llamado && thread().ThreadResponse == ResponseCompleted) {
    const Record& art = thread().buffer(u"Articulos");
    record().set(u"COD_ARTICULO", art.i(u"Cod_Articulo"));
    record().set(u"PRECIOCOSTO", art.d(u"PrecioCosto"));
    // The code was written to the record, not typed, so the entry has to be brought up to date.
    bindings().toControl(articulo_);
  }
  // Done after a cancelled choice too: the Articulos buffer was changed above and must match the
  // line again.
  RefreshWindow();
  articulo_->setFocus(Qt::OtherFocusReason);
}

WindowResult FormularioDetalleRemitoMovStock::HandleAccepted(QWidget* control) {
  if (control == f2_) {
    elegirArticulo();
    return WindowResult::Handled;
  }
  // While TakeCompleted runs it accepts the entries itself. Ignoring the acceptances that focus
  // changes bring about then keeps a check and its message from appearing twice.
  if (completando_ && bindings().find(control)) return WindowResult::Ok;
  return UpdateForm::HandleAccepted(control);
}

// Works out what depends on an accepted value. An article gives the line its cost, or 0 when the
// code names no row; a quantity gives the total. A new article alone does not touch COSTOTOTAL:
// that waits for the quantity to be accepted again, which TakeCompleted does.
WindowResult FormularioDetalleRemitoMovStock::AcceptControl(QWidget* control) {
  if (control == articulo_) {
    // The lookup left the article's row in its buffer: the line takes its cost.
    if (lookupArticulo_->namesRow()) record().set(u"PRECIOCOSTO", thread().buffer(u"Articulos").d(u"PrecioCosto"));
    else record().set(u"PRECIOCOSTO", Decimal(0));
  } else if (control == cantidad_) {
    // A quantity of 3 at a cost of 12.50 stores 37.50. When set returns false the product does not
    // fit the field, and the quantity is refused.
    if (!record().set(u"COSTOTOTAL", record().d(u"CANTIDAD_UN") * record().d(u"PRECIOCOSTO"))) {
      Message(QStringLiteral("El costo total de la línea (cantidad × costo) excede el máximo del campo."),
              windowTitle(), Icon::Exclamation, Button::Ok);
      return WindowResult::Handled;
    }
  }
  return WindowResult::Ok;
}

// Accepts one control for TakeCompleted in three steps: the value goes into the record, a blank
// article or quantity is refused, and AcceptControl works out what depends on it. Each step needs
// the one before, and the first failure stops the completion.
WindowResult FormularioDetalleRemitoMovStock::aceptar(QWidget* control) {
  if (control == articulo_) {
    if (lookupArticulo_->Accept() != CodeLookup::Answer::Accepted) {
      // The cost of the article accepted earlier must not stay on a line whose code was refused.
      record().set(u"PRECIOCOSTO", Decimal(0));
      return WindowResult::Handled;
    }
  } else if (!bindings().fromControl(control)) {
    Message(QStringLiteral("El valor ingresado no es válido."), windowTitle(), Icon::Exclamation, Button::Ok);
    control->setFocus(Qt::OtherFocusReason);
    return WindowResult::Handled;
  }
  if ((control == articulo_ || control == cantidad_) && bindings().isBlank(control)) {
    Message(control == articulo_ ? QStringLiteral("Debe ingresar un valor en Artículo.")
                                 : QStringLiteral("Debe ingresar un valor en Cantidad."),
            windowTitle(), Icon::Exclamation, Button::Ok);
    control->setFocus(Qt::OtherFocusReason);
    return WindowResult::Handled;
  }
  if (AcceptControl(control) != WindowResult::Ok) {
    control->setFocus(Qt::OtherFocusReason);
    return WindowResult::Handled;
  }
  return WindowResult::Ok;
}

namespace {

// The thread's article buffer follows the stock a posting stored, so a later
// write of that buffer does not put old figures back.
void sigueStock(Record& articulo, const std::vector<StockArticulo>& stock) {
  // Position 0 means that the buffer holds no stored row, so there are no figures to keep in step.
  if (articulo.position == 0) return;
  for (const StockArticulo& s : stock)
    if ((unsigned long)articulo.i(u"Cod_Articulo") == s.articulo) {
      articulo.setRawInt(articulo.field(u"Stock_Unidades"), s.unidades);
      articulo.setRawInt(articulo.field(u"Stock_Devolucion"), s.devolucion);
    }
}

}  // namespace

// Finishes the form according to the request: a view goes to the base, a deletion removes line and
// movement, and anything else is checked and stored. Handled keeps the window open after a
// failure; Ok follows only when the work is done.
WindowResult FormularioDetalleRemitoMovStock::TakeCompleted() {
  if (REQUEST == RequestView) return UpdateForm::TakeCompleted();
  // A message shown below can let a second completion in; it is turned away here, so the line is
  // not posted twice.
  if (completando_) return WindowResult::Handled;
  completando_ = true;
  // The destructor lowers the flag on every way out, early returns included. Were it left raised,
  // the form would no longer refresh or complete.
  struct Fin {
    bool& b;
    ~Fin() { b = false; }
  } fin{completando_};
  TableManager& m = access();
  // A line is new when it has no position, or when its position is still the number reserved for
  // it.
  const bool nueva = record().position == 0 || record().position == m.reservedPosition();
  if (REQUEST == RequestDelete) {
    // The line and its movement go together, with no further question.
    if (nueva) {  // never stored: only its number goes back
      if (m.isOpen()) m.CancelAutoIncrement();
    } else {
      const ResultadoPosting r = StockPosting(thread()).BorrarLinea(record().position);
      // Nothing has been changed in the record at this point, so the user can try again or leave.
      if (!r.ok) return WindowResult::Handled;
      // The movement was deleted with the line, so the record must not go on naming it.
      record().set(u"COD_MOVSTOCK", 0LL);
      sigueStock(thread().buffer(u"Articulos"), r.stock);
    }
    (void)HandleCompleted();  // always Ok: the window closes completed
    return WindowResult::Ok;
  }
  // The article comes before the quantity because the total is computed from the cost the article
  // sets.
  for (QWidget* c : QList<QWidget*>{articulo_, cantidad_, devolucion_, notas_})
    if (aceptar(c) != WindowResult::Ok) return WindowResult::Handled;
  // The line, its one movement and the stock of its article, stored together.
  ResultadoPosting r;
  if (m.ValidateRecord() == TableResult::Ok)  // else the check told the user
    r = StockPosting(thread()).GrabarLinea({record(), nueva, Globals::instance().COD_USUARIO_LOGUEADO});
  else
    r.fallar(QStringLiteral("La línea no pasó los controles de sus campos."));
  if (!r.ok) {
    // Another station's line is shown; gone too, the line keeps what was typed.
    if (r.conflicto) (void)m.TryReget(record().position);
    // Copies the record back to the entries, so that after a conflict they show the line just
    // reread.
    bindings().toControls();
    cantidad_->setFocus(Qt::OtherFocusReason);
    return WindowResult::Handled;
  }
  // The record takes over the line as StockPosting returned it. Position and version are set by
  // hand here too; with them the record stands for the stored row.
  record().assignFrom(*r.linea);
  record().position = r.linea->position;
  record().version = r.linea->version;
  if (nueva && m.reservedPosition() == record().position) {
    // The reserved number is now the stored line: nothing to give back.
    m.CancelAutoIncrement();
    // Set again because giving up the reservation may disturb them, and the record must keep
    // pointing at the stored line.
    record().position = r.linea->position;
    record().version = r.linea->version;
  }
  // Comes after the posting succeeded, since r.stock holds the figures it stored.
  sigueStock(thread().buffer(u"Articulos"), r.stock);
  (void)HandleCompleted();  // always Ok: the window closes completed
  return WindowResult::Ok;
}

namespace {
// Makes the form available by name to Procedures.
const ProcedureRegistration registro(QStringLiteral("FormularioDetalleRemitoMovStock"),
                                     WindowFactory([](Thread& t) -> QWidget* {
                                       return new FormularioDetalleRemitoMovStock(t);
                                     }));
}  // namespace

}  // namespace talomir
