/*
 * Builds the update form and the list windows that classification tables share, and moves rows up
 * or down the price-list order. A derived form adds controls through entry, check, spin and notes;
 * each is tied to the record being edited, and numeric limits collect in ranges_, tested when a
 * control is accepted and again when the form is completed. The list windows offer their rows of
 * buttons, tabs and list as separate pieces, which sheetLayout stacks around a tab widget. Buttons
 * on the order tab come back through HandleAccepted, which changes the table first and then brings
 * the list into line with it.
 */
#include "catalogue/Clasificaciones.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableView>
#include <QCoreApplication>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/windows/Look.h"

#include "catalogue/OrdenListaPrecios.h"
#include "data/Thread.h"
#include "platform/runtime/Picture.h"
#include "platform/tables/ErrorReporter.h"
#include "platform/tables/TableManager.h"
#include "platform/windows/ListBrowser.h"

namespace talomir {

// ---- spin box -------------------------------------------------------------------------------

FieldSpinBox::FieldSpinBox(int low, int high, QWidget* parent) : QSpinBox(parent), low_(low), high_(high) {}

// The sum is made in long long, so a large step cannot overflow int before the clamp. A typed
// value past the limits returns to the nearest one at the first step: with limits 0 to 99 and 150
// in the box, one step down gives 149, which is clamped to 99.
void FieldSpinBox::stepBy(int steps) {
  long long v = static_cast<long long>(value()) + steps;
  setValue(int(std::clamp<long long>(v, low_, high_)));
}

// Judged against the field's limits, not the wider range that spin() gives the widget. At 150 with
// a high of 99 the up arrow is off and the down arrow still works.
QAbstractSpinBox::StepEnabled FieldSpinBox::stepEnabled() const {
  StepEnabled e = StepNone;
  if (value() < high_) e |= StepUpEnabled;
  if (value() > low_) e |= StepDownEnabled;
  return e;
}

// ---- update form --------------------------------------------------------------------------

ClasificacionForm::ClasificacionForm(Thread& thread, const QString& procedureName, const QString& table,
                                     const QString& caption)
    : UpdateForm(thread, procedureName, table) {
  setWindowTitle(caption);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("CurrentTab"));
  auto* general = new QWidget;
  general->setObjectName(QStringLiteral("Tab:1"));
  form_ = new QFormLayout(general);
  tabs_->addTab(general, QStringLiteral("General"));
  layOut(tabs_);
  setHistory(true);
}

// The buddy does more than serve the mnemonic: checkRange finds the name to show in its message by
// looking for the label whose buddy is the refused control.
QLabel* ClasificacionForm::label(const QString& text, QWidget* buddy) {
  auto* l = new QLabel(text);
  l->setBuddy(buddy);
  return l;
}

QLineEdit* ClasificacionForm::entry(const QString& text, const QString& field, const QString& picture,
                                    bool readOnly) {
  auto* e = new QLineEdit;
  e->setObjectName(field);
  form_->addRow(label(text, e), e);
  bindEntry(e, field, picture);
  if (readOnly) setReadOnlyEntry(e);
  return e;
}

QCheckBox* ClasificacionForm::check(const QString& text, const QString& field) {
  auto* c = new QCheckBox(text);
  c->setObjectName(field);
  form_->addRow(c);
  bindings().bindCheck(c, field);
  return c;
}

// The limits come from the field's declaration and are used twice, for the arrows and for the
// entry in ranges_. With a field of 0 to 255, the arrows stop at 255, 300 can still be typed, and
// checkRange then refuses it quoting 0 and 255.
QSpinBox* ClasificacionForm::spin(const QString& text, const QString& field) {
  const FieldDecl& fd = record().decl().fields[record().decl().fieldIndex(field)];
  const int low = int(fd.minValue()), high = int(fd.maxValue());
  auto* s = new FieldSpinBox(low, high);
  s->setObjectName(field);
  form_->addRow(label(text, s), s);
  bindings().bindSpin(s, field);
  // Wider than the field, so a value past it can be typed and refused with a message.
  s->setRange(-999999, 999999);
  s->setSingleStep(1);
  // This is the form's own setRange, which records the limits to test; the call above is the spin
  // box's method of the same name.
  setRange(s, Decimal(static_cast<long long>(low)), Decimal(static_cast<long long>(high)));
  return s;
}

QPlainTextEdit* ClasificacionForm::notes(const QString& memoField) {
  auto* group = new QGroupBox(QStringLiteral("Notas:"));
  auto* t = new QPlainTextEdit;
  t->setObjectName(memoField);
  auto* l = new QVBoxLayout(group);
  l->addWidget(t);
  form_->addRow(group);
  bindings().bindMemo(t);
  return t;
}

