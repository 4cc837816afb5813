/*
 * Reads and edits INI settings as a list of text lines, so comments, blank lines and order survive
 * an edit. The text comes from a local file or, when a SharedIniFiles object is set and gives the
 * path a name, from a store shared by several stations. Lookups go from section to key to value on
 * the lines in memory. Edits all run through change, which applies them, saves, and starts again
 * on fresh contents if the store reports a newer version. The shared store must be set before an
 * IniFile is built, because the constructor makes that choice once.
 */
#include "platform/settings/IniFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <atomic>

#include "platform/runtime/Clock.h"
#include "platform/runtime/Message.h"
#include "platform/settings/Profile.h"

namespace talomir {

namespace {

// Windows-1252 in 0x80..0x9F; the rest of the byte range is Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Works byte by byte: 0x80 takes entry 0 of the table, U+20AC, while 0xE9 is already U+00E9. The
// cast to unsigned char is needed because a plain char may be negative. Bytes with no character in
// the code page stay control characters, which isDamaged later picks up.
QString cp1252(QByteArrayView line) {
  QString text;
  text.reserve(line.size());
  for (char c : line) {
    auto b = static_cast<unsigned char>(c);
    text += QChar(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b));
  }
  return text;
}

// Each line on its own: UTF-8 where it is valid, else Windows-1252. A file that a
// Windows editor touched may mix both, and the lines written here are UTF-8.
// Byte-order marks are dropped at the start of the file only (all of them: the
// file is written back without one); inside it they are characters like any
// other, so a line reads the same after every rewrite.
QString decode(const QByteArray& bytes) {
  QByteArrayView data(bytes);
  while (data.startsWith("\xEF\xBB\xBF")) data = data.sliced(3);
  QString text;
  text.reserve(data.size());
  while (!data.isEmpty()) {
    qsizetype nl = data.indexOf('\n');
    // The line keeps its '\n', so the decoded text still has its line ends; the last line may have
    // none.
    QByteArrayView line = nl < 0 ? data : data.first(nl + 1);
    data = data.sliced(line.size());
    // A new stateless decoder for each line keeps an error, or a sequence cut short, from
    // affecting the next one. ConvertInitialBom makes it keep a mark at the start of a line
    // instead of dropping it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString decoded = utf8.decode(line);
    text += utf8.hasError() ? cp1252(line) : decoded;
  }
  return text;
}

// Null means that everything is on the local disk. The atomic covers the pointer only: the object
// it points to must outlive every IniFile that uses it.
std::atomic<SharedIniFiles*>& sharedFiles() {
  static std::atomic<SharedIniFiles*> files{nullptr};
  return files;
}

bool same(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The name of a "[name]" line, or nullopt for any other line.
std::optional<QStringView> sectionName(QStringView line) {
  // Text after the first ']' is ignored, so "[ Almacen ] note" gives "Almacen". The result is a
  // view into the line and is valid only as long as the line is.
  QStringView t = line.trimmed();
  if (!t.startsWith(u'[')) return std::nullopt;
  qsizetype close = t.indexOf(u']');
  if (close < 0) return std::nullopt;
  return t.mid(1, close - 1).trimmed();
}

std::optional<QStringView> keyName(QStringView line) {
  // The first '=' divides the line: "a=b=c" is key "a" with value "b=c".
  qsizetype eq = line.indexOf(u'=');
  if (eq < 0) return std::nullopt;
  return line.left(eq).trimmed();
}

QString valueOf(QStringView line) {
  // Only a matching pair at both ends is removed, and only once. The size test keeps a lone quote
  // from being taken for both ends of a pair.
  QStringView v = line.mid(line.indexOf(u'=') + 1).trimmed();
  if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
    v = v.mid(1, v.size() - 2);
  return v.toString();
}

QString oneLine(QString text) {
  // The pair goes first, so that a CR LF becomes one blank and not two. A break left in the text
  // would turn into an extra line at the next read.
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  text.replace(u'\r', u' ');
  text.replace(u'\n', u' ');
  return text;
}

}  // namespace

void setSharedIniFiles(SharedIniFiles* files) { sharedFiles() = files; }

IniFile::IniFile(QString path) : path_(std::move(path)) {
  if (SharedIniFiles* f = sharedFiles()) shared_ = f->nameOf(path_);
  reload();
}

// Version 0 of a shared file means that it does not exist yet.
bool IniFile::exists() const { return shared_.isEmpty() ? QFile::exists(path_) : version_ > 0; }

bool IniFile::reload() {
  lines_.clear();
  raw_.clear();
  readable_ = true;
  // The bytes are read straight into raw_, undecoded, because keepDamagedAndClean needs them for
  // an exact copy in the shared store.
  QByteArray& bytes = raw_;
  if (!shared_.isEmpty()) {
    SharedIniFiles* f = sharedFiles();
    if (!f || !f->read(shared_, bytes, version_)) {
      readable_ = false;
      return false;
    }
    if (version_ == 0) return true;
  } else {
    QFile file(path_);
    // A missing file is readable and empty, so a first edit can create it. One that cannot be
    // opened clears readable_, which blocks every edit.
    if (!file.exists()) return true;
    if (!file.open(QIODevice::ReadOnly)) {
      readable_ = false;
      return false;
    }
    bytes = file.readAll();
  }
  QString text = decode(bytes);
  // A single CR LF anywhere makes the whole file use CR LF when it is next saved.
  eol_ = text.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  lines_ = text.split(u'\n');
  // "a\nb\n" splits into three parts, the last one empty. Without this step each save would add a
  // blank line at the end.
  if (!lines_.isEmpty() && lines_.back().isEmpty()) lines_.removeLast();
  return true;
}

// The range runs from the header line up to, but not including, end. Of several sections with the
// same name only the first is found; with none, header stays negative.
IniFile::Range IniFile::findSection(const QString& section) const {
  Range r;
  for (qsizetype i = 0; i < lines_.size(); ++i) {
    auto name = sectionName(lines_[i]);
    if (!name) continue;
    if (r.header >= 0) {
      r.end = i;
      return r;
    }
    if (same(*name, section)) r.header = i;
  }
  if (r.header >= 0) r.end = lines_.size();
  return r;
}

// The first of several equal keys wins, for reading, replacing and removing alike.
qsizetype IniFile::findKey(const Range& range, const QString& key) const {
  if (range.header < 0) return -1;
  for (qsizetype i = range.header + 1; i < range.end; ++i) {
    auto name = keyName(lines_[i]);
    if (name && same(*name, key)) return i;
  }
  return -1;
}

// "Key=" gives an empty string, not nullopt, so the overload with a default returns that empty
// string too.
std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
  qsizetype at = findKey(findSection(section), key);
  if (at < 0) return std::nullopt;
  return valueOf(lines_[at]);
}

