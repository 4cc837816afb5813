/*
 * Drives the file manager window through its list and buttons, then checks the outcome in the
 * cells, in the messages, in the files on disk and through direct SQLite or libpq connections.
 * Each test hands its clicks to ui::onModal before Procedures::call opens the window, and ends
 * them with LISTO so that the call can return. The helpers find a table by the label in column 1
 * of the list. A run is either on SQLite files or on the server: the server test skips in the
 * first, the others in the second.
 */
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include "support/Written.h"
#include "UiSupport.h"
#include "ToolsUiSupport.h"
#include "ui/Procedures.h"
#include "data/Thread.h"
#include "platform/settings/Profile.h"
#include "platform/store/Location.h"
#include "platform/store/Maintenance.h"
#include "platform/store/Store.h"
#include "platform/upgrade/FileUpgrade.h"
#include "support/DamagedPage.h"
#include "support/ReadBack.h"
#include "support/Seed.h"
#include "support/TestFolder.h"
#include "tools/RuntimeFileManager.h"

using namespace talomir;

namespace {

// Index of the row whose column 1 equals the label exactly, or -1 when there is none: "Agenda"
// gives 0 and "Usuarios" 20 in the full list of 21.
int rowOf(QTreeWidget* list, const QString& label) {
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->text(1) == label) return i;
  return -1;
}

// Tags the rows of `labels` the way a user does: select, Enter.
void tag(QWidget* w, const QStringList& labels) {
  auto* list = ui::find<QTreeWidget>(w, "LIST");
  for (const QString& l : labels) {
    const int row = rowOf(list, l);
    // A failed check returns from tag() only; the calling test runs on with the failure already
    // recorded.
    QVERIFY2(row >= 0, qPrintable(l));
    list->setFocus();
    // Return acts on the current row, so the row is made current before the key is sent.
    list->setCurrentItem(list->topLevelItem(row));
    QTest::keyClick(list, Qt::Key_Return);
  }
}

// The label must be in the list. The row is looked up again on each call, so the text is the one
// shown after the last action: column 2 has the row count or "?", column 3 the file, the server
// table or the error.
QString cell(QWidget* w, const QString& label, int column) {
  auto* list = ui::find<QTreeWidget>(w, "LIST");
  return list->topLevelItem(rowOf(list, label))->text(column);
}

}  // namespace

class RuntimeFileManagerTest : public QObject {
  Q_OBJECT

