#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "platform/reports/PreviewLib.h"
#include "platform/reports/ReporteConVistaPrevia.h"
#include "platform/runtime/Message.h"
#include "support/TestFolder.h"

using namespace talomir;

namespace {

// A report over `rows` numbers: prints a detail per record from `firstPrinted` on,
// a total band at the end, and can press "Cancelar" after reading record `cancelAt`
// (the click arrives between timer slices, as a user's does).
class Numeros : public ReporteConVistaPrevia {
 public:
  int rows = 60, firstPrinted = 1, cancelAt = 0, failAt = 0;
  int read = 0, printed = 0;
  std::function<void()> onPrint;
  explicit Numeros() : ReporteConVistaPrevia(QStringLiteral("Numeros")) {
    report().setPageHeader([](int page) {
      ReportBand h(40);
      h.text(0, 0, 200, QStringLiteral("Pag.: %1 de ?PP?").arg(page), QStringLiteral("Arial"), 8, Qt::AlignLeft,
             false, QStringLiteral("PGOFPGSTR"));
      return h;
    });
  }

 protected:
  long long RecordsToProcess() override { return rows; }
  bool OpenView(QString&) override { return true; }
  int ReadNext(QString& error) override {
    if (read >= rows) return 33;
    if (failAt && read + 1 == failAt) {
      error = QStringLiteral("Disco dañado (90)");
      return 90;
    }
    ++read;
    if (read == cancelAt)
      QTimer::singleShot(0, progressWindow(), [this] { progressWindow()->cancelButton()->click(); });
    return 0;
  }
  QString MainTable() const override { return QStringLiteral("Numeros"); }
  void PrintRecord() override {
    if (onPrint) onPrint();
    if (read < firstPrinted) return;
    ++printed;
    report().print(ReportBand(14).text(0, 0, 100, QString::number(read)));
  }
  void PrintEnd() override {
    if (printed) report().print(ReportBand(14).text(0, 0, 100, QStringLiteral("Total: %1").arg(printed)));
  }
};

// Messages shown, answered in turn by `answers` (else the default).
struct Shown {
  QStringList texts, captions;
  QList<long> answers;
  Shown() {
    setMessageHandler([this](const QString& text, const QString& caption, const QString&, const QString& buttons,
                             long def) {
      texts << text;
      captions << caption;
      return answers.isEmpty() ? defaultAnswer(buttons, def) : answers.takeFirst();
    });
  }
  ~Shown() { setMessageHandler({}); }
};

// What the previewer showed: every page's texts; then `button` is clicked.
struct Previewed {
  bool shown = false;
  QList<QStringList> pages;
  // Waits for the previewer (the progress window comes first), reads its pages,
  // sets the copies and clicks `button`.
  void expect(const char* button, int copies = 1) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [this, poll, button, copies] {
      auto* w = qobject_cast<PreviewWindow*>(QApplication::activeModalWidget());
      if (!w || !w->isVisible()) return;
      poll->stop();
      poll->deleteLater();
      shown = true;
      for (int i = 0; i < w->report().pageCount(); ++i) pages << w->report().page(i).texts();
      w->findChild<QSpinBox*>(QStringLiteral("PreviewCopies"))->setValue(copies);
      QTest::mouseClick(w->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    });
    poll->start();
  }
  QStringList all() const {
    QStringList out;
    for (const QStringList& p : pages) out += p.mid(1);
    return out;
  }
};

