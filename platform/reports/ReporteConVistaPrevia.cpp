/*
 * Runs a report behind a modal progress window and then previews and prints its pages. Run()
 * resets the state and enters the window's event loop, where windowOpened() does the preliminary
 * work and reads the first record. From there tick() prints the record in hand and reads the next,
 * a slice at a time. Either close() or cancelPressed() ends the loop, and Run() goes on to the
 * closing bands, the preview and the clean-up. These steps share runState_ (1: a record was read
 * or there are pages to show, 2: nothing to show) and failed_, which overrules it.
 */
#include "platform/reports/ReporteConVistaPrevia.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/runtime/Message.h"
#include "platform/runtime/Picture.h"
#include "platform/runtime/StdDate.h"
#include "platform/tables/ErrorReporter.h"

namespace talomir {

ProgressWindow::ProgressWindow(const PreviewTexts& texts, QWidget* parent) : QDialog(parent), texts_(texts) {
  setObjectName(QStringLiteral("ProgressWindow"));
  setWindowTitle(texts.ProgWinTitlePrvw);
  setModal(true);
  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("Progress:Thermometer"));
  bar_->setRange(0, 100);
  bar_->setValue(0);
  bar_->setTextVisible(false);
  user_ = new QLabel(texts.ProgWinUsrText, this);
  user_->setObjectName(QStringLiteral("Progress:UserString"));
  pct_ = new QLabel(this);
  pct_->setObjectName(QStringLiteral("Progress:PctText"));
  pct_->setAlignment(Qt::AlignCenter);
  stockText_ = new QLabel(this);
  stockText_->setObjectName(QStringLiteral("Progress:StockText"));
  stockText_->setAlignment(Qt::AlignCenter);
  stockText_->hide();
  stockPct_ = new QLabel(this);
  stockPct_->setObjectName(QStringLiteral("Progress:StockPct"));
  stockPct_->setAlignment(Qt::AlignCenter);
  stockPct_->hide();
  // Not auto-default, so Enter elsewhere in the dialog does not press it.
  cancel_ = new QPushButton(QStringLiteral("Cancelar"), this);
  cancel_->setObjectName(QStringLiteral("Progress:Cancel"));
  cancel_->setAutoDefault(false);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(bar_);
  lay->addWidget(user_);
  lay->addWidget(pct_);
  lay->addWidget(stockText_);
  lay->addWidget(stockPct_);
  lay->addWidget(cancel_, 0, Qt::AlignCenter);
  setPercent(0);
}

// The number is padded to three places, so 7 reads as two blanks and a 7 before the text.
void ProgressWindow::setPercent(int percent) {
  bar_->setValue(percent);
  pct_->setText(QStringLiteral("%1").arg(percent, 3) + texts_.ProgWinPctText);
}

void ProgressWindow::setStockText(const QString& text) {
  stockText_->setText(text);
  stockText_->show();
}

