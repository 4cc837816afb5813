#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include "tools/ToolWindow.h"

class QListWidget;

namespace talomir {

class Thread;

// The change history "Historial.txt", shown read-only: a marker at the start of a
// line makes it a heading or a coloured item, long lines wrap at 80 characters
// with a hanging indent. Registered as "WhatsNew".
struct FilaHistorial {
  QString text;
  int style = 0;  // 0 the list's own, 1 heading, 2..6 coloured items
  bool operator==(const FilaHistorial&) const = default;
};
// The rows of the window for the lines of the file.
QList<FilaHistorial> CargaHistorial(const QStringList& lines);

// The history the window shows: "Historial.txt" of the data folder, else the one
// installed beside the program.
QString archivoHistorial();
// Tests: the folder searched after the data folder (empty: beside the program).
void setCarpetaHistorialInstalado(const QString& folder);

// objectName of the list: LIST.
class WhatsNewWindow : public ToolWindow {
  Q_OBJECT

 public:
  explicit WhatsNewWindow(Thread& thread, QWidget* parent = nullptr);
  WindowResult Setup() override;
  QListWidget* list() const { return list_; }

 private:
  QListWidget* list_;
};

}  // namespace talomir
