/*
 * Keeps each secret in a file of its own in the profile folder, sealed with one key that they all
 * share. Storing makes the key when there is none; reading never does. A sealed file holds the
 * nonce, then the authentication tag and the encrypted text, and both directions depend on that
 * layout.
 */
#include "platform/mail/SecretStore.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "platform/settings/Profile.h"

namespace talomir::secret {

namespace {

QString keyPath() { return QDir(profileFolder()).filePath(QStringLiteral("talomir.key")); }
QString secretPath(const QString& name) { return QDir(profileFolder()).filePath(name + QStringLiteral(".secreto")); }

bool readAll(const QString& path, QByteArray* out) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  *out = f.readAll();
  return true;
}

// Writes through a temporary file that is readable by the user alone from the start.
bool writePrivate(const QString& path, const QByteArray& data) {
  // The umask belongs to the whole process, so the old one is put back right after the write,
  // whether or not it worked.
  const mode_t old = ::umask(077);
  QSaveFile f(path);
  bool ok = f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.commit();
  ::umask(old);
  if (ok) ::chmod(QFile::encodeName(path).constData(), 0600);
  return ok;
}

// The key, made on first use.
bool key(QByteArray* k, bool create) {
  if (sodium_init() < 0) return false;
  // A key file of another length counts as none. A new key cannot open what an earlier one sealed,
  // so leer() passes create as false and fails instead.
  if (readAll(keyPath(), k) && k->size() == crypto_secretbox_KEYBYTES) return true;
  if (!create) return false;
  k->resize(crypto_secretbox_KEYBYTES);
  randombytes_buf(k->data(), size_t(k->size()));
  return writePrivate(keyPath(), *k);
}

}  // namespace

bool guardar(const QString& name, const QString& value) {
  QByteArray k;
  if (!key(&k, true)) return false;
  const QByteArray plain = value.toUtf8();
  QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(box.data());
  // A nonce must not repeat under the same key, so each save draws a new one. It is stored
  // unencrypted because leer() needs it.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.constData()),
                        size_t(plain.size()), nonce, reinterpret_cast<const unsigned char*>(k.constData()));
  sodium_memzero(k.data(), size_t(k.size()));
  return writePrivate(secretPath(name), box);
}

std::optional<QString> leer(const QString& name) {
  QByteArray k, box;
  if (!readAll(secretPath(name), &box) || !key(&k, false)) return std::nullopt;
  const qsizetype header = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
  // The header is 24 + 16 = 40 bytes: a 50-byte file holds 10 bytes of text, and one of exactly 40
  // an empty secret.
  if (box.size() < header) return std::nullopt;
  QByteArray plain(box.size() - header, '\0');
  const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
  const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                            size_t(box.size() - crypto_secretbox_NONCEBYTES), nonce,
                                            reinterpret_cast<const unsigned char*>(k.constData()));
  sodium_memzero(k.data(), size_t(k.size()));
  if (rc != 0) return std::nullopt;
  QString out = QString::fromUtf8(plain);
  sodium_memzero(plain.data(), size_t(plain.size()));
  return out;
}

}  // namespace talomir::secret