void ProgressWindow::setStockPercent(long long done, long long total) {
  // Hundredths of a percent in integers: no overflow, no binary fractions.
  long long hundredths = 10000;
  // An empty pass, or one at or past its total, keeps the 100,00 set above; 1 of 3 gives 3333,
  // shown as 33,33.
  if (total > 0 && done < total)
    hundredths = done <= 0 ? 0 : (long long)((__int128)done * 10000 / total);
  // The remainder is zero-padded to two digits: 5 hundredths read 0,05 and not 0,5.
  stockPct_->setText(QStringLiteral("%1,%2 %").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0')));
  stockPct_->show();
}

// The click leads to cancelPressed(), which asks first. That method leaves through done(), which
// does not call reject(), so the question is not asked again.
void ProgressWindow::reject() { cancel_->click(); }

ReporteConVistaPrevia::ReporteConVistaPrevia(QString procedureName, ErrorReporter* errors)
    : procedure_(std::move(procedureName)), errors_(errors ? errors : &ErrorReporter::shared()) {}

ReporteConVistaPrevia::~ReporteConVistaPrevia() = default;

ReporteConVistaPrevia::RunResult ReporteConVistaPrevia::Run(QWidget* parent) {
  errors_->SetProcedureName(procedure_);
  // Loaded before the window is built, since the window keeps a reference to texts_.
  texts_ = CargarTextosVistaPrevia();
  const QString savedFolder = QDir::currentPath();
  QPrinter& printer = reportPrinter();
  printer.setCopyCount(1);
  const QString savedPrinter = printer.printerName(), savedFile = printer.outputFileName();
  const QPrinter::OutputFormat savedFormat = printer.outputFormat();
  const int savedCopies = printer.copyCount();

  toProcess_ = RecordsToProcess();
  perCycle_ = 25;
  processed_ = 0;
  percent_ = 0;
  runState_ = 2;
  partial_ = opened_ = endOfReport_ = failed_ = false;

  ProgressWindow window(texts_, parent);
  window_ = &window;
  QTimer timer;
  timer_ = &timer;
  // With interval 0 the timer fires once the pending events are handled, so redraws and clicks get
  // their turn between slices.
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, &window, [this] { tick(); });
  QObject::connect(window.cancelButton(), &QPushButton::clicked, &window, [this] { cancelPressed(); });
  runDate_ = todayStd();
  runTime_ = clockStd();
  // Queued, so it runs inside exec(): a done() called before the loop starts could not end it.
  QTimer::singleShot(0, &window, [this] { windowOpened(); });
  window.exec();
  timer.stop();

  // Set before PrintEnd() so the closing bands can already see it.
  endOfReport_ = true;
  if (opened_ && !failed_) PrintEnd();
  window.hide();
  PreviewLib::PreviewAnswer response = PreviewLib::PreviewAnswer::PreviewClosed;
  // Tested after PrintEnd(), which may add pages or call failRun().
  if ((runState_ == 1 || partial_) && !failed_ && report_.pageCount() > 0) {
    PreviewLib::ASSGNPGOFPG(report_);
    response = PreviewLib::PRINTPREVIEW(report_, parent);
    if (response == PreviewLib::PreviewAnswer::PrintChosen) {
      const int before = printer.copyCount();
      printer.setCopyCount(1);  // the page list already holds every copy, collated
      if (!report_.printPages(printer, PreviewLib::HANDLECOPIES(report_, report_.copies()))) {
        Message(QStringLiteral("No se pudo imprimir el reporte \"%1\".").arg(report_.title()),
                QStringLiteral("Impresión"), Icon::Exclamation, Button::Ok);
        response = PreviewLib::PreviewAnswer::PreviewClosed;
      }
      printer.setCopyCount(before);
    }
  }
  if (groupB_) {
    printer.setOutputFormat(savedFormat);
    // Setting a valid printer name switches QPrinter to native format, so the name goes back only
    // when that was the saved format.
    if (savedFormat == QPrinter::NativeFormat) printer.setPrinterName(savedPrinter);
    printer.setOutputFileName(savedFile);
  }
  printer.setCopyCount(savedCopies);
  report_.clear();
  // Both pointers refer to locals of this method, so they are cleared before it returns; Finish()
  // already finds progressWindow() null.
  window_ = nullptr;
  timer_ = nullptr;
  Finish();
  errors_->RemoveProcedureName();
  if (QDir::currentPath().compare(savedFolder, Qt::CaseInsensitive) != 0) QDir::setCurrent(savedFolder);
  return response == PreviewLib::PreviewAnswer::PrintChosen ? RunResult::Printed : RunResult::NotPrinted;
}

bool ReporteConVistaPrevia::readGood() {
  QString error;
  const ReadResult rc = ReadNext(error);
  // Checked before rc: after failRun() the result no longer matters and no second message appears.
  if (failed_) {  // a read of the member's own failed (reported)
    runState_ = 2;
    return false;
  }
  if (rc == ReadResult::Good) {
    runState_ = 1;
    showProgress();
    return true;
  }
  runState_ = 2;
  if (rc != ReadResult::NoMoreRecords) {
    failed_ = true;
    Message(QStringLiteral("Error: (%1) attempting to access a record from the %2 file.  Returning to previous "
                           "window.")
                .arg(error, MainTable()),
            QStringLiteral("Record Retrieval Error"), Icon::Exclamation, QStringLiteral("Aceptar"));
  }
  return false;
}

