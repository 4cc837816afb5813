#pragma once
#include <QList>
#include <QTabWidget>

#include "ui/BrowseWindow.h"
#include "ui/UpdateForm.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace talomir {

class CodeLookup;

// What the address-book, place, topic and text windows share.

// The light-blue background (F3E6B7h) of the entries a person fills first.
void marcaEntrada(QWidget* control);

// The browse's sort tab: `tabText` over the type-ahead locator on `field` of
// `key`, the typed text shown beside `locatorText` (objectName LOCATOR); no
// locator when `locatorText` is empty.
QTabWidget* pestanaOrden(BrowseWindow& browse, const QString& tabText, const QString& locatorText,
                         const QString& key, const QString& field);

// An update form on one "General" tab of labelled rows; a row may hold an entry,
// its lookup button and the looked-up name.
class FichaForm : public UpdateForm {
  Q_OBJECT

 public:
  FichaForm(Thread& thread, const QString& procedureName, const QString& table, const QString& caption);

  // A row: the label (buddy: the first control), then the controls.
  void row(const QString& label, const QList<QWidget*>& controls);
  // An entry bound to `field` (objectName = the field), not placed yet.
  QLineEdit* makeEntry(const QString& field, const QString& picture, const QString& tip = {});
  QLineEdit* entry(const QString& label, const QString& field, const QString& picture, const QString& tip = {});
  // A code the table numbers: shown, not editable, skipped by Tab.
  QLineEdit* numbered(const QString& label, const QString& field, const QString& picture, const QString& tip);
  QCheckBox* check(const QString& text, const QString& field, const QString& tip = {});
  // A multi-line text bound to the memo, in a group titled `title` (none when empty).
  QPlainTextEdit* memo(const QString& title);
  // A code entry with its lookup: the button `key` ("F2") always opens the list;
  // the looked-up name shows beside it (objectName = `descriptionField`).
  CodeLookup* lookup(const QString& label, const QString& field, const QString& picture, const QString& key,
                     const QString& procedure, const QString& table, const QString& tableKey,
                     const QString& descriptionField, bool required, const QString& tip = {});
  QPushButton* lookupButton(int i) const { return lookups_.value(i).button; }

  WindowResult Setup() override;
  WindowResult HandleAccepted(QWidget* control) override;

 protected:
  QWidget* general() const { return general_; }

 private:
  struct Lookup {
    CodeLookup* lookup = nullptr;
    QPushButton* button = nullptr;
  };
  QTabWidget* tabs_;
  QWidget* general_;
  QGridLayout* grid_;
  int rows_ = 0;
  QList<Lookup> lookups_;
};

}  // namespace talomir
