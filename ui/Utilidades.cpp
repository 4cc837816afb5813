#include "ui/Utilidades.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include "platform/runtime/Environment.h"

namespace talomir {

namespace {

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
  return QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath());
}

void AbreDocumento(QWidget* owner, const QString& name) {
  Q_UNUSED(owner);
  const QUrl url = DocumentoUrl(name);
  if (url.isEmpty()) return;
  QDesktopServices::openUrl(url);  // the result is not examined: nothing is shown
}

QString MensajeErrorZip(int code) {
  switch (code) {
    case 0: return {};
    case 1: return QStringLiteral("No se pudo volver a ingresar al Zip");
    case 2: return QStringLiteral("Inesperado final de Fichero Zip");
    case 3: return QStringLiteral("Error en la Estructura del Fichero Zip");
    case 4: return QStringLiteral("No hay suficiente memoria");
    case 5: return QStringLiteral("Error interno");
    case 6: return QStringLiteral("La lista de Ficheros es muy larga para dividirlo");
    case 7: return QStringLiteral("Formato de comentario invalido");
    case 8: return QStringLiteral("Testeo de Zip (-T) ha fallado o no hay suficiente memoria");
    case 9: return QStringLiteral("Operacion cancelada por usuario");
    case 10: return QStringLiteral("Error al usar archivo temporal");
    case 11: return QStringLiteral("Error en lectura o en Busqueda");
    case 12: return QStringLiteral("No es posible realizar la operacion");
    case 13: return QStringLiteral("Fichero Zip vacio");
    case 14: return QStringLiteral("Error al escribir el Fichero");
    case 15: return QStringLiteral("No es posible abrir el Fichero para Escritura");
    case 16: return QStringLiteral("Parametros invalidos");
    case 17: return QStringLiteral("No se puede completar la Operacion");
    case 18: return QStringLiteral("No se puede abrir el Fichero para Lectura");
    case 19: return QStringLiteral("Media error... Disco no esta listo, HW r/w error, etc.");
    case 20: return QStringLiteral("Parametro de Multi-Volumen invalido");
    case 21: return QStringLiteral("Uso inapropiado de Multi-Volumen para Fichero Zip");
    default: return QStringLiteral("Error desconocido");
  }
}

}  // namespace talomir
