#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>

#include "support/Written.h"
#include "UiSupport.h"
#include "ToolsUiSupport.h"
#include "ui/Procedures.h"
#include "ui/Utilidades.h"
#include "platform/runtime/Message.h"
#include "data/Thread.h"
#include "platform/runtime/Picture.h"
#include "platform/runtime/StdDate.h"
#include "platform/settings/IniFile.h"
#include "support/DamagedPage.h"
#include "support/FixedClock.h"
#include "support/Seed.h"
#include "platform/store/Store.h"
#include <sqlite3.h>
#include "support/TestFolder.h"
#include "platform/zip/ZipArchive.h"
#include "rules/tools/EstadoRespaldo.h"
#include "tools/Respaldo.h"

using namespace talomir;

namespace {
QString estado(const char* key) { return getIni("Respaldo", key, {}, archivoEstadoRespaldo(store::dataFolder())); }
}  // namespace

class RespaldoTest : public QObject {
  Q_OBJECT
  // The backup stamps its day and time; a run across midnight must see one day.
  talomir::testing::FixedClock clock_{QDateTime(QDate(2026, 3, 7), QTime(10, 30))};

 private slots:
  // The typed destination, OK, the real message; the window closes and the state
  // file holds the destination and today's date and time.
  void backupFromTheWindow() {
    TestFolder folder;
    Thread thread;
    QVERIFY(thread.access(u"Marcas").Open() == TableResult::Ok);
    thread.access(u"Marcas").Close();
    QTemporaryDir dest;
    ui::RealMessages messages;
    bool closed = false;
    ui::onModal([&](QWidget* w) {
      QCOMPARE(w->windowTitle(), QStringLiteral("Respaldo de los datos del Sistema"));
      QCOMPARE(ui::find<QLabel>(w, "FECHA")->text().trimmed(), QString());
      ui::find<QLineEdit>(w, "CAMINOPARARESPALDO")->setText(dest.path());
      // The backup runs off the window's thread: timers keep firing meanwhile, and
      // the bar shows the bytes done.
      int ticks = 0;
      QTimer tick;
      QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
      tick.start(5);
      QList<int> shownProgress;
      int ticksWhenDone = -1;  // before the message: ticks while the work ran
      QObject::connect(ui::find<QProgressBar>(w, "PROGRESO"), &QProgressBar::valueChanged, [&](int v) {
        shownProgress << v;
        if (v == 100 && ticksWhenDone < 0) ticksWhenDone = ticks;
      });
      QPointer<QWidget> guard(w);
      ui::click(w, "OKBUTTON");
      QTRY_VERIFY_WITH_TIMEOUT(!guard || !guard->isVisible(), 20000);
      QVERIFY(ticksWhenDone > 0);
      QCOMPARE(shownProgress.value(shownProgress.size() - 1), 100);
      closed = true;
    });
    QVERIFY(Procedures::call("Respaldo", thread));
    QVERIFY(closed);
    QCOMPARE(messages.shown, QStringList{"La Copia de Seguridad ha terminado bien."});
    QCOMPARE(messages.captions, QStringList{"Atencion!"});
    QCOMPARE(estado("Destino"), dest.path());
    QCOMPARE(estado("Dia").toInt(), todayStd());
    QVERIFY(estado("Hora").toInt() > 0);
    const QStringList archives = QDir(dest.path()).entryList({"Dorvane-*.zip"});
    QCOMPARE(archives.size(), 1);

    // The next opening shows the last backup.
    ui::onModal([&](QWidget* w) {
      QCOMPARE(ui::find<QLineEdit>(w, "CAMINOPARARESPALDO")->text(), dest.path());
      QCOMPARE(ui::find<QLabel>(w, "FECHA")->text(), formatPicture(u"@d17", (long long)todayStd()));
      ui::click(w, "CANCELBUTTON");
    });
    QVERIFY(Procedures::call("Respaldo", thread));
  }

  // The state file cannot be written (a folder took its name): the archive is
  // made, but the user is told the program will not know it, and no "terminado bien".
  void stateThatCannotBeWrittenIsTold() {
    TestFolder folder;
    Thread thread;
    QVERIFY(thread.access(u"Marcas").Open() == TableResult::Ok);
    thread.access(u"Marcas").Close();
    QVERIFY(QDir().mkdir(archivoEstadoRespaldo(store::dataFolder())));
    QTemporaryDir dest;
    ui::Messages messages;
    ui::onModal([&](QWidget* w) {
      ui::find<QLineEdit>(w, "CAMINOPARARESPALDO")->setText(dest.path());
      QPointer<QWidget> guard(w);
      ui::click(w, "OKBUTTON");
      QTRY_VERIFY_WITH_TIMEOUT(!guard || !guard->isVisible(), 20000);
    });
    QVERIFY(Procedures::call("Respaldo", thread));
    const QStringList archives = QDir(dest.path()).entryList({"Dorvane-*.zip"});
    QCOMPARE(archives.size(), 1);
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY(!messages.shown[0].contains("ha terminado bien"));
    QVERIFY2(messages.shown[0].contains(QStringLiteral("pero no se pudo anotar en %1")
                                            .arg(QDir::toNativeSeparators(archivoEstadoRespaldo(store::dataFolder())))),
             qPrintable(messages.shown[0]));
    QVERIFY(messages.shown[0].contains(QDir::toNativeSeparators(dest.filePath(archives[0]))));
    QVERIFY(QFileInfo(archivoEstadoRespaldo(store::dataFolder())).isDir());
  }

