#pragma once
#include <QString>
#include <QUrl>

class QWidget;

namespace talomir {

// Environment variables known by number (1 to 33), as the callers name them:
// 27 is %TEMP%, 6 %COMPUTERNAME%.
// The token of variable n ("%TEMP%"), empty outside 1 to 33.
QString NombreVariableEntorno(long n);
// n from 1 to 33: the variable's value, empty when it is not set.
// n from -33 to -1: the token itself, not expanded. Anything else: empty.
// %TEMP% never comes back empty: unset, it is the system's temporary folder, so
// scratch files never land in the root folder. %COMPUTERNAME% unset is the
// machine's host name.
QString ValorVariableEntorno(long n);

// Opens a document or a "mailto:" / web link with the program the desktop
// associates with it. The name loses its trailing blanks and is cut to 255
// characters. Anything that is not a mailto, http or https link is handed over as
// a local file, never as a command line. Nothing is shown when it cannot be opened.
void AbreDocumento(QWidget* owner, const QString& name);
// What AbreDocumento hands to the desktop for `name`.
QUrl DocumentoUrl(const QString& name);


}  // namespace talomir
