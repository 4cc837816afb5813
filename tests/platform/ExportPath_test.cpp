#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "platform/export/ExportLib.h"
#include "platform/runtime/Message.h"
#include "platform/store/Store.h"
#include "support/TestFolder.h"

using namespace talomir;
using namespace talomir::ExportLib;

namespace {

QByteArray contentOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& content) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(content);
}

struct Shown {
  QString text, buttons;
};

// The export window over a small list, driven as a user does: a name typed in
// EXPARCHIVO, a format chosen, EXPEXPORTAR pressed. Messages are recorded and
// answered from `answers` (default: the default button).
class ExportPath : public ::testing::Test {
 protected:
  void SetUp() override {
    setDocumentsFolderForTest(docs.filePath("Documentos"));  // not there yet
    setMessageHandler([this](const QString& text, const QString&, const QString&, const QString& buttons,
                             long def) -> long {
      shown.push_back({text, buttons});
      if (answers.empty()) return defaultAnswer(buttons, def);
      long a = answers.front();
      answers.erase(answers.begin());
      return a;
    });
  }
  void TearDown() override {
    setMessageHandler({});
    setDocumentsFolderForTest({});
    store::setDataFolder({});
  }
  QString documents() const { return docs.filePath("Documentos"); }

  // Returns the status line after the export.
  QString exportAs(const QString& typed, const QString& format = "Texto delimitado (.csv)") {
    ExportWindow w({{1, "Cod.", 4, "@n6", false}, {2, "Nombre", 20, "@s20", false}}, {{"1", "uno"}, {"2", "dos"}},
                   {}, "Lista");
    auto* f = w.findChild<QComboBox*>("EXPFORMATO");
    f->setCurrentIndex(f->findText(format));
    EXPECT_GE(f->currentIndex(), 0);
    w.findChild<QLineEdit*>("EXPARCHIVO")->setText(typed);
    w.findChild<QPushButton*>("EXPEXPORTAR")->click();
    field = QDir::fromNativeSeparators(w.findChild<QLineEdit*>("EXPARCHIVO")->text());
    return w.findChild<QLabel*>("EXPESTADO")->text();
  }

  TestFolder data;  // the current folder: the data folder
  QTemporaryDir docs;
  std::vector<Shown> shown;
  std::vector<long> answers;
  QString field;  // EXPARCHIVO after the export
};

}  // namespace

TEST_F(ExportPath, TypedNamesGoToDocumentsWithTheFormatsExtension) {
  struct Case {
    const char* typed;
    const char* format;
    const char* written;  // under Documents
  };
  const Case cases[] = {
      {"lista", "Texto delimitado (.csv)", "lista.csv"},
      {"sub/lista", "XML (.xml)", "sub/lista.xml"},  // (a folder that does not exist fails below)
      {"informe.htm", "Página HTML (.html)", "informe.htm"},
      {"INFORME.XLSX", "Planilla Excel (.xlsx)", "INFORME.XLSX"},
      {"informe.csv", "Planilla Excel (.xlsx)", "informe.csv.xlsx"},
      {"Artics.tps", "Texto delimitado (.csv)", "Artics.tps.csv"},  // relative: not the data folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    shown.clear();
    const QString status = exportAs(QString::fromUtf8(c.typed), QString::fromUtf8(c.format));
    const QString target = documents() + u'/' + QString::fromUtf8(c.written);
    if (QString::fromUtf8(c.typed).contains(u'/')) {
      EXPECT_FALSE(QFile::exists(target));  // folders typed by the user are not made up
      EXPECT_EQ(status, QStringLiteral("No se pudo exportar."));
      continue;
    }
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_EQ(field, target);
    EXPECT_EQ(status, QStringLiteral("Se exportaron 2 filas a %1.").arg(QDir::toNativeSeparators(target)));
    EXPECT_TRUE(shown.empty());
  }
  // Nothing landed in the data folder.
  EXPECT_EQ(QDir(data.path()).entryList({"lista*", "informe*", "INFORME*", "Artics*"}, QDir::Files), QStringList());
}

