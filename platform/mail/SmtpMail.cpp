/*
 * Builds one message as a libcurl MIME tree and sends it in a single blocking call on the caller's
 * thread. The envelope recipients and the visible headers are two separate lists made from the
 * same message. During the transfer libcurl calls back with the byte counts, which feeds the
 * caller's progress function and is also the point where an abort request is noticed. The libcurl
 * result is then reduced to four outcomes, with its wording kept as the detail.
 */
#include "platform/mail/SmtpMail.h"

#include <curl/curl.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <mutex>

#include "platform/runtime/Clock.h"

namespace talomir::mail {

namespace {

void globalInit() {
  // Sends may start on several threads, and libcurl's global set-up should run once, before the
  // first handle is made.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  const std::function<void(qint64, qint64)>* progress;
  const std::atomic<bool>* abort;
};

// A non-zero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which enviar() reports as
// Abortado. The abort flag is tested first, so no progress is reported once it is seen set. Both
// the flag pointer and the progress function may be empty.
int onProgress(void* p, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
  auto* t = static_cast<Transfer*>(p);
  if (t->abort && t->abort->load()) return 1;
  if (t->progress && *t->progress) (*t->progress)(qint64(ulnow), qint64(ultotal));
  return 0;
}

QByteArray address(const QString& a) { return ('<' + a.trimmed() + '>').toUtf8(); }

// True for printable ASCII only, codes 32 to 126; a tab or an accented letter makes it false.
bool isPlain(const QString& s) {
  for (QChar c : s)
    if (c.unicode() < 32 || c.unicode() > 126) return false;
  return true;
}

// Header values never carry a line break: it would start a header of its own.
QString oneLine(const QString& s) {
  QString out = s;
  out.replace(u'\r', u' ').replace(u'\n', u' ');
  return out;
}

}  // namespace

// Line breaks become spaces first, so they are gone whichever form is chosen. Plain text is
// returned readable, while "Año" becomes "=?UTF-8?B?QcOxbw==?=".
QByteArray encodedHeader(const QString& text) {
  const QString t = oneLine(text);
  if (isPlain(t)) return t.toUtf8();
  return "=?UTF-8?B?" + t.toUtf8().toBase64() + "?=";
}

Envio enviar(const Mensaje& m, const std::function<void(qint64, qint64)>& progress,
             const std::atomic<bool>* abort) {
  globalInit();
  Envio out;
  CURL* curl = curl_easy_init();
  if (!curl) {
    out.detalle = QStringLiteral("No se pudo iniciar libcurl");
    return out;
  }
  // The URL's path is the EHLO name.
  const QByteArray url = QStringLiteral("smtp://%1:%2/%3").arg(m.server.trimmed()).arg(m.port).arg(m.heloName).toUtf8();
  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  // CURLUSESSL_ALL makes the transfer fail when TLS cannot be had; a weaker level would go on in
  // clear text, login included.
  curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  const QByteArray ca = QFile::encodeName(m.caFile);
  if (!m.caFile.isEmpty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
  const QByteArray user = m.user.trimmed().toUtf8(), password = m.password.trimmed().toUtf8();
  if (!user.isEmpty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
  }
  // Without this libcurl may use signals for its timeouts, which does not suit a program with
  // several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(m.connectTimeoutS));
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, 90L);  // a server gone silent
  const QByteArray from = address(m.from);
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());

