#pragma once
#include <QDialog>

class QComboBox;
class QPushButton;
class QSpinBox;

namespace talomir {

// The month calendar from which date fields are filled. Controls (objectName):
//   "Button1".."Button42" the day buttons, six rows of seven, Sunday first
//   "LOC:MESMONTH"  the month list ("Enero".."Diciembre")
//   "LOC:YEAR"      the year (1801 to 2099), with arrows
//   "BUTTONHOY"     "Hoy"
// Dates are the runtime's standard dates (day 4 = 1 January 1801).
class CalendarioWindow : public QDialog {
  Q_OBJECT

 public:
  // startDate 0 = today; a blank caption keeps "Calendario"; keepPosition 0 puts the
  // window at x, y (the mouse position when both are 0). style is accepted and not
  // used: no display property of these controls needs it.
  CalendarioWindow(long startDate, const QString& caption, int keepPosition, int x, int y,
                   int style, QWidget* parent = nullptr);

  long chosenDate() const { return chosen_; }  // 0 until a day is pressed
  int shownMonth() const { return month_; }
  int shownYear() const { return year_; }
  QPushButton* dayButton(int n) const { return days_[n - 1]; }

  static constexpr int FirstYear = 1801, LastYear = 2099;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void drawMonth();
  void yearChanged(int year);
  void dayPressed(int n);

  QPushButton* days_[42] = {};
  QComboBox* monthList_ = nullptr;
  QSpinBox* yearBox_ = nullptr;
  QPushButton* hoy_ = nullptr;
  long start_ = 0;
  long chosen_ = 0;
  int month_ = 1, year_ = 2000;
  bool focusedStart_ = false;
};

// Runs the calendar modally and returns the chosen date, or 0 when the window was
// closed without choosing a day.
long WindowCalendario(long startDate, const QString& caption, int keepPosition, int x, int y,
                      int style);

}  // namespace talomir
