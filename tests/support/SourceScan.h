#pragma once
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <vector>

namespace talomir::testing {

// The program's own sources (not the tests), every file under its folders (a folder
// not made yet is passed over), read once, for tests that check the
// names the code hands over as text. TALOMIR_SOURCE_DIR is set by the build.
struct SourceFile {
  QString path;  // relative to the source folder: "catalogue/ExaminarMarcas.cpp"
  QString text;
};

inline const std::vector<SourceFile>& programSources() {
  static const std::vector<SourceFile> all = [] {
    std::vector<SourceFile> out;
    const QString root = QStringLiteral(TALOMIR_SOURCE_DIR);
    for (const char* dir : {"platform", "data", "ui", "app", "rules", "catalogue", "stock", "tools"}) {
      QDirIterator it(root + u'/' + QLatin1String(dir), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                      QDirIterator::Subdirectories);
      while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly)) out.push_back({f.fileName().mid(root.size() + 1), QString::fromUtf8(f.readAll())});
      }
    }
    return out;
  }();
  return all;
}

}  // namespace talomir::testing
