#pragma once
#include <QString>
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

namespace talomir {

// An INI file with Windows semantics: section and key names compare without case
// (the first of duplicates wins), lines the program does not touch (other
// sections, keys, comments, blank lines) stay as they are, values lose the blanks
// around them and one pair of enclosing quotes. Every change is written at once
// through a temporary file renamed over the old one, so an abrupt end leaves
// either the old or the new file, never half of one. Files are written in UTF-8;
// a file that is not valid UTF-8 is read as Windows-1252.
//
// While the store is on a server, the data folder's settings files live in its
// database, shared by every station (store::sharedFileName). A change is then made
// from the version the file was read at: when another station changed it first,
// the file is read again and the same change made over what that station wrote,
// so neither change is lost.
class IniFile {
 public:
  // `path` is used as it stands (see resolveIniPath). A missing file reads empty.
  explicit IniFile(QString path);

  const QString& path() const { return path_; }
  // Whether there is such a file (on the server, for a shared one).
  bool exists() const;
  bool shared() const { return !shared_.isEmpty(); }
  // Reads the file again; false (and empty content) when it exists but cannot be read.
  bool reload();

  std::optional<QString> value(const QString& section, const QString& key) const;
  QString value(const QString& section, const QString& key, const QString& defaultValue) const;
  // Line breaks in `value` become blanks: they would break the file.
  [[nodiscard]] bool setValue(const QString& section, const QString& key, const QString& value);
  [[nodiscard]] bool removeKey(const QString& section, const QString& key);
  [[nodiscard]] bool removeSection(const QString& section);
  // Several values in one change: all of them are stored, or none.
  struct Valor {
    QString section, key, value;
  };
  [[nodiscard]] bool setValues(const QList<Valor>& values);
  QStringList sections() const;
  QStringList keys(const QString& section) const;

  // Lines no settings file holds (bytes of another kind of file, a line far longer
  // than any setting), named "[Section] Key" where that much can be read, else by
  // their line number. Empty for a sound file.
  QStringList damaged() const;
  // Keeps the file as it is beside it, "<name>.danado-<date-time>", and writes it
  // again without the damaged lines. Answers the kept copy's path; empty when the
  // copy or the new file could not be written (then the file stays as it was).
  [[nodiscard]] QString keepDamagedAndClean();

 private:
  struct Range { qsizetype header = -1, end = -1; };
  Range findSection(const QString& section) const;
  qsizetype findKey(const Range& range, const QString& key) const;
  void put(const QString& section, const QString& key, const QString& value);
  enum class Saved { Ok, Changed, Failed };
  Saved save();
  // Applies `edit` (false: nothing to store) and stores the result, again over
  // another station's change when that came first.
  bool change(const std::function<bool()>& edit);
  QString text() const;
  bool isDamaged(const QString& line) const;

  QString path_;
  QStringList lines_;
  QString eol_ = QStringLiteral("\n");
  bool readable_ = true;
  QByteArray raw_;         // the bytes as last read
  QString shared_;         // its name on the server, when shared
  long long version_ = 0;  // of the shared file as read; 0 when it is not there
};

// Where the settings files the stations share are kept while the store is on a
// server; the store sets it (store::useServer). Without one every file is the
// file on the disk.
class SharedIniFiles {
 public:
  virtual ~SharedIniFiles() = default;
  virtual QString nameOf(const QString& path) const = 0;  // empty: not shared
  // false when it cannot be read; `version` 0 when there is no such file.
  virtual bool read(const QString& name, QByteArray& content, long long& version) = 0;
  enum class Written { Ok, Changed, Failed };
  // Stored only over `version` (0: still no such file); Changed when another
  // station stored first.
  virtual Written write(const QString& name, const QByteArray& content, long long version, long long& now) = 0;
};
void setSharedIniFiles(SharedIniFiles* files);

// The file an INI name stands for, as the runtime resolves it: empty is the system
// profile WIN.INI; a bare name lies in the profile folder; a name with a folder is
// used as it is, with '\' taken as a folder separator. The last part matches an
// existing file of the folder without regard to case ("win.ini" finds WIN.INI).
QString resolveIniPath(const QString& file);

// At start, before a settings file is read: a damaged one is kept beside, written
// again without what could not be read (those settings take their defaults), and
// the user is told once which file and which settings. True when it was damaged.
bool checkDamagedIni(const QString& path);

// The runtime's GETINI / PUTINI over resolveIniPath(file).
QString getIni(const QString& section, const QString& key, const QString& defaultValue = {},
               const QString& file = {});
[[nodiscard]] bool putIni(const QString& section, const QString& key, const QString& value, const QString& file = {});

}  // namespace talomir
