#pragma once
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace talomir::mail {

// One e-mail sent over SMTP with libcurl. The connection must turn to TLS
// (STARTTLS) before anything else is said, and the server's certificate is checked
// by name and by CA root; a server that does not offer STARTTLS is refused. The
// password only ever goes to libcurl.
struct Mensaje {
  QString server;
  int port = 587;
  QString user, password;  // SMTP login
  QString from;            // envelope and From address
  QStringList to;
  QStringList cc, bcc;
  QString replyTo, organization, subject;
  QString text, html;      // the two bodies (either may be empty)
  QStringList attachments;
  QString heloName;        // EHLO identity: the machine's host name
  QString caFile;          // extra CA roots (PEM); empty: the system's
  int connectTimeoutS = 20;
};

enum class Resultado { Enviado, SinConexion, Error, Abortado };

struct Envio {
  Resultado resultado = Resultado::Error;
  QString detalle;  // libcurl's words; never holds the password
};

// Sends the message; `progress` gets the bytes sent and the total. `abort`, when
// set to true by another thread, stops the transfer.
Envio enviar(const Mensaje& m, const std::function<void(qint64 done, qint64 total)>& progress = {},
             const std::atomic<bool>* abort = nullptr);

// RFC 2047 form of a header text that is not plain ASCII.
QByteArray encodedHeader(const QString& text);

}  // namespace talomir::mail
