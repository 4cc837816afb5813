#pragma once
#include "catalogue/Clasificaciones.h"

class QAction;
class QMenuBar;

namespace talomir {

// The list of a price-list browse: the "B" column shows the base-list mark.
class BrowseListasPrecios : public ListBrowser {
  Q_OBJECT

 public:
  using ListBrowser::ListBrowser;
  int baseColumn = -1;
  bool iconos = true;  // false: the "B" column has no icon (the second view's browse)
  void LoadRowFromRecord(const ViewRow& row, BrowseRow& out) override;
};

// The browse of ListasPrecios, each list with the list it derives from. Parameter
// "D": only direct lists (the lookups of the settings window and the recalculation).
class ExaminarListasPrecios : public ClasificacionBrowse {
  Q_OBJECT

 public:
  ExaminarListasPrecios(Thread& thread, const QString& parametro = QStringLiteral(" "), QWidget* parent = nullptr);

  WindowResult Setup() override;
  WindowResult Cleanup() override;
  WindowResult HandleAccepted(QWidget* control) override;
  void RefreshWindow() override;

  QAction* margenAction() const { return margen_; }

 private:
  void filtrar(bool reread);
  void listadoMargenes();

  QString parametro_;
  QMenuBar* menu_ = nullptr;
  QAction* margen_ = nullptr;
  bool copiaOpen_ = false;
};

}  // namespace talomir
