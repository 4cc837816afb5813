/*
 * Reads and writes single entries of an INI text by loading the whole file into lines on each
 * call, so nothing is cached between calls. Reader and writer walk those lines with the same two
 * matchers and a flag that tells whether the walk is inside the wanted section. A write edits the
 * line list in memory and then replaces the file with one commit.
 */
#include "platform/upgrade/ProfileIni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace talomir::profile {

namespace {
QStringList readLines() {
  QFile f(path());
  if (!f.open(QIODevice::ReadOnly)) return {};
  QByteArray data = f.readAll();
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8(data);
  // The bytes are decoded again from the start, so the text never mixes two encodings.
  if (utf8.hasError()) text = QStringDecoder(QStringDecoder::System)(data);  // old files: ANSI
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QStringList lines = text.split(u'\n');
  // A final newline splits into an extra empty element: "a\n" gives "a" and "". Without this, each
  // write, which adds a newline of its own, would lengthen the file by a blank line.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

bool isSection(const QString& line, QString* name) {
  QString t = line.trimmed();
  if (!t.startsWith(u'[') || !t.endsWith(u']')) return false;
  *name = t.mid(1, t.size() - 2).trimmed();
  return true;
}

bool isKey(const QString& line, const QString& key, QString* value) {
  qsizetype eq = line.indexOf(u'=');
  if (eq < 0 || line.trimmed().startsWith(u';')) return false;
  if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0) return false;
  // The first `=` alone divides the line, so "a=b=c" gives the value "b=c".
  if (value) *value = line.mid(eq + 1).trimmed();
  return true;
}
}  // namespace

QString path() {
  QString dir = qEnvironmentVariable("TALOMIR_PROFILE_DIR");
  if (dir.isEmpty()) {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    dir = base + QStringLiteral("/talomir");
  }
  return dir + QStringLiteral("/WIN.INI");
}

QString readString(const QString& section, const QString& key, const QString& def) {
  bool in = false;
  for (const QString& line : readLines()) {
    QString name, value;
    if (isSection(line, &name)) in = name.compare(section, Qt::CaseInsensitive) == 0;
    else if (in && isKey(line, key, &value)) return value;
  }
  return def;
}

bool writeString(const QString& section, const QString& key, const QString& value) {
  QStringList lines = readLines();
  QString entry = key + u'=' + value;
  bool in = false, done = false;
  qsizetype sectionEnd = -1;
  for (qsizetype i = 0; i < lines.size() && !done; ++i) {
    QString name;
    if (isSection(lines[i], &name)) {
      if (in) break;
      in = name.compare(section, Qt::CaseInsensitive) == 0;
      // The insertion point follows the header or the last line with text, so a new key lands
      // before the blank lines that part two sections.
      if (in) sectionEnd = i + 1;
    } else if (in) {
      if (isKey(lines[i], key, nullptr)) {
        lines[i] = entry;
        done = true;
      } else if (!lines[i].trimmed().isEmpty()) {
        sectionEnd = i + 1;
      }
    }
  }
  if (!done) {
    if (sectionEnd >= 0) {
      lines.insert(sectionEnd, entry);
    } else {
      if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QString();
      lines << u'[' + section + u']' << entry;
    }
  }
  QDir().mkpath(QFileInfo(path()).absolutePath());
  QSaveFile f(path());
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write((lines.join(u'\n') + u'\n').toUtf8());
  // QSaveFile remembers a failed write, and commit then returns false and leaves the old file in
  // place.
  return f.commit();
}

}  // namespace talomir::profile
