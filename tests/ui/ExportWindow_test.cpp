/*
 * Drives the ExportLib dialog through its widgets and checks the file it writes and the messages
 * it gives. Exportar returns only after the window closes, so exportWith queues its steps
 * beforehand and they run inside the dialog's own event loop. The save-file hook and the message
 * handler stand in for real dialogs. Each is set before exportWith and cleared after it, because
 * its lambda refers to locals of the test that installed it.
 */
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "platform/export/ExportLib.h"
#include "platform/runtime/Message.h"

using namespace talomir;
using namespace talomir::ExportLib;

class ExportWindowTest : public QObject {
  Q_OBJECT

 private:
  // Runs `drive` on the export window once Exportar has shown it.
  void exportWith(const std::function<void(QDialog*)>& drive) {
    const QList<ExportColumn> columns{{1, "Cod.", 4, "@n6", false},
                                      {2, QString::fromUtf8("Descripción"), 40, "@s80", false},
                                      {3, "Stock", 5, "@n-10", false}};
    const QList<QStringList> rows{{"1", "=1+1;\"x\"<b>", "-3"}, {"2", QString::fromUtf8("Tornillo ñ"), "10"}};
    const QStringList parameters{"1,2,3,", ";", "Spanish", "", "1", "", "1", "HTML|EXCEL|WORD|ASCII|XML|PRT|",
                                 "All", " 0", "0", "1", "", "", "", "16", "1", "2", "2", "12", "0", "0", "", "0"};
    bool driven = false;
    // Has to be queued before Exportar blocks. `driven` turns true only here, so a window that
    // never appeared fails the check after the call.
    QTimer::singleShot(0, [&] {
      auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      QVERIFY(window);
      QCOMPARE(window->objectName(), QString("ExportLib"));
      drive(window);
      driven = true;
      // A failed check in `drive` returns only from `drive`, so this click still ends the modal
      // loop.
      QTest::mouseClick(window->findChild<QPushButton*>("EXPCERRAR"), Qt::LeftButton);
    });
    Exportar(columns, rows, parameters, 0, "Examinar Articulos", {"ExaminarArticulos10", "TALOMIR", 0});
    QVERIFY(driven);
  }

 private slots:
  void exportsTheTickedColumnsAsDelimitedText() {
    QTemporaryDir dir;
    const QString target = dir.filePath("articulos.csv");
    const QString folderBefore = QDir::currentPath();
    QString suggested;
    setSaveFileHook([&](const QString& s, const QString&) {
      suggested = s;
      return target;
    });

    exportWith([&](QDialog* w) {
      auto* list = w->findChild<QListWidget*>("EXPCOLUMNAS");
      QCOMPARE(list->count(), 3);
      for (int i = 0; i < 3; ++i) QCOMPARE(list->item(i)->checkState(), Qt::Checked);
      // Untick "Stock" with the keyboard, as a user would.
      list->setFocus();
      list->setCurrentRow(2);
      QTest::keyClick(list, Qt::Key_Space);
      QCOMPARE(list->item(2)->checkState(), Qt::Unchecked);

      auto* format = w->findChild<QComboBox*>("EXPFORMATO");
      QCOMPARE(format->count(), 6);
      format->setCurrentIndex(format->findText("Texto delimitado (.csv)"));
      QVERIFY(format->currentIndex() >= 0);

      QTest::mouseClick(w->findChild<QPushButton*>("EXPELEGIR"), Qt::LeftButton);
      QCOMPARE(QDir::fromNativeSeparators(w->findChild<QLineEdit*>("EXPARCHIVO")->text()), target);
      QVERIFY(suggested.endsWith("Examinar Articulos.csv"));

      QTest::mouseClick(w->findChild<QPushButton*>("EXPEXPORTAR"), Qt::LeftButton);
      QVERIFY(w->findChild<QLabel*>("EXPESTADO")->text().startsWith("Se exportaron 2 filas"));
    });
    setSaveFileHook({});

    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The cell =1+1;"x"<b> gets an apostrophe before its leading =, is quoted because it contains
    // the separator, and has its inner quotes doubled, while <b> stays as it is. Stock is missing
    // because it was unticked.
    QCOMPARE(QString::fromUtf8(f.readAll()),
             QString::fromUtf8("\xEF\xBB\xBF" "Cod.;Descripción\r\n1;\"'=1+1;\"\"x\"\"<b>\"\r\n2;Tornillo ñ\r\n"));
    QCOMPARE(QDir::currentPath(), folderBefore);
  }

  void refusesToExportWithoutColumnsOrFile() {
    QStringList shown;
    setMessageHandler([&](const QString& text, const QString&, const QString&, const QString&, long) {
      shown << text;
      return 1L;
    });
    // The first click has every column ticked but no file, so the file message comes. The second
    // has neither, and only the column message comes, so columns are checked before the file.
    exportWith([&](QDialog* w) {
      QTest::mouseClick(w->findChild<QPushButton*>("EXPEXPORTAR"), Qt::LeftButton);
      auto* list = w->findChild<QListWidget*>("EXPCOLUMNAS");
      for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Unchecked);
      QTest::mouseClick(w->findChild<QPushButton*>("EXPEXPORTAR"), Qt::LeftButton);
    });
    setMessageHandler({});
    QCOMPARE(shown, (QStringList{"Indique el archivo en el que se exporta.",
                                 "Elija al menos una columna para exportar."}));
  }
};

QTEST_MAIN(ExportWindowTest)
#include "ExportWindow_test.moc"
