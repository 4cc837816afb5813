/*
 * Runs the WhatsNew procedure through Procedures::call and checks what the user gets: a list
 * window when the data folder holds Historial.txt, one message when no history is found. Each test
 * makes its own TestFolder, while init and cleanup switch the separate installed folder that is
 * also searched.
 */
#include <QFile>
#include <QListWidget>
#include <QtTest>

#include "UiSupport.h"
#include "ui/Procedures.h"
#include "data/Thread.h"
#include "support/TestFolder.h"
#include "tools/WhatsNew.h"

using namespace talomir;

class WhatsNewTest : public QObject {
  Q_OBJECT

 private slots:
  // Hides the history that lies beside the program; otherwise the missing-history test would find
  // that file and open a window instead of giving the error.
  void init() { setCarpetaHistorialInstalado(QStringLiteral("/nonexistent")); }
  void cleanup() { setCarpetaHistorialInstalado({}); }

  // The history of the data folder, styled by its markers, read without being
  // changed or locked for writing.
  void showsTheHistoryReadOnly() {
    TestFolder folder;
    Thread thread;
    // One line per marker: "!" must come out bold, "+" blue and "*" green, with the two-space
    // indent before the last two.
    const QByteArray text = "!Versi\xc3\xb3n 2\n  + Nuevo\n  * Arreglo\n";
    QFile f(folder.file("Historial.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    f.setPermissions(QFile::ReadOwner);
    // Scheduled before the call, which blocks in the modal window until w->close() ends it.
    ui::onModal([&](QWidget* w) {
      QCOMPARE(w->windowTitle(), QStringLiteral("Historial de Modificaciones"));
      auto* list = ui::find<QListWidget>(w, "LIST");
      QCOMPARE(list->count(), 3);
      QCOMPARE(list->item(0)->text(), QStringLiteral("!Versión 2"));
      QVERIFY(list->item(0)->font().bold());
      QCOMPARE(list->item(1)->foreground().color(), QColor(0, 0, 255));
      QCOMPARE(list->item(2)->foreground().color(), QColor(0, 128, 0));
      w->close();
    });
    QVERIFY(Procedures::call("WhatsNew", thread));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), text);
  }

  // No history anywhere: the error text, no window.
  void missingHistoryShowsTheErrorAndNoWindow() {
    TestFolder folder;
    Thread thread;
    ui::Messages messages;
    QVERIFY(Procedures::call("WhatsNew", thread));
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY(!messages.shown[0].isEmpty());
    QCOMPARE(messages.captions, QStringList{QString()});
  }

  // The program's own history, installed beside it, is found from any data folder.
  void findsTheInstalledHistory() {
    TestFolder folder;
    // Undoes init's override, so the lookup falls back to the program's own folder.
    setCarpetaHistorialInstalado({});
    QCOMPARE(archivoHistorial(), QCoreApplication::applicationDirPath() + QStringLiteral("/Historial.txt"));
    QFile f(archivoHistorial());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readLine().startsWith("! Talomir"));
  }
};

QTEST_MAIN(WhatsNewTest)
#include "WhatsNew_test.moc"
