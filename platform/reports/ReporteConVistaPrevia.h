#pragma once
#include <QDialog>
#include <QString>
#include <memory>

#include "platform/reports/PreviewLib.h"
#include "platform/reports/Report.h"
#include "platform/reports/ReportView.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// How a member report uses the run:
//  - Derive, pass the procedure name (pushed on the error reporter for the run)
//    and implement RecordsToProcess, OpenView, ReadNext, MainTable, PrintRecord;
//    PrintEnd closes the open groups (endOfReport() tells a partial run from a
//    full one only by what was printed); Finish re-reads what the caller expects.
//  - BeforeLoop runs once the progress window is up, before the first read: the
//    place for a pass over the data (the stock at a date). It may show its own
//    text and a two-decimal percentage in the window (showStockProgress) and
//    should call keepWindowAlive() now and then so the window redraws.
//  - RecordWeight: what each good read adds to the progress; 1 by default, a
//    record's size in bytes for a member that counts the file's size.
//  - ReportView (ReportView.h) reads the member's records: order, range, joins
//    and a filter expression with the report's values bound by name; a filter it
//    cannot set makes OpenView answer false with the error ("View Open Error").
namespace talomir {

class ErrorReporter;

// The small window that shows how far a report has come; Esc presses "Cancelar".
class ProgressWindow : public QDialog {
  Q_OBJECT

 public:
  explicit ProgressWindow(const PreviewTexts& texts, QWidget* parent = nullptr);
  QPushButton* cancelButton() const { return cancel_; }
  void setPercent(int percent);
  // The extra fields of the reports that first compute the stock at a date:
  // a text and the pass's percentage with two decimals (hidden until used).
  void setStockText(const QString& text);
  void setStockPercent(long long done, long long total);

 protected:
  void reject() override;  // Esc and the close box act as "Cancelar"

 private:
  friend class ReporteConVistaPrevia;
  const PreviewTexts& texts_;
  QProgressBar* bar_;
  QLabel* pct_;
  QLabel* user_;
  QLabel* stockText_;
  QLabel* stockPct_;
  QPushButton* cancel_;
};

// A report of the program: subclass it, give it the member's data through the
// hooks below and call Run(). Run reads the records in timer slices of 25 while the
// progress window is up, prints bands through report(), numbers the pages, shows
// them in the previewer and prints them with their copies when the user asks.
// Run returns Printed when the pages were printed, else NotPrinted (cancelled,
// nothing found, a read that failed, or previewed only): the member leaves it in
// its thread's response code (completed, cancelled). A run that met a read error
// says so and shows nothing: part of the records is never passed off as the report.
class ReporteConVistaPrevia {
 public:
  enum class [[nodiscard]] RunResult : int { Printed = 1, NotPrinted = 2 };

  // `errors`: the reporter the procedure's name is pushed on (the shared one when null).
  explicit ReporteConVistaPrevia(QString procedureName, ErrorReporter* errors = nullptr);
  virtual ~ReporteConVistaPrevia();

  RunResult Run(QWidget* parent = nullptr);

  Report& report() { return report_; }
  const PreviewTexts& texts() const { return texts_; }
  int runDate() const { return runDate_; }
  int runTime() const { return runTime_; }
  bool endOfReport() const { return endOfReport_; }
  bool readFailed() const { return failed_; }
  ProgressWindow* progressWindow() const { return window_; }
  // Group B reports save and restore every printer setting, not just the copies.
  void setGroupB(bool on) { groupB_ = on; }

 protected:
  // Records counted for the percentage (or bytes, with RecordWeight).
  virtual long long RecordsToProcess() = 0;
  // What the record just read adds to the progress.
  virtual long long RecordWeight() { return 1; }
  // Work after the progress window opens and before the first read.
  virtual void BeforeLoop() {}
  // Sets the order and filter and opens the view; false shows "View Open Error"
  // with `error` and the run goes on unfiltered.
  virtual bool OpenView(QString& error) = 0;
  // Reads the next record: a ReadResult, else an error code with its text in
  // `error`.
  virtual ReadResult ReadNext(QString& error) = 0;
  // Label of the main table for the "Record Retrieval Error" message.
  virtual QString MainTable() const = 0;
  // Group breaks, totals and the detail band of the record just read.
  virtual void PrintRecord() = 0;
  // Closing footers of the open groups and the end-of-report band.
  virtual void PrintEnd() {}
  // After the run, before returning (closing the view, re-reading records).
  virtual void Finish() {}
  // Lets the progress window redraw during long work outside the record loop.
  void keepWindowAlive();
  // A member's own read (the rows it reads beside the view) failed and was
  // reported: the run ends and nothing is shown or printed.
  void failRun();

 private:
  void windowOpened();
  void tick();
  void cancelPressed();
  bool readGood();
  void showProgress();
  void close();

  QString procedure_;
  ErrorReporter* errors_;
  PreviewTexts texts_;
  Report report_;
  ProgressWindow* window_ = nullptr;
  QTimer* timer_ = nullptr;
  int runState_ = 2;
  int perCycle_ = 25;
  long long toProcess_ = 0, processed_ = 0;
  int percent_ = 0;
  bool partial_ = false;
  bool opened_ = false;
  bool endOfReport_ = false;
  bool failed_ = false;
  bool groupB_ = false;
  int runDate_ = 0, runTime_ = 0;
};

}  // namespace talomir
