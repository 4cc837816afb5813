/*
 * Shows a month as a grid of day buttons and returns the day pressed as a standard date. month_
 * and year_ hold the month on view; the list, the year box and Hoy change them and call drawMonth,
 * which refills the same 42 buttons. Drawing, pressing and first focus all derive the column of
 * day 1 in the same way, so a change to the grid must be made in all three. A press stores chosen_
 * and closes the dialog; closing it otherwise leaves chosen_ at 0.
 */
#include "ui/WindowCalendario.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDate>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/runtime/Clock.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/StdDate.h"
#include "platform/windows/Look.h"

namespace talomir {

namespace {

// A day number out of the runtime's range gives an invalid date, not a wrapped one.
QDate fromStd(long day) {
  return day >= kStdDateFirst && day <= kStdDateLast ? fromStdDate(static_cast<int>(day)) : QDate();
}

const QStringList& monthNames() {
  static const QStringList names = QStringLiteral(
      "Enero|Febrero|Marzo|Abril|Mayo|Junio|Julio|Agosto|Septiembre|Octubre|Noviembre|Diciembre")
                                       .split(u'|');
  return names;
}

void paint(QPushButton* b, const QColor& c) {
  QPalette p = b->palette();
  p.setColor(QPalette::ButtonText, c);
  b->setPalette(p);
}

}  // namespace

CalendarioWindow::CalendarioWindow(long startDate, const QString& caption, int keepPosition, int x,
                                   int y, int /*style*/, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("WindowCalendario"));
  setWindowTitle(QStringLiteral("Calendario"));

  // An invalid start date, or one outside 1801 to 2099, falls back to today, and today is then
  // also the date painted as the start.
  QDate start = startDate == 0 ? Clock::today() : fromStd(startDate);
  if (!start.isValid() || start.year() < FirstYear || start.year() > LastYear)
    start = Clock::today();
  start_ = toStdDate(start);
  month_ = start.month();
  year_ = start.year();

  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setFrameShape(QFrame::StyledPanel);
  auto* grid = new QGridLayout(panel);
  grid->setSpacing(1);
  const char* weekdays[] = {"Dom", "Lun", "Mar", "Mié", "Jue", "Vie", "Sab"};
  for (int c = 0; c < 7; ++c) {
    auto* h = new QLabel(QString::fromUtf8(weekdays[c]), panel);
    h->setAlignment(Qt::AlignCenter);
    grid->addWidget(h, 0, c);
  }
  for (int i = 0; i < 42; ++i) {
    auto* b = new QPushButton(panel);
    b->setObjectName(QStringLiteral("Button%1").arg(i + 1));
    b->setAutoDefault(false);
    b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 8);
    connect(b, &QPushButton::clicked, this, [this, i] { dayPressed(i + 1); });
    // Row 0 holds the weekday names, so day rows start at 1: i = 8 lands in row 2, column 1.
    grid->addWidget(b, 1 + i / 7, i % 7);
    days_[i] = b;
  }

  monthList_ = new QComboBox(this);
  monthList_->setObjectName(QStringLiteral("LOC:MESMONTH"));
  monthList_->addItems(monthNames());
  // activated comes only from the user's choice, so setCurrentIndex in drawMonth does not lead
  // back here.
  connect(monthList_, &QComboBox::activated, this, [this](int index) {
    month_ = index + 1;
    drawMonth();
  });

  yearBox_ = new QSpinBox(this);
  yearBox_->setObjectName(QStringLiteral("LOC:YEAR"));
  yearBox_->setRange(0, 9999);  // typed years outside 1801..2099 get the message
  // Without this, typing 2024 would report 2 first, and yearChanged would reject it before the
  // rest was typed.
  yearBox_->setKeyboardTracking(false);
  connect(yearBox_, &QSpinBox::valueChanged, this, &CalendarioWindow::yearChanged);

  hoy_ = new QPushButton(fileIcon(QStringLiteral("datepop.ico")), QStringLiteral("Hoy"), this);
  hoy_->setObjectName(QStringLiteral("BUTTONHOY"));
  hoy_->setAutoDefault(false);
  connect(hoy_, &QPushButton::clicked, this, [this] {
    const QDate today = Clock::today();
    month_ = today.month();
    year_ = today.year();
    drawMonth();
  });

  auto* top = new QHBoxLayout;
  top->addWidget(monthList_);
  top->addWidget(yearBox_);
  top->addWidget(hoy_);
  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(4, 4, 4, 4);
  main->addLayout(top);
  main->addWidget(panel);

  const QString title = caption;
  if (!title.trimmed().isEmpty()) {
    QString t = title;
    while (t.endsWith(u' ')) t.chop(1);
    setWindowTitle(t);
  }
  if (keepPosition == 0) {
    const QPoint at = (x == 0 && y == 0) ? QCursor::pos() : QPoint(x, y);
    move(at);
  }

  drawMonth();
}

