#pragma once
#include <QString>
#include <QStringList>

#include "platform/windows/WindowController.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace talomir {

class ErrorReporter;

// The text with every apostrophe doubled and trailing blanks removed (O'Neil
// gives O''Neil), so it can stand inside a quoted literal of an expression.
QString vsDoubleQuotes(const QString& text);

// The search criterion for a field and a typed value: the evaluator's wildcard
// match of the field, without regard to case. A text field (picture with an s)
// searched for a value without wildcards is searched anywhere in the field.
// The typed value is only ever a quoted literal of the expression.
QString vsFindCriterion(const QString& fieldName, const QString& picture, const QString& value);

// The search dialog "Busqueda...". Controls (objectName): SEARCHFIELDS:PROMPT,
// SEARCHFIELDS, SEARCHVALUE:PROMPT, SEARCHVALUE, MATCHCRITERIA, FIND, FINDNEXT, CANCEL.
class VsFindWindow : public WindowController {
  Q_OBJECT

 public:
  // `columns`: "heading|picture|field|" triples; `heading`: the field chosen last.
  VsFindWindow(const QString& columns, const QString& heading, QWidget* parent = nullptr);

  WindowResult Setup() override;
  WindowResult HandleAccepted(QWidget* control) override;
  // Enter in the value starts the search ("&Buscar...").
  WindowResult HandleFieldEvent(QWidget* control, QKeyEvent* event) override;

  // After the window closed: the criterion (empty when cancelled), the chosen
  // heading and the typed value, and whether "Buscar &Próximo" closed it.
  QString criterion() const { return result_; }
  QString heading() const;
  QString value() const;
  bool findNext() const { return findNext_; }

 private:
  void buildCriterion();
  void closeWithFind(bool next);

  QStringList headings_, pictures_, fields_;
  QComboBox* fieldsBox_ = nullptr;
  QLineEdit* value_ = nullptr;
  QLabel* criteria_ = nullptr;
  QPushButton *find_ = nullptr, *findNext_btn_ = nullptr, *cancel_ = nullptr;
  QString criterion_, result_;
  bool findNext_ = false;
};

// Runs the dialog on the caller's thread. `heading` (in and out) preselects the
// field chosen last; `value` receives the typed value and `findNext` 1 when the
// dialog closed with "Buscar &Próximo" (0 otherwise). Returns the criterion,
// empty when cancelled. With `reporter`, "vsFind" is its procedure name meanwhile.
QString vsFind(const QString& columns, QString& heading, QString& value, int& findNext, QWidget* parent = nullptr,
               ErrorReporter* reporter = nullptr);

}  // namespace talomir
