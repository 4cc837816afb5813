#pragma once
#include <QString>

namespace talomir {

// USU:PASSWORD_USUARIO never holds the typed password: it holds an Argon2id hash
// (libsodium, interactive limits). Trailing blanks of what is typed are not part
// of the password, and upper and lower case are distinct.

inline constexpr int kPasswordMaxLength = 20;

// At most 20 characters typed (trailing blanks not counted).
bool passwordLengthOk(const QString& typed);
// "La contraseña no puede tener más de 20 caracteres."
QString passwordTooLongText();

// The hash to store; a null string when it could not be made (out of memory):
// store nothing then.
QString hashPassword(const QString& typed);

// True when `typed` is the password kept in `stored`. A stored value that is not
// a hash is a password written before hashing: it is compared as typed, and
// passwordNeedsRehash() tells the caller to store the hash in its place.
bool checkPassword(const QString& typed, const QString& stored);
bool passwordNeedsRehash(const QString& stored);

}  // namespace talomir
