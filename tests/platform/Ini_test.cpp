/*
 * Checks reading, rewriting and locating INI files, both through an IniFile object and through the
 * one-call functions getIni and putIni. Each test works in its own TestFolder, writes raw bytes
 * with writeAll, acts on the file and then looks at the values or at the exact bytes left on disk.
 * Comparing bytes matters because a rewrite must keep comments, line ends and untouched lines,
 * which the values alone would not show.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/settings/IniFile.h"
#include "support/TestFolder.h"

using namespace talomir;

namespace {
// A file that cannot be opened reads as empty, so a missing file and an empty one look the same to
// the caller.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// ASSERT_TRUE needs a function returning void and leaves only this helper, not the calling test.
// Opening with WriteOnly replaces earlier content.
void writeAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}
}  // namespace

TEST(IniFile, NamesCompareWithoutCaseAndOtherContentStays) {
  TestFolder folder;
  const QString path = folder.file("morvek.ini");
  writeAll(path,
           "; cabecera\r\n[Sistema]\r\nServer = 1 \r\nNombre=\"  Casa Pérez  \"\r\n\r\n"
           "[Articulos]\r\n; código del último\r\nCodigo=12\r\n");
  IniFile ini(path);
  // The file has "Server = 1 " with blanks around the value; they are dropped on reading. The
  // quoted name below keeps its blanks, and the quotes are not part of the value.
  EXPECT_EQ(ini.value("SISTEMA", "server", "x"), QStringLiteral("1"));
  EXPECT_EQ(ini.value("sistema", "NOMBRE", "x"), QStringLiteral("  Casa Pérez  "));
  EXPECT_EQ(ini.value("Sistema", "Falta", "def"), QStringLiteral("def"));
  EXPECT_EQ(ini.value("Nada", "Server", "def"), QStringLiteral("def"));

  // An existing key is changed in place and keeps the file's spelling, "Codigo", not the one
  // passed in.
  ASSERT_TRUE(ini.setValue("ARTICULOS", "codigo", "13"));
  // A new key goes after the last key of its section and before the blank line that separates the
  // next one.
  ASSERT_TRUE(ini.setValue("sistema", "ModoEdicion", "2"));
  // The line break in the value is written as a space, since a second line would be read as a
  // separate entry.
  ASSERT_TRUE(ini.setValue("Nueva", "Clave", "línea1\nlínea2"));
  EXPECT_EQ(QString::fromUtf8(readAll(path)),
            QStringLiteral("; cabecera\r\n[Sistema]\r\nServer = 1 \r\nNombre=\"  Casa Pérez  \"\r\nModoEdicion=2\r\n\r\n"
                           "[Articulos]\r\n; código del último\r\nCodigo=13\r\n\r\n[Nueva]\r\nClave=línea1 línea2\r\n"));
  EXPECT_EQ(ini.sections(), QStringList({"Sistema", "Articulos", "Nueva"}));
  EXPECT_EQ(ini.keys("SISTEMA"), QStringList({"Server", "Nombre", "ModoEdicion"}));

  ASSERT_TRUE(ini.removeKey("sistema", "server"));
  ASSERT_TRUE(ini.removeSection("articulos"));
  // A second object reads the file afresh, which shows that the removals reached the disk and not
  // just the memory of the first.
  IniFile again(path);
  EXPECT_EQ(again.sections(), QStringList({"Sistema", "Nueva"}));
  EXPECT_FALSE(again.value("Sistema", "Server").has_value());
  EXPECT_EQ(again.value("Sistema", "ModoEdicion", ""), QStringLiteral("2"));
  EXPECT_TRUE(QString::fromUtf8(readAll(path)).startsWith(QStringLiteral("; cabecera\r\n")));
}

TEST(IniFile, ReadsWindows1252AndWritesUtf8) {
  TestFolder folder;
  const QString path = folder.file("viejo.ini");
  // The literal is split after \xF1 because a hex escape takes in all hex digits that follow, and
  // "ada" consists of them.
  writeAll(path, "[Empresa]\nNombre=Ca\xF1" "ada \x80 S.A.\n");  // Cañada € in Windows-1252
  EXPECT_EQ(getIni("Empresa", "Nombre", "", path), QStringLiteral("Cañada € S.A."));
  ASSERT_TRUE(putIni("Empresa", "Ciudad", "Córdoba", path));
  // Adding one key converts the whole file: the old ñ and € are now UTF-8 too. The line ends stay
  // as bare \n.
  EXPECT_EQ(readAll(path), QByteArray("[Empresa]\nNombre=Ca\xC3\xB1" "ada \xE2\x82\xAC S.A.\nCiudad=C\xC3\xB3rdoba\n"));
  EXPECT_EQ(getIni("empresa", "nombre", "", path), QStringLiteral("Cañada € S.A."));
}

// Byte-order marks: any number at the start of the file are no content; one at
// the start of a later line is kept, so that line reads the same after a rewrite.
TEST(IniFile, ByteOrderMarksReadTheSameAfterARewrite) {
  TestFolder folder;
  const QString path = folder.file("marcas.ini");
  const QByteArray bom = "\xEF\xBB\xBF";
  writeAll(path, bom + bom + "[A]\r\nX=1\r\n" + bom + bom + "[A]\r\n\xEF\xBB[AB=\"c\"\r\n");
  // The first pass reads the bytes written above; later passes read what setValue wrote. That is
  // why "Control" is missing from the sections only when write is 0.
  for (int write = 0; write < 3; ++write) {
    IniFile ini(path);
    EXPECT_EQ(ini.sections(), write == 0 ? QStringList({"A"}) : QStringList({"A", "Control"})) << write;
    EXPECT_EQ(ini.value("A", "X", ""), "1") << write;
    EXPECT_EQ(ini.value("A", QString::fromUtf8("\xC3\xAF\xC2\xBB[AB"), ""), "c") << write;  // a cut mark: Windows-1252
    ASSERT_TRUE(ini.setValue("Control", "Contador", QString::number(write)));
  }
}

TEST(IniFile, WritesLeaveNoTemporaryFileAndMissingFilesGiveDefaults) {
  TestFolder folder;
  const QString path = folder.file("respaldo.ini");
  EXPECT_EQ(getIni("Respaldo", "Dia", "0", path), QStringLiteral("0"));
  EXPECT_FALSE(QFile::exists(path));  // reading creates nothing
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(putIni("Respaldo", "Dia", QString::number(i), path));
  // Hidden files are listed too, so a leftover temporary file with a leading dot would also be
  // noticed.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"respaldo.ini"}));
  EXPECT_EQ(getIni("Respaldo", "Dia", "", path), QStringLiteral("4"));
  // The parent folder does not exist, and the write reports that by returning false.
  EXPECT_FALSE(putIni("Respaldo", "Dia", "1", folder.file("no/existe/x.ini")));
}

TEST(IniFile, ResolvesNamesLikeTheRuntime) {
  TestFolder folder;  // also the profile folder
  QDir(folder.path()).mkdir("Datos");
  writeAll(folder.file("Datos/Respaldo.ini"), "[Respaldo]\nDestino=/media/usb\n");
  EXPECT_EQ(resolveIniPath(""), folder.file("WIN.INI"));
  EXPECT_EQ(resolveIniPath("emailqv.ini"), folder.file("emailqv.ini"));
  // Backslashes are taken as separators, and the path comes back with the spelling the file has on
  // disk.
  EXPECT_EQ(resolveIniPath(folder.path() + "\\Datos\\respaldo.ini"), folder.file("Datos/Respaldo.ini"));
  EXPECT_EQ(getIni("Respaldo", "Destino", "", folder.path() + "/Datos/RESPALDO.INI"), QStringLiteral("/media/usb"));

  ASSERT_TRUE(putIni("Sistema", "Usuario", "ana", "win.ini"));
  EXPECT_EQ(getIni("SISTEMA", "usuario", "", "WIN.INI"), QStringLiteral("ana"));
  EXPECT_EQ(getIni("Sistema", "Usuario", ""), QStringLiteral("ana"));
  // The listing does not enter Datos, so a count of one means that "win.ini", "WIN.INI" and the
  // default name all reached a single file.
  EXPECT_EQ(QDir(folder.path()).entryList({"*.ini", "*.INI"}, QDir::Files).size(), 1);
}