QString IniFile::value(const QString& section, const QString& key, const QString& defaultValue) const {
  return value(section, key).value_or(defaultValue);
}

// Changes the lines in memory only; change does the saving.
void IniFile::put(const QString& section, const QString& key, const QString& value) {
  const QString line = oneLine(key.trimmed()) + u'=' + oneLine(value);
  Range r = findSection(section);
  if (r.header < 0) {
    if (!lines_.isEmpty() && !lines_.back().trimmed().isEmpty()) lines_.append(QString());
    lines_.append(u'[' + oneLine(section.trimmed()) + u']');
    lines_.append(line);
    return;
  }
  qsizetype at = findKey(r, key);
  if (at >= 0) {
    QString kept = lines_[at].left(lines_[at].indexOf(u'=')).trimmed();  // keep the key's own spelling
    lines_[at] = kept + u'=' + oneLine(value);
  } else {
    // After the section's last non-blank line, so blank separators stay between sections.
    qsizetype insertAt = r.end;
    while (insertAt - 1 > r.header && lines_[insertAt - 1].trimmed().isEmpty()) --insertAt;
    // With the header at 0, a key at 1, a blank at 2 and the next header at 3, insertAt goes from
    // 3 to 2, and the new key lands above the blank line.
    lines_.insert(insertAt, line);
  }
}

bool IniFile::change(const std::function<bool()>& edit) {
  // Each round lost means another station stored a change meanwhile; a bound,
  // only so that a store answering nonsense cannot hold the program here.
  for (int round = 0; round < 200; ++round) {
    // Saving after a failed read would replace contents that nobody has seen with the edit alone.
    if (!readable_) return false;
    // An edit that returns false found nothing to do, which counts as success without a write.
    if (!edit()) return true;
    switch (save()) {
      case Saved::Ok: return true;
      case Saved::Failed: return false;
      // Reloading discards the edited lines and brings the newer version number. The edit then
      // runs again, so it must look up its positions each time and not remember them from an
      // earlier round.
      case Saved::Changed: reload(); break;
    }
  }
  return false;
}

bool IniFile::setValue(const QString& section, const QString& key, const QString& value) {
  if (section.trimmed().isEmpty() || key.trimmed().isEmpty()) return false;
  return change([&] {
    put(section, key, value);
    return true;
  });
}

