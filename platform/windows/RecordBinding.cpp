/*
 * Moves values between window controls and one record buffer, converting them on the way. The bind
 * methods append an entry that ties a control to a field index, or to -1 for the memo, and the
 * other methods look that entry up by control. toControl formats the record's value into the
 * control; fromControl parses the control's text back and reports a refusal. The record is held by
 * pointer, not owned, so it must outlive the binding.
 */
#include "platform/windows/RecordBinding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include "platform/runtime/Picture.h"
#include "platform/windows/Look.h"

namespace talomir {

int RecordBinding::must(const QString& field) const { return record_->decl().requireField(field); }

void RecordBinding::bindEntry(QLineEdit* entry, const QString& field, const QString& picture) {
  Binding b{entry, Kind::Entry, must(field), picture};
  // Without a picture a text field gets one from its length: 30 characters give "@s30". Other
  // types keep the empty picture, which displayText and fromControl treat as a plain number.
  if (b.picture.isEmpty() && b.field >= 0) {
    const FieldDecl& fd = record_->decl().fields[b.field];
    if (fd.type == FieldType::String) b.picture = QStringLiteral("@s%1").arg(fd.length);
  }
  if (b.field >= 0 && record_->decl().fields[b.field].type == FieldType::String)
    entry->setMaxLength(record_->decl().fields[b.field].length);
  // Runs after the limit by field length, because the picture's width has to replace it, also for
  // a number kept in a text field.
  const PictureKind kind = pictureKind(b.picture);
  if (kind == PictureKind::Number || kind == PictureKind::Pattern) {
    // A number entry takes no more characters than its picture shows and lines
    // them up on the last digit.
    entry->setMaxLength(pictureWidth(b.picture));
    entry->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  fitEntryToPicture(entry, b.picture);
  bindings_.append(b);
}

// Changes only the stored picture. The text on show, its length limit and its alignment stay as
// they were; the next toControl formats with the new picture.
void RecordBinding::setPicture(QWidget* control, const QString& picture) {
  for (Binding& b : bindings_)
    if (b.control == control) b.picture = picture;
}

void RecordBinding::bindSpin(QSpinBox* spin, const QString& field) {
  Binding b{spin, Kind::Spin, must(field), {}};
  if (b.field >= 0) {
    const FieldDecl& fd = record_->decl().fields[b.field];
    // QSpinBox works in int, so a wider field range is clamped: a maximum of 4294967295 becomes
    // 2147483647. A field that is not integral keeps the spin box's own range.
    if (fd.isIntegral())
      spin->setRange(int(std::max<long long>(fd.minValue(), INT_MIN)), int(std::min<long long>(fd.maxValue(), INT_MAX)));
  }
  bindings_.append(b);
}

void RecordBinding::bindCheck(QCheckBox* box, const QString& field) {
  bindings_.append(Binding{box, Kind::Check, must(field), {}});
}

void RecordBinding::bindCombo(QComboBox* combo, const QString& field) {
  bindings_.append(Binding{combo, Kind::Combo, must(field), {}});
}

void RecordBinding::bindMemo(QPlainTextEdit* text) {
  if (record_->decl().memoSize > 0) {
    // The memo is cut to its size by the record; nothing to configure on the control.
  }
  bindings_.append(Binding{text, Kind::Memo, -1, {}});
}

// The pointer leads into bindings_, so it must not be kept across another bind call, which may
// move the list's storage. If a control was bound twice, the first binding wins.
const RecordBinding::Binding* RecordBinding::find(const QWidget* control) const {
  for (const Binding& b : bindings_)
    if (b.control == control) return &b;
  return nullptr;
}

QWidget* RecordBinding::controlOf(const QString& field) const {
  int f = record_->decl().fieldIndex(field);
  // The f >= 0 test keeps an unknown name, whose index is negative, from matching the memo's -1.
  for (const Binding& b : bindings_)
    if (b.field == f && f >= 0) return b.control;
  return nullptr;
}

QString RecordBinding::displayText(const Binding& b) const {
  if (b.field < 0) return record_->memo();
  const FieldDecl& fd = record_->decl().fields[b.field];
  if (fd.type == FieldType::String) {
    QString s = record_->getString(b.field);
    if (b.picture.isEmpty()) return s;
    // A number kept as text shows as the number would: lined up by the entry, not by blanks.
    const PictureKind kind = pictureKind(b.picture);
    // Trimming drops the padding the picture adds, since the entry is already right-aligned.
    if (kind == PictureKind::Number || kind == PictureKind::Pattern) return formatPicture(b.picture, s).trimmed();
    return formatPicture(b.picture, s);
  }
  if (b.picture.isEmpty()) return record_->getDecimal(b.field).toString();
  if (fd.type == FieldType::Decimal || fd.type == FieldType::Real)
    return formatPicture(b.picture, record_->getDecimal(b.field)).trimmed();
  return formatPicture(b.picture, record_->getInt(b.field)).trimmed();
}

void RecordBinding::toControl(QWidget* control) {
  const Binding* b = find(control);
  // The control is a QPointer, so it reads as null once the widget has been destroyed.
  if (!b || !b->control) return;
  // Without this, filling the control from the record would emit the same change signals as an
  // edit.
  QSignalBlocker block(b->control);
  switch (b->kind) {
    case Kind::Entry: {
      auto* e = static_cast<QLineEdit*>(b->control.data());
      QString t = displayText(*b);
      // Equal text is not set again, because setText would move the cursor and drop the undo
      // history. The modified flag is then cleared by hand for that case.
      if (e->text() != t) e->setText(t);
      e->setModified(false);
      break;
    }
    case Kind::Spin: static_cast<QSpinBox*>(b->control.data())->setValue(int(record_->getInt(b->field))); break;
    case Kind::Check:
      static_cast<QCheckBox*>(b->control.data())->setChecked(record_->getInt(b->field) != 0);
      break;
    case Kind::Combo: {
      auto* c = static_cast<QComboBox*>(b->control.data());
      QString v = record_->getString(b->field);
      // Stays -1 when no item's data matches, which leaves the combo with nothing selected. Blanks
      // around the value and letter case do not count.
      int idx = -1;
      for (int i = 0; i < c->count(); ++i)
        if (c->itemData(i).toString().trimmed().compare(v.trimmed(), Qt::CaseInsensitive) == 0) {
          idx = i;
          break;
        }
      c->setCurrentIndex(idx);
      break;
    }
    case Kind::Memo: {
      auto* m = static_cast<QPlainTextEdit*>(b->control.data());
      if (m->toPlainText() != record_->memo()) m->setPlainText(record_->memo());
      break;
    }
  }
}

void RecordBinding::toControls() {
  for (const Binding& b : bindings_) toControl(b.control);
}

bool RecordBinding::fromControl(QWidget* control) {
  const Binding* b = find(control);
  if (!b || !b->control) return true;
  switch (b->kind) {
    case Kind::Entry: {
      QString text = static_cast<QLineEdit*>(b->control.data())->text();
      const FieldDecl& fd = record_->decl().fields[b->field];
      if (fd.type == FieldType::String) {
        // A number kept as text is stored as the user types it, "1", whether the
        // entry shows it padded by its picture (" 1") or it was typed so.
        if (pictureKind(b->picture) != PictureKind::Number || text.trimmed().isEmpty())
          return record_->setString(b->field, text);
        auto d = deformat(b->picture, text);
        return d && record_->setString(b->field, d->toString());
      }
      // No usable number picture: the text is parsed as a plain decimal, and a blank entry counts
      // as 0.
      if (b->picture.isEmpty() || pictureKind(b->picture) == PictureKind::Invalid ||
          pictureKind(b->picture) == PictureKind::String) {
        if (text.trimmed().isEmpty()) return record_->setInt(b->field, 0);
        auto d = Decimal::parse(text.trimmed());
        return d && record_->setDecimal(b->field, *d);
      }
      auto d = deformat(b->picture, text);
      if (!d || !record_->setDecimal(b->field, *d)) return false;
      toControl(control);  // shown again through the picture: "850,5" -> "850,50"
      return true;
    }
    case Kind::Spin: return record_->setInt(b->field, static_cast<QSpinBox*>(b->control.data())->value());
    case Kind::Check:
      return record_->setInt(b->field, static_cast<QCheckBox*>(b->control.data())->isChecked() ? 1 : 0);
    case Kind::Combo: {
      auto* c = static_cast<QComboBox*>(b->control.data());
      // With nothing selected the record is left alone, so a value that toControl found no item
      // for is not overwritten.
      if (c->currentIndex() < 0) return true;
      QVariant v = c->currentData();
      if (!v.isValid()) v = c->currentText();
      return record_->setString(b->field, v.toString());
    }
    case Kind::Memo: record_->setMemo(static_cast<QPlainTextEdit*>(b->control.data())->toPlainText()); return true;
  }
  return true;
}

// Stops at the first refusal: controls bound before it are already stored, those after it are not.
QWidget* RecordBinding::fromControls() {
  for (const Binding& b : bindings_)
    if (b.control && !fromControl(b.control)) return b.control;
  return nullptr;
}

bool RecordBinding::holdsTooLarge(const QWidget* control) const {
  const Binding* b = find(control);
  if (!b || b->kind != Kind::Entry || b->field < 0 || !record_->decl().fields[b->field].isNumeric()) return false;
  const QString text = static_cast<QLineEdit*>(b->control.data())->text();
  // Reads the text twice: first as a bare number, then through the picture. Text that is no number
  // at all gives false, so only a real number that the picture or field rejects counts as too
  // large.
  auto typed = pictureKind(b->picture) == PictureKind::Number ? readPictureNumber(b->picture, text)
                                                              : Decimal::parse(text.trimmed());
  if (!typed) return false;
  auto shown = deformat(b->picture, text);
  // The trial store goes into a temporary Record of the same declaration, so the bound record does
  // not change.
  return !shown || !Record(record_->decl()).setDecimal(b->field, *shown);
}

// Looks at the record, not at the control, so fromControl has to run first for newly typed text to
// count. An unbound control is not blank.
bool RecordBinding::isBlank(const QWidget* control) const {
  const Binding* b = find(control);
  if (!b) return false;
  if (b->field < 0) return record_->memo().trimmed().isEmpty();
  const FieldDecl& fd = record_->decl().fields[b->field];
  if (fd.type == FieldType::String) return record_->getString(b->field).trimmed().isEmpty();
  return record_->getDecimal(b->field).isZero();
}

}  // namespace talomir
