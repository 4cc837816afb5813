/*
 * Replaces %NAME% marks in a text with environment values in one pass from left to right, and
 * brings paths to one absolute form. An inserted value is not scanned again, so a '%' inside it
 * stays plain text.
 */
#include "platform/runtime/Environment.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace talomir {

namespace {
std::optional<QString> variable(const QString& name) {
  for (const QString& n : {name, name.toUpper()}) {
    QByteArray key = n.toLocal8Bit();
    if (qEnvironmentVariableIsSet(key.constData())) return qEnvironmentVariable(key.constData());
  }
  // Reached only after both spellings are found unset, so a TEMP set in the environment wins.
  if (name.compare(u"TEMP", Qt::CaseInsensitive) == 0) return QDir::toNativeSeparators(QDir::tempPath());
  return std::nullopt;
}
}  // namespace

QString expandEnvironmentStrings(const QString& text) {
  QString out;
  qsizetype i = 0;
  while (i < text.size()) {
    qsizetype open = text.indexOf(u'%', i);
    if (open < 0) break;
    qsizetype close = text.indexOf(u'%', open + 1);
    if (close < 0) break;
    out += text.mid(i, open - i);
    QString name = text.mid(open + 1, close - open - 1);
    auto value = name.isEmpty() ? std::nullopt : variable(name);
    if (value) {
      out += *value;
      i = close + 1;
    } else {
      // Not a variable: keep the first '%' and look again from the second one.
      out += text.mid(open, close - open);
      // In "5% of %HOME%" the first pair encloses " of "; restarting at the second '%' still lets
      // %HOME% expand.
      i = close;
    }
  }
  out += text.mid(i);
  return out;
}

QString longPath(const QString& path) {
  QFileInfo info(path);
  QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace talomir
