/*
 * Supplies the sort tab for the browse windows and a one-tab form of labelled rows for the update
 * windows. A derived form's constructor adds its fields one after another, and each placed field
 * ends up in row, which fills the next line of the grid. Setup has to run after that, because it
 * works out the Tab order and the spare height from the finished rows. HandleAccepted then matches
 * a pressed button against the lookups collected on the way.
 */
#include "tools/Ficha.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/CodeLookup.h"
#include "platform/windows/ListBrowser.h"

namespace talomir {

void marcaEntrada(QWidget* control) {
  // Changes a copy of the palette and only its Base role, so the control keeps its own text and
  // selection colours.
  QPalette p = control->palette();
  p.setColor(QPalette::Base, colourFromBgr(0xF3E6B7));
  control->setPalette(p);
}

QTabWidget* pestanaOrden(BrowseWindow& browse, const QString& tabText, const QString& locatorText,
                         const QString& key, const QString& field) {
  auto* tabs = new QTabWidget(&browse);
  tabs->setObjectName(QStringLiteral("CurrentTab"));
  auto* tab = new QWidget;
  tab->setObjectName(QStringLiteral("Tab:1"));
  auto* line = new QHBoxLayout(tab);
  tabs->addTab(tab, tabText);
  if (locatorText.isEmpty()) {
    line->addStretch();
    browse.browser()->addSortOrder(key);
  } else {
    auto* display = new QLabel(tab);
    display->setObjectName(QStringLiteral("LOCATOR"));
    display->setMinimumWidth(browse.fontMetrics().averageCharWidth() * 20);
    line->addWidget(new QLabel(locatorText, tab));
    line->addWidget(display, 1);
    browse.browser()->addSortOrder(key, false, ListBrowser::Locator::TypeAhead, field, display);
  }
  // Needs the finished contents, since the size hint depends on them. The cap keeps the tab from
  // taking height that the list could use.
  tabs->setMaximumHeight(tabs->sizeHint().height());
  return tabs;
}

FichaForm::FichaForm(Thread& thread, const QString& procedureName, const QString& table, const QString& caption)
    : UpdateForm(thread, procedureName, table) {
  setWindowTitle(caption);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("CurrentTab"));
  general_ = new QWidget;
  general_->setObjectName(QStringLiteral("Tab:1"));
  grid_ = new QGridLayout(general_);
  // Labels go in column 0 and controls span columns 1 to 3, so stretching column 3 gives the spare
  // width to the controls.
  grid_->setColumnStretch(3, 1);
  tabs_->addTab(general_, QStringLiteral("General"));
  layOut(tabs_);
  setHistory(true);
}

void FichaForm::row(const QString& label, const QList<QWidget*>& controls) {
  // A text or a group takes the height the form has to spare; the one-line rows
  // keep theirs, their label on the entry's line.
  const bool tall = controls.size() == 1 && (qobject_cast<QPlainTextEdit*>(controls.first()) ||
                                             qobject_cast<QGroupBox*>(controls.first()));
  // Setup later looks for a stretch above zero to learn whether some row already takes the spare
  // height.
  if (tall) grid_->setRowStretch(rows_, 1);
  if (!label.isEmpty()) {
    auto* l = new QLabel(label, general_);
    if (!controls.isEmpty()) l->setBuddy(controls.first());
    grid_->addWidget(l, rows_, 0, Qt::AlignLeft | (tall ? Qt::AlignTop : Qt::AlignVCenter));
  }
  // One control spans the row; several take a column each (entry, button, name).
  if (controls.size() == 1) {
    grid_->addWidget(controls.first(), rows_, 1, 1, 3);
  } else {
    auto* line = new QHBoxLayout;
    // Only labels stretch. In a lookup row the entry, button and name get 0, 0 and 1, so the name
    // fills the rest; a row of three entries ends without a label, and the stretch added next
    // keeps them together on the left.
    for (QWidget* c : controls) line->addWidget(c, qobject_cast<QLabel*>(c) ? 1 : 0);
    if (!qobject_cast<QLabel*>(controls.last())) line->addStretch();
    grid_->addLayout(line, rows_, 1, 1, 3);
  }
  ++rows_;
}

QLineEdit* FichaForm::makeEntry(const QString& field, const QString& picture, const QString& tip) {
  auto* e = new QLineEdit(general_);
  // The object name is also how other code finds the entry: the address-book form fetches its
  // e-mail entry by the field name.
  e->setObjectName(field);
  if (!tip.isEmpty()) e->setToolTip(tip);
  bindEntry(e, field, picture);
  return e;
}