  // A destination that cannot be used: the zip error, the last backup and its
  // destination untouched; the window closes all the same.
  void failedBackupKeepsTheLastOne() {
    TestFolder folder;
    Thread thread;
    written(putIni("Respaldo", "Dia", "80000", archivoEstadoRespaldo(store::dataFolder())));
    written(putIni("Respaldo", "Hora", "4500001", archivoEstadoRespaldo(store::dataFolder())));
    written(putIni("Respaldo", "Destino", folder.file("anterior"), archivoEstadoRespaldo(store::dataFolder())));
    const QString typed = folder.file("no/existe");
    ui::Messages messages;
    ui::onModal([&](QWidget* w) {
      QCOMPARE(ui::find<QLabel>(w, "FECHA")->text(), formatPicture(u"@d17", 80000LL));
      QCOMPARE(ui::find<QLabel>(w, "HORA")->text(), formatPicture(u"@t7", 4500001LL));
      ui::find<QLineEdit>(w, "CAMINOPARARESPALDO")->setText(typed);
      QPointer<QWidget> guard(w);
      ui::click(w, "OKBUTTON");
      QVERIFY(!guard || !guard->isVisible());
    });
    QVERIFY(Procedures::call("Respaldo", thread));
    QCOMPARE(messages.captions, QStringList{"ZIP Error"});
    QVERIFY(messages.shown.value(0).startsWith(MensajeErrorZip(zip::Code::CannotWrite)));
    QCOMPARE(estado("Dia"), QStringLiteral("80000"));
    QCOMPARE(estado("Hora"), QStringLiteral("4500001"));
    QCOMPARE(estado("Destino"), folder.file("anterior"));
    QVERIFY(!QFileInfo::exists(folder.file("no")));
  }

  // A destination in the data folder (here through a link) is questioned first:
  // "No" leaves the window open with nothing written, "Si" makes the backup.
  void destinationInsideTheDataFolderAsksFirst() {
    TestFolder folder;
    Thread thread;
    QVERIFY(thread.access(u"Marcas").Open() == TableResult::Ok);
    thread.access(u"Marcas").Close();
    QTemporaryDir elsewhere;
    QVERIFY(QDir(folder.path()).mkdir("copias"));
    const QString link = elsewhere.filePath("respaldos");
    QVERIFY(QFile::link(folder.file("copias"), link));
    ui::Messages messages;
    messages.answers = {Button::No, Button::Yes};
    ui::onModal([&](QWidget* w) {
      ui::find<QLineEdit>(w, "CAMINOPARARESPALDO")->setText(link);
      ui::click(w, "OKBUTTON");
      QVERIFY(w->isVisible());
      QCOMPARE(QDir(folder.file("copias")).entryList(QDir::Files | QDir::Hidden), QStringList());
      QVERIFY(!QFileInfo::exists(archivoEstadoRespaldo(store::dataFolder())));  // "No" remembers nothing
      QPointer<QWidget> guard(w);
      ui::click(w, "OKBUTTON");
      QVERIFY(!guard || !guard->isVisible());
    });
    QVERIFY(Procedures::call("Respaldo", thread));
    QCOMPARE(messages.shown.size(), 3);
    QVERIFY2(messages.shown[0].contains("Una copia guardada junto a los datos se pierde con ellos"), qPrintable(messages.shown[0]));
    QCOMPARE(messages.shown[1], messages.shown[0]);
    QCOMPARE(messages.shown[2], QStringLiteral("La Copia de Seguridad ha terminado bien."));
    QCOMPARE(QDir(folder.file("copias")).entryList({"Dorvane-*.zip"}).size(), 1);
  }

