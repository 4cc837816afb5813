// Helpers of the tools' tests: data files made through the data layer, archives
// read back with libzip.
#pragma once
#include <zip.h>

#include <QFile>
#include <QMap>
#include <QString>

#include "data/Thread.h"
#include "support/Seed.h"

namespace talomir::testing {

using seed::addBrands;

// Entry name -> contents of every entry of an archive.
inline QMap<QString, QByteArray> readArchive(const QString& path) {
  QMap<QString, QByteArray> out;
  int err = 0;
  zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
  if (!z) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, zip_uint64_t(i), 0, &st);
    QByteArray data(qsizetype(st.size), '\0');
    zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
    zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    out.insert(QString::fromUtf8(st.name), data);
  }
  zip_discard(z);
  return out;
}

inline QString archiveComment(const QString& path) {
  int err = 0;
  zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
  if (!z) return {};
  const char* c = zip_get_archive_comment(z, nullptr, 0);
  QString out = QString::fromUtf8(c ? c : "");
  zip_discard(z);
  return out;
}

}  // namespace talomir::testing
