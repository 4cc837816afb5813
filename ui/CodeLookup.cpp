#include "ui/CodeLookup.h"

#include <QLabel>
#include <QLineEdit>

#include "ui/Procedures.h"
#include "data/Thread.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/Picture.h"
#include "platform/windows/RecordBinding.h"

namespace talomir {

CodeLookup::CodeLookup(Thread& thread, RecordBinding& binding, QLineEdit* entry, const QString& lookupProcedure,
                       const QString& table, const QString& key, QLabel* description,
                       const QString& descriptionField, bool required, QObject* parent)
    : QObject(parent), thread_(&thread), binding_(&binding), entry_(entry), procedure_(lookupProcedure),
      table_(table), description_(description), required_(required) {
  const TableDecl& d = thread.access(table).decl();
  key_ = d.requireKey(key);
  keyField_ = d.fieldIndex(d.keys[key_].parts.front().field);
  if (!descriptionField.isEmpty()) descriptionField_ = d.fieldIndex(descriptionField);
  if (const RecordBinding::Binding* b = binding.find(entry)) {
    codeField_ = b->field;
    // No code yet shows as nothing, not as a code 0.
    if (pictureKind(b->picture) == PictureKind::Number && !b->picture.contains(u'b', Qt::CaseInsensitive))
      binding.setPicture(entry, b->picture + u'b');
  }
  // An entry bound to no field would look up nothing: a set-up fault, said at once.
  if (codeField_ < 0) qFatal("Búsqueda de %s: la entrada no está ligada a un campo", qPrintable(lookupProcedure));
}

CodeLookup::~CodeLookup() {
  if (opened_) thread_->relations(table_).Close();
}

void CodeLookup::ensureOpen() {
  if (opened_) return;
  opened_ = thread_->relations(table_).Open() == TableResult::Ok;
}

bool CodeLookup::namesRow() {
  ensureOpen();
  Record& code = binding_->record();
  TableManager& t = thread_->access(table_);
  Record& buf = t.buffer();
  if (code.decl().fields[codeField_].type == FieldType::String) {
    const QString typed = code.getString(codeField_).trimmed();
    if (typed.isEmpty()) return false;
    if (!buf.setString(keyField_, typed)) return false;
  } else {
    if (code.getDecimal(codeField_).isZero()) return false;
    if (!buf.setDecimal(keyField_, code.getDecimal(codeField_))) return false;
  }
  return t.TryFetch(key_) == TableResult::Ok;
}

CodeLookup::Answer CodeLookup::Accept() {
  if (busy_ || !entry_) return Answer::Accepted;
  busy_ = true;
  struct Clear {
    bool& b;
    ~Clear() { b = false; }
  } clear{busy_};
  if (!binding_->fromControl(entry_)) {
    Message(QStringLiteral("El código ingresado no es válido."), entry_->window()->windowTitle(), Icon::Exclamation);
    entry_->setFocus();
    return Answer::Refused;
  }
  bool blank = binding_->isBlank(entry_);
  if ((blank && !required_) || (!blank && namesRow())) {
    Refresh();
    return Answer::Accepted;
  }
  if (select()) {
    Refresh();
    return Answer::Accepted;
  }
  Refresh();
  entry_->setFocus(Qt::OtherFocusReason);
  return Answer::Refused;
}

bool CodeLookup::select() {
  thread_->ThreadRequest = RequestSelect;
  thread_->ThreadResponse = ResponseNone;
  bool called = Procedures::call(procedure_, *thread_);
  thread_->ThreadRequest = RequestNone;
  if (!called || thread_->ThreadResponse != ResponseCompleted) return false;
  Record& code = binding_->record();
  const Record& chosen = thread_->access(table_).buffer();
  // The entry gets the code as the user would have typed it ("1", not " 1"), and
  // the record the value that typing it stores, so a picked code and a typed one
  // are the same code to every check that reads them.
  if (code.decl().fields[codeField_].type == FieldType::String)
    code.setString(codeField_, chosen.getString(keyField_).trimmed());
  else code.setDecimal(codeField_, chosen.getDecimal(keyField_));
  binding_->toControl(entry_);
  binding_->fromControl(entry_);
  return true;
}

bool CodeLookup::Choose() {
  if (busy_ || !entry_) return false;
  busy_ = true;
  struct Clear {
    bool& b;
    ~Clear() { b = false; }
  } clear{busy_};
  binding_->fromControl(entry_);  // text that is no code leaves the record's code
  namesRow();                     // the list opens on the current code's row
  const bool chosen = select();
  Refresh();
  return chosen;
}

void CodeLookup::Refresh() {
  if (!description_ || descriptionField_ < 0) return;
  bool found = namesRow();
  description_->setText(found ? thread_->access(table_).buffer().getString(descriptionField_) : QString());
}

}  // namespace talomir
