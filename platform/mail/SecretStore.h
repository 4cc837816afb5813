#pragma once
#include <QString>
#include <optional>

namespace talomir::secret {

// Secrets of the installation (the support mail's SMTP password), kept encrypted
// with libsodium's secretbox in the user's profile folder, under a key file of
// that folder that only the user can read (mode 0600). Never in an INI file.
bool guardar(const QString& name, const QString& value);
// nullopt when there is none or it cannot be read (a wrong key, a damaged file).
std::optional<QString> leer(const QString& name);

}  // namespace talomir::secret
