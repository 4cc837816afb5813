#pragma once
#include <QAbstractTableModel>
#include <QFont>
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

class QAbstractButton;
class QCheckBox;
class QPushButton;
class QComboBox;
class QKeyEvent;
class QScrollBar;
class QTabBar;
class QTabWidget;
class QTableView;

namespace talomir {

class TableManager;
class BrowseModel;
class QueryByExample;
class Thread;

// One column of a browse list: a field of the view ("MAR:Descripcion", also of a
// joined table) or a computed text, shown through a picture.
struct BrowseColumn {
  QString title;
  QString field;    // empty for a computed column
  QString picture;  // "@n6", "@s80", "N$(15.3)" (the '@' is optional)
  int width = 0;    // characters; 0: the picture's width
  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
  std::function<QString(const ViewRow&)> compute;
  bool icon = false;  // flag column shown as a tick box (0 empty, 1 ticked)
  QString tip;
  int table = -1;  // 0 the primary table, 1.. the joins in order
  int fieldIndex = -1;
  // The picture with its '@', as the search and the export name it.
  QString fullPicture() const { return picture.startsWith(u'@') ? picture : u'@' + picture; }
};

// Colours are Windows values 0x00BBGGRR; -1 keeps the list's default.
enum BrowseColour { TextColour = 0, BackColour = 1, SelectedTextColour = 2, SelectedBackColour = 3 };
QColor colourFromBgr(long bgr);

struct BrowseCell {
  QString text;
  int icon = -1;  // tick-box columns: 1 empty box, 2 ticked box
  std::array<long, 4> colours{-1, -1, -1, -1};
};

// A loaded row: the view row it came from and its cells as shown.
struct BrowseRow {
  ViewRow row;
  std::vector<BrowseCell> cells;
  explicit BrowseRow(ViewRow r) : row(std::move(r)) {}
};

// The browse list: reads its ViewReader one page at a time through the key of the
// current sort order, so opening or paging costs about one page whatever the size
// of the table; keeps the highlighted row across refreshes; locates by typing.
class ListBrowser : public QWidget {
  Q_OBJECT

 public:
  enum class Locator { None, TypeAhead, FirstLetter };

  // `primary` must stay open while the browse reads (the window opens it).
  explicit ListBrowser(TableManager& primary, QWidget* parent = nullptr);
  ~ListBrowser() override;