// All names are checked before the first put, and a single save stores the whole list, so a bad
// entry leaves everything untouched.
bool IniFile::setValues(const QList<Valor>& values) {
  for (const Valor& v : values)
    if (v.section.trimmed().isEmpty() || v.key.trimmed().isEmpty()) return false;
  return change([&] {
    for (const Valor& v : values) put(v.section, v.key, v.value);
    return true;
  });
}

bool IniFile::removeKey(const QString& section, const QString& key) {
  return change([&] {
    qsizetype at = findKey(findSection(section), key);
    if (at < 0) return false;
    lines_.removeAt(at);
    return true;
  });
}

bool IniFile::removeSection(const QString& section) {
  return change([&] {
    Range r = findSection(section);
    if (r.header < 0) return false;
    // Everything up to the next header goes, including comments and the blank lines that separated
    // the two.
    lines_.remove(r.header, r.end - r.header);
    return true;
  });
}

QStringList IniFile::sections() const {
  QStringList out;
  for (const QString& line : lines_) {
    // A name that appears again in another case is listed once, in its first spelling.
    auto name = sectionName(line);
    if (name && !out.contains(name->toString(), Qt::CaseInsensitive)) out.append(name->toString());
  }
  return out;
}

QStringList IniFile::keys(const QString& section) const {
  QStringList out;
  Range r = findSection(section);
  if (r.header < 0) return out;
  for (qsizetype i = r.header + 1; i < r.end; ++i) {
    auto name = keyName(lines_[i]);
    if (name && !name->isEmpty() && !out.contains(name->toString(), Qt::CaseInsensitive))
      out.append(name->toString());
  }
  return out;
}

// Longer than any path or name the program keeps in a settings file.
constexpr qsizetype kLineaMaxima = 4096;

// A tab is allowed, other control characters are not. U+FFFD is the replacement character, the
// trace of text lost in an earlier conversion. A line of exactly 4096 characters still passes.
bool IniFile::isDamaged(const QString& line) const {
  if (line.size() > kLineaMaxima) return true;
  for (QChar c : line) {
    const char16_t u = c.unicode();
    if ((u < 0x20 && u != u'\t') || (u >= 0x7F && u < 0xA0) || u == 0xFFFD) return true;
  }
  return false;
}

QStringList IniFile::damaged() const {
  QStringList out;
  QString section;
  for (qsizetype i = 0; i < lines_.size(); ++i) {
    const QString& line = lines_[i];
    if (!isDamaged(line)) {
      // Only sound headers move the section on, so keys below a damaged header are listed under
      // the section before it.
      if (auto name = sectionName(line)) section = name->toString();
      continue;
    }
    // The key, when what stands before '=' is a plain name.
    const auto key = keyName(line);
    // The name goes into a message, so it must be short and free of damage itself; otherwise the
    // line number, counted from 1, stands in for it.
    const bool named = key && !key->isEmpty() && key->size() <= 64 && !isDamaged(key->toString());
    QString what = named ? (section.isEmpty() ? QString() : u'[' + section + QStringLiteral("] ")) + key->toString()
                         : QStringLiteral("línea %1").arg(i + 1);
    if (!out.contains(what)) out << what;
  }
  return out;
}

// The copy is made before anything is removed, and without a copy the file is not touched. Returns
// the copy's path, or an empty string on failure.
QString IniFile::keepDamagedAndClean() {
  if (!readable_) return {};
  const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  const QString base = path_ + QStringLiteral(".danado-") + stamp;
  QString copy;
  if (shared_.isEmpty()) {
    copy = base;
    // A second copy within the same second gets the suffix -2, then -3, until a name is free.
    for (int n = 2; QFileInfo::exists(copy); ++n) copy = path_ + QStringLiteral(".danado-%1-%2").arg(stamp).arg(n);
    if (!QFile::copy(path_, copy)) return {};
  } else {
    // Kept on the server beside it, as every station would find it.
    SharedIniFiles* f = sharedFiles();
    // Starting as Changed lets the loop begin. With no store set it never runs, rc stays Changed
    // and the function gives up below.
    auto rc = SharedIniFiles::Written::Changed;
    long long now = 0;
    for (int n = 1; f && rc == SharedIniFiles::Written::Changed && n < 100; ++n) {
      copy = n == 1 ? base : path_ + QStringLiteral(".danado-%1-%2").arg(stamp).arg(n);
      // Version 0 says that no such file is expected; a Changed answer means trying the next
      // suffix.
      rc = f->write(QFileInfo(copy).fileName().toLower(), raw_, 0, now);
    }
    if (rc != SharedIniFiles::Written::Ok) return {};
  }
  const QStringList before = lines_;
  if (!change([this] {
        lines_.removeIf([this](const QString& line) { return isDamaged(line); });
        return true;
      })) {
    // Memory goes back to what it held before, so the damaged lines are still reported if the
    // clean file could not be stored.
    lines_ = before;
    if (shared_.isEmpty()) QFile::remove(copy);
    return {};
  }
  return copy;
}

