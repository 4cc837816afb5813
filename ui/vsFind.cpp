/*
 * Asks for a field and a value and turns them into a MATCH filter expression returned as text. The
 * columns string is split into headings, pictures and field names, three lists that share the
 * index of the field box. Each edit rebuilds the criterion through vsFindCriterion, and the two
 * search buttons rebuild it once more before closing. vsFind runs the window and copies its
 * answers to the caller only when the search was confirmed.
 */
#include "ui/vsFind.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/runtime/Message.h"
#include "platform/runtime/Picture.h"
#include "platform/tables/ErrorReporter.h"
#include "platform/tables/Expression.h"
#include "platform/windows/WindowBehaviour.h"

namespace talomir {

namespace {
constexpr int kValueWidth = 60;      // STRING(60) of the heading and the value
constexpr int kCriteriaShown = 128;  // the criterion display

bool hasWildcard(const QString& s) { return s.contains(u'*') || s.contains(u'?'); }
}  // namespace

// Makes text fit for a literal in single quotes: trailing spaces go and each quote is doubled, so
// l'eau followed by two spaces becomes l''eau. The cut to 65535 comes before the doubling, so the
// result can be longer than that.
QString vsDoubleQuotes(const QString& text) {
  QString s = text.left(65535);
  qsizetype end = s.size();
  while (end > 0 && s.at(end - 1) == u' ') --end;
  s.truncate(end);
  s.replace(u'\'', QStringLiteral("''"));
  return s;
}

QString vsFindCriterion(const QString& fieldName, const QString& picture, const QString& value) {
  QString pattern = value;
  // Text with * or ? is used as the pattern typed, without added wildcards or conversion by
  // picture.
  if (!hasWildcard(value)) {
    if (picture.contains(u's', Qt::CaseInsensitive)) {
      // Quoting before the stars are added lets trailing spaces be dropped: abc with a space after
      // it gives *abc*, not *abc *.
      pattern = u'*' + vsDoubleQuotes(value) + u'*';
      return QStringLiteral("MATCH(%1,'%2',17)").arg(fieldName.trimmed(), pattern);
    }
    // A date, time or number is typed as the list shows it; the field holds
    // its stored value (a day number, a standard time, a plain number).
    PictureKind kind = pictureKind(picture);
    // When deformat gives no value, the pattern stays as typed.
    if (!value.trimmed().isEmpty() && kind != PictureKind::Invalid && kind != PictureKind::String)
      if (auto v = deformat(picture, value)) pattern = Value::decimal(*v).toText();
  }
  return QStringLiteral("MATCH(%1,'%2',17)").arg(fieldName.trimmed(), vsDoubleQuotes(pattern));
}

VsFindWindow::VsFindWindow(const QString& columns, const QString& heading, QWidget* parent)
    : WindowController(parent) {
  setObjectName(QStringLiteral("vsFind"));
  setWindowTitle(QStringLiteral("Busqueda..."));
  const QStringList items = columns.split(u'|');
  // Reads heading, picture and field in threes; an incomplete group at the end is ignored, so 7
  // items give 2 columns.
  for (qsizetype i = 0; i + 2 < items.size(); i += 3) {
    headings_ << items[i];
    pictures_ << items[i + 1];
    fields_ << items[i + 2];
  }

  auto* fieldsPrompt = new QLabel(QStringLiteral("&Campo a Buscar:"), this);
  fieldsPrompt->setObjectName(QStringLiteral("SEARCHFIELDS:PROMPT"));
  fieldsBox_ = new QComboBox(this);
  fieldsBox_->setObjectName(QStringLiteral("SEARCHFIELDS"));
  fieldsBox_->addItems(headings_);
  fieldsPrompt->setBuddy(fieldsBox_);

  auto* valuePrompt = new QLabel(QStringLiteral("&Cadena a Buscar:"), this);
  valuePrompt->setObjectName(QStringLiteral("SEARCHVALUE:PROMPT"));
  value_ = new QLineEdit(this);
  value_->setObjectName(QStringLiteral("SEARCHVALUE"));
  value_->setMaxLength(kValueWidth);
  const QString tip = QStringLiteral("Search for this value (wildcards accepted)");
  value_->setToolTip(tip);
  value_->setStatusTip(tip + QStringLiteral(" (Eg. *computer*, Computer, Co??uter)"));
  valuePrompt->setBuddy(value_);

  criteria_ = new QLabel(this);
  criteria_->setObjectName(QStringLiteral("MATCHCRITERIA"));
  criteria_->setMinimumWidth(QFontMetrics(font()).averageCharWidth() * 60);

  find_ = new QPushButton(QStringLiteral("&Buscar..."), this);
  find_->setObjectName(QStringLiteral("FIND"));
  findNext_btn_ = new QPushButton(QStringLiteral("Buscar &Próximo"), this);
  findNext_btn_->setObjectName(QStringLiteral("FINDNEXT"));
  cancel_ = new QPushButton(QStringLiteral("Cancelar"), this);
  cancel_->setObjectName(QStringLiteral("CANCEL"));

  auto* grid = new QGridLayout(this);
  grid->addWidget(fieldsPrompt, 0, 0);
  grid->addWidget(fieldsBox_, 0, 1);
  grid->addWidget(valuePrompt, 1, 0);
  grid->addWidget(value_, 1, 1);
  grid->addWidget(criteria_, 2, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(find_);
  buttons->addWidget(findNext_btn_);
  buttons->addWidget(cancel_);
  grid->addLayout(buttons, 3, 0, 1, 2);

  // The field chosen last, when it is still offered; its picture for the value.
  int chosen = headings_.isEmpty() ? -1 : 0;
  if (!heading.trimmed().isEmpty())
    for (int i = 0; i < headings_.size(); ++i)
      if (headings_[i].trimmed() == heading.trimmed()) {
        chosen = i;
        // A picture without an s limits typing to its own width, held between 1 and 60: a width of
        // 10 allows 10 characters, 200 allows 60.
        if (!pictures_[i].contains(u's', Qt::CaseInsensitive))
          value_->setMaxLength(std::max(1, std::min(kValueWidth, pictureWidth(pictures_[i]))));
        break;
      }
  // Selected before the signals are connected, so the criterion is built once, by the explicit
  // call below.
  fieldsBox_->setCurrentIndex(chosen);

  connect(value_, &QLineEdit::textEdited, this, &VsFindWindow::buildCriterion);
  connect(fieldsBox_, &QComboBox::currentIndexChanged, this, &VsFindWindow::buildCriterion);
  buildCriterion();
}

WindowResult VsFindWindow::Setup() {
  if (WindowResult r = WindowController::Setup(); r != WindowResult::Ok) return r;
  FIRSTFIELD = value_;
  return WindowResult::Ok;
}

WindowResult VsFindWindow::HandleFieldEvent(QWidget* control, QKeyEvent* event) {
  // Enter in the value entry acts as the Buscar button; Handled keeps the key from the base class.
  if (control == value_ && isEnterKey(event)) {
    find_->click();
    return WindowResult::Handled;
  }
  return WindowController::HandleFieldEvent(control, event);
}

QString VsFindWindow::heading() const { return fieldsBox_->currentIndex() >= 0 ? fieldsBox_->currentText() : QString(); }
QString VsFindWindow::value() const { return value_->text(); }

void VsFindWindow::buildCriterion() {
  int i = fieldsBox_->currentIndex();
  // No selected field gives an empty criterion; closeWithFind tests the index itself before it
  // closes.
  criterion_ = i < 0 || i >= fields_.size() ? QString() : vsFindCriterion(fields_[i], pictures_[i], value_->text());
  // Only the display is shortened; criterion_ keeps its full length.
  criteria_->setText(criterion_.left(kCriteriaShown));
}

void VsFindWindow::closeWithFind(bool next) {
  buildCriterion();
  if (fieldsBox_->currentIndex() < 0) {
    Message(QStringLiteral("Select a field first."), QStringLiteral("Error"), Icon::Exclamation, Button::Ok);
    fieldsBox_->setFocus(Qt::OtherFocusReason);
    return;
  }
  findNext_ = next;
  result_ = criterion_;
  closeWith(ResponseCompleted);
}

WindowResult VsFindWindow::HandleAccepted(QWidget* control) {
  if (WindowResult r = WindowController::HandleAccepted(control); r != WindowResult::Ok) return r;
  if (control == find_) closeWithFind(false);
  else if (control == findNext_btn_) closeWithFind(true);
  else if (control == cancel_) {
    result_.clear();
    closeWith(ResponseCancelled);
  } else {
    // Accepting another control just refreshes the criterion and returns Ok; the three buttons
    // return Handled, even when closeWithFind kept the window open for lack of a field.
    buildCriterion();
    return WindowResult::Ok;
  }
  return WindowResult::Handled;
}

// heading goes in as the field to preselect and comes back as the one used. After a cancel,
// heading, value and findNext keep what they held and the result is empty.
QString vsFind(const QString& columns, QString& heading, QString& value, int& findNext, QWidget* parent,
               ErrorReporter* reporter) {
  if (reporter) reporter->SetProcedureName(QStringLiteral("vsFind"));
  VsFindWindow window(columns, heading, parent);
  window.Execute();
  if (reporter) reporter->RemoveProcedureName();
  QString criterion;
  if (window.RESPONSE == WindowController::ResponseCompleted) {
    heading = window.heading().left(kValueWidth);
    value = window.value().left(kValueWidth);
    findNext = window.findNext() ? 1 : 0;
    criterion = window.criterion();
  }
  return criterion;
}

}  // namespace talomir