  // The articles' file at 0 bytes and a page of movements zeroed: the archive is
  // written with them as they lie, the real message names both and why, and
  // respaldo.ini stays as it was: this is no last good backup.
  void damagedFilesAreNamedAndNotRecorded() {
    if (talomir::test::serverRun()) QSKIP("trata de los archivos SQLite: un archivo dañado o ilegible en el disco");
    TestFolder folder;
    Thread thread;
    seed::addBrands(thread, 3);
    TableManager& movs = thread.access(u"MovimientosStock");
    QVERIFY(movs.Open() == TableResult::Ok);
    movs.Close();
    {
      std::unique_ptr<store::Connection> c;
      QCOMPARE(store::openConnection(movs.filePath(), false, false, c, nullptr), store::Err::Ok);
      QCOMPARE(c->exec("BEGIN"), SQLITE_OK);
      for (int i = 1; i <= 2000; ++i)
        QCOMPARE(c->exec(QStringLiteral("INSERT INTO MovimientosStock(COD_MOVSTOCK, COD_ARTICULO) VALUES(%1, 7)").arg(i)), SQLITE_OK);
      QCOMPARE(c->exec("COMMIT"), SQLITE_OK);
    }
    const auto pages = talomir::testing::rowPages(movs.filePath(), "MovimientosStock");
    QVERIFY(pages.size() > 2);
    QVERIFY(talomir::testing::zeroPage(movs.filePath(), pages[1]));
    QVERIFY(thread.access(u"Articulos").Open() == TableResult::Ok);
    thread.access(u"Articulos").Close();
    QVERIFY(QFile::resize(thread.access(u"Articulos").filePath(), 0));
    written(putIni("Respaldo", "Dia", "80000", archivoEstadoRespaldo(store::dataFolder())));
    written(putIni("Respaldo", "Hora", "4500001", archivoEstadoRespaldo(store::dataFolder())));
    written(putIni("Respaldo", "Destino", folder.file("anterior"), archivoEstadoRespaldo(store::dataFolder())));
    const QByteArray before = [] {
      QFile f(archivoEstadoRespaldo(store::dataFolder()));
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QTemporaryDir dest;
    ui::RealMessages messages;
    ui::onModal([&](QWidget* w) {
      // The destination holds the focus when the window opens: the user types over it.
      QWidget* typed = QApplication::focusWidget();
      QCOMPARE(typed, ui::find<QLineEdit>(w, "CAMINOPARARESPALDO"));
      QTest::keyClick(typed, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(typed, dest.path());
      QPointer<QWidget> guard(w);
      ui::click(w, "OKBUTTON");
      QTRY_VERIFY_WITH_TIMEOUT(!guard || !guard->isVisible(), 20000);
    });
    QVERIFY(Procedures::call("Respaldo", thread));
    QCOMPARE(messages.shown.size(), 1);
    const QString text = messages.shown[0];
    QVERIFY2(!text.contains("terminado bien") && text.startsWith("La Copia de Seguridad no terminó bien") &&
                 text.contains("Artics.tps: el archivo está vacío (0 bytes) (se copió tal como está en el disco)") &&
                 text.contains("MovStock.tps: el archivo está dañado ("),
             qPrintable(text));
    QFile f(archivoEstadoRespaldo(store::dataFolder()));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QCOMPARE(QDir(dest.path()).entryList({"Dorvane-*.zip"}).size(), 1);
  }

  // A data file SQLite cannot read: the backup is written all the same and the
  // real message names the file that went in as it lies, and why.
  void unreadableFileIsNamed() {
    if (talomir::test::serverRun()) QSKIP("trata de los archivos SQLite: un archivo dañado o ilegible en el disco");
    TestFolder folder;
    Thread thread;
    QVERIFY(thread.access(u"Marcas").Open() == TableResult::Ok);
    thread.access(u"Marcas").Close();
    {
      QFile f(folder.file("MARCAS.tps"));
      QVERIFY(f.open(QIODevice::ReadWrite));
      f.write(QByteArray(100, 'x'));
    }
    QTemporaryDir dest;
    ui::RealMessages messages;
    ui::onModal([&](QWidget* w) {
      ui::find<QLineEdit>(w, "CAMINOPARARESPALDO")->setText(dest.path());
      QPointer<QWidget> guard(w);
      ui::click(w, "OKBUTTON");
      QTRY_VERIFY_WITH_TIMEOUT(!guard || !guard->isVisible(), 20000);
    });
    QVERIFY(Procedures::call("Respaldo", thread));
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.shown[0].startsWith("La Copia de Seguridad no terminó bien") &&
                 messages.shown[0].contains("MARCAS.tps: el archivo no es un archivo de datos del sistema (26)"),
             qPrintable(messages.shown[0]));
    QCOMPARE(estado("Dia"), QString());
    QCOMPARE(QDir(dest.path()).entryList({"Dorvane-*.zip"}).size(), 1);
  }
};

QTEST_MAIN(RespaldoTest)
#include "Respaldo_test.moc"
