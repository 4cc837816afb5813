/*
 * Turns rows of operator and value into one filter expression for a browse. The query fields are
 * collected first, by hand or from the browse's columns, and a condition refers to them by
 * position. Ask builds a dialog with a row per field and passes what was typed to apply, which
 * gets the text from expression, hands it to the browse and re-reads the list. Conditions that
 * went through are kept in last_, so the next dialog opens with them filled in.
 */
#include "platform/windows/QueryByExample.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/runtime/Message.h"
#include "platform/runtime/Picture.h"
#include "platform/settings/SettingsStore.h"
#include "platform/tables/TableManager.h"
#include "platform/windows/ListBrowser.h"
#include "platform/windows/Look.h"

namespace talomir {

namespace {
// Serves both as the choices of the operator boxes and as the list expression checks against; an
// operator outside it is taken as "=".
const QStringList kOperators = {QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral(">"),
                                QStringLiteral(">="), QStringLiteral("<"),  QStringLiteral("<="),
                                QStringLiteral("Contiene")};
// Doubles the quotes inside the value so that they cannot end the literal early: O'Brien becomes
// 'O''Brien'.
QString quoted(QString s) { return u'\'' + s.replace(u'\'', QStringLiteral("''")) + u'\''; }
}  // namespace

QueryByExample::QueryByExample(ListBrowser& browse, const QString& name, SettingsStore* settings)
    : browse_(&browse), name_(name), settings_(settings) {}

void QueryByExample::AddField(const QString& title, const QString& field, const QString& picture) {
  // The picture alone decides how the field is compared: a String picture gives quoted text,
  // another kind a number.
  Field f{title, field, picture, pictureKind(picture) == PictureKind::String};
  fields_.append(f);
}

void QueryByExample::AddColumnsToQuery() {
  for (const BrowseColumn& c : browse_->columns())
    if (!c.field.isEmpty()) AddField(c.title, c.field, c.picture);
}

std::optional<QString> QueryByExample::expression(const QList<Condition>& conditions, QString* errorText) const {
  QStringList parts;
  for (const Condition& c : conditions) {
    // A row left blank puts no limit on its field, so it adds no part; an index outside the fields
    // is skipped the same way.
    if (c.field < 0 || c.field >= fields_.size() || c.value.trimmed().isEmpty()) continue;
    const Field& f = fields_[c.field];
    QString op = kOperators.contains(c.op) ? c.op : QStringLiteral("=");
    if (f.text) {
      QString v = c.value.trimmed();
      // One arg() call fills its places in a single pass, so a "%1" typed by the user stays plain
      // text. UPPER on both sides makes the comparison ignore case: "=" with madrid gives
      // UPPER(field) = UPPER('madrid').
      if (op == QLatin1String("Contiene"))
        parts << QStringLiteral("MATCH(%1,%2,17)").arg(f.field, quoted(u'*' + v + u'*'));
      else parts << QStringLiteral("UPPER(%1) %2 UPPER(%3)").arg(f.field, op, quoted(v));
      continue;
    }
    std::optional<Decimal> d = deformat(f.picture.isEmpty() ? QStringLiteral("@n-20.6") : f.picture, c.value);
    if (!d) {
      if (errorText)
        *errorText = QStringLiteral("El valor \"%1\" no es válido para %2.").arg(c.value.trimmed(), f.title);
      return std::nullopt;
    }
    // A number has no "contains" test here, so "Contiene" falls back to equality.
    if (op == QLatin1String("Contiene")) op = QStringLiteral("=");
    parts << QStringLiteral("%1 %2 %3").arg(f.field, op, d->toString());
  }
  // With no parts this is an empty string, a valid result that differs from nullopt: apply still
  // passes it to the browse.
  return parts.join(QStringLiteral(" AND "));
}

bool QueryByExample::apply(const QList<Condition>& conditions) {
  QString error;
  auto expr = expression(conditions, &error);
  if (!expr) {
    Message(error, QStringLiteral("Consulta"), Icon::Exclamation);
    return false;
  }
  if (!browse_->setFilter(QString::fromLatin1(FilterId), *expr, &error)) {
    Message(error, QStringLiteral("Consulta"), Icon::Exclamation);
    return false;
  }
  // Stored only once the browse has taken the filter, so a refused query leaves the earlier
  // conditions for the next dialog.
  last_ = conditions;
  browse_->ApplyFilter();
  return true;
}

bool QueryByExample::Ask(QWidget* parent) {
  QDialog dlg(parent);
  dlg.setObjectName(QStringLiteral("QBE"));
  dlg.setWindowTitle(QStringLiteral("Consulta"));
  dlg.setWindowIcon(programIcon(QStringLiteral("edit-find")));
  auto* grid = new QGridLayout;
  QList<QComboBox*> ops;
  QList<QLineEdit*> values;
  for (int i = 0; i < fields_.size(); ++i) {
    auto* label = new QLabel(fields_[i].title, &dlg);
    auto* op = new QComboBox(&dlg);
    op->setObjectName(QStringLiteral("QBEOPERADOR%1").arg(i + 1));
    op->addItems(kOperators);
    auto* value = new QLineEdit(&dlg);
    value->setObjectName(QStringLiteral("QBEVALOR%1").arg(i + 1));
    label->setBuddy(value);
    // Rows are matched by position, which holds because fields are only appended, never removed or
    // reordered.
    for (const Condition& c : last_)
      if (c.field == i) {
        op->setCurrentText(c.op);
        value->setText(c.value);
      }
    grid->addWidget(label, i, 0);
    grid->addWidget(op, i, 1);
    grid->addWidget(value, i, 2);
    ops << op;
    values << value;
  }
  auto* ok = new QPushButton(QStringLiteral("&Aceptar"), &dlg);
  ok->setObjectName(QStringLiteral("QBEACEPTAR"));
  auto* clear = new QPushButton(QStringLiteral("&Limpiar"), &dlg);
  clear->setObjectName(QStringLiteral("QBELIMPIAR"));
  auto* cancel = new QPushButton(QStringLiteral("&Cancelar"), &dlg);
  cancel->setObjectName(QStringLiteral("QBECANCELAR"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(clear);
  buttons->addWidget(cancel);
  auto* lay = new QVBoxLayout(&dlg);
  lay->addLayout(grid);
  lay->addLayout(buttons);

  const QString section = QStringLiteral("QBE-") + name_;
  // Width stands for the whole placement: without it the dialog keeps its default size and
  // position.
  if (settings_ && settings_->isOpen() && settings_->TryFetch(section, QStringLiteral("Width"))) {
    dlg.resize(int(settings_->FetchLong(section, QStringLiteral("Width"), dlg.width())),
               int(settings_->FetchLong(section, QStringLiteral("Height"), dlg.height())));
    dlg.move(int(settings_->FetchLong(section, QStringLiteral("X"), dlg.x())),
             int(settings_->FetchLong(section, QStringLiteral("Y"), dlg.y())));
  }
  // The operators stay as they are; with blank values they have no effect, so accepting after this
  // yields the empty expression.
  QObject::connect(clear, &QPushButton::clicked, &dlg, [&] {
    for (QLineEdit* v : values) v->clear();
  });
  QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
  // The dialog closes only when apply succeeds; after an error message it stays open with the
  // typed text, ready to be corrected.
  QObject::connect(ok, &QPushButton::clicked, &dlg, [&] {
    QList<Condition> conds;
    for (int i = 0; i < fields_.size(); ++i) conds.append(Condition{i, ops[i]->currentText(), values[i]->text()});
    if (apply(conds)) dlg.accept();
  });
  bool accepted = dlg.exec() == QDialog::Accepted;
  // Reached after a cancel as well, so moving the window is remembered even when the query is not
  // applied.
  if (settings_ && settings_->isOpen()) {
    // Only a convenience: a place that cannot be kept opens the next query at its default.
    (void)(settings_->Update(section, QStringLiteral("X"), (long long)dlg.x()) &&
           settings_->Update(section, QStringLiteral("Y"), (long long)dlg.y()) &&
           settings_->Update(section, QStringLiteral("Width"), (long long)dlg.width()) &&
           settings_->Update(section, QStringLiteral("Height"), (long long)dlg.height()));
  }
  return accepted;
}

}  // namespace talomir
