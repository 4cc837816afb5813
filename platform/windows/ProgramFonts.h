#pragma once
#include <QString>
#include <QStringList>

namespace talomir {

// The faces the program ships (resources/fonts, Liberation 2): the reports and
// windows name faces of another system ("Arial", "Arial Monospaced 02",
// "LettrGoth12 BT") that a Linux machine does not have, and what it puts in their
// place changes from one machine to the next. They are registered when the
// application object is built, before any window or page.
inline const QString ProgramSans = QStringLiteral("Liberation Sans");
inline const QString ProgramMono = QStringLiteral("Liberation Mono");

// The shipped face that takes the place of `family` ("Arial" -> ProgramSans,
// "Arial Monospaced 0n" and "LettrGoth12 BT" -> ProgramMono); any other family
// comes back as it is. Printed pages use it always, so a page is the same on
// every machine; windows use it only where the named face is not installed.
QString programFamilyFor(const QString& family);

// Families the shipped fonts registered; empty until the application object exists.
QStringList programFamilies();

}  // namespace talomir
