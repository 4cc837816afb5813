// "Respaldo de Datos" and "Administrador de Archivos" of a station on a PostgreSQL
// server, through the real frame, against the throw-away cluster of the tests.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "FrameSupport.h"
#include "UiSupport.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/store/Location.h"
#include "platform/zip/ZipArchive.h"
#include "support/ReadBack.h"
#include "platform/settings/IniFile.h"
#include "support/Seed.h"
#include "support/Written.h"
#include "support/ServerSchema.h"
#include "support/TestFolder.h"

using namespace talomir;

namespace {
// One line per row of Marcas: position, version and description. It reads from whichever store is
// in use when called, so the same call serves for the server's tables and for the restored folder.
QStringList marcas() {
  QStringList out;
  for (const Record& r : readback::rows(QStringLiteral("Marcas"), 0))
    out << QStringLiteral("%1 %2 %3").arg(r.position).arg(r.version).arg(r.getString(r.decl().requireField(u"Descripcion")));
  return out;
}
}  // namespace

// Each test gets its own server schema and folder; init builds them and cleanup takes them apart,
// after closing the frame that used them.
class RespaldoServidorTest : public QObject {
  Q_OBJECT
  std::unique_ptr<test::ServerSchema> schema_;
  std::unique_ptr<TestFolder> folder_;
  ui::Marco marco_;

 private slots:
  void init() {
    schema_ = std::make_unique<test::ServerSchema>();
    if (!schema_->ready()) QSKIP(qPrintable(schema_->reason()));
    folder_ = std::make_unique<TestFolder>();
    Globals::instance().reset();
    // The server must be in use before the seeding below, or the three brands would not land in
    // its tables.
    store::useServer(schema_->connectionString());
    written(putIni("Usuario", "Usuario", "Ferretería El Tornillo", "morvek.ini"));  // no first run
    Thread t;
    seed::addBrands(t, 3, QStringLiteral("Señal"));
  }
  void cleanup() {
    // The frame closes while its server and folder still exist; the schema goes last, once the
    // store no longer points at it.
    marco_.close();
    store::useServer({});
    folder_.reset();
    schema_.reset();
  }

  // The destination typed where the window puts the focus, "&OK": the archive holds
  // the server's tables as data files, which a station without a server reads.
  void theBackupOfTheServerOpensInAFolder() {
    const QStringList enServidor = marcas();
    QCOMPARE(enServidor.size(), 3);
    marco_.show();
    ui::Messages messages;
    QTemporaryDir destino;
    QWidget* w = marco_.open("RespaldodeDatos");
    QVERIFY(w);
    QTRY_VERIFY(ui::focused() && ui::focused()->objectName() == QStringLiteral("CAMINOPARARESPALDO"));
    QTest::keyClicks(ui::focused(), destino.path());
    QTest::mouseClick(ui::find<QPushButton>(w, "OKBUTTON"), Qt::LeftButton);
    // The backup finishes some time after the click, so the message is polled for, up to 20
    // seconds.
    QTRY_COMPARE_WITH_TIMEOUT(messages.shown, QStringList{"La Copia de Seguridad ha terminado bien."}, 20000);
    const QStringList archivos = QDir(destino.path()).entryList({"Dorvane-*.zip"});
    QCOMPARE(archivos.size(), 1);

    // Leaving the server comes before the extraction: with it still in use, the comparison below
    // would read the same server tables twice and prove nothing.
    store::useServer({});
    TestFolder restaurada;
    QStringList nombres;
    QString detail;
    QVERIFY(zip::extractArchive(destino.filePath(archivos[0]), restaurada.path(), &nombres, &detail) == zip::Code::Ok);
    QVERIFY2(nombres.contains("MARCAS.tps"), qPrintable(nombres.join(u' ')));
    // Positions and versions must match as well as descriptions, since marcas() puts all three in
    // each line.
    QCOMPARE(marcas(), enServidor);
  }

  // The file manager lists the server's tables with their rows.
  void theFileManagerListsTheServersTables() {
    marco_.show();
    ui::Messages messages;
    QWidget* w = marco_.open("AdministradordeArchivos");
    QVERIFY(w);
    auto* lista = ui::find<QTreeWidget>(w, "LIST");
    QTest::mouseClick(ui::find<QPushButton>(w, "MARCARTODAS"), Qt::LeftButton);
    QTest::mouseClick(ui::find<QPushButton>(w, "INFORMACION"), Qt::LeftButton);
    // value(0) gives null while no row matches, so the condition is false and is tried again
    // instead of reaching text(2).
    QTRY_VERIFY(lista->findItems("Marcas", Qt::MatchExactly, 1).value(0) &&
                lista->findItems("Marcas", Qt::MatchExactly, 1)[0]->text(2) == QStringLiteral("3"));
    QTreeWidgetItem* fila = lista->findItems("Marcas", Qt::MatchExactly, 1)[0];
    QCOMPARE(fila->text(3), QStringLiteral("marcas (tabla del servidor)"));
    QCOMPARE(messages.shown, QStringList());
  }
};

QTEST_MAIN(RespaldoServidorTest)
#include "RespaldoServidor_test.moc"
