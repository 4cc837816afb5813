/*
 * Checks that settings written to INI files read back correctly, that the profile folder is found
 * from the environment, and that variables and relative paths expand as expected. The settings
 * tests write through one route and read through another, a store object, the free INI functions
 * or a second store, so a value held only in memory would fail them. The tests work on
 * process-wide state, the current directory and environment variables, so TALOMIR_PROFILE_DIR and
 * TEMP are put back after being changed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "support/Written.h"
#include "platform/runtime/Environment.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/Profile.h"
#include "platform/settings/SettingsStore.h"
#include "support/TestFolder.h"

using namespace talomir;

TEST(SettingsStore, BareNameLivesInTheProfileFolder) {
  TestFolder data;
  TestFolder profile;  // the later folder holds the profile
  // With the current directory apart from the profile folder, a bare name wrongly opened relative
  // to it would leave a file in data, which is checked below.
  QDir::setCurrent(data.path());

  SettingsStore store;
  ASSERT_TRUE(store.Setup("TALOMIR.INI"));
  EXPECT_EQ(store.fileName(), profile.file("TALOMIR.INI"));
  EXPECT_EQ(store.Fetch("AnyFont", "FontName", "def"), QStringLiteral("def"));
  EXPECT_EQ(store.FetchLong("AnyFont", "FontSize", -1), -1);
  // Without a default to return, a missing key shows as an empty optional, so it can be told from
  // a stored -1.
  EXPECT_FALSE(store.TryFetch("AnyFont", "FontSize").has_value());

  ASSERT_TRUE(store.Update("AnyFont", "FontName", "Arial"));
  ASSERT_TRUE(store.Update("AnyFont", "FontSize", 10LL));
  ASSERT_TRUE(store.Update("Margenes", "Margen", Decimal::parse(u"12.500").value()));
  // Every update is in the file already, before Release.
  EXPECT_EQ(getIni("anyfont", "fontsize", "", profile.file("TALOMIR.INI")), QStringLiteral("10"));
  EXPECT_FALSE(QFile::exists(data.file("TALOMIR.INI")));

  EXPECT_EQ(store.FetchLong("ANYFONT", "fontsize", -1), 10);
  EXPECT_EQ(store.FetchLong("AnyFont", "FontName", -1), -1);  // not a number
  EXPECT_EQ(store.FetchDecimal("Margenes", "Margen", Decimal()), Decimal::parse(u"12.5").value());
  ASSERT_TRUE(store.DeleteKey("AnyFont", "FontName"));
  EXPECT_EQ(store.Fetch("AnyFont", "FontName", "def"), QStringLiteral("def"));

  // Another instance writes the file: the store sees it.
  ASSERT_TRUE(putIni("AnyFont", "FontColor", "255", "TALOMIR.INI"));
  EXPECT_EQ(store.FetchLong("AnyFont", "FontColor", -1), 255);

  store.Release();
  // The file still holds FontSize=10, so getting the default shows that a released store no longer
  // reads it.
  EXPECT_EQ(store.Fetch("AnyFont", "FontSize", "def"), QStringLiteral("def"));
  EXPECT_FALSE(store.Update("AnyFont", "FontSize", 12LL));
  EXPECT_FALSE(store.Setup("TALOMIR.INI", 1));  // only INI files

  SettingsStore inFolder;
  ASSERT_TRUE(inFolder.Setup(data.file("propio.ini")));
  ASSERT_TRUE(inFolder.Update("A", "B", "c"));
  EXPECT_TRUE(QFile::exists(data.file("propio.ini")));
}

TEST(SettingsStore, SystemProfile) {
  TestFolder folder;
  EXPECT_EQ(profileFolder(), QDir(folder.path()).absolutePath());
  EXPECT_EQ(systemProfilePath(), folder.file("WIN.INI"));
  EXPECT_EQ(getProfileString("Sistema", "Usuario", "nadie"), QStringLiteral("nadie"));
  ASSERT_TRUE(writeProfileString("Sistema", "Usuario", "ana"));
  EXPECT_EQ(getProfileString("sistema", "USUARIO"), QStringLiteral("ana"));

  // The variable takes precedence over XDG_CONFIG_HOME, so it has to be unset for the fallback to
  // be reached.
  const QByteArray saved = qgetenv("TALOMIR_PROFILE_DIR");
  qunsetenv("TALOMIR_PROFILE_DIR");
  qputenv("XDG_CONFIG_HOME", folder.file("config").toUtf8());
  EXPECT_EQ(profileFolder(), folder.file("config/talomir"));
  EXPECT_TRUE(QDir(folder.file("config/talomir")).exists());
  qunsetenv("XDG_CONFIG_HOME");
  qputenv("TALOMIR_PROFILE_DIR", saved);
}

TEST(Environment, ExpandsVariables) {
  qputenv("TALOMIR_PRUEBA", "valor");
  qunsetenv("TALOMIR_NO_EXISTE");
  // Names match in any case and unknown ones stay as written. In "50% y %TALOMIR_PRUEBA%" the
  // first two percent signs enclose " y ", which is no variable, so the second sign must still be
  // able to open the real name.
  struct Case { const char* in; const char* out; } cases[] = {
      {"%TALOMIR_PRUEBA%", "valor"},
      {"a%TALOMIR_PRUEBA%b%TALOMIR_PRUEBA%", "avalorbvalor"},
      {"%talomir_prueba%", "valor"},
      {"%TALOMIR_NO_EXISTE%", "%TALOMIR_NO_EXISTE%"},
      {"50% y %TALOMIR_PRUEBA%", "50% y valor"},
      {"100%", "100%"},
      {"%%", "%%"},
  };
  for (const auto& c : cases) EXPECT_EQ(expandEnvironmentStrings(c.in), QString::fromUtf8(c.out)) << c.in;

  const QByteArray temp = qgetenv("TEMP");
  qunsetenv("TEMP");
  EXPECT_EQ(expandEnvironmentStrings("%TEMP%/x"), QDir::tempPath() + "/x");
  qputenv("TEMP", "/otra");
  EXPECT_EQ(expandEnvironmentStrings("%TEMP%/x"), QStringLiteral("/otra/x"));
  if (temp.isEmpty()) qunsetenv("TEMP"); else qputenv("TEMP", temp);
}

TEST(Environment, LongPath) {
  TestFolder folder;
  QDir(folder.path()).mkdir("Listas");
  EXPECT_EQ(longPath("Listas/../Listas"), QDir(folder.path()).canonicalPath() + "/Listas");
  EXPECT_EQ(longPath("."), QDir(folder.path()).canonicalPath());
  // The folder nuevo does not exist, yet the path is still made absolute and loses its "./".
  EXPECT_EQ(longPath("nuevo/./a.pdf"), QDir(folder.path()).canonicalPath() + "/nuevo/a.pdf");
}

TEST(SettingsStore, SeesAWriteMadeByAnotherObjectAtOnce) {
  TestFolder folder;
  talomir::SettingsStore a, b;
  a.Setup("TALOMIR.INI");
  b.Setup("TALOMIR.INI");
  // This first read gives a the chance to keep the old contents, which the loop would then expose.
  EXPECT_EQ(a.Fetch("AnyFont", "FontName", "x"), "x");
  for (int i = 0; i < 5; ++i) {
    written(b.Update("AnyFont", "FontName", QString::number(i)));
    EXPECT_EQ(a.Fetch("AnyFont", "FontName"), QString::number(i));
  }
}