QLineEdit* FichaForm::entry(const QString& label, const QString& field, const QString& picture, const QString& tip) {
  QLineEdit* e = makeEntry(field, picture, tip);
  row(label, {e});
  return e;
}

QLineEdit* FichaForm::numbered(const QString& label, const QString& field, const QString& picture,
                               const QString& tip) {
  QLineEdit* e = makeEntry(field, picture, tip);
  setReadOnlyEntry(e);
  // Setup chains only controls that accept Tab focus, so this takes the number out of the Tab
  // order.
  e->setFocusPolicy(Qt::NoFocus);
  e->setMaximumWidth(fontMetrics().averageCharWidth() * 10);
  row(label, {e});
  return e;
}

QCheckBox* FichaForm::check(const QString& text, const QString& field, const QString& tip) {
  auto* c = new QCheckBox(text, general_);
  c->setObjectName(field);
  if (!tip.isEmpty()) c->setToolTip(tip);
  bindings().bindCheck(c, field);
  row({}, {c});
  return c;
}

QPlainTextEdit* FichaForm::memo(const QString& title) {
  auto* t = new QPlainTextEdit;
  // Joins the table's prefix and memo name with a colon: prefix TEM and memo Notas would give
  // "TEM:Notas". The name comes from the record's declaration, so the caller passes no field.
  t->setObjectName(record().decl().prefix + u':' + record().decl().memoName);
  bindings().bindMemo(t);
  if (title.isEmpty()) {
    row({}, {t});
  } else {
    auto* group = new QGroupBox(title, general_);
    auto* l = new QVBoxLayout(group);
    l->addWidget(t);
    // Passing the group instead of the text still makes a tall row, because row tests for either
    // type.
    row({}, {group});
  }
  return t;
}

CodeLookup* FichaForm::lookup(const QString& label, const QString& field, const QString& picture, const QString& key,
                              const QString& procedure, const QString& table, const QString& tableKey,
                              const QString& descriptionField, bool required, const QString& tip) {
  QLineEdit* e = makeEntry(field, picture, tip);
  e->setMaximumWidth(fontMetrics().averageCharWidth() * 14);
  auto* button = new QPushButton(key, general_);
  button->setObjectName(QStringLiteral("CallLookup:") + key);
  button->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  button->setFocusPolicy(Qt::NoFocus);
  auto* name = new QLabel(general_);
  name->setObjectName(descriptionField);
  name->setMinimumWidth(fontMetrics().averageCharWidth() * 30);
  row(label, {e, button, name});
  CodeLookup* l = addCodeLookup(e, procedure, table, tableKey, name, descriptionField, required);
  // The order of the lookup calls is the index lookupButton(i) expects: the first call is 0. An
  // index out of range gives a null button there, as QList::value returns a default Lookup.
  lookups_.append(Lookup{l, button});
  return l;
}

// Tab walks the controls in the order they were placed, then OK and Cancel.
WindowResult FichaForm::Setup() {
  QWidget* previous = nullptr;
  auto chain = [this, &previous](QWidget* w) {
    if (previous) setTabOrder(previous, w);
    else if (!FIRSTFIELD) FIRSTFIELD = w;
    previous = w;
  };
  for (QWidget* w : general_->findChildren<QWidget*>()) {
    const bool control = qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w) ||
                         qobject_cast<QPlainTextEdit*>(w);
    // The type test drops labels and the inner parts of text widgets. The focus test drops lookup
    // buttons, numbered entries and anything set to click focus only.
    if (control && (w->focusPolicy() & Qt::TabFocus)) chain(w);
  }
  chain(okButton());
  chain(cancelButton());
  // Without a tall row the spare height goes below the last one.
  bool stretches = false;
  for (int r = 0; r < rows_; ++r) stretches = stretches || grid_->rowStretch(r) > 0;
  // rows_ is one past the last row used: with rows 0 to 4 it is 5, an empty row that can absorb
  // the height without pulling the others apart.
  if (!stretches) grid_->setRowStretch(rows_, 1);
  return UpdateForm::Setup();
}

WindowResult FichaForm::HandleAccepted(QWidget* control) {
  for (const Lookup& l : lookups_)
    if (control && control == l.button) {
      // While a record is viewed or deleted, the press is still reported as handled but no list
      // opens, so the code cannot be changed that way.
      if (REQUEST != RequestView && REQUEST != RequestDelete) {
        l.lookup->Choose();
        RefreshWindow();
      }
      return WindowResult::Handled;
    }
  return UpdateForm::HandleAccepted(control);
}

}  // namespace talomir
