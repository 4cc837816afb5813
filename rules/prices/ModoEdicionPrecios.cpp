/*
 * Reads the price editing mode, digit or letter, through one parser that the other two functions
 * use for their conversions.
 */
#include "rules/prices/ModoEdicionPrecios.h"

namespace talomir {

namespace {
const char kLetras[] = "CVU";  // numbers 1, 2, 3
}

int ModoEdicionNumero(const QString& stored, int missing) {
  const QString v = stored.trimmed().toUpper();
  if (v.isEmpty()) return missing;
  bool ok = false;
  const int n = v.toInt(&ok);
  // With `missing` 0, "0" gives 0, while "7" and "-2" give 1.
  if (ok) return n == 0 ? missing : n >= 1 && n <= 3 ? n : 1;
  for (int i = 0; i < 3; ++i)
    if (v == QLatin1Char(kLetras[i])) return i + 1;
  return 1;
}

QString ModoEdicionLetra(const QString& stored) {
  return QString(QLatin1Char(kLetras[ModoEdicionNumero(stored, 1) - 1]));
}

QString ModoEdicionGuardado(const QString& letra) { return QString::number(ModoEdicionNumero(letra, 1)); }

}  // namespace talomir
