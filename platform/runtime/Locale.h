#pragma once
#include <QString>
#include <QStringList>

namespace talomir {

// Spanish texts the window runtime shows on its own.

// "Enero,...,Diciembre" and "Ene,...,Dic", January first.
const QStringList& monthNames();
const QStringList& monthAbbreviations();
// month 1..12; empty outside.
QString monthName(int month);
QString monthAbbreviation(int month);

// The text of a runtime error code, shown wherever a window reports a file error.
// A code without a text gives "Error desconocido (n)" so the user still sees a
// message and the code.
QString runtimeErrorText(int code);

// Captions of the message-box buttons in the runtime's order: OK, Yes, No, Abort,
// Retry, Ignore, Cancel, Help. The first set is the one in force before the
// frame's set-up ("Continuar" on OK); after it the second set ("Aceptar").
const QStringList& startupButtonCaptions();
const QStringList& buttonCaptions();

}  // namespace talomir
