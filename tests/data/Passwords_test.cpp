/*
 * Takes typed passwords through hashPassword and checkPassword, and uses passwordNeedsRehash to
 * tell a plain stored value from a current hash. The same hash also travels through a Record
 * field, where it must come back uncut for a later check to succeed. The typed length is tested
 * separately against a limit of 20.
 */
#include <gtest/gtest.h>

#include "data/Passwords.h"
#include "data/TableRegistry.h"
#include "platform/store/Record.h"

using namespace talomir;

TEST(Passwords, HashRoundTrip) {
  const QString hash = hashPassword(u"Clave-2024"_qs);
  ASSERT_FALSE(hash.isEmpty());
  EXPECT_NE(hash, "Clave-2024");
  EXPECT_TRUE(hash.startsWith(u"$argon2id$"));
  EXPECT_NE(hashPassword(u"Clave-2024"_qs), hash);  // salted

  struct Case { const char* typed; bool ok; } cases[] = {
      {"Clave-2024", true}, {"Clave-2024   ", true},  // trailing blanks are not part of it
      {"clave-2024", false}, {"Clave-202", false}, {"", false}, {" Clave-2024", false}};
  for (const Case& c : cases)
    EXPECT_EQ(checkPassword(QString::fromUtf8(c.typed), hash), c.ok) << c.typed;
  EXPECT_FALSE(passwordNeedsRehash(hash));
}

TEST(Passwords, TheRecordKeepsTheWholeHash) {
  const TableDecl& usu = *tableDecl(u"Usuarios");
  Record rec(usu);
  const QString hash = hashPassword(u"ñandú"_qs);
  // The hash is longer than the field's declared width of 20, so reading it back whole shows that
  // this field is exempt from the cut applied to Login_Usuario below.
  ASSERT_TRUE(rec.set(u"USU:PASSWORD_USUARIO", hash));
  EXPECT_EQ(rec.s(u"USU:PASSWORD_USUARIO"), hash);
  EXPECT_TRUE(checkPassword(u"ñandú"_qs, rec.s(u"USU:PASSWORD_USUARIO")));
  EXPECT_EQ(usu.fields[usu.fieldIndex(u"PASSWORD_USUARIO")].width(), 20);  // the stored layout is unchanged
  // Other text fields are still cut to their width.
  rec.set(u"USU:Login_Usuario", QString(30, u'x'));
  EXPECT_EQ(rec.s(u"USU:Login_Usuario").size(), 20);
}

TEST(Passwords, TypedLengthLimit) {
  EXPECT_TRUE(passwordLengthOk(QString(20, u'a')));
  // Twenty ñ take 40 bytes in UTF-8, so the limit counts characters, not bytes.
  EXPECT_TRUE(passwordLengthOk(QString(20, u'ñ')));
  EXPECT_FALSE(passwordLengthOk(QString(21, u'a')));
  // 22 characters in all, but the two trailing blanks do not count, in line with checkPassword.
  EXPECT_TRUE(passwordLengthOk(QString(20, u'a') + QStringLiteral("  ")));
  EXPECT_EQ(passwordTooLongText(), "La contraseña no puede tener más de 20 caracteres.");
}

TEST(Passwords, PasswordsStoredBeforeHashingStillLogIn) {
  EXPECT_TRUE(checkPassword(u"secreto"_qs, u"secreto"_qs));
  EXPECT_FALSE(checkPassword(u"Secreto"_qs, u"secreto"_qs));
  EXPECT_TRUE(passwordNeedsRehash(u"secreto"_qs));
  // A typed hash text is never taken as the password itself.
  const QString hash = hashPassword(u"abc"_qs);
  EXPECT_FALSE(checkPassword(hash, hash));
}