void ClasificacionForm::setRange(QWidget* control, const Decimal& low, const Decimal& high) {
  ranges_.append(Range{control, low, high});
}

// Reads the control's current content into a Decimal, by widget type, and compares it with the
// limits, both inclusive. A control that is neither a spin box nor a line edit leaves v empty and
// passes.
WindowResult ClasificacionForm::checkRange(const Range& r) {
  std::optional<Decimal> v;
  int places = 0;
  if (auto* s = qobject_cast<QSpinBox*>(r.control)) {
    v = Decimal(static_cast<long long>(s->value()));
  } else if (auto* e = qobject_cast<QLineEdit*>(r.control)) {
    const auto* b = bindings().find(e);
    // The typed number whatever the picture's width ("150" does not fit "%99.99").
    QString text = e->text();
    // The percent sign is dropped and the number is read with the finer scale of the two limits.
    // For limits 0 and 99.99 places is 2 and the picture becomes "@n-20.2", so "150" is read as
    // 150 and refused as out of range.
    if (b && pictureKind(b->picture) == PictureKind::Number) {
      text.remove(u'%');
      places = r.low.scale() > r.high.scale() ? r.low.scale() : r.high.scale();
    }
    v = deformat(QStringLiteral("@n-20.%1").arg(places), text.trimmed());
  }
  if (!v || (*v >= r.low && *v <= r.high)) return WindowResult::Ok;
  QString field;
  // The caption is cleaned for use inside a sentence: "&Margen:" becomes "Margen". A control with
  // no buddy label leaves the name empty.
  for (QLabel* l : findChildren<QLabel*>())
    if (l->buddy() == r.control) field = l->text().remove(u'&').remove(u':').trimmed();
  ErrorReporter& errors = access().errors();
  errors.setField(field);
  errors.showMessage(18, QStringLiteral("%1 y %2").arg(r.low.toString(places), r.high.toString(places)));
  r.control->setFocus(Qt::OtherFocusReason);
  return WindowResult::Handled;
}

// A range is tested only while the form is visible and not just viewing. A refused value returns
// before UpdateForm sees the control; a value in range goes on to the normal handling.
WindowResult ClasificacionForm::HandleAccepted(QWidget* control) {
  if (checking_) return WindowResult::Handled;  // the message box took the focus
  if (REQUEST != RequestView && isVisible())
    for (const Range& r : ranges_)
      if (r.control == control) {
        // Set around the check because its message box moves the focus, which can make a control
        // be accepted again while the first check is still running.
        checking_ = true;
        WindowResult rc = checkRange(r);
        checking_ = false;
        if (rc != WindowResult::Ok) return rc;
      }
  return UpdateForm::HandleAccepted(control);
}

// Tests the whole list again, since a control the user never left has not been through
// HandleAccepted. The first value out of range stops completion, so one message shows at a time.
// Deleting and viewing skip the test, so a stored value outside its range does not block them.
WindowResult ClasificacionForm::TakeCompleted() {
  if (checking_) return WindowResult::Handled;
  if (REQUEST != RequestDelete && REQUEST != RequestView)
    for (const Range& r : ranges_) {
      checking_ = true;
      WindowResult rc = checkRange(r);
      checking_ = false;
      if (rc != WindowResult::Ok) return rc;
    }
  return UpdateForm::TakeCompleted();
}

// ---- browses ----------------------------------------------------------------------------------

ClasificacionBrowse::ClasificacionBrowse(Thread& thread, const QString& procedureName, const QString& table,
                                         const QString& caption, ListBrowser* list)
    : BrowseWindow(thread, procedureName, table, list) {
  setWindowTitle(caption);
  queryButton(QStringLiteral("&Consulta"));
}

QLabel* ClasificacionBrowse::locatorDisplay() {
  auto* l = new QLabel(this);
  l->setObjectName(QStringLiteral("LOCATOR"));
  l->setMinimumWidth(fontMetrics().averageCharWidth() * 20);
  return l;
}

QLayout* ClasificacionBrowse::editingRow() {
  auto* row = new QHBoxLayout;
  row->addWidget(queryButton());
  row->addStretch();
  row->addWidget(insertButton());
  row->addWidget(changeButton());
  row->addWidget(deleteButton());
  return row;
}

QLabel* ClasificacionBrowse::hint() {
  auto* l = new QLabel(QStringLiteral("Ctrl-B: Buscar - F3: Próximo..."), this);
  l->setObjectName(QStringLiteral("HINT"));
  return l;
}

// Each call makes a new hint label and row, so a window calls it once. The export button joins the
// row only when the window has one and has not placed it elsewhere.
QLayout* ClasificacionBrowse::closingRow() {
  auto* row = new QHBoxLayout;
  row->addWidget(hint());
  row->addStretch();
  if (!exportPlaced())
    if (QPushButton* e = exportButton()) row->addWidget(e);
  row->addWidget(selectButton());
  row->addWidget(closeButton());
  return row;
}

