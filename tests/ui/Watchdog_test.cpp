// The window-test watchdog: a modal window nobody answers fails the test fast,
// naming the window. The hanging cases run in a child copy of this program (they
// are meant to fail); the parent checks how the child ended and what it said.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>

#include "UiSupport.h"
#include "ui/Evo_Message.h"

using namespace ui;

// ---- the cases a child runs -------------------------------------------------------------------

class Hanging : public QObject {
  Q_OBJECT

 private slots:
  void unansweredDialog() {
    QDialog d;
    d.setObjectName("DialogoOlvidado");
    d.setWindowTitle("Nadie responde");
    d.exec();
  }

  // The common hang: a step clicks something that opens a message, with no
  // answer scheduled. Only the message is named; the step then goes on.
  void unansweredMessageInsideAStep() {
    talomir::installEvoMessage();
    QDialog outer;
    outer.setObjectName("VentanaExterior");
    bool stepWentOn = false;
    onModal([&](QWidget*) {
      talomir::Message("Mensaje que nadie contesta", "Aviso", talomir::Icon::Exclamation);
      stepWentOn = true;
    });
    outer.exec();
    talomir::setMessageHandler({});
    QVERIFY(stepWentOn);
  }

  // A step working on its window longer than the limit is not a hang.
  void busyStepIsNotFlagged() {
    QDialog d;
    d.setObjectName("VentanaOcupada");
    onModal([&](QWidget* w) {
      QTest::qWait(3 * Watchdog::limitMs());
      static_cast<QDialog*>(w)->accept();
    });
    QCOMPARE(d.exec(), int(QDialog::Accepted));
  }
};

// A modal window that refuses to close, in a loop only its closing would end.
class Stubborn : public QObject {
  Q_OBJECT

  class Obstinate : public QWidget {
   protected:
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
  };

 private slots:
  void windowThatWillNotClose() {
    Obstinate w;
    w.setObjectName("VentanaObstinada");
    w.setWindowModality(Qt::ApplicationModal);
    w.show();
    QEventLoop loop;
    loop.exec();
  }
};

// ---- the checks ---------------------------------------------------------------------------------

class WatchdogTest : public QObject {
  Q_OBJECT

  struct Run {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::NormalExit;
    QString output;
    qint64 ms = 0;
  };

  static Run child(const char* which) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TALOMIR_UI_WATCHDOG_MS", "500");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(which)});
    Run r;
    if (!p.waitForFinished(60000)) {
      p.kill();
      p.waitForFinished();
      r.output = QStringLiteral("(still running after 60 s) ") + QString::fromLocal8Bit(p.readAll());
      return r;
    }
    r.ms = clock.elapsed();
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
  }

  static bool has(const QString& output, const QStringList& parts) {
    for (const QString& line : output.split('\n')) {
      bool all = true;
      for (const QString& part : parts) all = all && line.contains(part);
      if (all) return true;
    }
    return false;
  }

 private slots:
  void unansweredWindowsFailFastNamingThem() {
    const Run r = child("--hanging");
    QVERIFY2(r.ms > 0 && r.ms < 20000, qPrintable(r.output));
    QCOMPARE(r.status, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 2);  // two failed test functions
    QVERIFY2(has(r.output, {"FAIL!", "unansweredDialog", "QDialog", "DialogoOlvidado", "Nadie responde"}),
             qPrintable(r.output));
    QVERIFY2(has(r.output, {"FAIL!", "unansweredMessageInsideAStep", "Mensaje que nadie contesta", "Aviso"}),
             qPrintable(r.output));
    QVERIFY2(!has(r.output, {"FAIL!", "VentanaExterior"}), qPrintable(r.output));
    QVERIFY2(has(r.output, {"PASS", "busyStepIsNotFlagged"}), qPrintable(r.output));
  }

  void windowThatCannotBeClosedEndsTheProgram() {
    const Run r = child("--stubborn");
    QVERIFY2(r.ms > 0 && r.ms < 20000, qPrintable(r.output));
    QVERIFY(r.status == QProcess::CrashExit || r.exitCode != 0);
    QVERIFY2(has(r.output, {"still open", "VentanaObstinada"}), qPrintable(r.output));
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QByteArray which = argc > 1 ? QByteArray(argv[1]) : QByteArray();
  if (which == "--hanging") {
    Hanging t;
    return QTest::qExec(&t, 1, argv);
  }
  if (which == "--stubborn") {
    Stubborn t;
    return QTest::qExec(&t, 1, argv);
  }
  WatchdogTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "Watchdog_test.moc"
