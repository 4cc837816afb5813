#include <QApplication>
#include <QScreen>
#include <QDir>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <functional>

#include <QFileDialog>
#include <QLineEdit>

#include "support/Written.h"
#include "ui/Evo_Message.h"
#include "ReportSupport.h"
#include "platform/reports/PreviewLib.h"
#include "platform/tables/ErrorReporter.h"
#include "platform/reports/ReporteConVistaPrevia.h"
#include "platform/runtime/Message.h"
#include "platform/settings/IniFile.h"
#include "support/MessageLog.h"
#include "support/TestFolder.h"

using namespace talomir;
using rsx::Previewed;

namespace {

// The cancel questions as the program ships them.
const QString kSeguro = QStringLiteral("¿Está seguro de que quiere CANCELAR este reporte?");
const QString kParcial = QStringLiteral("Se pidió cancelar el reporte.||¿Quiere ver lo generado hasta ahora?");

// A report over `rows` numbers: prints a detail per record from `firstPrinted` on,
// a total band at the end, and can press "Cancelar" after reading record `cancelAt`
// (the click arrives between timer slices, as a user's does).
class Numeros : public ReporteConVistaPrevia {
 public:
  int rows = 60, firstPrinted = 1, cancelAt = 0, failAt = 0;
  store::Err failWith = store::Err::Driver;
  QString viewError;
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
  bool OpenView(QString& error) override {
    error = viewError;
    return viewError.isEmpty();
  }
  ReadResult ReadNext(QString& error) override {
    if (read >= rows) return ReadResult::NoMoreRecords;
    if (failAt && read + 1 == failAt) {
      error = QStringLiteral("Disco dañado (%1)").arg(store::code(failWith));
      return ReadResult::failed(failWith);
    }
    ++read;
    if (read == cancelAt)
      QTimer::singleShot(0, progressWindow(), [this] { progressWindow()->cancelButton()->click(); });
    return ReadResult::Good;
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

using Shown = talomir::testing::MessageLog;

// The details printed: every page's texts but its header.
QStringList details(const rsx::Previewed& p) {
  QStringList out;
  for (const QStringList& page : p.pages) out += page.mid(1);
  return out;
}

// Acts on the modal windows of a run as they come up, in order: each step gets the
// window once it is the active modal one of the expected class. A window left
// over after the steps is closed and named, so a test never hangs.
struct Modals {
  struct Step {
    std::function<bool(QWidget*)> matches;
    std::function<void(QWidget*)> act;
  };
  QList<Step> steps;
  QStringList leftOver;
  QTimer poll, deadline;
  Modals() {
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || !w->isVisible()) return;
      if (steps.isEmpty() || !steps.first().matches(w)) return;
      // Acted on outside this timer, which cannot fire again while its slot runs
      // (the act may open the next window).
      QTimer::singleShot(0, w, [w, act = steps.takeFirst().act] { act(w); });
    });
    poll.start();
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [this] {
      while (QWidget* w = QApplication::activeModalWidget()) {
        leftOver << w->metaObject()->className() + QStringLiteral(" ") + w->windowTitle();
        static_cast<QDialog*>(w)->reject();
        if (QApplication::activeModalWidget() == w) w->close();
      }
    });
    deadline.start(15000);
  }
  template <class W>
  void then(std::function<void(W*)> act) {
    steps << Step{[](QWidget* w) { return qobject_cast<W*>(w) != nullptr; },
                  [act](QWidget* w) { act(qobject_cast<W*>(w)); }};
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
    QCOMPARE(r.Run(), ReporteConVistaPrevia::RunResult::Printed);
    QVERIFY(p.shown);
    QCOMPARE(p.pages.size(), 2);
    QCOMPARE(p.pages[0].first(), QStringLiteral("Pag.: 1 de 2"));
    QCOMPARE(p.pages[1].first(), QStringLiteral("Pag.: 2 de 2"));
    QCOMPARE(details(p).size(), 61);
    QCOMPARE(details(p).last(), QStringLiteral("Total: 60"));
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
    QCOMPARE(r.Run(), ReporteConVistaPrevia::RunResult::NotPrinted);
    QVERIFY(p.shown);
    QVERIFY(!QFile::exists(folder.file("nada.pdf")));
  }

  void nothingFoundShowsNothing() {
    TestFolder folder;
    Shown shown;
    Numeros r;
    r.rows = 0;
    QCOMPARE(r.Run(), ReporteConVistaPrevia::RunResult::NotPrinted);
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
    QCOMPARE(r.Run(), ReporteConVistaPrevia::RunResult::NotPrinted);
    QCOMPARE(shown.texts.size(), questions);
    QCOMPARE(shown.texts.value(0), kSeguro);
    if (questions == 2)
      QCOMPARE(shown.texts.value(1), kParcial);
    QCOMPARE(p.shown, previewed);
    QCOMPARE(r.read == 200, readToEnd);
    if (!readToEnd) QVERIFY(r.read < 200);
    if (previewed && !readToEnd) {
      // The pages so far, closed by the end band with the total so far.
      QCOMPARE(details(p).last(), QStringLiteral("Total: %1").arg(r.printed));
      QVERIFY(r.printed < 200);
    }
    if (previewed && readToEnd) QCOMPARE(details(p).last(), QStringLiteral("Total: 200"));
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
    QCOMPARE(r.Run(), ReporteConVistaPrevia::RunResult::NotPrinted);
    QCOMPARE(shown.texts, QStringList{kSeguro});
    QVERIFY(r.read < 200);
  }

  // A view that cannot be filtered says so and the run goes on unfiltered.
  void viewOpenErrorGoesOn() {
    TestFolder folder;
    Shown shown;
    Numeros r;
    r.viewError = QStringLiteral("No se encontró la variable (801)");
    Previewed p;
    p.expect("PreviewClose");
    QCOMPARE(r.Run(), ReporteConVistaPrevia::RunResult::NotPrinted);
    QCOMPARE(shown.captions, QStringList{QStringLiteral("View Open Error")});
    QCOMPARE(shown.texts.value(0), QStringLiteral("Error: (No se encontró la variable (801)) attempting to open the "
                                                  "current VIEW. Filter and Range Limits ignored."));
    QCOMPARE(details(p).last(), QStringLiteral("Total: 60"));
  }

  // A read error says so and ends the run: what was printed before it is not
  // shown as the report. A held record (33) is an error too, never the end.
  void readErrorShowsNothing() {
    for (const store::Err code : {store::Err::Driver, store::Err::RecordLocked}) {
      TestFolder folder;
      Shown shown;
      Numeros r;
      r.failAt = 40;
      r.failWith = code;
      Previewed p;
      p.expect("PreviewClose");
      QCOMPARE(r.Run(), ReporteConVistaPrevia::RunResult::NotPrinted);
      QCOMPARE(shown.captions, QStringList{QStringLiteral("Record Retrieval Error")});
      QVERIFY(shown.texts.value(0).contains(QStringLiteral("Disco dañado (%1)").arg(store::code(code))));
      QVERIFY(shown.texts.value(0).contains(QStringLiteral("from the Numeros file")));
      QVERIFY(!p.shown);
    }
  }

  // "Guardar como PDF..." keeps the pages in a file and leaves the previewer open.
  void savePdfFromThePreview() {
    TestFolder folder;
    Shown shown;
    const QString path = folder.file("lista.pdf");
    Numeros r;
    Modals m;
    m.then<PreviewWindow>([](PreviewWindow* w) {
      QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("PreviewPdf")), Qt::LeftButton);
    });
    m.then<QFileDialog>([path](QFileDialog* d) {
      QCOMPARE(d->objectName(), QStringLiteral("GuardarPDF"));
      // As a user: the name typed in the dialog's name field, then Enter.
      d->setDirectory(QFileInfo(path).absolutePath());
      auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      QVERIFY(name);
      name->setText(QFileInfo(path).fileName());
      QTest::keyClick(name, Qt::Key_Return);
    });
    m.then<PreviewWindow>([](PreviewWindow* w) {
      QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("PreviewClose")), Qt::LeftButton);
    });
    QCOMPARE(r.Run(), ReporteConVistaPrevia::RunResult::NotPrinted);
    QCOMPARE(m.leftOver, QStringList());
    QVERIFY(m.steps.isEmpty());
    QCOMPARE(pdfPages(path), 2);
    QVERIFY(!QFile::exists(path + QStringLiteral(".tmp")));
    QVERIFY(shown.texts.isEmpty());
  }

  // Esc on the real questions answers their default "&No": the first one lets the
  // run go on; after "&Yes" to it, Esc on the second cancels without a preview.
  void escapeOnTheCancelQuestionsAnswersNo() {
    TestFolder folder;
    installEvoMessage();
    auto esc = [](EvoMessageDialog* d) { QTest::keyClick(d, Qt::Key_Escape); };
    auto yes = [](EvoMessageDialog* d) {
      QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    };
    {
      Numeros r;
      r.rows = 200;
      r.cancelAt = 30;
      Modals m;
      m.then<EvoMessageDialog>(esc);
      m.then<PreviewWindow>([](PreviewWindow* w) { w->reject(); });
      QCOMPARE(r.Run(), ReporteConVistaPrevia::RunResult::NotPrinted);
      QCOMPARE(r.read, 200);
      QCOMPARE(m.leftOver, QStringList());
    }
    {
      Numeros r;
      r.rows = 200;
      r.cancelAt = 30;
      Modals m;
      m.then<EvoMessageDialog>(yes);
      m.then<EvoMessageDialog>(esc);
      QCOMPARE(r.Run(), ReporteConVistaPrevia::RunResult::NotPrinted);
      QVERIFY(r.read < 200);
      QVERIFY(m.steps.isEmpty());
      QCOMPARE(m.leftOver, QStringList());  // no preview came up
    }
    setMessageHandler({});
  }

  // The run names its procedure on the error reporter while it lasts.
  void procedureNameDuringTheRun() {
    TestFolder folder;
    Shown shown;
    ErrorReporter& e = ErrorReporter::shared();
    e.SetProcedureName(QStringLiteral("Llamador"));
    Numeros r;
    QString during;
    r.onPrint = [&] { during = e.procedureName(); };
    Previewed p;
    p.expect("PreviewClose");
    QCOMPARE(r.Run(), ReporteConVistaPrevia::RunResult::NotPrinted);
    QCOMPARE(during, QStringLiteral("Numeros"));
    QCOMPARE(e.procedureName(), QStringLiteral("Llamador"));
    e.RemoveProcedureName();
  }

  // The step before the loop runs with the window up and shows its own progress;
  // a member counting bytes gets its percentage from them.
  void workBeforeTheLoopAndProgressByWeight() {
    TestFolder folder;
    Shown shown;
    struct PorBytes : Numeros {
      bool windowUp = false;
      int readBefore = -1;
      QString stockText, stockPct;
      long long RecordsToProcess() override { return 6000; }
      long long RecordWeight() override { return 100; }
      void BeforeLoop() override {
        windowUp = progressWindow() && progressWindow()->isVisible();
        readBefore = read;
        progressWindow()->setStockText(QStringLiteral("Procesando Stock..."));
        progressWindow()->setStockPercent(1, 3);
        keepWindowAlive();
        stockText = progressWindow()->findChild<QLabel*>(QStringLiteral("Progress:StockText"))->text();
        stockPct = progressWindow()->findChild<QLabel*>(QStringLiteral("Progress:StockPct"))->text();
      }
    } r;
    QString pct;
    r.onPrint = [&] {
      if (r.read == 15) pct = r.progressWindow()->findChild<QLabel*>(QStringLiteral("Progress:PctText"))->text();
    };
    Previewed p;
    p.expect("PreviewClose");
    QCOMPARE(r.Run(), ReporteConVistaPrevia::RunResult::NotPrinted);
    QVERIFY(r.windowUp);
    QCOMPARE(r.readBefore, 0);
    QCOMPARE(r.stockText, QStringLiteral("Procesando Stock..."));
    QCOMPARE(r.stockPct, QStringLiteral("33,33 %"));
    QCOMPARE(pct, QStringLiteral(" 25% completado"));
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
    QCOMPARE(r.Run(), ReporteConVistaPrevia::RunResult::NotPrinted);
    QCOMPARE(caption, QStringLiteral("Generando el reporte"));
    QCOMPARE(pct, QStringLiteral(" 50% completado"));
    QCOMPARE(QDir::current().canonicalPath(), QDir(folder.path()).canonicalPath());
  }

  // The texts come from the settings file shipped with the program, put in the
  // profile folder at the first run; a site's change to it is what the user sees.
  void shippedTextsCanBeChanged() {
    TestFolder folder;
    Shown shown;
    Numeros r;
    QString caption;
    r.onPrint = [&] { caption = r.progressWindow()->windowTitle(); };
    Previewed p;
    p.expect("PreviewClose");
    QCOMPARE(r.Run(), ReporteConVistaPrevia::RunResult::NotPrinted);
    QCOMPARE(caption, QStringLiteral("Generando el reporte"));
    QVERIFY(QFile::exists(folder.file("PREVIEW.INI")));
    QVERIFY(putIni(QStringLiteral("DISPLAY STRINGS 2.0"), QStringLiteral("ProgWinTitlePrvw"),
                   QStringLiteral("Armando el listado"), QStringLiteral("PREVIEW.INI")));
    Numeros otro;
    otro.onPrint = [&] { caption = otro.progressWindow()->windowTitle(); };
    Previewed q;
    q.expect("PreviewClose");
    QCOMPARE(otro.Run(), ReporteConVistaPrevia::RunResult::NotPrinted);
    QCOMPARE(caption, QStringLiteral("Armando el listado"));
    QCOMPARE(CargarTextosVistaPrevia().ButtonYesNo, QStringLiteral("&Sí|&No"));
  }

  // The previewer opens inside the screen's available area, title bar and borders
  // included, and where the user left it the time before (brought inside when the
  // screen got smaller). Also run under a window manager (ui_Preview_framed).
  void previewOpensInsideTheScreenAtItsPlace() {
    TestFolder folder;
    Shown shown;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QRect first, second;
    auto run = [](QRect& seen, std::function<void(PreviewWindow*)> act) {
      Numeros r;
      Modals m;
      m.then<PreviewWindow>([&seen, act](PreviewWindow* w) {
        if (act) act(w);
        // A window manager frames the window some moments after it shows.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
          (void)QTest::qWaitFor([&] { return w->frameGeometry() != w->geometry() && area.contains(w->frameGeometry()); }, 1500);
        seen = w->frameGeometry();
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("PreviewClose")), Qt::LeftButton);
      });
      QCOMPARE(r.Run(), ReporteConVistaPrevia::RunResult::NotPrinted);
      QCOMPARE(m.leftOver, QStringList());
    };
    QRect opened;
    run(opened, {});
    QVERIFY(area.contains(opened));
    run(first, [&](PreviewWindow* w) { w->setGeometry(area.x() + 20, area.y() + 30, 400, 300); });
    run(second, {});
    QCOMPARE(second, first);
    // A place off the screen comes back inside it.
    written(putIni(QStringLiteral("VENTANA VISTA PREVIA"), QStringLiteral("X"), QString::number(area.right() + 500),
           QStringLiteral("PREVIEW.INI")));
    written(putIni(QStringLiteral("VENTANA VISTA PREVIA"), QStringLiteral("Alto"), QString::number(area.height() + 900),
           QStringLiteral("PREVIEW.INI")));
    QRect third;
    run(third, {});
    QVERIFY(area.contains(third));
  }
};

QTEST_MAIN(PreviewTest)
#include "Preview_test.moc"