// Only marks the run. The window closes when windowOpened() or tick() next looks at failed_ after
// the hook returns.
void ReporteConVistaPrevia::failRun() {
  failed_ = true;
  runState_ = 2;
}

// Clicks and keys stay queued for the main loop, so "Cancelar" cannot act in the middle of a hook.
void ReporteConVistaPrevia::keepWindowAlive() {
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ReporteConVistaPrevia::showProgress() {
  processed_ += RecordWeight();
  // Once at 100 the display stays there, even if more records come than were announced. With 200
  // to process, 50 done shows 25; a total of 0 shows 100 at the first good read.
  if (percent_ >= 100) return;
  const int now = toProcess_ > 0 && processed_ < toProcess_
                      ? int((__int128)qMax(0LL, processed_) * 100 / toProcess_)
                      : 100;
  if (now != percent_) {
    percent_ = now;
    window_->setPercent(percent_);
  }
}

void ReporteConVistaPrevia::windowOpened() {
  BeforeLoop();
  if (failed_) {
    close();
    return;
  }
  // Taken again because BeforeLoop() may have run for long; the earlier values serve that hook.
  runDate_ = todayStd();
  runTime_ = clockStd();
  QString error;
  if (!OpenView(error))
    Message(QStringLiteral("Error: (%1) attempting to open the current VIEW. Filter and Range Limits ignored.")
                .arg(error),
            QStringLiteral("View Open Error"), Icon::Exclamation, QStringLiteral("Aceptar"));
  // With no first record opened_ stays false, so Run() skips PrintEnd() and shows nothing.
  if (!readGood()) {
    close();
    return;
  }
  if (!opened_) {
    opened_ = true;
    report_.setCopies(1);
    if (report_.title().isEmpty()) report_.setTitle(procedure_);
  }
  // Started only with a record in hand, because tick() prints before it reads.
  timer_->start();
}

void ReporteConVistaPrevia::tick() {
  if (!window_) return;
  // One record is held ahead. With 30 records the first slice prints 1 to 25 and reads the 26th;
  // the second prints the last five and meets the end.
  for (int i = 0; i < perCycle_; ++i) {
    PrintRecord();
    if (failed_ || !readGood()) break;
  }
  if (failed_) {
    runState_ = 2;
    close();
  } else if (runState_ == 2) {
    // The reads ran out: what was printed is the report.
    runState_ = 1;
    close();
  }
}

// The dialog's result is not used: Run() decides by runState_, partial_ and failed_.
void ReporteConVistaPrevia::close() {
  if (timer_) timer_->stop();
  if (window_) window_->done(QDialog::Accepted);
}

void ReporteConVistaPrevia::cancelPressed() {
  const bool wasRunning = timer_ && timer_->isActive();
  if (timer_) timer_->stop();  // no slice runs while a question is up
  const long sure = Message(texts_.CancelAreYouSureText, texts_.CancelAreYouSureTitle, Icon::Question,
                            texts_.ButtonYesNo, PreviewTexts::AnswerNo);
  if (sure != PreviewTexts::AnswerYes) {
    if (wasRunning) timer_->start();
    return;
  }
  // If the run resumes after the second question, it goes one record per slice.
  perCycle_ = 1;
  // With no page yet there is no partial report to offer, so the second question is skipped.
  if (report_.pageCount() == 0) {
    runState_ = 2;
    if (timer_) timer_->stop();
    window_->done(QDialog::Rejected);
    return;
  }
  const long partial = Message(texts_.CancelPrvwPartialText, texts_.CancelPrvwPartialTitle, Icon::Question,
                               texts_.ButtonYesNoIgnore, PreviewTexts::AnswerNo);
  if (partial == PreviewTexts::AnswerYes) {
    // Run() still calls PrintEnd(), so a partial report gets its closing bands too.
    runState_ = 1;
    partial_ = true;
    window_->done(QDialog::Accepted);
  } else if (partial == PreviewTexts::AnswerNo) {
    runState_ = 2;
    window_->done(QDialog::Rejected);
  } else if (wasRunning) {
    // Any other answer goes on with the run from the record in hand.
    timer_->start();
  }
}

}  // namespace talomir