TEST_F(ExportPath, ReplacingAnExistingFileAsksAndNoKeepsIt) {
  ASSERT_TRUE(QDir().mkpath(documents()));
  const QString target = documents() + QStringLiteral("/viejo.csv");
  write(target, "anterior");

  answers = {Button::No};
  EXPECT_EQ(exportAs("viejo"), QString());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text,
            QStringLiteral("El archivo %1 ya existe. ¿ Desea reemplazarlo?").arg(QDir::toNativeSeparators(target)));
  EXPECT_EQ(shown[0].buttons, QString::number(Button::Yes | Button::No));
  EXPECT_EQ(contentOf(target), QByteArray("anterior"));

  shown.clear();
  answers.clear();  // the default button is No as well
  exportAs("viejo.csv");
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(contentOf(target), QByteArray("anterior"));

  shown.clear();
  answers = {Button::Yes};
  EXPECT_TRUE(exportAs(target).startsWith("Se exportaron 2 filas"));
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_TRUE(contentOf(target).contains("Cod.;Nombre"));
}

TEST_F(ExportPath, DataAndSettingsFilesOfTheProgramAreRefused) {
  write(data.file("Artics.tps"), "datos");
  QTemporaryDir elsewhere;
  write(elsewhere.filePath("Precios.tps"), "datos");
  QTemporaryDir otherData;
  struct Case {
    QString typed, file;
    QByteArray before;  // the file's content, unchanged
  };
  const Case cases[] = {
      {data.file("Artics.tps"), data.file("Artics.tps"), "datos"},
      {data.file("artics.TPS"), data.file("Artics.tps"), "datos"},       // names compare without case
      {data.file("TALOMIR.INI"), data.file("TALOMIR.INI"), {}},          // not there yet: still the data folder's
      {data.file("Artics.tps-journal"), data.file("Artics.tps-journal"), {}},
      {elsewhere.filePath("Precios.tps"), elsewhere.filePath("Precios.tps"), "datos"},  // an existing data file
      {otherData.filePath("Nuevo.tps"), otherData.filePath("Nuevo.tps"), {}},          // the store's data folder
  };
  store::setDataFolder(otherData.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    shown.clear();
    EXPECT_EQ(exportAs(c.typed), QString());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("No se puede exportar a ")));
    EXPECT_TRUE(shown[0].text.endsWith(
        QStringLiteral(": es un archivo de datos del programa.|Elija otro nombre o carpeta.")));
    EXPECT_EQ(contentOf(c.file), c.before);
    EXPECT_FALSE(QFile::exists(c.file + QStringLiteral(".csv")));
  }
}

// A name that is a link is refused before any question: a link to a file of the
// user's, and a dangling link into the data folder named like a data file.
TEST_F(ExportPath, NamesThatAreLinksAreRefused) {
  ASSERT_TRUE(QDir().mkpath(documents()));
  QTemporaryDir elsewhere;
  write(elsewhere.filePath("propio.txt"), "mio");
  ASSERT_TRUE(QFile::link(elsewhere.filePath("propio.txt"), documents() + "/enlace.csv"));
  ASSERT_TRUE(QFile::link(data.file("Nuevo.tps"), documents() + "/colgado.csv"));
  for (const char* typed : {"enlace.csv", "colgado"}) {
    SCOPED_TRACE(typed);
    shown.clear();
    answers = {Button::Yes};
    EXPECT_EQ(exportAs(QString::fromUtf8(typed)), QString());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.endsWith(QStringLiteral(": es un enlace simbólico.|Elija otro nombre o carpeta.")))
        << shown[0].text.toStdString();
  }
  EXPECT_EQ(contentOf(elsewhere.filePath("propio.txt")), QByteArray("mio"));
  EXPECT_FALSE(QFile::exists(data.file("Nuevo.tps")));
}

// Every format makes its file with the permissions the umask leaves.
TEST_F(ExportPath, FilesFollowTheUmask) {
  const mode_t old = ::umask(077);
  for (const char* format : {"Texto delimitado (.csv)", "Planilla Excel (.xlsx)", "Documento Word (.docx)"}) {
    SCOPED_TRACE(format);
    EXPECT_TRUE(exportAs("privado", QString::fromUtf8(format)).startsWith("Se exportaron"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(field).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  ::umask(old);
}
