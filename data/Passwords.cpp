/*
 * Turns a typed password into an Argon2id string and compares typed text with a stored value.
 * Trailing blanks are dropped before measuring, hashing and comparing, so all three agree on what
 * the password is. A stored value counts as a hash by its "$argon2" prefix, and that decides how
 * it is compared.
 */
#include "data/Passwords.h"

#include <sodium.h>

#include <QList>

#include <QByteArray>

namespace talomir {

namespace {

bool sodiumReady() {
  // sodium_init() returns 1 when the library was already set up, so only a negative result is a
  // failure. The outcome is kept for the whole run.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

QString dropTrailingBlanks(const QString& s) {
  qsizetype n = s.size();
  while (n > 0 && s.at(n - 1) == u' ') --n;
  return s.left(n);
}

bool isHash(const QString& stored) { return stored.startsWith(QLatin1String("$argon2")); }

}  // namespace

bool passwordLengthOk(const QString& typed) {
  // Counts code points: a character that takes two UTF-16 units counts as one.
  return dropTrailingBlanks(typed).toUcs4().size() <= kPasswordMaxLength;
}

QString passwordTooLongText() {
  return QStringLiteral("La contraseña no puede tener más de %1 caracteres.").arg(kPasswordMaxLength);
}

QString hashPassword(const QString& typed) {
  if (!sodiumReady()) return {};
  const QByteArray pw = dropTrailingBlanks(typed).toUtf8();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                        crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return {};
  return QString::fromLatin1(out);
}

bool checkPassword(const QString& typed, const QString& stored) {
  const QString given = dropTrailingBlanks(typed);
  const QString kept = dropTrailingBlanks(stored);
  if (!isHash(kept)) return given == kept;
  if (!sodiumReady()) return false;
  const QByteArray pw = given.toUtf8();
  // The string itself holds the salt and cost settings, so verifying needs nothing else.
  const QByteArray hash = kept.toLatin1();
  return crypto_pwhash_str_verify(hash.constData(), pw.constData(),
                                  static_cast<unsigned long long>(pw.size())) == 0;
}

bool passwordNeedsRehash(const QString& stored) {
  const QString kept = dropTrailingBlanks(stored);
  if (!isHash(kept)) return true;
  if (!sodiumReady()) return false;
  const QByteArray hash = kept.toLatin1();
  return crypto_pwhash_str_needs_rehash(hash.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0;
}

}  // namespace talomir
