// A data file whose structure is damaged, opened from the frame: the user is told,
// the file is marked for the maintenance window of the next start, the window that
// asked for it does not open, and the program with every other window goes on.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <sqlite3.h>

#include "support/Written.h"
#include "ui/Evo_Message.h"
#include "app/Principal.h"
#include "data/Globals.h"
#include "data/TableRegistry.h"
#include "data/Thread.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/Profile.h"
#include "platform/store/Store.h"
#include "platform/upgrade/FileUpgrade.h"
#include "platform/windows/ListBrowser.h"
#include "support/DamagedPage.h"
#include "support/Seed.h"
#include "support/TestFolder.h"
#include "UiSupport.h"

using namespace talomir;

namespace {

QStringList childWindows(Principal& frame) {
  QStringList out;
  for (QMdiSubWindow* w : frame.mdiArea()->subWindowList()) out << w->widget()->objectName();
  return out;
}

}  // namespace

class ArchivoDanadoTest : public QObject {
  Q_OBJECT

 private slots:
  void aDamagedFileFailsItsWindowOnly() {
    if (talomir::test::serverRun()) QSKIP("trata de los archivos SQLite: las páginas dañadas de un archivo");
    TestFolder folder;
    Globals::instance().reset();
    written(putIni("Login", "Login", "0", folder.file("morvek.ini")));
    // The texts' file, its structure row then damaged (a type no field has).
    QString path;
    {
      Thread t;
      TableManager& m = t.access(QStringLiteral("Notas"));
      QCOMPARE(m.Open(), TableResult::Ok);
      path = m.filePath();
      m.Close();
    }
    {
      std::unique_ptr<store::Connection> c;
      QCOMPARE(store::openConnection(path, false, false, c, nullptr), store::Err::Ok);
      const QString signature = store::structureSignature(*tableDecl(QStringLiteral("Notas")));
      QVERIFY(signature.contains("STRING("));
      store::Stmt st = c->prepare(QStringLiteral("UPDATE \"%1\" SET valor = ?1 WHERE clave = 'estructura'")
                                      .arg(QString::fromLatin1(store::kStructureTable)));
      st.bind(1, QString(signature).replace("STRING(", "WHATEVER("));
      QCOMPARE(st.step(), SQLITE_DONE);
    }

    Principal frame;
    QCOMPARE(frame.Setup(), 0);  // the real message window from here on
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCoreApplication::processEvents();

    // Work in progress in another window: a setting typed, not yet saved.
    frame.findChild<QAction*>("ConfiguraciondelSistema")->trigger();
    QTRY_COMPARE(childWindows(frame), QStringList({"VentanaParametrosSistema"}));
    QWidget* settings = frame.mdiArea()->subWindowList().first()->widget();
    auto* margen = ui::find<QLineEdit>(settings, "GLO:MARGENPREDETERMINADO");
    QVERIFY(margen);
    margen->selectAll();
    QTest::keyClicks(margen, "27,5");
    const QString typed = margen->text();

    QString caption, text;
    ui::onModal([&](QWidget* box) {
      auto* message = qobject_cast<EvoMessageDialog*>(box);
      QVERIFY(message);
      caption = message->windowTitle();
      for (QLabel* l : message->findChildren<QLabel*>()) text += l->text();
      QTest::mouseClick(message->buttons().first(), Qt::LeftButton);
    });
    frame.findChild<QAction*>("Notas")->trigger();

    QCOMPARE(caption, QStringLiteral("Error de Acceso"));
    QVERIFY2(text.contains("no pudo ser abierto"), qPrintable(text));
    QVERIFY2(!text.contains("end this application"), qPrintable(text));
    QCOMPARE(getProfileString(fileupg::ds_AppName(), QStringLiteral("BadFile"), QString()), path);
    // The texts' window did not open; the settings window keeps what was typed.
    QCOMPARE(childWindows(frame), QStringList({"VentanaParametrosSistema"}));
    QCOMPARE(margen->text(), typed);
    QVERIFY(!QApplication::activeModalWidget());
    // The frame still starts windows.
    frame.findChild<QAction*>("Temas")->trigger();
    QTRY_COMPARE(childWindows(frame).size(), 2);
  }

  // The last page of the articles' rows zeroed: reaching the end of the browse
  // reports the damaged file and marks it; the rows before it are not passed off
  // as the whole catalogue.
  void aReadErrorInABrowseIsADamagedFile() {
    if (talomir::test::serverRun()) QSKIP("trata de los archivos SQLite: las páginas dañadas de un archivo");
    TestFolder folder;
    Globals::instance().reset();
    written(putIni("Login", "Login", "0", folder.file("morvek.ini")));
    QString path;
    {
      Thread t;
      TableManager& m = t.access(QStringLiteral("Articulos"));
      QCOMPARE(m.Open(), TableResult::Ok);
      for (int i = 1; i <= 200; ++i)
        seed::addArticle(t, i, QStringLiteral("Artículo número %1").arg(i, 3, 10, QLatin1Char('0')),
                         [](Record& r) { r.set(u"TipoArticulo", "P"); });
      path = m.filePath();
      m.Close();
    }
    const std::vector<long long> pages = testing::rowPages(path, QStringLiteral("Articulos"));
    QVERIFY(pages.size() > 2);
    QVERIFY(testing::zeroPage(path, pages.back()));

    Principal frame;
    QCOMPARE(frame.Setup(), 0);
    ui::Messages msgs;  // in place of the frame's message window
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.findChild<QAction*>("Articulos")->trigger();
    QTRY_COMPARE(childWindows(frame), QStringList({"ExaminarArticulos"}));
    // A click on the list, then End.
    auto* list = frame.mdiArea()->subWindowList().first()->widget()->findChild<ListBrowser*>()->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 1)).center());
    QVERIFY(msgs.captions.isEmpty());
    QTest::keyClick(list, Qt::Key_End);
    QCOMPARE(msgs.captions, QStringList({"Error de Acceso"}));
    QVERIFY2(msgs.shown.value(0).contains("no pudo ser abierto"), qPrintable(msgs.shown.value(0)));
    QCOMPARE(getProfileString(fileupg::ds_AppName(), QStringLiteral("BadFile"), QString()), path);
    // Told once: paging on does not repeat it.
    QTest::keyClick(list, Qt::Key_Home);
    QTest::keyClick(list, Qt::Key_End);
    QCOMPARE(msgs.captions.size(), 1);
  }
};

QTEST_MAIN(ArchivoDanadoTest)
#include "ArchivoDanado_test.moc"