  curl_slist* rcpt = nullptr;
  // The envelope takes to, cc and bcc alike, since it alone decides who gets the mail. The headers
  // below name only to and cc, so the bcc recipients stay hidden from the others.
  for (const QStringList* list : {&m.to, &m.cc, &m.bcc})
    for (const QString& a : *list)
      if (!a.trimmed().isEmpty()) rcpt = curl_slist_append(rcpt, address(a).constData());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);

  curl_slist* headers = nullptr;
  auto header = [&](const QByteArray& h) { headers = curl_slist_append(headers, h.constData()); };
  // The C locale gives the English day and month names that mail requires, whatever the user's
  // language. The time is converted to UTC first because the zone is written as a fixed +0000.
  header("Date: " + QLocale::c().toString(Clock::now().toUTC(), "ddd, dd MMM yyyy hh:mm:ss").toUtf8() +
         " +0000");
  header("From: " + address(m.from));
  QStringList to;
  for (const QString& a : m.to) to << a.trimmed();
  header("To: " + oneLine(to.join(QStringLiteral(", "))).toUtf8());
  if (!m.cc.isEmpty()) header("Cc: " + oneLine(m.cc.join(QStringLiteral(", "))).toUtf8());
  if (!m.replyTo.trimmed().isEmpty()) header("Reply-To: " + oneLine(m.replyTo.trimmed()).toUtf8());
  if (!m.organization.trimmed().isEmpty()) header("Organization: " + encodedHeader(m.organization.trimmed()));
  header("Subject: " + encodedHeader(m.subject));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

  // multipart/mixed: the two bodies as alternatives, then the attachments.
  curl_mime* mime = curl_mime_init(curl);
  curl_mime* alt = curl_mime_init(curl);
  const QByteArray text = m.text.toUtf8(), html = m.html.toUtf8();
  // The plain text goes in before the HTML: in multipart/alternative the last part is the
  // preferred one, so a mail reader that shows HTML picks that.
  if (!text.isEmpty()) {
    curl_mimepart* p = curl_mime_addpart(alt);
    curl_mime_data(p, text.constData(), size_t(text.size()));
    curl_mime_type(p, "text/plain; charset=UTF-8");
    curl_mime_encoder(p, "quoted-printable");
  }
  if (!html.isEmpty()) {
    curl_mimepart* p = curl_mime_addpart(alt);
    curl_mime_data(p, html.constData(), size_t(html.size()));
    curl_mime_type(p, "text/html; charset=UTF-8");
    curl_mime_encoder(p, "quoted-printable");
  }
  curl_mimepart* body = curl_mime_addpart(mime);
  // From here the tree owns alt, and the 1 in the call below hands over the header list as well.
  // Freeing mime at the end frees both, so neither may be freed separately.
  curl_mime_subparts(body, alt);
  curl_mime_type(body, "multipart/alternative");
  curl_slist* inline_ = curl_slist_append(nullptr, "Content-Disposition: inline");
  curl_mime_headers(body, inline_, 1);
  QMimeDatabase types;
  for (const QString& a : m.attachments) {
    curl_mimepart* p = curl_mime_addpart(mime);
    // Only the path is handed over here; libcurl reads the file while sending and shows the
    // recipient its base name.
    curl_mime_filedata(p, QFile::encodeName(a).constData());
    curl_mime_type(p, types.mimeTypeForFile(a).name().toUtf8().constData());
    curl_mime_encoder(p, "base64");
  }
  curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);

  // libcurl keeps only the addresses of this struct and of the error buffer, so both must live
  // until the transfer is over.
  Transfer t{&progress, abort};
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  // Progress is off by default, and without this line onProgress would never run, so abort would
  // have no effect either.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  char error[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);

  const CURLcode rc = curl_easy_perform(curl);
  switch (rc) {
    case CURLE_OK: out.resultado = Resultado::Enviado; break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT: out.resultado = Resultado::SinConexion; break;
    case CURLE_OPERATION_TIMEDOUT: {
      double connectTime = 0;
      // A timeout can come before or after the connection is made. A connect time above 0 means
      // the server was reached and then stalled, which is an Error; 0 means it was never reached.
      curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME, &connectTime);
      out.resultado = connectTime > 0 ? Resultado::Error : Resultado::SinConexion;
      break;
    }
    case CURLE_ABORTED_BY_CALLBACK: out.resultado = Resultado::Abortado; break;
    default: out.resultado = Resultado::Error; break;
  }
  if (rc != CURLE_OK)
    out.detalle = QString::fromUtf8(curl_easy_strerror(rc)) + (error[0] ? QStringLiteral(": ") + QString::fromUtf8(error) : QString());

  curl_mime_free(mime);
  curl_slist_free_all(headers);
  curl_slist_free_all(rcpt);
  curl_easy_cleanup(curl);
  return out;
}

}  // namespace talomir::mail
