#include "platform/windows/ProgramFonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

namespace talomir {

namespace {

QStringList& registered() {
  static QStringList families;
  return families;
}

// Faces named by the windows and reports, each with the shipped face that stands in for it.
struct Stand {
  const char* family;
  bool mono;
};
constexpr Stand kStands[] = {
    {"Arial", false},
    {"Arial Monospaced 02", true},
    {"Arial Monospaced 03", true},
    {"Arial Monospaced 04", true},
    {"LettrGoth12 BT", true},
};

// The faces of the old system's dialogs follow the window font.
constexpr const char* kDialogFaces[] = {"MS Sans Serif", "Microsoft Sans Serif"};

void registerProgramFonts() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;  // no fonts without a screen
  QStringList& families = registered();
  if (!families.isEmpty()) return;
  const QDir dir(QStringLiteral(":/fonts"));
  for (const QString& file : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name)) {
    const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
    for (const QString& f : QFontDatabase::applicationFontFamilies(id))
      if (!families.contains(f)) families << f;
  }
  // A machine without a sans face of its own would show every window in the
  // first face it finds, the monospaced one.
  const QFont app = QGuiApplication::font();
  if (families.contains(QFontInfo(app).family()) && app.family() != ProgramSans) {
    QFont f = app;
    f.setFamilies({ProgramSans});
    QGuiApplication::setFont(f);
  }
  for (const Stand& s : kStands) {
    const QString name = QString::fromLatin1(s.family);
    if (!QFontDatabase::hasFamily(name)) QFont::insertSubstitution(name, s.mono ? ProgramMono : ProgramSans);
  }
  for (const char* face : kDialogFaces) {
    const QString name = QString::fromLatin1(face);
    if (!QFontDatabase::hasFamily(name)) QFont::insertSubstitution(name, QGuiApplication::font().family());
  }
}

}  // namespace

QString programFamilyFor(const QString& family) {
  for (const Stand& s : kStands)
    if (family.compare(QLatin1String(s.family), Qt::CaseInsensitive) == 0) return s.mono ? ProgramMono : ProgramSans;
  return family;
}

QStringList programFamilies() { return registered(); }

// Registered with the application object, before any window or page is made.
Q_COREAPP_STARTUP_FUNCTION(registerProgramFonts)

}  // namespace talomir
