/*
 * Checks the calendar window: how a month is laid out on its 42 day buttons, how days are
 * coloured, how month and year are changed, and which date comes back. Some tests build a
 * CalendarioWindow and inspect it without a modal loop; others call the WindowCalendario function,
 * which blocks, so their clicks are queued on a timer first. Messages are caught by a handler set
 * in init, and tests that depend on today fix the clock.
 */
#include <QComboBox>
#include <QDate>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include "ui/WindowCalendario.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Message.h"
#include "support/FixedClock.h"

using namespace talomir;

namespace {

// Dates are day counts in which 1 January 1801 is 4, so 2 January 1801 is 5. Zero stands for no
// date.
long stdDate(int y, int m, int d) { return static_cast<long>(QDate(y, m, d).toJulianDay() - QDate(1801, 1, 1).toJulianDay() + 4); }

// Reads the grid as six rows of seven, with "-" for a hidden button. The window must be shown
// first, because isVisible is false for every child of a hidden window.
QStringList shownDays(const CalendarioWindow& w) {
  QStringList out;
  for (int n = 1; n <= 42; ++n) {
    QPushButton* b = w.findChild<QPushButton*>(QStringLiteral("Button%1").arg(n));
    out << (b->isVisible() ? b->text() : QStringLiteral("-"));
  }
  return out;
}

QColor colourOf(const CalendarioWindow& w, int n) {
  return w.findChild<QPushButton*>(QStringLiteral("Button%1").arg(n))->palette().color(QPalette::ButtonText);
}

struct Shown {
  QString text, caption, icon, buttons;
};

}  // namespace

class WindowCalendarioTest : public QObject {
  Q_OBJECT

  QList<Shown> messages_;

 private slots:
  void init() {
    messages_.clear();
    // Records the call and answers 1 at once, so no real message box waits for a user. The handler
    // captures this test object, which is why cleanup removes it.
    setMessageHandler([this](const QString& t, const QString& c, const QString& i, const QString& b, long) {
      messages_.append({t, c, i, b});
      return 1L;
    });
  }
  void cleanup() { setMessageHandler({}); }

