#pragma once
#include <QString>
#include <QStringList>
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

// Writes a ZIP archive of the entries with its comment. The archive is built under
// a temporary name beside `path`, reopened and read through (every entry's CRC
// checked), and only then renamed over `path`; on any failure `path` is untouched
// and the temporary file is gone. *detail gets libzip's text of the failure.
int writeArchive(const QString& path, const std::vector<Entry>& entries, const QString& comment,
                 QString* detail = nullptr);

// Names of the entries of an archive (empty when it cannot be read).
QStringList entryNames(const QString& path);

}  // namespace talomir::zip