  // ---- set-up
  // Left join: `table`'s key `key` ("RUB:RUB01") takes the primary fields, in order.
  void addJoin(TableManager& table, const QString& key, const QStringList& primaryFields);
  int addColumn(const QString& title, const QString& field, const QString& picture, int width = 0,
                Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
  int addComputedColumn(const QString& title, std::function<QString(const ViewRow&)> compute,
                        const QString& picture, int width = 0);
  void setIconColumn(int column, bool on = true);
  // Each column starts as wide as its picture (long texts cut to a few dozen
  // characters) and never narrower than its title; the stretch column (the widest
  // text column unless set) takes the width the list has to spare. The user may
  // resize any column; columnWidths() and setColumnWidths() keep them ("80,240,...").
  // Widths kept at a smaller font come back no narrower than the title, and a
  // number, date or time column no narrower than its picture, at today's font.
  void setStretchColumn(int column);
  int stretchColumn() const;
  int naturalWidth(int column) const;
  // What the shown columns take side by side with the stretch column at its
  // natural width: the list shows them all when its rows are this wide.
  int columnsWidth() const;
  QString columnWidths() const;
  void setColumnWidths(const QString& widths);
  void setColumnTip(int column, const QString& tip);
  // The row code (an override of LoadRowFromRecord, computed columns) reads of the
  // primary table only the columns' fields and `alsoRead` ("ART:Cod_Iva"): pages then
  // read no more than those and the keys. Without it every row is read whole.
  void readOnlyShownFields(const QStringList& alsoRead = {});
  // A sort order: a key of the primary table ("MAR:MAR02"), read forwards or
  // reversed, with its locator on a field of the key's first component and the
  // control that echoes the typed text (a QLineEdit or QLabel; may be null).
  int addSortOrder(const QString& key, bool reversed = false, Locator locator = Locator::None,
                   const QString& locatorField = {}, QWidget* locatorDisplay = nullptr);
  // The control whose current index chooses the sort order (index i: order i).
  void setSortSelector(QTabWidget* tabs);
  void setSortSelector(QTabBar* tabs);
  void setSortSelector(QComboBox* combo);
  void setPageSize(int rows);  // fixed number of rows per page (default: as many as fit)
  int pageSize() const { return pageSize_; }

  // ---- filters and range (re-read with refresh() or ApplyFilter())
  // An expression filter ("MAR:Inactivo = 0") under an id; empty text removes the
  // id. False (filters unchanged) when the expression does not compile.
  bool setFilter(const QString& id, const QString& expression, QString* errorText = nullptr);
  void setFilterFunction(const QString& id, ViewReader::Filter filter);
  void removeFilter(const QString& id);
  // The expression filters as they apply, joined with AND ("" when none).
  QString filterExpression() const;
  QString filter(const QString& id) const;
  // A variable filters may name ("Tipo_Producto").
  void bindVariable(const QString& name, std::function<Value()> value);
  void setRange(const Record& values, int components);
  void clearRange();
  // Re-reads the list with the filters now set, keeping the highlighted row.
  void ApplyFilter() { refresh(); }

  // ---- sort order
  // The order the selector chooses (override: tabs that map differently).
  virtual int chooseSortOrder() const;
  // Re-orders by chooseSortOrder(); with `force`, re-reads even when unchanged.
  virtual void ApplyCurrentSortOrder(bool force = false);
  int currentSortOrder() const { return order_; }
  QString locatorText() const { return locatorText_; }

  // ---- reading and navigation
  void home();
  void end();
  void pageDown();
  void pageUp();
  void lineDown();
  void lineUp();
  // Re-reads the page around the highlighted row (it stays highlighted when it
  // still belongs to the view; otherwise the row now in its place).
  void refresh();
  // Highlights the row at `position` (its record position), reading the page around it.
  bool selectRecord(long long position);
  // Highlights the row with the buffer's values (after an insert or change).
  void resetFromRecord(const Record& record);
  // Locates by the current order's locator field (what typing does).
  void locate(const QString& text);
  void selectRow(int index);  // within the page

  int rowCount() const { return int(rows_.size()); }
  int currentIndex() const { return current_; }
  const BrowseRow* currentRow() const;
  const std::vector<BrowseRow>& pageRows() const { return rows_; }
  // Reads the highlighted row again into the primary table's buffer (and the
  // joined rows into theirs); false when there is none or it is gone.
  bool loadCurrentIntoBuffers();

  // Every row of the view in the current order with the filters, formatted as the
  // list shows it; `fn` returns false to stop. Does not move the highlight.
  // End when every row was given, Row when `fn` stopped, Failed when a read failed
  // part way (the damaged file is reported): the rows given are then not the view.
  [[nodiscard]] Step forEachRow(const std::function<bool(const BrowseRow&)>& fn);
  const std::vector<BrowseColumn>& columns() const { return columns_; }
  // "Title|picture|field|" for every column with a field (the search's field list),
  // and for each computed column `computedNames` names (title -> name).
  QString columnList(const QHash<QString, QString>& computedNames = {}) const;
  // The column titled `title`, or -1.
  int columnOf(const QString& title) const;

  QTableView* list() const { return view_; }
  ViewReader& view() { return *reader_; }
  TableManager& primary() { return *primary_; }

  // ---- overridable steps
  // Fills the cells of a loaded row; overrides set colours and icons after the base.
  virtual void LoadRowFromRecord(const ViewRow& row, BrowseRow& out);
  // Keys pressed on the list; true when used. Base: navigation and the locator.
  virtual bool HandleKey(QKeyEvent* event);

 signals:
  void currentChanged();
  void activated();  // double click on a row
  void contextMenuRequested(const QPoint& globalPos);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class BrowseModel;
  struct SortOrder {
    int key = 0;
    bool reversed = false;
    Locator locator = Locator::None;
    int locatorField = -1;
    QPointer<QWidget> display;
  };
  struct NamedFilter {
    QString id;
    QString source;
    std::shared_ptr<Expr> expr;
  };
  class RowResolver;

  void resolveColumn(BrowseColumn& c);
  // The column shown at the end of the list, sized with the others.
  int appendColumn(BrowseColumn c);
  void updateColumnsRead();
  // Whether rows lie before the page's first row and after its last, where the
  // read that gave the page already tells (an extra row asked for); unknown ones
  // are asked of the view when the thumb is placed.
  struct Edges {
    std::optional<bool> before, after;
  };
  void showRows(std::vector<ViewRow> rows, int current, Edges edges = {});
  // Reads up to `n` rows after/before `row` (or from the start/end), plus one to
  // learn whether the view goes on that way; `more` says so.
  std::vector<ViewRow> readAfter(const ViewRow* row, int n, bool& more);
  std::vector<ViewRow> readBefore(const ViewRow* row, int n, bool& more);
  void around(const ViewRow& anchor, int slot, bool anchorWanted);
  void setLocatorText(const QString& text);
  void scrollAction(int action);
  void autoPageSize();
  void sizeColumns();
  bool sizeNewColumn();
  void rememberSizes();
  void fitStretchColumn();
  int titleWidth(int column) const;
  std::optional<Value> nameValue(const ViewRow* row, QStringView name) const;

  TableManager* primary_;
  std::unique_ptr<ViewReader> reader_;
  std::vector<TableManager*> joins_;
  std::vector<BrowseColumn> columns_;
  std::optional<QStringList> alsoRead_;
  std::vector<SortOrder> orders_;
  int order_ = -1;
  std::vector<NamedFilter> filters_;
  QHash<QString, std::function<Value()>> variables_;
  std::vector<BrowseRow> rows_;
  int current_ = -1;
  int pageSize_ = 10;
  bool fixedPageSize_ = false;
  QString locatorText_;
  QTableView* view_ = nullptr;
  QScrollBar* scroll_ = nullptr;
  BrowseModel* model_ = nullptr;
  std::function<int()> selector_;
  int stretch_ = -1;
  // The widths, fonts and room the columns were last sized for.
  std::vector<int> sized_;
  QFont sizedFont_, sizedHeaderFont_;
  int sizedViewport_ = -1, sizedStretch_ = -1;
};

}  // namespace talomir
