#pragma once
#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include "platform/tables/Expression.h"
#include "platform/tables/ViewReader.h"
#include "platform/windows/PopupMenu.h"
#include "platform/windows/WindowController.h"
#include "platform/windows/ListBrowser.h"
#include "ui/BrowseFeatures.h"

class QLabel;

namespace talomir {

class Thread;
class QueryByExample;
class BrowseSearch;

// The browse window: a WindowController holding a ListBrowser over the primary
// table of the Thread, the standard buttons and the browse protocol. A concrete
// browse sets its caption, columns, sort orders and update form, then calls
// standardLayout() (or places the controls itself).
// Key of a browse's section in the settings store holding its column widths.
inline constexpr const char* kColumnWidthsKey = "columnas";

class BrowseWindow : public WindowController {
  Q_OBJECT

 public:
  BrowseWindow(Thread& thread, const QString& procedureName, const QString& table, QWidget* parent = nullptr);
  // With a list of its own (a ListBrowser subclass, not yet parented): the plain
  // list is then never built.
  BrowseWindow(Thread& thread, const QString& procedureName, const QString& table, ListBrowser* list,
               QWidget* parent = nullptr);
  ~BrowseWindow() override;

  Thread& thread() { return *thread_; }
  const QString& procedureName() const { return procedure_; }
  ListBrowser* browser() const { return browser_; }
  // A ListBrowser subclass in place of the one it has (before any set-up of it).
  void setBrowser(ListBrowser* browser);

  // Standard buttons (objectNames INSERT, CHANGE, DELETE, SELECT, CLOSE; created
  // on first use: QUERY, VIEW, COPIAR).
  QPushButton* insertButton() const { return insert_; }
  QPushButton* changeButton() const { return change_; }
  QPushButton* deleteButton() const { return delete_; }
  QPushButton* selectButton() const { return select_; }
  QPushButton* closeButton() const { return close_; }
  QPushButton* queryButton(const QString& text = QStringLiteral("&Consulta"));
  QPushButton* viewButton();
  QPushButton* copyButton();
  QueryByExample* query() const { return query_.get(); }
  // The "Solo ... Activos" box: ticked at open, its filter under the id "Filtro_1".
  QCheckBox* activeOnlyBox(const QString& text, const QString& expression);
  QCheckBox* activeBox() const { return active_; }
  PopupMenu& popup() { return popup_; }
  // Search and export come from the features registered with the procedure's
  // name (BrowseFeatures): standardLayout() places the search hint and the
  // "E&xportar" button of a browse that has them; a browse that places its
  // controls itself places these before its set-up (null when it has none). The
  // search keys are installed by the set-up.
  QLabel* searchHint();
  QPushButton* exportButton();
  bool exportPlaced() const { return export_ != nullptr; }
  BrowseSearch* search() const { return search_; }

  void setUpdateProcedure(const QString& name) { updateProcedure_ = name; }
  void setOpenRelated(bool on) { openRelated_ = on; }
  // Editing entries in the popup menu and the list's Insert, Ctrl+Enter and Delete keys.
  void setEditViaPopup(bool on) { editViaPopup_ = on; }
  // Box above the list, the list, the editing buttons, then Select and Close.
  void standardLayout(QWidget* above = nullptr);

  // The frame's standard toolbar buttons for the active child: 3001 insert, 3002
  // change, 3003 delete, 3004 select, 3005 last page, 3006 first page, 3007 next
  // page, 3008 previous page, 3009 next row, 3010 previous row, 3011 locate (focus
  // to the list). False when the id is not the browse's.
  bool handleToolbar(int id);
  bool ToolbarApplies(int id) const override;
  bool ToolbarButton(int id) override;
  // Back at the front: the rows as stored now.
  void AlVolverAlFrente() override;
  // Another window closed and may have written the table: the rows are read
  // again as soon as no window of this thread stands over the browse.
  void MarcarDesactualizada();
  // A form of `thread` met a row another station changed and shows it as stored:
  // the browses of that thread behind it show it too, its buffers left as they are.
  static void ReleerBajoFormulario(Thread& thread);

  // Calls the update form with `request` on this Thread; the answer.
  virtual int RunUpdateProcedure(int request);
  // Applies the "Solo ... Activos" filter as the box stands and re-reads the list.
  void FiltrarSoloActivos();
  void TakeSelect();

  int Execute() override;
  WindowResult Setup() override;
  WindowResult Cleanup() override;
  WindowResult HandleAccepted(QWidget* control) override;
  void RefreshWindow() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* e) override;

 private:
  QPushButton* makeButton(const QString& name, const QString& text, const QString& tip, const QString& msg);
  void wireBrowser();
  void ReleerSiDesactualizada();

  Thread* thread_;
  QString procedure_, table_;
  ListBrowser* browser_ = nullptr;
  QPushButton *insert_ = nullptr, *change_ = nullptr, *delete_ = nullptr, *select_ = nullptr, *close_ = nullptr;
  QPushButton *query_button_ = nullptr, *view_ = nullptr, *copy_ = nullptr;
  QPushButton* export_ = nullptr;
  QLabel* searchHint_ = nullptr;
  BrowseSearch* search_ = nullptr;
  std::unique_ptr<QueryByExample> query_;
  QCheckBox* active_ = nullptr;
  QString activeExpression_;
  PopupMenu popup_;
  QString updateProcedure_;
  bool openRelated_ = false;
  bool editViaPopup_ = true;
  bool copyFlag_ = false;
  bool procedureNamed_ = false;
  bool stale_ = false;
};

}  // namespace talomir