QWidget* ClasificacionBrowse::sizedList() {
  const QFontMetrics fm = fontMetrics();
  browser()->setMinimumSize(fm.averageCharWidth() * 60, fm.height() * 18);
  return browser();
}

QTabWidget* ClasificacionBrowse::sheet() {
  auto* tabs = new QTabWidget(this);
  tabs->setObjectName(QStringLiteral("CurrentTab"));
  return tabs;
}

QWidget* ClasificacionBrowse::descriptionTab(const QString& label, QWidget* shown) {
  auto* tab = new QWidget;
  tab->setObjectName(QStringLiteral("Tab:1"));
  auto* column = new QVBoxLayout(tab);
  auto* locator = new QHBoxLayout;
  locator->addWidget(new QLabel(label));
  locator->addWidget(shown, 1);
  column->addLayout(locator);
  column->addLayout(editingRow());
  return tab;
}

// Sets the window's own layout, so it runs once per window. The list alone has a stretch factor
// and takes the extra height.
void ClasificacionBrowse::sheetLayout(QTabWidget* tabs) {
  auto* lay = new QVBoxLayout(this);
  if (activeBox()) lay->addWidget(activeBox());
  lay->addWidget(sizedList(), 1);
  lay->addWidget(tabs);
  lay->addLayout(closingRow());
}

// ---- price-list order tab -----------------------------------------------------------------------

OrdenListaBrowse::OrdenListaBrowse(Thread& thread, const QString& procedureName, const QString& table,
                                   const QString& caption)
    : ClasificacionBrowse(thread, procedureName, table, caption) {
  setEditViaPopup(false);
}

// The three button pointers stay null until this runs; a window that never builds the tab simply
// matches none of them in HandleAccepted.
QWidget* OrdenListaBrowse::orderTab(const QString& initText) {
  auto* tab = new QWidget;
  tab->setObjectName(QStringLiteral("Tab:2"));
  init_ = new QPushButton(initText, tab);
  init_->setObjectName(QStringLiteral("InicializarOrdenLista"));
  up_ = new QPushButton(tab);
  up_->setObjectName(QStringLiteral("SubirOrdenLista"));
  up_->setIcon(programIcon(QStringLiteral("go-up")));
  up_->setToolTip(QStringLiteral("Sube un lugar en la Lista de Precios"));
  down_ = new QPushButton(tab);
  down_->setObjectName(QStringLiteral("BajarOrdenLista"));
  down_->setIcon(programIcon(QStringLiteral("go-down")));
  down_->setToolTip(QStringLiteral("Baja un lugar en la Lista de Precios"));
  auto* row = new QHBoxLayout(tab);
  row->addWidget(init_);
  row->addStretch();
  row->addWidget(up_);
  row->addWidget(down_);
  return tab;
}

// The base class goes first and may consume the event. The test for a null control matters because
// the button pointers can be null too, and null would otherwise equal null.
WindowResult OrdenListaBrowse::HandleAccepted(QWidget* control) {
  if (WindowResult r = ClasificacionBrowse::HandleAccepted(control); r != WindowResult::Ok) return r;
  if (control && control == init_) {
    (void)InicializarOrdenLista(browser()->primary());  // a failure was shown; the list is read again either way
    browser()->ApplyFilter();
    browser()->home();  // reloaded from the first row
  } else if (control && control == up_) {
    mover(-1);
  } else if (control && control == down_) {
    mover(+1);
  } else {
    return WindowResult::Ok;
  }
  return WindowResult::Handled;
}

// The current row is read again before the move, so the swap works on what the table holds now. A
// negative paso goes up and any other goes down.
void OrdenListaBrowse::mover(int paso) {
  ListBrowser* b = browser();
  if (!b->currentRow()) return;  // no row highlighted: nothing to move
  if (!b->loadCurrentIntoBuffers()) {
    b->refresh();  // gone since the list showed it
    return;
  }
  TableManager& t = b->primary();
  MovimientoOrden m = paso < 0 ? SubirOrdenLista(t) : BajarOrdenLista(t);
  // After a move the highlight follows the record to its position, or the list is reread if it
  // cannot be selected. With no neighbour the list goes to the number reported, at the limit
  // nothing changes, and after a failure the list is reread.
  switch (m.kind) {
    case MovimientoOrden::Movido:
      if (!b->selectRecord(m.position)) b->refresh();
      break;
    case MovimientoOrden::SinVecino: b->locate(QString::number(m.numero)); break;
    case MovimientoOrden::Limite: break;
    case MovimientoOrden::Fallo: b->refresh(); break;
  }
}

}  // namespace talomir