QString IniFile::text() const {
  QString text;
  for (const QString& line : std::as_const(lines_)) text += line + eol_;
  return text;
}

IniFile::Saved IniFile::save() {
  const QByteArray bytes = text().toUtf8();
  if (!shared_.isEmpty()) {
    SharedIniFiles* f = sharedFiles();
    long long now = 0;
    // The version sent is the one that was read, which lets the store answer Changed when another
    // station has written since. On success the new number is kept for the next save.
    switch (f ? f->write(shared_, bytes, version_, now) : SharedIniFiles::Written::Failed) {
      case SharedIniFiles::Written::Ok: version_ = now; return Saved::Ok;
      case SharedIniFiles::Written::Changed: return Saved::Changed;
      case SharedIniFiles::Written::Failed: return Saved::Failed;
    }
    return Saved::Failed;
  }
  QSaveFile file(path_);
  // Without the fallback, a folder that allows no temporary file makes the save fail instead of
  // overwriting the real file in place.
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly)) return Saved::Failed;
  // The result needs no test here: after a write error, commit fails.
  file.write(bytes);
  return file.commit() ? Saved::Ok : Saved::Failed;
}

QString resolveIniPath(const QString& file) {
  QString name = file.trimmed();
  name.replace(u'\\', u'/');
  if (name.isEmpty()) name = QStringLiteral("WIN.INI");
  QFileInfo info(name);
  // A bare name belongs to the profile folder; one with a slash keeps its own folder, taken from
  // the current directory if relative.
  QDir dir = name.contains(u'/') ? info.absoluteDir() : QDir(profileFolder());
  const QString base = info.fileName();
  // The exact name comes first. Only then is the folder searched without regard to case, so
  // "Win.ini" on disk serves for "WIN.INI". With no match the name is returned as given, ready to
  // be created.
  if (!dir.exists(base)) {
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& entry : entries)
      if (same(entry, base)) return dir.absoluteFilePath(entry);
  }
  return dir.absoluteFilePath(base);
}

// Returns true whenever damage was found, even if the file could not be repaired; the message
// tells the two cases apart.
bool checkDamagedIni(const QString& path) {
  IniFile ini(path);
  const QStringList damaged = ini.damaged();
  if (damaged.isEmpty()) return false;
  constexpr int kNombrados = 10;
  QString what = damaged.mid(0, kNombrados).join(QStringLiteral(", "));
  // With 13 damaged entries, ten are named and the text ends in "y 3 más".
  if (damaged.size() > kNombrados) what += QStringLiteral(" y %1 más").arg(damaged.size() - kNombrados);
  const QString name = QFileInfo(path).fileName();
  const QString copy = ini.keepDamagedAndClean();
  const QString text =
      copy.isEmpty()
          ? QStringLiteral("El archivo de configuración \"%1\" está dañado: no se pudo leer %2.|"
                           "Tampoco se pudo guardar una copia ni escribirlo de nuevo; revise la carpeta \"%3\".")
                .arg(name, what, QFileInfo(path).absolutePath())
          : QStringLiteral("El archivo de configuración \"%1\" estaba dañado: no se pudo leer %2.|"
                           "Se guardó tal como estaba en \"%3\" y se escribió de nuevo sin eso; "
                           "esos valores toman su valor inicial: revíselos.")
                .arg(name, what, QFileInfo(copy).fileName());
  Message(text, QStringLiteral("Archivo de configuración dañado"), Icon::Exclamation, Button::Ok);
  return true;
}

QString getIni(const QString& section, const QString& key, const QString& defaultValue, const QString& file) {
  // The file is read anew on each call, so changes by others are seen, at the price of a full read
  // for every key.
  return IniFile(resolveIniPath(file)).value(section, key, defaultValue);
}

bool putIni(const QString& section, const QString& key, const QString& value, const QString& file) {
  // Each call is one read and one save; setValues stores several keys in a single save.
  return IniFile(resolveIniPath(file)).setValue(section, key, value);
}

}  // namespace talomir
