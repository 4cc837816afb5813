#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QUrl>

#include "platform/zip/ZipArchive.h"
#include "ui/Utilidades.h"

using namespace talomir;

namespace {

// Restores an environment variable when the test ends.
struct EnvGuard {
  QByteArray name, old;
  bool wasSet;
  explicit EnvGuard(const char* n) : name(n), old(qgetenv(n)), wasSet(qEnvironmentVariableIsSet(n)) {}
  ~EnvGuard() {
    if (wasSet) qputenv(name.constData(), old);
    else qunsetenv(name.constData());
  }
};

// Catches what AbreDocumento hands to the desktop, by scheme.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  UrlCatcher() {
    for (const char* s : {"file", "mailto", "http", "https", "javascript"})
      QDesktopServices::setUrlHandler(QString::fromLatin1(s), this, "open");
  }
  ~UrlCatcher() override {
    for (const char* s : {"file", "mailto", "http", "https", "javascript"})
      QDesktopServices::unsetUrlHandler(QString::fromLatin1(s));
  }
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened << url; }
};

}  // namespace

TEST(Utilidades, VariableNamesAndTokens) {
  EXPECT_EQ(NombreVariableEntorno(1), "%ALLUSERSPROFILE%");
  EXPECT_EQ(NombreVariableEntorno(13), "%LOGONSEVER%");
  EXPECT_EQ(NombreVariableEntorno(27), "%TEMP%");
  EXPECT_EQ(NombreVariableEntorno(33), "%WINDIR%");
  for (long n : {0L, 34L, -1L}) EXPECT_EQ(NombreVariableEntorno(n), "") << n;
  // Negative numbers give the token itself; outside the table, nothing.
  EXPECT_EQ(ValorVariableEntorno(-27), "%TEMP%");
  EXPECT_EQ(ValorVariableEntorno(-1), "%ALLUSERSPROFILE%");
  for (long n : {0L, 34L, -34L, 1000L}) EXPECT_EQ(ValorVariableEntorno(n), "") << n;
}

TEST(Utilidades, VariableValues) {
  EnvGuard user("USERNAME"), path("PATH");
  qputenv("USERNAME", "ana");
  EXPECT_EQ(ValorVariableEntorno(31), "ana");
  qunsetenv("USERNAME");
  EXPECT_EQ(ValorVariableEntorno(31), "");  // not set: empty, never the token
  // A value longer than the old 260-character buffer comes back whole.
  QByteArray longPath = QByteArray(400, 'p');
  qputenv("PATH", longPath);
  EXPECT_EQ(ValorVariableEntorno(16), QString::fromLatin1(longPath));
}

// %TEMP% unset or empty still names a real folder, never the root of the disk.
TEST(Utilidades, TempNeverEmpty) {
  EnvGuard temp("TEMP");
  QDir here = QDir::current();
  qputenv("TEMP", here.absolutePath().toLocal8Bit());
  EXPECT_EQ(ValorVariableEntorno(27), here.absolutePath());
  for (bool empty : {false, true}) {
    if (empty) qputenv("TEMP", "");
    else qunsetenv("TEMP");
    QString value = ValorVariableEntorno(27);
    EXPECT_EQ(QDir(value).absolutePath(), QDir::tempPath()) << empty;
    EXPECT_TRUE(QFileInfo(value).isDir());
    EXPECT_FALSE(QDir(value).isRoot());
  }
}

TEST(Utilidades, ZipMessages) {
  const std::pair<int, const char*> cases[] = {
      {0, ""},
      {1, "No se pudo volver a ingresar al Zip"},
      {13, "Fichero Zip vacio"},
      {19, "Media error... Disco no esta listo, HW r/w error, etc."},
      {21, "Uso inapropiado de Multi-Volumen para Fichero Zip"},
      {22, "Error desconocido"},
      {-1, "Error desconocido"},
  };
  for (auto [code, text] : cases) EXPECT_EQ(MensajeErrorZip(zip::Code(code)), QString::fromUtf8(text)) << code;
}

TEST(Utilidades, DocumentUrls) {
  // Trailing blanks go; the name is a local file, also with shell characters in it.
  QUrl pdf = DocumentoUrl("Listas/Lista Normal - 01-01-2024.PDF   ");
  EXPECT_TRUE(pdf.isLocalFile());
  EXPECT_EQ(pdf.toLocalFile(), QDir::current().absoluteFilePath("Listas/Lista Normal - 01-01-2024.PDF"));
  QUrl shell = DocumentoUrl("a.txt; rm -rf ~ & calc");
  EXPECT_TRUE(shell.isLocalFile());
  EXPECT_TRUE(shell.toLocalFile().endsWith("a.txt; rm -rf ~ & calc"));
  // Other schemes are no links here: they stay file names.
  EXPECT_TRUE(DocumentoUrl("javascript:alert(1)").isLocalFile());
  // Mail and web links stay links.
  QUrl mail = DocumentoUrl("mailto:ana@ejemplo.com.ar");
  EXPECT_EQ(mail.scheme(), "mailto");
  EXPECT_EQ(mail.path(), "ana@ejemplo.com.ar");
  EXPECT_EQ(DocumentoUrl("HTTPS://ejemplo.com.ar/x").host(), "ejemplo.com.ar");
  EXPECT_TRUE(DocumentoUrl("   ").isEmpty());
  // Only the first 255 characters are opened.
  QString name = QString(255, 'a') + QString(45, 'b');
  EXPECT_EQ(QFileInfo(DocumentoUrl(name).toLocalFile()).fileName(), QString(255, 'a'));
}

TEST(Utilidades, AbreDocumentoHandsTheUrlToTheDesktop) {
  UrlCatcher catcher;
  AbreDocumento(nullptr, "mailto:ana@ejemplo.com.ar");
  AbreDocumento(nullptr, "informe.pdf");
  AbreDocumento(nullptr, "");  // nothing to open
  ASSERT_EQ(catcher.opened.size(), 2);
  EXPECT_EQ(catcher.opened[0].scheme(), "mailto");
  EXPECT_EQ(catcher.opened[1], QUrl::fromLocalFile(QDir::current().absoluteFilePath("informe.pdf")));
}

#include "Utilidades_test.moc"
