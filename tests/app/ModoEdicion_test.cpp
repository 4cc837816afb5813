#include <gtest/gtest.h>

#include "rules/prices/ModoEdicionPrecios.h"

using namespace talomir;

// The settings window stores a number, the quick price editor a letter: each reads
// what the other wrote, and both write the number.
TEST(ModoEdicion, EitherFormReadsTheNumberIsWritten) {
  struct Case {
    const char* stored;
    const char* letra;
    int numero;  // as the settings window reads it (missing: 0)
  };
  const Case cases[] = {
      {"1", "C", 1}, {"2", "V", 2}, {"3", "U", 3}, {"C", "C", 1}, {"v", "V", 2}, {" U ", "U", 3},
      {"", "C", 0},  {"0", "C", 0}, {"7", "C", 1}, {"X", "C", 1}, {"-2", "C", 1},
  };
  for (const Case& c : cases) {
    const QString stored = QString::fromLatin1(c.stored);
    EXPECT_EQ(ModoEdicionLetra(stored), QString::fromLatin1(c.letra)) << c.stored;
    EXPECT_EQ(ModoEdicionNumero(stored), c.numero) << c.stored;
  }
  EXPECT_EQ(ModoEdicionGuardado(QStringLiteral("C")), QStringLiteral("1"));
  EXPECT_EQ(ModoEdicionGuardado(QStringLiteral("V")), QStringLiteral("2"));
  EXPECT_EQ(ModoEdicionGuardado(QStringLiteral("U")), QStringLiteral("3"));
}
