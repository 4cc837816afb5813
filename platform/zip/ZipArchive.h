#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace talomir::zip {

// Result codes are those of the backup's zip messages (MensajeErrorZip): 0 written.
namespace Code {
constexpr int Ok = 0, BadStructure = 3, NoMemory = 4, Internal = 5, TestFailed = 8, TempFile = 10,
              ReadError = 11, WriteError = 14, CannotWrite = 15, BadParameters = 16, CannotRead = 18;
}

struct Entry {
  QString source;  // file on disk
  QString name;    // name inside the archive
};

// Writes a ZIP archive of the entries with its comment, deflated at zlib's default
// level. The archive is built under a hidden temporary name beside `path` that
// carries workTag(), reopened and read through (every entry's CRC checked), and
// only then renamed over `path`; on any failure `path` is untouched and the
// temporary file is gone. *detail gets libzip's text of the failure. `progress`
// gets the fraction written (0 to 1) now and then.
int writeArchive(const QString& path, const std::vector<Entry>& entries, const QString& comment,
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

}  // namespace talomir::zip

namespace talomir {
// Spanish text of a result code of the zip messages (blank for 0).
QString MensajeErrorZip(int code);
}  // namespace talomir
