// Any bytes as an INI file: read without a crash, and every value read survives a
// write of another key (the file is rewritten) unchanged.
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "platform/settings/IniFile.h"

using namespace talomir;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("fuzz.ini"));
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return 0;
    f.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  IniFile ini(path);
  QList<std::pair<std::pair<QString, QString>, QString>> before;
  for (const QString& s : ini.sections())
    for (const QString& k : ini.keys(s)) before.append({{s, k}, ini.value(s, k, {})});
  ini.setValue(QStringLiteral("Control"), QStringLiteral("Contador"), QStringLiteral("7"));
  IniFile again(path);
  for (const auto& [where, value] : before) {
    if (where.first.compare(QStringLiteral("Control"), Qt::CaseInsensitive) == 0 &&
        where.second.compare(QStringLiteral("Contador"), Qt::CaseInsensitive) == 0)
      continue;
    if (again.value(where.first, where.second, {}) != value) std::abort();
  }
  if (again.value(QStringLiteral("Control"), QStringLiteral("Contador"), {}) != QStringLiteral("7")) std::abort();
  return 0;
}
