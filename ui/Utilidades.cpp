/*
 * Resolves environment variables by number and hands documents and links to the desktop. A number
 * is first turned into its %NAME% token, which is then expanded; two variables have a fallback
 * when expansion gives nothing usable. Opening a document builds a URL from the cleaned name and
 * passes it on, and a blank name stops there.
 */
#include "ui/Utilidades.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include "platform/runtime/Environment.h"

namespace talomir {

namespace {

// The position is the public number: variable n sits at index n - 1, so inserting or reordering
// entries changes what callers get and moves kTemp and kComputerName.
constexpr const char* kTokens[33] = {
    "%ALLUSERSPROFILE%", "%APPDATA%", "%CD%", "%CMDCMDLINE%", "%CMDEXTVERSION%", "%COMPUTERNAME%",
    "%COMSPEC%", "%DATE%", "%ERRORLEVEL%", "%HOMEDRIVE%", "%HOMEPATH%", "%HOMESHARE%",
    "%LOGONSEVER%", "%NUMBER_OF_PROCESSORS%", "%OS%", "%PATH%", "%PATHEXT%",
    "%PROCESSOR_ARCHITECTURE%", "%PROCESSOR_IDENTIFIER%", "%PROCESSOR_LEVEL%",
    "%PROCESSOR_REVISION%", "%PROGRAMFILES%", "%PROMPT%", "%RANDOM%", "%SYSTEMDRIVE%",
    "%SYSTEMROOT%", "%TEMP%", "%TMP%", "%TIME%", "%USERDOMAIN%", "%USERNAME%", "%USERPROFILE%",
    "%WINDIR%"};

constexpr int kTemp = 27, kComputerName = 6;

}  // namespace

QString NombreVariableEntorno(long n) {
  if (n < 1 || n > 33) return {};
  return QString::fromLatin1(kTokens[n - 1]);
}

QString ValorVariableEntorno(long n) {
  if (n >= -33 && n <= -1) return NombreVariableEntorno(-n);
  const QString token = NombreVariableEntorno(n);
  if (token.isEmpty()) return {};
  QString value = expandEnvironmentStrings(token);
  // A result equal to the token means nothing was substituted, so it counts as not set, like an
  // empty value.
  if (value == token || value.isEmpty()) {
    if (n == kTemp) return QDir::toNativeSeparators(QDir::tempPath());
    if (n == kComputerName) return QSysInfo::machineHostName();
    return {};
  }
  return value;
}

QUrl DocumentoUrl(const QString& name) {
  QString text = name;
  qsizetype end = text.size();
  while (end > 0 && text.at(end - 1).isSpace()) --end;
  text.truncate(qMin<qsizetype>(end, 255));
  if (text.trimmed().isEmpty()) return {};
  // Only these links go to the desktop as links; every other name is a file.
  static const QRegularExpression link(QStringLiteral("^(mailto:|https?://)"),
                                       QRegularExpression::CaseInsensitiveOption);
  if (link.match(text).hasMatch()) {
    QUrl url(text, QUrl::TolerantMode);
    if (url.isValid()) return url;
  }
  // A relative name is resolved against the current working directory.
  return QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath());
}

void AbreDocumento(QWidget* owner, const QString& name) {
  Q_UNUSED(owner);
  const QUrl url = DocumentoUrl(name);
  if (url.isEmpty()) return;
  QDesktopServices::openUrl(url);  // the result is not examined: nothing is shown
}

}  // namespace talomir
