#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <thread>
#include <vector>

#include "app/InicializaVariablesGlobales.h"
#include "data/Globals.h"
#include "platform/runtime/StdDate.h"
#include "platform/settings/IniFile.h"
#include "support/TestFolder.h"

using namespace talomir;

namespace {

struct Parameters : ::testing::Test {
  TestFolder folder;
  void SetUp() override { Globals::instance().reset(); }
  void TearDown() override {
    LiberaCarpetaTemporal();
    Globals::instance().reset();
  }
  QString ini() const { return folder.file("morvek.ini"); }
  QString value(const QString& section, const QString& key) const {
    return IniFile(ini()).value(section, key, "<missing>");
  }
  void start() {
    Globals::instance().ARCHIVO_PARAMETROS.clear();
    PreparaArchivoParametros();
    InicializaVariablesGlobales();
  }
};

TEST_F(Parameters, FirstStartOnAnEmptyFolderWritesTheDefaultsAndWorksAsAdministrator) {
  start();
  const Globals& g = Globals::instance();
  EXPECT_EQ(g.SIN_CONFIGURACION_INICIAL, 1);
  EXPECT_EQ(QFileInfo(g.ARCHIVO_PARAMETROS).canonicalFilePath(), QFileInfo(ini()).canonicalFilePath());

  const std::vector<std::tuple<const char*, const char*, QString>> written = {
      {"Comprobantes", "CatIVAArtics", "6"},    {"Usuario", "Usuario", "SU EMPRESA"},
      {"DatosUsuario", "1Linea", "Su Dirección"}, {"DatosUsuario", "2Linea", "Su Localidad"},
      {"DatosUsuario", "3Linea", "Sus Telefonos"}, {"DatosUsuario", "4Linea", "Su email"},
      {"DatosUsuario", "5Linea", "Su info adicional"}, {"Login", "Login", "0"},
      {"Setup", "SetupInicial", "1"},            {"Articulos", "ModoEdicion", "1"},
      {"Precios", "ListaBase", "1"},
  };
  for (const auto& [section, key, expected] : written) EXPECT_EQ(value(section, key), expected) << section << key;
  EXPECT_EQ(value("Articulos", "Margen"), "<missing>");

  EXPECT_EQ(g.LOGINREQUERIDO, 0);
  EXPECT_EQ(g.COD_USUARIO_LOGUEADO, 0);
  EXPECT_EQ(g.NIVEL_ACCESO_USUARIO, 9);
  EXPECT_EQ(g.NOMBRE_USUARIO_LOGUEADO, "");
  EXPECT_EQ(g.COD_IVA_ARTICS_DEFECTO, 6);
  EXPECT_EQ(g.USUARIOSISTEMA, "SU EMPRESA");
  EXPECT_EQ(g.LINEA1, "Su Dirección");
  EXPECT_EQ(g.MODALIDADEDICIONPRECIOS, 1);
  EXPECT_EQ(g.COD_LISTA_BASE, 1);
  EXPECT_EQ(g.MARGENPREDETERMINADO, "0.000");

  // Fecha and Contador both missing: Fecha counts as today, Contador as 1.
  EXPECT_EQ(value("Control", "Contador"), "2");
  EXPECT_EQ(value("Control", "Fecha"), QString::number(todayStd()));
}

TEST_F(Parameters, RunCounterOfTheDay) {
  const int today = todayStd();
  EXPECT_EQ(ContadorDiario(ini(), today), 2);  // nothing there yet
  EXPECT_EQ(ContadorDiario(ini(), today), 3);  // second start of the day
  EXPECT_EQ(ContadorDiario(ini(), today + 1), 1);  // first start of the next day
  EXPECT_EQ(ContadorDiario(ini(), today + 1), 2);
  EXPECT_EQ(value("Control", "Fecha"), QString::number(today + 1));
}

TEST_F(Parameters, RunCounterSurvivesInstancesStartedAtOnce) {
  const int today = todayStd();
  constexpr int kStarts = 8;
  std::vector<int> got(kStarts);
  std::vector<std::thread> starts;
  for (int i = 0; i < kStarts; ++i) starts.emplace_back([&, i] { got[i] = ContadorDiario(ini(), today); });
  for (auto& t : starts) t.join();
  std::sort(got.begin(), got.end());
  for (int i = 0; i < kStarts; ++i) EXPECT_EQ(got[i], i + 2);
  EXPECT_EQ(value("Control", "Contador"), QString::number(kStarts + 1));
}

TEST_F(Parameters, SecondStartKeepsValuesAndCountsOn) {
  start();
  IniFile(ini()).setValue("Usuario", "Usuario", "Almacén Don José");
  IniFile(ini()).setValue("Articulos", "Margen", "35,5");
  start();
  const Globals& g = Globals::instance();
  EXPECT_EQ(g.SIN_CONFIGURACION_INICIAL, 0);
  EXPECT_EQ(g.USUARIOSISTEMA, "Almacén Don José");  // first-run values are not written again
  EXPECT_EQ(g.MARGENPREDETERMINADO, "35.500");
  EXPECT_EQ(value("Control", "Contador"), "3");
}

TEST_F(Parameters, MissingAndMalformedKeys) {
  QFile f(ini());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[Articulos]\nModoEdicion=C\nMargen=abc\n[Comprobantes]\nCatIVAArtics=x\n");
  f.close();
  start();
  const Globals& g = Globals::instance();
  EXPECT_EQ(g.SIN_CONFIGURACION_INICIAL, 0);
  EXPECT_EQ(g.MODALIDADEDICIONPRECIOS, 0);  // a letter of the quick price editor reads as 0
  EXPECT_EQ(g.COD_IVA_ARTICS_DEFECTO, 0);
  EXPECT_EQ(g.MARGENPREDETERMINADO, "0.000");
  EXPECT_EQ(g.USUARIOSISTEMA, "SU EMPRESA");  // missing keys take their defaults
  EXPECT_EQ(g.LINEA5, "Su info adicional");
  EXPECT_EQ(g.COD_LISTA_BASE, 1);
  EXPECT_EQ(g.LOGINREQUERIDO, 0);
}

TEST_F(Parameters, LoginRequiredLeavesNobodyLoggedIn) {
  start();
  IniFile(ini()).setValue("Login", "Login", "1");
  start();
  const Globals& g = Globals::instance();
  EXPECT_EQ(g.LOGINREQUERIDO, 1);
  EXPECT_EQ(g.COD_USUARIO_LOGUEADO, 0);
  EXPECT_EQ(g.NIVEL_ACCESO_USUARIO, 0);
  EXPECT_EQ(g.NOMBRE_USUARIO_LOGUEADO, "");
}

TEST_F(Parameters, PriceEditorFileLivesInAPrivateFolderOfTheRun) {
  QDir tmp(folder.file("tmp"));
  tmp.mkpath(".");
  qputenv("TEMP", tmp.path().toUtf8());
  start();
  qunsetenv("TEMP");
  const QString file = Globals::instance().ARCHIVO_TMP_EDICION_PRECIOS;
  const QFileInfo info(file);
  EXPECT_EQ(info.fileName(), "TalmoTmpELPr" + QString::number(todayStd()) + "000002.tps");
  // Not a predictable name in the shared folder: a folder of this run, only ours.
  EXPECT_NE(info.absolutePath(), QFileInfo(tmp.path()).absoluteFilePath());
  EXPECT_EQ(QFileInfo(info.absolutePath()).absolutePath(), QFileInfo(tmp.path()).canonicalFilePath());
  EXPECT_TRUE(QFileInfo(info.absolutePath()).isDir());
  EXPECT_EQ(QFile::permissions(info.absolutePath()) & (QFile::ReadOther | QFile::WriteOther), 0);
  LiberaCarpetaTemporal();
  EXPECT_FALSE(QFileInfo::exists(info.absolutePath()));
}

}  // namespace
