#pragma once
#include <QList>
#include <QSpinBox>

#include "ui/BrowseWindow.h"
#include "ui/UpdateForm.h"
#include "platform/runtime/Decimal.h"

class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QVBoxLayout;

namespace talomir {

// What the classification and VAT-category windows share: the update form on one
// "General" tab, numeric entries that refuse values outside their field's range
// with the data layer's range message, and the browse's hint and locator display.

// A spin box whose arrows stay inside [low, high] while typing may go past it, so
// the form can say why it refuses the value instead of dropping keystrokes.
class FieldSpinBox : public QSpinBox {
  Q_OBJECT

 public:
  FieldSpinBox(int low, int high, QWidget* parent = nullptr);
  void stepBy(int steps) override;

 protected:
  StepEnabled stepEnabled() const override;

 private:
  int low_, high_;
};

class ClasificacionForm : public UpdateForm {
  Q_OBJECT

 public:
  ClasificacionForm(Thread& thread, const QString& procedureName, const QString& table, const QString& caption);

  // Controls on the "General" tab, in control order; objectName = the field ("RUB:Descripcion").
  QLineEdit* entry(const QString& label, const QString& field, const QString& picture, bool readOnly = false);
  QCheckBox* check(const QString& text, const QString& field);
  QSpinBox* spin(const QString& label, const QString& field);
  QPlainTextEdit* notes(const QString& memoField);
  // Values outside [low, high] are refused with message 18 naming the label.
  void setRange(QWidget* control, const Decimal& low, const Decimal& high);

  WindowResult HandleAccepted(QWidget* control) override;
  WindowResult TakeCompleted() override;

 private:
  struct Range {
    QWidget* control;
    Decimal low, high;
  };
  // WindowResult::Ok when the control's value lies in its range (or is no number: the
  // binding refuses that itself); else the message, the focus back, WindowResult::Handled.
  WindowResult checkRange(const Range& r);
  QLabel* label(const QString& text, QWidget* buddy);

  QTabWidget* tabs_;
  QFormLayout* form_;
  QList<Range> ranges_;
  bool checking_ = false;
};

// The browses: hint text, the locator display and the Solo ... Activos box.
class ClasificacionBrowse : public BrowseWindow {
  Q_OBJECT

 public:
  // `list`: a ListBrowser subclass in place of the plain one.
  ClasificacionBrowse(Thread& thread, const QString& procedureName, const QString& table, const QString& caption,
                      ListBrowser* list = nullptr);

 protected:
  // The display that echoes the typed locator text (objectName LOCATOR).
  QLabel* locatorDisplay();
  // The editing buttons in a row: "&Consulta", "&Agregar", "&Modificar", "&Borrar".
  QLayout* editingRow();
  QLabel* hint();
  // Select and Close at the bottom right.
  QLayout* closingRow();
  QTabWidget* sheet();
  // The list, sized to show a page of rows at least.
  QWidget* sizedList();
  // The first tab (Tab:1): `label` with `shown` beside it, the editing buttons below.
  QWidget* descriptionTab(const QString& label, QWidget* shown);
  // The Solo ... Activos box when there is one, the list, the tabs, Select and Close.
  void sheetLayout(QTabWidget* tabs);
};

// Rubros and SubRubros: a second tab that orders the list by the price-list
// number, where "Inicializar" renumbers and the two arrows move the highlighted row.
class OrdenListaBrowse : public ClasificacionBrowse {
  Q_OBJECT

 public:
  OrdenListaBrowse(Thread& thread, const QString& procedureName, const QString& table, const QString& caption);
  WindowResult HandleAccepted(QWidget* control) override;

  QPushButton* inicializarButton() const { return init_; }
  QPushButton* subirButton() const { return up_; }
  QPushButton* bajarButton() const { return down_; }

 protected:
  QWidget* orderTab(const QString& initText);

 private:
  void mover(int paso);
  QPushButton *init_ = nullptr, *up_ = nullptr, *down_ = nullptr;
};

}  // namespace talomir
