// The data folder's settings files (morvek.ini, respaldo.ini) on each engine: on
// the disk with the files, in the server's database, shared by every station,
// when the stations use a server. The profile's files stay on the disk.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <vector>

#include "StoreFixture.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsStore.h"

using namespace talomir;
using namespace talomir::testing;

namespace {

class AjustesCompartidos : public StoreEngines {
 protected:
  // The station's profile apart from the data folder, as a station has it.
  void SetUp() override {
    StoreEngines::SetUp();
    qputenv("TALOMIR_PROFILE_DIR", perfil_.path().toUtf8());
  }
  void TearDown() override {
    qputenv("TALOMIR_PROFILE_DIR", folder.path().toUtf8());
    StoreEngines::TearDown();
  }
  QTemporaryDir perfil_;
  QString enServidor(const char* nombre) {
    QString v = QStringLiteral("<nada>");
    server().run(QStringLiteral("SELECT convert_from(contenido, 'UTF8') FROM \"_archivos\" WHERE nombre = '%1'")
                     .arg(QLatin1String(nombre)),
                 &v);
    return v;
  }
};

}  // namespace

// Every way the program reads and writes settings finds the same file, and a
// station's own profile file stays on its disk on either engine.
TEST_P(AjustesCompartidos, TheDataFolderSettingsLiveWithTheData) {
  const QString morvek = QDir::current().absoluteFilePath("morvek.ini");
  const QString respaldo = folder.file("respaldo.ini");
  EXPECT_FALSE(IniFile(morvek).exists());
  ASSERT_TRUE(putIni("Empresa", "Empresa", "7", morvek));
  ASSERT_TRUE(IniFile(respaldo).setValues({{"Respaldo", "Dia", "80000"}, {"Respaldo", "Hora", "360000"}}));
  SettingsStore store;
  ASSERT_TRUE(store.Setup(morvek));
  ASSERT_TRUE(store.Update("Precios", "ListaBase", 3));
  ASSERT_TRUE(putIni("AnyFont", "FontName", "Liberation Sans", "TALOMIR.INI"));

  EXPECT_TRUE(IniFile(morvek).exists());
  EXPECT_EQ(getIni("Empresa", "Empresa", {}, morvek), "7");
  EXPECT_EQ(store.FetchLong("Empresa", "Empresa", 0), 7);
  EXPECT_EQ(IniFile(morvek).value("Precios", "ListaBase", {}), "3");
  EXPECT_EQ(getIni("Respaldo", "Hora", {}, respaldo), "360000");
  EXPECT_TRUE(QFile::exists(resolveIniPath("TALOMIR.INI")));

  EXPECT_EQ(QFile::exists(morvek), !onServer());
  EXPECT_EQ(QFile::exists(respaldo), !onServer());
  if (onServer()) {
    EXPECT_EQ(enServidor("morvek.ini"), "[Empresa]\nEmpresa=7\n\n[Precios]\nListaBase=3\n");
    EXPECT_EQ(enServidor("respaldo.ini"), "[Respaldo]\nDia=80000\nHora=360000\n");
    EXPECT_EQ(enServidor("talomir.ini"), "<nada>");
    // A name spelled otherwise is the same file, as on a folder that ignores case.
    EXPECT_EQ(getIni("Empresa", "Empresa", {}, folder.file("MORVEK.INI")), "7");
  }
}

// A damaged shared file is kept as it was beside it and written again clean.
TEST_P(AjustesCompartidos, ADamagedFileIsKeptAsItWasAndWrittenClean) {
  const QString morvek = folder.file("morvek.ini");
  const QByteArray danado = "[Empresa]\nEmpresa=7\n\x01\x02JUNK\n";
  if (onServer()) {
    ASSERT_TRUE(server().run(QStringLiteral("CREATE TABLE IF NOT EXISTS \"_archivos\" (nombre text PRIMARY KEY, "
                                            "contenido bytea NOT NULL, version bigint NOT NULL)")));
    ASSERT_TRUE(server().run(
        QStringLiteral("INSERT INTO \"_archivos\" VALUES ('morvek.ini', decode('%1', 'base64'), 1)").arg(QString::fromLatin1(danado.toBase64()))));
  } else {
    QFile f(morvek);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(danado);
  }
  messages.clear();
  EXPECT_TRUE(checkDamagedIni(morvek));
  ASSERT_EQ(messages.texts.size(), 1);
  EXPECT_EQ(getIni("Empresa", "Empresa", {}, morvek), "7");
  EXPECT_TRUE(IniFile(morvek).damaged().isEmpty());
  QString copia;
  if (onServer()) {
    server().run(QStringLiteral("SELECT encode(contenido, 'base64') FROM \"_archivos\" WHERE nombre LIKE "
                                "'morvek.ini.danado-%'"),
                 &copia);
    EXPECT_EQ(QByteArray::fromBase64(copia.toLatin1()), danado);
  } else {
    const QStringList kept = QDir(folder.path()).entryList({"morvek.ini.danado-*"});
    ASSERT_EQ(kept.size(), 1);
    QFile f(folder.file(kept[0]));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), danado);
  }
}

// Two stations change the shared file, each from what it read: the second change
// is made over the first, never in its place.
TEST_P(AjustesCompartidos, AChangeOfAnotherStationIsNotLost) {
  if (!onServer()) GTEST_SKIP() << "one process on the disk's file: its writers take turns by their own lock";
  const QString morvek = folder.file("morvek.ini");
  IniFile una(morvek), otra(morvek);
  ASSERT_TRUE(una.setValue("Empresa", "Empresa", "1"));
  ASSERT_TRUE(otra.setValue("Login", "Login", "1"));  // read before the first change
  ASSERT_TRUE(otra.removeKey("Empresa", "Nada"));
  ASSERT_TRUE(una.setValue("Usuario", "Usuario", "Ana"));
  IniFile leida(morvek);
  EXPECT_EQ(leida.value("Empresa", "Empresa", {}), "1");
  EXPECT_EQ(leida.value("Login", "Login", {}), "1");
  EXPECT_EQ(leida.value("Usuario", "Usuario", {}), "Ana");

  // Stations at once, each its own connection: every key of every one is there.
  std::vector<std::unique_ptr<QThread>> estaciones;
  std::atomic<int> fallas{0};
  for (int e = 0; e < 4; ++e) {
    estaciones.emplace_back(QThread::create([&, e] {
      for (int i = 0; i < 15; ++i)
        if (!putIni(QStringLiteral("Estacion%1").arg(e), QStringLiteral("Clave%1").arg(i), QString::number(i), morvek))
          ++fallas;
    }));
    estaciones.back()->start();
  }
  for (auto& t : estaciones) t->wait();
  EXPECT_EQ(fallas, 0);
  ASSERT_TRUE(leida.reload());
  for (int e = 0; e < 4; ++e)
    EXPECT_EQ(leida.keys(QStringLiteral("Estacion%1").arg(e)).size(), 15) << e;
  EXPECT_EQ(leida.value("Usuario", "Usuario", {}), "Ana");
}

STORE_ENGINES(AjustesCompartidos);
