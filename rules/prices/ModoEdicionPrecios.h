#pragma once
#include <QString>

namespace talomir {

// [Articulos] ModoEdicion of the parameters file, shared by the system-parameters
// window (which shows it as a number: 1 cost and margin, 2 direct editing) and the
// quick price editor (a letter: "C", "V", "U"). Both read either form and write the
// number, so each window understands what the other stored: 1 "C", 2 "V", 3 "U".

// The editor's letter for a stored value; anything else (or nothing) is "C".
QString ModoEdicionLetra(const QString& stored);
// The number for a stored value; a missing value (or 0) gives `missing`,
// anything unknown 1 ("C").
int ModoEdicionNumero(const QString& stored, int missing = 0);
// What to store for an editor's letter.
QString ModoEdicionGuardado(const QString& letra);

}  // namespace talomir