int pdfPages(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  return int(QString::fromLatin1(f.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}

}  // namespace

class PreviewTest : public QObject {
  Q_OBJECT

 private slots:
  // 60 records: 53 on the first page, 7 and the total on the second; printing 3
  // copies sends six pages and leaves the printer's copies as they were.
  void completedRunPreviewsAndPrintsCopies() {
    TestFolder folder;
    Shown shown;
    QPrinter& printer = reportPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.file("salida.pdf"));
    Numeros r;
    Previewed p;
    p.expect("PreviewPrint", 3);
    QCOMPARE(r.Run(), 1);
    QVERIFY(p.shown);
    QCOMPARE(p.pages.size(), 2);
    QCOMPARE(p.pages[0].first(), QStringLiteral("Pag.: 1 de 2"));
    QCOMPARE(p.pages[1].first(), QStringLiteral("Pag.: 2 de 2"));
    QCOMPARE(p.all().size(), 61);
    QCOMPARE(p.all().last(), QStringLiteral("Total: 60"));
    QCOMPARE(pdfPages(folder.file("salida.pdf")), 6);
    QCOMPARE(printer.copyCount(), 1);
    QVERIFY(shown.texts.isEmpty());
  }

  void closingThePreviewPrintsNothing() {
    TestFolder folder;
    Shown shown;
    reportPrinter().setOutputFormat(QPrinter::PdfFormat);
    reportPrinter().setOutputFileName(folder.file("nada.pdf"));
    Numeros r;
    Previewed p;
    p.expect("PreviewClose");
    QCOMPARE(r.Run(), 2);
    QVERIFY(p.shown);
    QVERIFY(!QFile::exists(folder.file("nada.pdf")));
  }

  void nothingFoundShowsNothing() {
    TestFolder folder;
    Shown shown;
    Numeros r;
    r.rows = 0;
    QCOMPARE(r.Run(), 2);
    QVERIFY(shown.texts.isEmpty());
  }

  // Cancelling: the answers to the two questions, what is asked and what the run does.
  void cancel_data() {
    QTest::addColumn<int>("firstPrinted");
    QTest::addColumn<QList<long>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("previewed");
    QTest::addColumn<bool>("readToEnd");
    QTest::newRow("no page yet: one question, nothing shown") << 150 << QList<long>{1} << 1 << false << false;
    QTest::newRow("not sure: the run goes on") << 1 << QList<long>{2} << 1 << true << true;
    QTest::newRow("partial preview") << 1 << QList<long>{1, 1} << 2 << true << false;
    QTest::newRow("no partial preview") << 1 << QList<long>{1, 2} << 2 << false << false;
    QTest::newRow("ignore: one record a tick to the end") << 1 << QList<long>{1, 3} << 2 << true << true;
  }
  void cancel() {
    QFETCH(int, firstPrinted);
    QFETCH(QList<long>, answers);
    QFETCH(int, questions);
    QFETCH(bool, previewed);
    QFETCH(bool, readToEnd);
    TestFolder folder;
    Shown shown;
    shown.answers = answers;
    Numeros r;
    r.rows = 200;
    r.firstPrinted = firstPrinted;
    r.cancelAt = 30;
    Previewed p;
    if (previewed) p.expect("PreviewClose");
    QCOMPARE(r.Run(), 2);
    QCOMPARE(shown.texts.size(), questions);
    QCOMPARE(shown.texts.value(0), QStringLiteral("Are you sure you want to CANCEL this Report?"));
    if (questions == 2)
      QCOMPARE(shown.texts.value(1), QStringLiteral("Report Cancellation Requested!||Preview Report generated so far?"));
    QCOMPARE(p.shown, previewed);
    QCOMPARE(r.read == 200, readToEnd);
    if (!readToEnd) QVERIFY(r.read < 200);
    if (previewed && !readToEnd) {
      // The pages so far, closed by the end band with the total so far.
      QCOMPARE(p.all().last(), QStringLiteral("Total: %1").arg(r.printed));
      QVERIFY(r.printed < 200);
    }
    if (previewed && readToEnd) QCOMPARE(p.all().last(), QStringLiteral("Total: 200"));
  }

  void escapeInTheProgressWindowAsksToCancel() {
    TestFolder folder;
    Shown shown;
    shown.answers = {1};
    Numeros r;
    r.rows = 200;
    r.firstPrinted = 1000;
    r.onPrint = [&] {
      if (r.read == 10)
        QTimer::singleShot(0, [&] { QTest::keyClick(r.progressWindow(), Qt::Key_Escape); });
    };
    QCOMPARE(r.Run(), 2);
    QCOMPARE(shown.texts, QStringList{QStringLiteral("Are you sure you want to CANCEL this Report?")});
    QVERIFY(r.read < 200);
  }

  // A read error says so, ends the reading and previews what was printed.
  void readErrorPreviewsWhatWasPrinted() {
    TestFolder folder;
    Shown shown;
    Numeros r;
    r.failAt = 40;
    Previewed p;
    p.expect("PreviewClose");
    QCOMPARE(r.Run(), 2);
    QCOMPARE(shown.captions, QStringList{QStringLiteral("Record Retrieval Error")});
    QVERIFY(shown.texts.value(0).contains(QStringLiteral("Disco dañado (90)")));
    QVERIFY(shown.texts.value(0).contains(QStringLiteral("from the Numeros file")));
    QCOMPARE(p.all().last(), QStringLiteral("Total: 39"));
  }

  // The progress window's texts, and the folder the report started in comes back.
  void progressTextsAndFolderRestored() {
    TestFolder folder;
    Shown shown;
    QDir(folder.path()).mkdir(QStringLiteral("otra"));
    Numeros r;
    QString caption, pct;
    r.onPrint = [&] {
      if (r.read == 30) {
        caption = r.progressWindow()->windowTitle();
        pct = r.progressWindow()->findChild<QLabel*>(QStringLiteral("Progress:PctText"))->text();
        QDir::setCurrent(folder.file("otra"));
      }
    };
    Previewed p;
    p.expect("PreviewClose");
    r.Run();
    QCOMPARE(caption, QStringLiteral("Generating Report"));
    QCOMPARE(pct, QStringLiteral(" 50% Completed"));
    QCOMPARE(QDir::current().canonicalPath(), QDir(folder.path()).canonicalPath());
  }
};

QTEST_MAIN(PreviewTest)
#include "Preview_test.moc"
