#pragma once
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/store/Record.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace talomir {

// Pairs the controls of a window with the fields of a record buffer: a line edit
// through a display picture (formatPicture / deformat), a spin box, a check box
// holding 0/1, a combo box whose items carry letters as their data, and a plain
// text edit for the memo. toControls shows the record; fromControl stores one
// control's value back and refuses text that is no value of its picture.
class RecordBinding {
 public:
  enum class Kind { Entry, Spin, Check, Combo, Memo };
  struct Binding {
    QPointer<QWidget> control;
    Kind kind = Kind::Entry;
    int field = -1;  // -1: the memo
    QString picture;
  };

  explicit RecordBinding(Record& record) : record_(&record) {}

  // `field` as "MAR:Descripcion" or "Descripcion". An empty picture: the field's own
  // (@sN for text, the plain number otherwise).
  void bindEntry(QLineEdit* entry, const QString& field, const QString& picture = {});
  void bindSpin(QSpinBox* spin, const QString& field);
  void bindCheck(QCheckBox* box, const QString& field);
  // Items carry their letter (or number) as item data; a value no item carries shows none.
  void bindCombo(QComboBox* combo, const QString& field);
  void bindMemo(QPlainTextEdit* text);

  void toControls();
  void toControl(QWidget* control);
  // Stores the control's value; false (record unchanged) when its text is no value
  // of its picture or does not fit the field. Unbound controls give true.
  bool fromControl(QWidget* control);
  // Every control in binding order; the first that refuses is returned (null: all stored).
  QWidget* fromControls();

  const Binding* find(const QWidget* control) const;
  QWidget* controlOf(const QString& field) const;
  // Whether the control's field holds blank text or 0 (a required entry refuses it).
  bool isBlank(const QWidget* control) const;
  // Whether a number entry holds a number that its field or picture cannot hold
  // (the range message, not the "no es válido" one).
  bool holdsTooLarge(const QWidget* control) const;
  // The control's value as the record holds it now, shown through its picture.
  QString displayText(const Binding& b) const;
  const QList<Binding>& bindings() const { return bindings_; }
  Record& record() { return *record_; }

 private:
  int must(const QString& field) const;
  Record* record_;
  QList<Binding> bindings_;
};

}  // namespace talomir
