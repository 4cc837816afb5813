#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace talomir::zip {

// What writing an archive answers. The numbers are those of the backup's zip
// messages (MensajeErrorZip), which name more codes than the writer returns.
enum class [[nodiscard]] Code : int {
  Ok = 0,
  Reentry = 1,
  UnexpectedEnd = 2,
  BadStructure = 3,
  NoMemory = 4,
  Internal = 5,
  ListTooLong = 6,
  BadComment = 7,
  TestFailed = 8,
  Cancelled = 9,
  TempFile = 10,
  ReadError = 11,
  NotPossible = 12,
  Empty = 13,
  WriteError = 14,
  CannotWrite = 15,
  BadParameters = 16,
  Incomplete = 17,
  CannotRead = 18,
  MediaError = 19,
  BadMultiVolume = 20,
  MultiVolumeMisuse = 21,
};

struct Entry {
  QString source;  // file on disk
  QString name;    // name inside the archive
  // `source` is an archive of one entry made by compressPart: that entry goes in
  // as it was compressed there, not compressed again.
  bool compressed = false;
};

// Compresses `source` into `part`, a new archive of one entry `name` deflated as
// writeArchive deflates: several files can be compressed at once on different
// threads and then put into one archive together. `part` is removed on failure.
[[nodiscard]] Code compressPart(const QString& source, const QString& name, const QString& part,
                                QString* detail = nullptr);

// Writes a ZIP archive of the entries with its comment, deflated at zlib's default
// level. The archive is built under a hidden temporary name beside `path` that
// carries workTag(), reopened and read through (every entry's CRC checked), and
// only then renamed over `path`; on any failure `path` is untouched and the
// temporary file is gone. *detail gets libzip's text of the failure. `progress`
// gets the fraction written (0 to 1) now and then.
[[nodiscard]] Code writeArchive(const QString& path, const std::vector<Entry>& entries, const QString& comment,
                                QString* detail = nullptr, const std::function<void(double)>& progress = {});

// Work files of a run carry this tag ("~host~pid~") in their names, so a later run
// tells the leftovers of a stopped program from the files of one still working.
QString workTag();
// True when a name carries the tag of a program of this machine that is no longer
// running (or no tag at all: written before names carried one).
bool workOfStoppedProgram(const QString& name);
// Removes the hidden partial archives that a stopped run left in `folder` (names
// starting with "." + `prefix`); returns how many.
int removeStalePartials(const QString& folder, const QString& prefix);

// Names of the entries of an archive (empty when it cannot be read).
QStringList entryNames(const QString& path);
// Writes every entry of the archive into `folder` (entries with a folder in their
// name are refused), each checked against its CRC; *names gets the names written.
[[nodiscard]] Code extractArchive(const QString& path, const QString& folder, QStringList* names, QString* detail);

}  // namespace talomir::zip

namespace talomir {
// Spanish text of a zip code (blank for Ok; a number no code names is unknown).
QString MensajeErrorZip(zip::Code code);
}  // namespace talomir