  // Weeks start on Sunday, so firstButton is 1 for Sunday through 7 for Saturday. March 2025
  // starts on button 7 and its day 31 falls on button 37, in the sixth row.
  void monthGrid_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("firstButton");
    QTest::addColumn<int>("days");
    QTest::newRow("June 2025 starts on Sunday") << 2025 << 6 << 1 << 30;
    QTest::newRow("February 2024 leap") << 2024 << 2 << 5 << 29;
    QTest::newRow("March 2025: Saturday, six rows") << 2025 << 3 << 7 << 31;
    QTest::newRow("January 1801, day 4") << 1801 << 1 << 5 << 31;
    QTest::newRow("December 2099") << 2099 << 12 << 3 << 31;
  }
  void monthGrid() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, firstButton);
    QFETCH(int, days);
    CalendarioWindow w(stdDate(year, month, 1), QString(), 1, 0, 0, 1);
    w.show();
    QStringList expected;
    for (int n = 1; n <= 42; ++n) {
      // For February 2024, with firstButton 5, button 5 gives day 1 and button 33 gives day 29;
      // button 34 gives 30, past the month's end, so it must be hidden.
      int day = n - firstButton + 1;
      expected << (day >= 1 && day <= days ? QString::number(day) : QStringLiteral("-"));
    }
    QCOMPARE(shownDays(w), expected);
    QCOMPARE(w.findChild<QComboBox*>(QStringLiteral("LOC:MESMONTH"))->currentIndex(), month - 1);
    QCOMPARE(w.findChild<QSpinBox*>(QStringLiteral("LOC:YEAR"))->value(), year);
    QCOMPARE(w.windowTitle(), QStringLiteral("Calendario"));
  }

  void coloursAndFocus() {
    // 10 June 2025 is a Tuesday; June 2025 starts on button 1.
    CalendarioWindow w(stdDate(2025, 6, 10), QStringLiteral("Fecha del Remito   "), 1, 0, 0, 1);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Trailing blanks in the given title are dropped; an empty title gives "Calendario" instead,
    // as monthGrid checks.
    QCOMPARE(w.windowTitle(), QStringLiteral("Fecha del Remito"));
    QCOMPARE(colourOf(w, 10), QColor(0, 0, 255));   // the starting date
    QCOMPARE(colourOf(w, 8), QColor(255, 0, 0));    // Sunday 8th
    QCOMPARE(colourOf(w, 9), QColor(64, 0, 64));
    QCOMPARE(QApplication::focusWidget(), w.findChild<QPushButton*>(QStringLiteral("Button10")));
  }

  void todayIsGreenAndStartDateWinsBlue() {
    // Must stay in scope while the windows are used, since the fixed date lasts as long as this
    // object.
    const testing::FixedClock clock(QDateTime(QDate(2026, 12, 29), QTime(12, 0)));
    const QDate today = Clock::today();
    // A start date of 0 opens the calendar on today, which makes today the starting date as well.
    CalendarioWindow w(0, QString(), 1, 0, 0, 1);
    w.show();
    // Qt numbers Monday 1 to Sunday 7, so % 7 turns Sunday into column 0. December 2026 starts on
    // a Tuesday: column 2, and 2 + 29 puts today on button 31.
    const int column = QDate(today.year(), today.month(), 1).dayOfWeek() % 7;
    const int n = column + today.day();
    QCOMPARE(w.shownMonth(), today.month());
    QCOMPARE(colourOf(w, n), QColor(0, 0, 255));
    QCOMPARE(w.dayButton(n)->toolTip(), QStringLiteral(" Hoy ! !"));

    // Today seen from another start date: green.
    const QDate other = today.day() == 1 ? today.addDays(1) : today.addDays(-1);
    // The other date is a neighbour in the same month, here 28 December, so button n still shows
    // today.
    CalendarioWindow v(stdDate(other.year(), other.month(), other.day()), QString(), 1, 0, 0, 1);
    v.show();
    QCOMPARE(colourOf(v, n), QColor(0, 255, 0));
  }

  void dayPressReturnsDate() {
    QTimer::singleShot(0, [] {
      auto* w = qobject_cast<CalendarioWindow*>(QApplication::activeModalWidget());
      QVERIFY(w);
      QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("Button29")), Qt::LeftButton);
      // If the click did not close the window, this does, so the test fails on the comparison
      // rather than hanging.
      if (w->isVisible()) w->reject();
    });
    // February 2024 starts on button 5, so button 29 is day 29 - 5 + 1 = 25.
    QCOMPARE(WindowCalendario(stdDate(2024, 2, 1), QString(), 1, 0, 0, 1), stdDate(2024, 2, 25));
  }

  void closingReturnsZero() {
    QTimer::singleShot(0, [] {
      auto* w = QApplication::activeModalWidget();
      QVERIFY(w);
      w->close();
    });
    QCOMPARE(WindowCalendario(stdDate(2024, 2, 1), QString(), 1, 0, 0, 1), 0L);
  }

  void monthListRedraws() {
    CalendarioWindow w(stdDate(2024, 1, 15), QString(), 1, 0, 0, 1);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto* months = w.findChild<QComboBox*>(QStringLiteral("LOC:MESMONTH"));
    months->setFocus();
    // One arrow key in the closed list is enough to redraw the grid; no Enter is needed.
    QTest::keyClick(months, Qt::Key_Down);  // Febrero
    QCOMPARE(w.shownMonth(), 2);
    QCOMPARE(months->currentText(), QStringLiteral("Febrero"));
    QVERIFY(w.dayButton(33)->isVisible());   // the 29th
    QVERIFY(!w.dayButton(34)->isVisible());
  }

  void yearOutOfRangeShowsErrorAndKeepsMonth() {
    CalendarioWindow w(stdDate(2024, 2, 1), QString(), 1, 0, 0, 1);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto* year = w.findChild<QSpinBox*>(QStringLiteral("LOC:YEAR"));
    year->setFocus();
    year->selectAll();
    QTest::keyClicks(year, QStringLiteral("1800"));
    // Return commits the typed year. 1800 is just below the range, so the window reports it, puts
    // 2024 back and keeps focus in the year box.
    QTest::keyClick(year, Qt::Key_Return);
    QCOMPARE(messages_.size(), 1);
    QCOMPARE(messages_[0].text, QStringLiteral("El año debe ser entre 1801 y 2099"));
    QCOMPARE(messages_[0].caption, QStringLiteral("Mesage de Error"));
    QCOMPARE(messages_[0].icon, Icon::Exclamation);
    QCOMPARE(messages_[0].buttons, QStringLiteral("1"));
    QCOMPARE(w.shownYear(), 2024);
    QCOMPARE(year->value(), 2024);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(year));
    QVERIFY(w.dayButton(33)->isVisible());  // still February 2024

    // A day pressed now gives a date of the year on screen.
    QTest::mouseClick(w.dayButton(5), Qt::LeftButton);
    QCOMPARE(w.chosenDate(), stdDate(2024, 2, 1));

    // A valid year redraws; the arrows step it.
    CalendarioWindow v(stdDate(2099, 12, 1), QString(), 1, 0, 0, 1);
    v.show();
    auto* y2 = v.findChild<QSpinBox*>(QStringLiteral("LOC:YEAR"));
    y2->setFocus();
    QTest::keyClick(y2, Qt::Key_Up);  // 2100 refused
    QCOMPARE(v.shownYear(), 2099);
    QCOMPARE(messages_.size(), 2);
    // Stepping down from the refused 2100 gives 2098, not 2099, so the box had gone back to 2099.
    // The message count stays at 2 because 2098 is valid.
    QTest::keyClick(y2, Qt::Key_Down);
    QCOMPARE(v.shownYear(), 2098);
    QCOMPARE(messages_.size(), 2);
  }

  void hoyReturnsToTodayWithoutClosing() {
    const testing::FixedClock clock(QDateTime(QDate(2027, 1, 31), QTime(12, 0)));
    CalendarioWindow w(stdDate(1990, 5, 5), QString(), 1, 0, 0, 1);
    w.show();
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("BUTTONHOY")), Qt::LeftButton);
    QVERIFY(w.isVisible());
    QCOMPARE(w.shownMonth(), 1);
    QCOMPARE(w.shownYear(), 2027);
    // The Hoy button moves the view but chooses nothing, so the result is still 0.
    QCOMPARE(w.chosenDate(), 0L);
  }
};

QTEST_MAIN(WindowCalendarioTest)
#include "WindowCalendario_test.moc"