void CalendarioWindow::drawMonth() {
  monthList_->setCurrentIndex(month_ - 1);
  {
    // The year box reports value changes from code too; unblocked, setting a new year would call
    // yearChanged and draw the month a second time.
    const QSignalBlocker block(yearBox_);
    yearBox_->setValue(year_);
  }
  const QColor ordinary(64, 0, 64), sunday(255, 0, 0), today(0, 255, 0), startColour(0, 0, 255);
  for (QPushButton* b : days_) {
    b->setText(QString());
    paint(b, ordinary);
    b->setToolTip(QString());
  }
  const long first = toStdDate(QDate(year_, month_, 1));
  // Standard day 4 is 1 January 1801, a Thursday, and 4 % 7 = 4 is the Thursday column. The
  // largest case, column 6 with 31 days, ends at index 36, inside the 42 buttons.
  const int column = static_cast<int>(first % 7);  // 0 = Sunday
  const int count = QDate(year_, month_, 1).daysInMonth();
  const long todayDay = todayStd();
  for (int d = 0; d < count; ++d) {
    QPushButton* b = days_[column + d];
    const long date = first + d;
    b->setText(QString::number(d + 1));
    // Later paints win: the start date's blue covers today's green, which covers Sunday's red. The
    // tooltip of today stays whichever colour is last.
    if (date % 7 == 0) paint(b, sunday);
    if (date == todayDay) {
      paint(b, today);
      b->setToolTip(QStringLiteral(" Hoy ! !"));
    }
    if (date == start_) paint(b, startColour);
  }
  for (int i = 0; i < 42; ++i) {
    days_[i]->setEnabled(true);
    days_[i]->setVisible(i >= column && i < column + count);
  }
}

void CalendarioWindow::yearChanged(int year) {
  if (year >= FirstYear && year <= LastYear) {
    year_ = year;
    drawMonth();
    return;
  }
  // Put the last valid year back first, so a day pressed afterwards always gives a
  // date the calendar can show.
  {
    const QSignalBlocker block(yearBox_);
    yearBox_->setValue(year_);
  }
  Message(QStringLiteral("El año debe ser entre %1 y %2").arg(FirstYear).arg(LastYear),
          QStringLiteral("Mesage de Error"), Icon::Exclamation, Button::Ok);
  yearBox_->setFocus(Qt::OtherFocusReason);
  yearBox_->selectAll();
}

void CalendarioWindow::dayPressed(int n) {
  const int column = static_cast<int>(toStdDate(QDate(year_, month_, 1)) % 7);
  // Undoes the layout of drawMonth: with day 1 in column 4, Button5 gives 5 - 4 = day 1 and
  // Button4 gives 0, which is refused below.
  const int day = n - column;
  if (day < 1 || day > QDate(year_, month_, 1).daysInMonth()) return;
  chosen_ = toStdDate(QDate(year_, month_, day));
  accept();
}

void CalendarioWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog can be shown more than once; only the first showing moves the focus to the start
  // date.
  if (focusedStart_) return;
  focusedStart_ = true;
  const QDate s = fromStd(start_);
  if (s.year() == year_ && s.month() == month_) {
    const int column = static_cast<int>(toStdDate(QDate(year_, month_, 1)) % 7);
    // Day 15 in a month starting at column 4 is index 4 + 15 - 1 = 18, that is Button19.
    days_[column + s.day() - 1]->setFocus(Qt::OtherFocusReason);
  }
}

long WindowCalendario(long startDate, const QString& caption, int keepPosition, int x, int y,
                      int style) {
  CalendarioWindow window(startDate, caption, keepPosition, x, y, style, QApplication::activeWindow());
  window.setWindowModality(Qt::ApplicationModal);
  window.exec();
  return window.chosenDate();
}

}  // namespace talomir