 private slots:
  // The list of tables; actions only with a tag; Info on a missing file; Create.
  void infoAndCreate() {
    if (talomir::test::serverRun()) QSKIP("trata de los archivos SQLite: un archivo que falta y su creación en la carpeta (en el servidor: serverTablesAndTheirUpkeep)");
    TestFolder folder;
    Thread thread;
    seed::addBrands(thread, 3);
    ui::RealMessages messages;
    ui::onModal([&](QWidget* w) {
      QCOMPARE(w->windowTitle(), QStringLiteral("Administrador de Versiones de Bases de Datos"));
      auto* list = ui::find<QTreeWidget>(w, "LIST");
      QCOMPARE(list->topLevelItemCount(), 21);
      QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("Agenda"));
      QCOMPARE(list->topLevelItem(20)->text(1), QStringLiteral("Usuarios"));
      for (const char* b : {"RECONSTRUIR", "COMPACTAR", "LIBERAR", "ARREGLAR", "REFRESCAR", "INFORMACION", "CREAR"})
        QVERIFY2(!ui::find<QPushButton>(w, b)->isEnabled(), b);

      // One table with a file and one without: seeding made MARCAS.tps with 3 rows, while nothing
      // has opened Familias yet.
      tag(w, {"Marcas", "Familias"});
      QVERIFY(ui::find<QPushButton>(w, "INFORMACION")->isEnabled());
      ui::click(w, "INFORMACION");
      QCOMPARE(cell(w, "Marcas", 2), QStringLiteral("3"));
      QVERIFY(cell(w, "Marcas", 3).endsWith(QStringLiteral("MARCAS.tps")));
      QCOMPARE(cell(w, "Familias", 2), QStringLiteral("?"));
      QCOMPARE(cell(w, "Familias", 3), QStringLiteral("Error 2 : No se encontró el archivo"));
      // Asking for information must not create the missing file as a side effect.
      QVERIFY(!QFileInfo::exists(folder.file("FAMILIAS.tps")));

      // The tags outlive INFORMACION, so CREAR acts without tagging again; column 3 of Familias
      // then turns from the error text into a path that exists.
      ui::click(w, "CREAR");
      QCOMPARE(cell(w, "Familias", 2), QStringLiteral("0"));
      QVERIFY(QFileInfo::exists(cell(w, "Familias", 3)));
      ui::click(w, "DESMARCARTODAS");
      QVERIFY(!ui::find<QPushButton>(w, "CREAR")->isEnabled());
      ui::click(w, "LISTO");
    });
    QVERIFY(Procedures::call("RuntimeFileManager", thread));
    // The missing file was reported in its row only, not in a message.
    QVERIFY(messages.shown.isEmpty());
  }

  // A file another program holds: the access message, then the next file is built.
  void buildGoesOnPastAHeldFile() {
    if (talomir::test::serverRun()) QSKIP("trata de los archivos SQLite: un archivo que otro programa tiene abierto (en el servidor: serverTablesAndTheirUpkeep)");
    TestFolder folder;
    Thread thread;
    seed::addBrands(thread, 3);
    QVERIFY(thread.access(u"Rubros").Open() == TableResult::Ok);
    thread.access(u"Rubros").Close();
    sqlite3* other = nullptr;
    sqlite3_open(QFile::encodeName(folder.file("MARCAS.tps")).constData(), &other);
    // IMMEDIATE takes SQLite's write lock at once; a plain BEGIN would hold nothing until its
    // first statement. The lock lasts until the ROLLBACK after the window has closed.
    sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    {
      // An index lost: the build must bring it back on the free file.
      sqlite3* db = nullptr;
      sqlite3_open(QFile::encodeName(thread.access(u"Rubros").filePath()).constData(), &db);
      // This connection is closed before the window opens, so that Rubros is free and only Marcas
      // is held.
      QCOMPARE(sqlite3_exec(db, "DROP INDEX \"Rubros_RUB02\"", nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(db);
    }
    ui::Messages messages;
    ui::onModal([&](QWidget* w) {
      tag(w, {"Marcas", "Rubros"});
      ui::click(w, "RECONSTRUIR");
      ui::click(w, "LISTO");
    });
    QVERIFY(Procedures::call("RuntimeFileManager", thread));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Exactly one message: Marcas was refused and Rubros raised no complaint.
    QCOMPARE(messages.captions, QStringList{"File Access Error"});
    QVERIFY(messages.shown.value(0).startsWith(
        "This option requires exclusive file access.|Please ensure no other users are in the system. |"
        "An error occured trying to open the file : Error "));
    std::unique_ptr<store::Connection> c;
    QCOMPARE(store::openConnection(thread.access(u"Rubros").filePath(), true, false, c, nullptr), store::Err::Ok);
    // sqlite_master has one row per index, so a count of 1 means the dropped index exists again.
    store::Stmt s = c->prepare("SELECT count(*) FROM sqlite_master WHERE name='Rubros_RUB02'");
    QCOMPARE(s.step(), SQLITE_ROW);
    QCOMPARE(s.colInt(0), 1LL);
  }

  // The marker of a damaged file: the question before anything else, cleared even
  // on "&No"; Fix then repairs the file and says how many rows came back.
  void damagedFileMarkerAndFix() {
    if (talomir::test::serverRun()) QSKIP("trata de los archivos SQLite: la reparación de un archivo dañado");
    TestFolder folder;
    Thread thread;
    seed::addBrands(thread, 30);
    const QString path = folder.file("MARCAS.tps");
    {
      QFile f(path);
      QVERIFY(f.open(QIODevice::ReadWrite));
      // Overwrites a quarter of the file from its middle without changing its size: in a file of
      // 16384 bytes, bytes 8192 to 12287. The first half, with SQLite's header, stays intact,
      // which leaves rows to recover.
      f.seek(f.size() / 2);
      f.write(QByteArray(int(f.size() / 4), char(0x33)));
    }
    // The marker must be in place before the window opens, since its question is expected as the
    // first message.
    written(writeProfileString(fileupg::ds_AppName(), "BadFile", path));
    ui::Messages messages;
    messages.answers = {Button::No};
    ui::onModal([&](QWidget* w) {
      tag(w, {"Marcas"});
      ui::click(w, "ARREGLAR");
      ui::click(w, "LISTO");
    });
    QVERIFY(Procedures::call("RuntimeFileManager", thread));
    QCOMPARE(messages.captions.value(0), QStringLiteral("Warning"));
    QVERIFY(messages.shown.value(0).startsWith("Warning : The program may have crashed attempting to open the file " + path));
    QCOMPARE(getProfileString(fileupg::ds_AppName(), "BadFile"), QString());
    QCOMPARE(messages.shown.size(), 2);
    // The number of rows is left open here, as it depends on which pages the overwritten bytes
    // fell in.
    QVERIFY2(messages.shown[1].startsWith("Marcas: ") && messages.shown[1].contains(" registros recuperados"),
             qPrintable(messages.shown[1]));
    // The path now holds a sound file, and the damaged one was set aside under a name ending in
    // .danado- and a suffix.
    QCOMPARE(store::maintenance::integrityCheck(path), QStringLiteral("ok"));
    QCOMPARE(QDir(folder.path()).entryList({"MARCAS.tps.danado-*"}).size(), 1);
  }

  // A repair that gets nothing back leaves the damaged file and says so; a stock
  // file that was repaired calls for the stock's reprocess.
  void fixThatRecoversNothingKeepsTheFile() {
    if (talomir::test::serverRun()) QSKIP("trata de los archivos SQLite: la reparación de un archivo dañado");
    TestFolder folder;
    Thread thread;
    seed::addBrands(thread, 5);
    // Opening and closing creates the file with no rows, which is what gives "0 de 0" in the
    // message below.
    QVERIFY(thread.access(u"Articulos").Open() == TableResult::Ok);
    thread.access(u"Articulos").Close();
    const QString path = folder.file("MARCAS.tps");
    {
      QFile f(path);
      // WriteOnly truncates, so nothing of the old file remains, not even the SQLite header. That
      // is why the total reads "?" and not 5.
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(QByteArray(8192, char(0x5A)));
    }
    ui::RealMessages messages;
    ui::onModal([&](QWidget* w) {
      tag(w, {"Marcas", "Articulos"});
      ui::click(w, "ARREGLAR");
      ui::click(w, "LISTO");
    });
    QVERIFY(Procedures::call("RuntimeFileManager", thread));
    // Both tables were fixed in one click and share a single message.
    QCOMPARE(messages.shown.size(), 1);
    const QString text = messages.shown[0];
    QVERIFY2(text.contains("Marcas: se recuperaron 0 de ? registros") &&
                 text.contains("El archivo dañado quedó en su lugar, sin cambios"),
             qPrintable(text));
    QVERIFY2(text.contains("Articulos: 0 de 0 registros recuperados") && text.contains("\"Reproceso de Stock\""),
             qPrintable(text));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray(8192, char(0x5A)));
    // The pattern asks for a dot after "tps", so MARCAS.tps itself does not match: no recovered or
    // set-aside copy may remain.
    QCOMPARE(QDir(folder.path()).entryList({"MARCAS.tps.*"}), QStringList());
  }

  // A page of rows lost: the user is told how many rows came back and how many
  // codes are missing; "No" leaves the damaged file as it was and the rows found
  // beside it, "Si" puts them in its place and keeps the damaged file.
  void fixThatLostRowsAsksFirst() {
    if (talomir::test::serverRun()) QSKIP("trata de los archivos SQLite: la reparación de un archivo dañado");
    TestFolder folder;
    Thread thread;
    // 250 rows with a long description spread over several pages. With more than two of them,
    // zeroing pages[1] loses some rows while others survive on the pages around it.
    seed::addBrands(thread, 250, QStringLiteral("Marca con una descripción larga"));
    const QString path = folder.file("MARCAS.tps");
    const auto pages = talomir::testing::rowPages(path, "Marcas");
    QVERIFY(pages.size() > 2);
    QVERIFY(talomir::testing::zeroPage(path, pages[1]));
    auto bytes = [&] {
      QFile f(path);
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray damaged = bytes();
    // One whole session of the window with the given answer waiting for the question; returns the
    // messages of that session alone, so the two runs below can be counted separately.
    auto arreglar = [&](long answer) {
      ui::Messages messages;
      messages.answers = {answer};
      ui::onModal([&](QWidget* w) {
        tag(w, {"Marcas"});
        ui::click(w, "ARREGLAR");
        ui::click(w, "LISTO");
      });
      // On failure QVERIFY does a bare return, which does not fit a lambda that returns the
      // messages; the inner lambda takes it.
      [&] { QVERIFY(Procedures::call("RuntimeFileManager", thread)); }();
      return messages.shown;
    };

    const QStringList no = arreglar(Button::No);
    QCOMPARE(no.size(), 2);
    // Captures the rows recovered and the codes missing. The two must add up to 250: with 200
    // recovered, the second has to be 50.
    const QRegularExpression asked(
        "^Marcas: se recuperaron (\\d+) de los 250 registros del archivo MARCAS.tps\\.\\|Faltan (\\d+) códigos: ");
    const auto m = asked.match(no[0]);
    QVERIFY2(m.hasMatch(), qPrintable(no[0]));
    const int rows = m.captured(1).toInt();
    QVERIFY(rows > 150 && rows < 250);
    QCOMPARE(m.captured(2).toInt(), 250 - rows);
    QVERIFY2(no[1].contains("el archivo no se reemplazó") && no[1].contains("Los registros recuperados quedaron en "
                                                                            "MARCAS.tps.recuperado-"),
             qPrintable(no[1]));
    QCOMPARE(bytes(), damaged);
    // The single match is the .recuperado- file with the rows found; the damaged file was not
    // renamed.
    QCOMPARE(QDir(folder.path()).entryList({"MARCAS.tps.*"}).size(), 1);

    // The second run starts from the same damaged bytes, so it must recover the same number of
    // rows as the first.
    const QStringList yes = arreglar(Button::Yes);
    QCOMPARE(yes.size(), 2);
    QVERIFY2(yes[1].startsWith(QStringLiteral("Marcas: %1 de 250 registros recuperados").arg(rows)) &&
                 yes[1].contains("el archivo dañado quedó como MARCAS.tps.danado-"),
             qPrintable(yes[1]));
    QCOMPARE(store::maintenance::integrityCheck(path), QStringLiteral("ok"));
    QCOMPARE(readback::rowCount("Marcas"), (long long)rows);
    QStringList danado = QDir(folder.path()).entryList({"MARCAS.tps.danado-*"});
    QCOMPARE(danado.size(), 1);
    QFile kept(folder.file(danado[0]));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), damaged);
  }
  // On the server the list shows each table with its rows, and the buttons run
  // what the server does for a table itself: "Reconstruir" builds its indexes
  // again, "Compactar" rewrites it, "Arreglar" does both and says there are no
  // rows to recover; a table another station is writing gives the exclusive
  // access message once the lock wait is over.
  void serverTablesAndTheirUpkeep() {
    if (!talomir::test::serverRun()) QSKIP("trata de las tablas del servidor: corre en la pasada sobre el servidor");
    TestFolder folder;
    Thread thread;
    seed::addBrands(thread, 3);
    PGconn* otra = PQconnectdb(store::server().toUtf8().constData());
    QCOMPARE(PQstatus(otra), CONNECTION_OK);
    // First value of the query's first row as text, or "(falló)". The text is copied into a
    // QString before PQclear frees the result.
    auto valor = [&](const char* sql) {
      PGresult* r = PQexec(otra, sql);
      const QString v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0))
                                                                              : QStringLiteral("(falló)");
      PQclear(r);
      return v;
    };
    // PostgreSQL gives a table or index a new filenode when it rewrites it, so a changed number
    // proves the work was really done on the server.
    const char* tabla = "SELECT pg_relation_filenode('marcas')";
    // Ordered by the index's own id, which a rebuild keeps, so the string changes only when a
    // filenode does.
    const char* indices = "SELECT string_agg(pg_relation_filenode(indexrelid)::text, ',' ORDER BY indexrelid) "
                          "FROM pg_index WHERE indrelid = 'marcas'::regclass";
    const QString tablaAntes = valor(tabla), indicesAntes = valor(indices);
    ui::RealMessages messages;
    ui::onModal([&](QWidget* w) {
      auto* list = ui::find<QTreeWidget>(w, "LIST");
      QCOMPARE(list->topLevelItemCount(), 21);
      tag(w, {"Marcas"});
      ui::click(w, "INFORMACION");
      QCOMPARE(cell(w, "Marcas", 2), QStringLiteral("3"));
      QCOMPARE(cell(w, "Marcas", 3), QStringLiteral("marcas (tabla del servidor)"));

      ui::click(w, "RECONSTRUIR");
      // Rebuilding touches the indexes alone: their filenodes change and the table's stays.
      QVERIFY(valor(indices) != indicesAntes);
      QCOMPARE(valor(tabla), tablaAntes);
      ui::click(w, "COMPACTAR");
      QVERIFY(valor(tabla) != tablaAntes);
      QCOMPARE(cell(w, "Marcas", 2), QStringLiteral("3"));

      ui::click(w, "ARREGLAR");
      QCOMPARE(cell(w, "Marcas", 2), QStringLiteral("3"));

      // Sets a column to its own value: no data changes, but the open transaction keeps a lock on
      // the table that conflicts with the exclusive one a rewrite needs.
      PQclear(PQexec(otra, "BEGIN; UPDATE marcas SET \"_ver\" = \"_ver\" WHERE \"_pos\" = 1"));
      // The ROLLBACK comes only after the click returns, so COMPACTAR has to give up waiting by
      // itself; an unlimited wait would hang the test here.
      store::setLockTimeoutForTest(200);
      ui::click(w, "COMPACTAR");
      store::setLockTimeoutForTest(0);
      PQclear(PQexec(otra, "ROLLBACK"));
      ui::click(w, "LISTO");
    });
    QVERIFY(Procedures::call("RuntimeFileManager", thread));
    PQfinish(otra);
    // RECONSTRUIR and the first COMPACTAR say nothing when they succeed; the two messages are from
    // ARREGLAR and from the refused COMPACTAR, in that order.
    QCOMPARE(messages.shown.size(), 2);
    QCOMPARE(messages.shown[0], QStringLiteral("Marcas: el servidor reescribió la tabla y reconstruyó sus índices; sus "
                                               "datos los cuida el propio servidor, no hay registros que recuperar."));
    QVERIFY2(messages.shown[1].startsWith("This option requires exclusive file access."), qPrintable(messages.shown[1]));
    QCOMPARE(readback::rows(QStringLiteral("Marcas"), 0).size(), size_t(3));
  }
};

QTEST_MAIN(RuntimeFileManagerTest)
#include "RuntimeFileManager_test.moc"
