/*
 * Shows a database view one page at a time: a reader fetches rows around a known one, they are
 * formatted into cells, and a table model hands those cells to the list widget. Moves inside the
 * page change the current index alone; moves past its edge, searches and refreshes end in
 * showRows, which replaces the page, selects a row and places the scroll thumb. A sort order has
 * to be applied before rows are read, so the navigation methods apply one while order_ is
 * negative. Text filters are compiled here, with names resolved through nameValue, and given to
 * the reader.
 */
#include "platform/windows/ListBrowser.h"

#include <QComboBox>
#include <algorithm>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QWheelEvent>

#include "platform/runtime/Picture.h"
#include "platform/windows/Look.h"
#include "platform/tables/TableManager.h"
#include "platform/tables/ErrorReporter.h"
#include "platform/windows/QueryByExample.h"
#include "platform/tables/RecordValue.h"
#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace talomir {

// A negative number means no colour and gives an invalid QColor, which callers test for. Otherwise
// the lowest byte is red: 0x0000FF is pure red and 0xFF0000 pure blue.
QColor colourFromBgr(long bgr) {
  if (bgr < 0) return {};
  return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// ---- model and delegate ------------------------------------------------------------

class BrowseModel : public QAbstractTableModel {
 public:
  explicit BrowseModel(ListBrowser* b) : QAbstractTableModel(b), b_(b) {}
  // A valid parent is a cell, and cells of a table have no children.
  int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(b_->rows_.size()); }
  int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(b_->columns_.size()); }
  // Answers from the loaded page alone and reads no records, so painting costs no access to the
  // store.
  QVariant data(const QModelIndex& i, int role) const override {
    if (!i.isValid() || i.row() >= int(b_->rows_.size())) return {};
    const BrowseColumn& c = b_->columns_[i.column()];
    const BrowseCell& cell = b_->rows_[i.row()].cells[i.column()];
    switch (role) {
      case Qt::DisplayRole: return c.icon ? QVariant() : QVariant(cell.text);
      case Qt::CheckStateRole:
        if (!c.icon) return {};
        // LoadRowFromRecord stores 2 for a nonzero field and 1 for zero.
        return cell.icon == 2 ? Qt::Checked : Qt::Unchecked;
      case Qt::TextAlignmentRole: return QVariant::fromValue(c.alignment);
      case Qt::ForegroundRole: {
        QColor col = colourFromBgr(cell.colours[TextColour]);
        return col.isValid() ? QVariant(col) : QVariant();
      }
      case Qt::BackgroundRole: {
        QColor col = colourFromBgr(cell.colours[BackColour]);
        return col.isValid() ? QVariant(col) : QVariant();
      }
      // The next two roles carry the colours for a selected row; BrowseDelegate reads them back
      // while it prepares the cell.
      case Qt::UserRole: return QVariant::fromValue(cell.colours[SelectedTextColour]);
      case Qt::UserRole + 1: return QVariant::fromValue(cell.colours[SelectedBackColour]);
      default: return {};
    }
  }
  QVariant headerData(int s, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || s >= int(b_->columns_.size())) return {};
    if (role == Qt::DisplayRole) return b_->columns_[s].title;
    if (role == Qt::ToolTipRole && !b_->columns_[s].tip.isEmpty()) return b_->columns_[s].tip;
    return {};
  }
  Qt::ItemFlags flags(const QModelIndex& i) const override {
    return i.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }
  // A reset also clears the view's selection, which is why showRows selects the current row again
  // after it.
  void reset() {
    beginResetModel();
    endResetModel();
  }
  // One column more at the end: the list and its header take the one section, the
  // sections already there stay as they are.
  void appendColumn(std::vector<BrowseColumn>& columns, BrowseColumn c) {
    const int n = int(columns.size());
    // The begin and end calls must enclose the push_back, since columnCount answers from the same
    // vector and the view compares the counts.
    beginInsertColumns({}, n, n);
    columns.push_back(std::move(c));
    endInsertColumns();
  }

 private:
  ListBrowser* b_;
};

// Selected rows take their cells' selected colours.
class BrowseDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Works on this cell's copy of the palette, so one row's colours don't leak into another. An
  // invalid colour leaves the style's normal highlight.
  void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override {
    QStyledItemDelegate::initStyleOption(o, i);
    if (!(o->state & QStyle::State_Selected)) return;
    QColor t = colourFromBgr(i.data(Qt::UserRole).toLongLong());
    QColor b = colourFromBgr(i.data(Qt::UserRole + 1).toLongLong());
    if (t.isValid()) o->palette.setColor(QPalette::HighlightedText, t);
    if (b.isValid()) o->palette.setColor(QPalette::Highlight, b);
  }
};

// ---- names for filter expressions -------------------------------------------------------

namespace {
}  // namespace

// A name such as "PRE:Field" is sought in the primary table first, then in the joined ones. The
// first table whose prefix matches decides: an unknown field there gives no value, and the
// variables aren't tried. With a null row, as when setFilter compiles, a known field still answers
// with an empty text or a zero, so its type can be told before there is data.
std::optional<Value> ListBrowser::nameValue(const ViewRow* row, QStringView name) const {
  int colon = name.indexOf(u':');
  if (colon > 0) {
    QStringView prefix = name.left(colon), fieldName = name.mid(colon + 1);
    for (size_t t = 0; t <= joins_.size(); ++t) {
      const TableDecl& d = t == 0 ? primary_->decl() : joins_[t - 1]->decl();
      if (prefix.compare(d.prefix, Qt::CaseInsensitive) != 0) continue;
      // Table 0 is the primary and table t is joined[t - 1]. A row that carries fewer joined
      // records than there are joins counts as having no record for that table.
      const Record* rec = !row ? nullptr : (t == 0 ? &row->primary : (t - 1 < row->joined.size() ? &row->joined[t - 1] : nullptr));
      if (d.hasMemo() && fieldName.compare(d.memoName, Qt::CaseInsensitive) == 0)
        return Value::text(rec ? rec->memo() : QString());
      int f = d.fieldIndex(fieldName);
      if (f < 0) return std::nullopt;
      if (!rec) return d.fields[f].type == FieldType::String ? Value::text({}) : Value::integer(0);
      return recordValue(*rec, f);
    }
  }
  // Keys are compared one by one because variable names match without regard to case.
  for (auto it = variables_.cbegin(); it != variables_.cend(); ++it)
    if (name.compare(it.key(), Qt::CaseInsensitive) == 0) return it.value()();
  return std::nullopt;
}

// Ties the expression evaluator to one row. It holds plain pointers, so it must not outlive the
// list or the row; setFilter makes a temporary one for each test.
class ListBrowser::RowResolver : public NameResolver {
 public:
  RowResolver(const ListBrowser* b, const ViewRow* r) : b_(b), r_(r) {}
  std::optional<Value> value(QStringView name) const override { return b_->nameValue(r_, name); }

 private:
  const ListBrowser* b_;
  const ViewRow* r_;
};

// ---- set-up --------------------------------------------------------------------------------

ListBrowser::ListBrowser(TableManager& primary, QWidget* parent)
    : QWidget(parent), primary_(&primary), reader_(std::make_unique<ViewReader>(primary)) {
  view_ = new QTableView(this);
  view_->setObjectName(QStringLiteral("LIST"));
  model_ = new BrowseModel(this);
  view_->setModel(model_);
  view_->setItemDelegate(new BrowseDelegate(view_));
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The view's own bar could only span the loaded page; scroll_ stands for the whole view instead.
  view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view_->verticalHeader()->hide();
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Rows one line of text high: more of the list shows in the same height.
  view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 8);
  view_->horizontalHeader()->setStretchLastSection(false);
  view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // Tab then moves on to the next control instead of the next cell.
  view_->setTabKeyNavigation(false);
  view_->setWordWrap(false);  // one line per row: a long text ends in "..."
  // Key presses reach the view itself, while wheel and resize events reach its viewport, so both
  // need the filter.
  view_->installEventFilter(this);
  view_->viewport()->installEventFilter(this);
  scroll_ = new QScrollBar(Qt::Vertical, this);
  // The range is fixed because the rows of the view aren't counted: showRows sets the thumb to the
  // top, the middle or the bottom.
  scroll_->setRange(0, 100);
  scroll_->setPageStep(10);
  scroll_->setFocusPolicy(Qt::NoFocus);
  connect(scroll_, &QScrollBar::actionTriggered, this, &ListBrowser::scrollAction);
  // During a drag scrollAction ignores slider moves; the release calls it once more with the final
  // position.
  connect(scroll_, &QScrollBar::sliderReleased, this, [this] { scrollAction(QAbstractSlider::SliderMove); });
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  lay->addWidget(view_);
  lay->addWidget(scroll_);
  setFocusProxy(view_);
  connect(view_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
    // The row becomes current before the signal goes out, so a receiver that asks for the current
    // row gets the one clicked.
    selectRow(i.row());
    emit activated();
  });
  connect(view_, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) { selectRow(i.row()); });
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { emit contextMenuRequested(view_->viewport()->mapToGlobal(p)); });
}

// The list goes first, while this is still a ListBrowser: the event filters on
// it ask for list() as it is destroyed.
ListBrowser::~ListBrowser() {
  delete view_;
  view_ = nullptr;
}

// A column may show its table's memo, which is no field of the record.
constexpr int kMemoColumn = -2;

// Joined tables are numbered from 1 in the order they are added, and the reader must get them in
// the same order, since joined[t - 1] is matched with joins_[t - 1]. Call this before addColumn
// for the table's fields, because addColumn insists that a name resolves at once.
void ListBrowser::addJoin(TableManager& table, const QString& key, const QStringList& primaryFields) {
  std::vector<int> fields;
  for (const QString& f : primaryFields) fields.push_back(primary_->decl().fieldIndex(f));
  reader_->addJoin(table, table.decl().keyIndex(key), std::move(fields));
  joins_.push_back(&table);
  for (BrowseColumn& c : columns_) resolveColumn(c);
  updateColumnsRead();
}

// Narrows what is read from the primary table to the shown fields plus those named here. Fields
// that a computed column's function uses must be named, as nothing about the function tells which
// they are.
void ListBrowser::readOnlyShownFields(const QStringList& alsoRead) {
  alsoRead_ = alsoRead;
  updateColumnsRead();
}

void ListBrowser::updateColumnsRead() {
  // Until readOnlyShownFields has been called there is no list of extra fields, and the reader's
  // column choice is left alone.
  if (!alsoRead_) return;
  ViewReader::Columns read;
  for (const QString& name : *alsoRead_) read.fields.push_back(primary_->decl().requireField(name));
  for (const BrowseColumn& c : columns_) {
    // Joined tables aren't narrowed; the column set concerns the primary table.
    if (c.table != 0) continue;
    if (c.fieldIndex == kMemoColumn) read.memo = true;
    else if (c.fieldIndex >= 0) read.fields.push_back(c.fieldIndex);
  }
  reader_->setColumns(std::move(read));
}

// Leaves table at 0 for the primary, t for joins_[t - 1] or -1 when no prefix matches, and
// fieldIndex at a field, kMemoColumn or -1. Both start at -1 so that a second call, after another
// join, doesn't keep an old answer.
void ListBrowser::resolveColumn(BrowseColumn& c) {
  c.table = -1;
  c.fieldIndex = -1;
  if (c.field.isEmpty()) return;
  int colon = c.field.indexOf(u':');
  // A name without a prefix belongs to the primary table.
  QString prefix = colon > 0 ? c.field.left(colon) : primary_->decl().prefix;
  for (size_t t = 0; t <= joins_.size(); ++t) {
    const TableDecl& d = t == 0 ? primary_->decl() : joins_[t - 1]->decl();
    if (prefix.compare(d.prefix, Qt::CaseInsensitive) == 0) {
      c.table = int(t);
      c.fieldIndex = d.fieldIndex(c.field);
      // A field of the same name wins over the memo. Without a colon, colon is -1, so mid(0)
      // compares the whole name.
      if (c.fieldIndex < 0 && d.hasMemo() && c.field.mid(colon + 1).compare(d.memoName, Qt::CaseInsensitive) == 0)
        c.fieldIndex = kMemoColumn;
      return;
    }
  }
}

int ListBrowser::addColumn(const QString& title, const QString& field, const QString& picture, int width,
                           Qt::Alignment alignment) {
  BrowseColumn c;
  c.title = title;
  c.field = field;
  c.picture = picture;
  // Widths are in characters here and become pixels in naturalWidth. Zero or less takes the width
  // from the picture.
  c.width = width > 0 ? width : pictureWidth(picture);
  c.alignment = alignment;
  resolveColumn(c);
  // A name no table of the list declares ends the program, naming it.
  if (c.fieldIndex == -1) (c.table > 0 ? joins_[c.table - 1]->decl() : primary_->decl()).requireField(field);
  const int added = appendColumn(std::move(c));
  // Runs after the column is stored, as it collects the fields from columns_.
  updateColumnsRead();
  return added;
}

// The function runs once for each row loaded, and its text is shown as returned: the picture helps
// to size the column but doesn't format the text.
int ListBrowser::addComputedColumn(const QString& title, std::function<QString(const ViewRow&)> compute,
                                   const QString& picture, int width) {
  BrowseColumn c;
  c.title = title;
  c.picture = picture;
  c.width = width > 0 ? width : pictureWidth(picture);
  c.compute = std::move(compute);
  return appendColumn(std::move(c));
}

int ListBrowser::appendColumn(BrowseColumn c) {
  {
    // A hidden list places its header and scroll bars as it is shown; placing
    // them at every column added costs more than the rest of the column.
    const QSignalBlocker quiet(view_->isVisible() ? nullptr : view_->horizontalHeader());
    model_->appendColumn(columns_, std::move(c));
  }
  // The quick path measures the new column alone; when it declines, all columns are measured
  // again.
  if (!sizeNewColumn()) sizeColumns();
  return int(columns_.size()) - 1;
}

// While a hidden list is being declared, the columns before the new one keep the
// widths the last sizing gave them: only the new column is measured (and the one
// that stretched, when the new one takes that over). Measuring every column at
// every column added grows with the square of the columns. Anything that moved a
// width since, or a font changed, sizes them all again.
bool ListBrowser::sizeNewColumn() {
  QHeaderView* header = view_->horizontalHeader();
  // Both the index of the new column and the number of columns before it; the remembered sizes
  // must cover exactly those n.
  const int n = int(columns_.size()) - 1;
  const bool same = !view_->isVisible() && n > 0 && n < header->count() && int(sized_.size()) == n &&
                    sizedFont_ == view_->font() && sizedHeaderFont_ == header->font() &&
                    sizedViewport_ == view_->viewport()->width();
  if (!same) return false;
  for (int i = 0; i < n; ++i)
    if (header->sectionSize(i) != sized_[i]) return false;
  // For example, column 0 stretches and a wider text column 1 arrives: column 1 now stretches, so
  // column 0 must shrink from its 30-character allowance and spare room to the 20-character limit.
  const int before = sizedStretch_;
  header->resizeSection(n, naturalWidth(n));
  if (before >= 0 && before != stretchColumn()) header->resizeSection(before, naturalWidth(before));
  fitStretchColumn();
  rememberSizes();
  return true;
}

// Takes the snapshot that sizeNewColumn compares with, so it has to run after the stretch column
// is fitted; taken earlier, the widths would differ and the quick path would never apply.
void ListBrowser::rememberSizes() {
  QHeaderView* header = view_->horizontalHeader();
  sized_.clear();
  for (int i = 0; i < int(columns_.size()) && i < header->count(); ++i) sized_.push_back(header->sectionSize(i));
  sizedFont_ = view_->font();
  sizedHeaderFont_ = header->font();
  sizedViewport_ = view_->viewport()->width();
  sizedStretch_ = stretchColumn();
}

// The column must be an index returned by one of the add methods; it isn't checked. All widths are
// redone because an icon column can't be the automatic stretch column, so another may take over.
void ListBrowser::setIconColumn(int column, bool on) {
  columns_[column].icon = on;
  columns_[column].alignment = Qt::AlignCenter;
  sizeColumns();
}

void ListBrowser::setColumnTip(int column, const QString& tip) { columns_[column].tip = tip; }

// ---- column widths ------------------------------------------------------------------------

namespace {
// Long texts are cut to these many characters at first; the user widens them.
constexpr int kTextColumnChars = 20;
// The stretch column gets a larger limit, so it stays readable when the others leave no spare
// room.
constexpr int kStretchColumnChars = 30;
}  // namespace

// A column chosen by setStretchColumn wins, even when hidden. Otherwise the widest visible text
// column does, and the first one on a tie: text widths 10, 40 and 40 give column 1. Without any
// text column the result is -1 and nothing stretches.
int ListBrowser::stretchColumn() const {
  if (stretch_ >= 0 && stretch_ < int(columns_.size())) return stretch_;
  // The widest text column shown: the description of most lists (a hidden memo
  // column would take the room and leave the subject cut).
  int best = -1;
  for (int i = 0; i < int(columns_.size()); ++i) {
    const BrowseColumn& c = columns_[i];
    if (c.icon || pictureKind(c.picture) != PictureKind::String || view_->isColumnHidden(i)) continue;
    if (best < 0 || c.width > columns_[best].width) best = i;
  }
  return best;
}

void ListBrowser::setStretchColumn(int column) {
  stretch_ = column;
  sizeColumns();
}

// Serves as the floor for restored text columns too: a kept width may cut the contents but not the
// title.
int ListBrowser::titleWidth(int column) const {
  QHeaderView* header = view_->horizontalHeader();
  const int margin = view_->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  QFont titleFont = header->font();
  titleFont.setBold(true);  // the current row's titles are drawn bold
  return textAdvance(header, titleFont, columns_[column].title) + 2 * margin + 4;
}

// The largest of title, contents and the header's minimum. Text and computed columns are limited
// to 20 characters, or 30 when stretching, while numbers and dates keep their full width because a
// cut number misleads. A text column declared 50 wide is thus measured at 20 or 30, and one
// declared 10 wide at 10.
int ListBrowser::naturalWidth(int column) const {
  const BrowseColumn& c = columns_[column];
  QHeaderView* header = view_->horizontalHeader();
  const int title = titleWidth(column);
  const int cell = 2 * (view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1) + 6;
  int content;
  if (c.icon) {
    content = view_->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view_) + cell;
  } else {
    int chars = c.width;
    if (pictureKind(c.picture) == PictureKind::String || c.compute)
      chars = std::min(chars, column == stretchColumn() ? kStretchColumnChars : kTextColumnChars);
    content = pictureTextWidth(view_, view_->font(), c.picture, chars) + cell;
  }
  return std::max({title, content, header->minimumSectionSize()});
}

// The stretch column counts at its natural width, not its present one, so the sum is the room the
// columns need and not the room they were given.
int ListBrowser::columnsWidth() const {
  QHeaderView* header = view_->horizontalHeader();
  const int s = stretchColumn();
  int width = 0;
  for (int i = 0; i < header->count(); ++i)
    if (!header->isSectionHidden(i)) width += i == s ? naturalWidth(i) : header->sectionSize(i);
  return width;
}

void ListBrowser::sizeColumns() {
  QHeaderView* header = view_->horizontalHeader();
  for (int i = 0; i < int(columns_.size()) && i < header->count(); ++i) header->resizeSection(i, naturalWidth(i));
  // Comes after the loop, since the room left over depends on the final widths of the other
  // columns.
  fitStretchColumn();
  rememberSizes();
}

void ListBrowser::fitStretchColumn() {
  const int s = stretchColumn();
  QHeaderView* header = view_->horizontalHeader();
  if (s < 0 || s >= header->count()) return;
  int others = 0;
  for (int i = 0; i < header->count(); ++i)
    if (i != s && !header->isSectionHidden(i)) others += header->sectionSize(i);
  // With a viewport of 600 and 450 taken by the others, 150 is left. If the stretch column needs
  // 200 it gets 200, and the columns together become wider than the viewport.
  const int spare = view_->viewport()->width() - others;
  header->resizeSection(s, std::max(naturalWidth(s), spare));
}

// Gives a text like "80,120,60" that setColumnWidths takes back. A hidden section reports 0, which
// is skipped on the way in.
QString ListBrowser::columnWidths() const {
  QStringList out;
  QHeaderView* header = view_->horizontalHeader();
  for (int i = 0; i < header->count(); ++i) out << QString::number(header->sectionSize(i));
  return out.join(u',');
}

void ListBrowser::setColumnWidths(const QString& widths) {
  const QStringList parts = widths.split(u',', Qt::SkipEmptyParts);
  QHeaderView* header = view_->horizontalHeader();
  if (parts.size() != header->count()) return;  // the list changed since: keep the natural widths
  for (int i = 0; i < parts.size(); ++i) {
    bool ok = false;
    const int w = parts[i].trimmed().toInt(&ok);
    if (!ok || w <= 0 || i >= int(columns_.size())) continue;
    // Kept at another font: a title or a date cut by its own width helps nobody.
    const BrowseColumn& c = columns_[i];
    const bool text = !c.icon && (pictureKind(c.picture) == PictureKind::String || c.compute);
    // Text may be cut by choice, so its floor is the title; other columns must show their whole
    // contents.
    const int least = text ? titleWidth(i) : naturalWidth(i);
    header->resizeSection(i, std::max({w, least, header->minimumSectionSize()}));
  }
  // The stretch column doesn't keep its restored width: it takes whatever the others leave, or its
  // natural width if that is more.
  fitStretchColumn();
}

// The index returned is what a sort selector must deliver for this order, so orders have to be
// added in the sequence of the selector's tabs or entries.
int ListBrowser::addSortOrder(const QString& key, bool reversed, Locator locator, const QString& locatorField,
                              QWidget* display) {
  SortOrder o;
  o.key = primary_->decl().requireKey(key);
  o.reversed = reversed;
  o.locator = locator;
  // Without a named field the key's first component is used, since a search by typed text needs
  // the field that leads the order.
  if (!locatorField.isEmpty()) o.locatorField = primary_->decl().fieldIndex(locatorField);
  else if (o.key >= 0 && !primary_->decl().keys[o.key].parts.empty())
    o.locatorField = primary_->decl().fieldIndex(primary_->decl().keys[o.key].parts.front().field);
  o.display = display;
  orders_.push_back(o);
  return int(orders_.size()) - 1;
}

void ListBrowser::setSortSelector(QTabWidget* tabs) {
  // The index is asked for when needed and not stored here. The plain pointer is captured, so the
  // tabs must live as long as the list may ask.
  selector_ = [tabs] { return tabs->currentIndex(); };
  connect(tabs, &QTabWidget::currentChanged, this, [this] { ApplyCurrentSortOrder(); });
}
void ListBrowser::setSortSelector(QTabBar* tabs) {
  selector_ = [tabs] { return tabs->currentIndex(); };
  connect(tabs, &QTabBar::currentChanged, this, [this] { ApplyCurrentSortOrder(); });
}
void ListBrowser::setSortSelector(QComboBox* combo) {
  selector_ = [combo] { return combo->currentIndex(); };
  connect(combo, &QComboBox::currentIndexChanged, this, [this] { ApplyCurrentSortOrder(); });
}

void ListBrowser::setPageSize(int rows) {
  // At least one row, since the paging arithmetic relies on it. The flag keeps autoPageSize from
  // replacing the number when the height changes.
  pageSize_ = std::max(1, rows);
  fixedPageSize_ = true;
}

// ---- filters --------------------------------------------------------------------------------

bool ListBrowser::setFilter(const QString& id, const QString& expression, QString* errorText) {
  // A blank expression means no filter. Here and below the shown page isn't read again, so a
  // change appears with the next refresh or move.
  if (expression.trimmed().isEmpty()) {
    removeFilter(id);
    return true;
  }
  auto it = std::find_if(filters_.begin(), filters_.end(),
                         [&](const NamedFilter& f) { return f.id.compare(id, Qt::CaseInsensitive) == 0; });
  // Windows set every filter again on each change of one; the same text compiles
  // and translates to the same filter (variables are read as rows are tested).
  if (it != filters_.end() && it->source == expression) return true;
  // Compiled against no row, so names are checked and typed before any data is read. On an error
  // the method returns before touching anything, and an earlier filter under this id stays in
  // force.
  RowResolver names(this, nullptr);
  ParseResult p = compileExpression(expression, &names);
  if (!p.ok()) {
    if (errorText) *errorText = p.errorText;
    return false;
  }
  // Shared because both the filter list and the reader's function hold it, and a std::function
  // needs a copyable capture.
  std::shared_ptr<Expr> expr(std::move(p.expr));
  if (it == filters_.end()) filters_.push_back(NamedFilter{id, expression, expr});
  else *it = NamedFilter{id, expression, expr};
  // The store selects by the filter's SQL form where it has one (through the keys);
  // the evaluator decides only what SQL cannot.
  const SqlColumns columns = sqlColumnsOf(primary_->decl());
  // The function builds a resolver for the row under test, so one compiled expression serves all
  // rows. It captures this list, which must live as long as the reader keeps the filter.
  reader_->setFilter(id, [this, expr](const ViewRow& row) { return expr->test(RowResolver(this, &row)); },
                     translateFilter(*expr, columns), usesOnlyColumns(*expr, columns));
  return true;
}

void ListBrowser::setFilterFunction(const QString& id, ViewReader::Filter filter) {
  // A function has no text, so an entry with the same id is dropped: filter() would report a stale
  // expression, and setFilter would take that same text for one already set and skip it.
  std::erase_if(filters_, [&](const NamedFilter& f) { return f.id.compare(id, Qt::CaseInsensitive) == 0; });
  reader_->setFilter(id, std::move(filter));
}

void ListBrowser::removeFilter(const QString& id) {
  std::erase_if(filters_, [&](const NamedFilter& f) { return f.id.compare(id, Qt::CaseInsensitive) == 0; });
  reader_->removeFilter(id);
}

// Empty both for an unknown id and for a filter set as a function.
QString ListBrowser::filter(const QString& id) const {
  for (const NamedFilter& f : filters_)
    if (f.id.compare(id, Qt::CaseInsensitive) == 0) return f.source;
  return {};
}

QString ListBrowser::filterExpression() const {
  QStringList parts;
  // The brackets keep an OR inside its own filter: "A=1 OR B=2" and "C=3" become "(A=1 OR B=2) AND
  // (C=3)". A single filter is returned as written.
  for (const NamedFilter& f : filters_) parts << (filters_.size() > 1 ? u'(' + f.source + u')' : f.source);
  return parts.join(QStringLiteral(" AND "));
}

// Bind a name before setting filters that use it, as nameValue has no value for an unbound one.
void ListBrowser::bindVariable(const QString& name, std::function<Value()> value) {
  variables_.insert(name, std::move(value));
}

void ListBrowser::setRange(const Record& values, int components) { reader_->setRange(values, components); }
void ListBrowser::clearRange() { reader_->clearRange(); }

// ---- sort order ---------------------------------------------------------------------------

int ListBrowser::chooseSortOrder() const {
  int i = selector_ ? selector_() : 0;
  // An index out of range, such as the -1 of a combo box with nothing chosen, falls back to the
  // first order.
  return i >= 0 && i < int(orders_.size()) ? i : 0;
}

// Does nothing when the chosen order is already in force, unless forced. Otherwise it sets the
// reader's order, clears the typed search text and shows a page: the first one when no row was
// current, else the one around the current row.
void ListBrowser::ApplyCurrentSortOrder(bool force) {
  // A list declared without orders gets one on the table's first key.
  if (orders_.empty()) addSortOrder(primary_->decl().keys.empty() ? QString() : primary_->decl().keys.front().label);
  int want = chooseSortOrder();
  if (want == order_ && !force) return;
  bool changed = want != order_;
  // Must be set before home or refresh is called, since both come back here while order_ is
  // negative and would recurse without end.
  order_ = want;
  reader_->setOrder(orders_[order_].key, orders_[order_].reversed);
  setLocatorText({});
  if (changed && current_ < 0) {
    home();
    return;
  }
  refresh();
}

// ---- reading ----------------------------------------------------------------------------------

void ListBrowser::LoadRowFromRecord(const ViewRow& row, BrowseRow& out) {
  out.cells.resize(columns_.size());
  for (size_t i = 0; i < columns_.size(); ++i) {
    const BrowseColumn& c = columns_[i];
    BrowseCell& cell = out.cells[i];
    if (c.compute) {
      cell.text = c.compute(row);
      continue;
    }
    // A column without a field keeps an empty cell.
    if (c.fieldIndex < 0 && c.fieldIndex != kMemoColumn) continue;
    const Record& r = c.table == 0 ? row.primary : row.joined[c.table - 1];
    if (c.fieldIndex == kMemoColumn) {
      cell.text = formatPicture(c.picture, r.memo()).trimmed();
      continue;
    }
    const FieldDecl& fd = r.decl().fields[c.fieldIndex];
    if (c.icon) cell.icon = r.getInt(c.fieldIndex) != 0 ? 2 : 1;
    if (fd.type == FieldType::String) cell.text = formatPicture(c.picture, r.getString(c.fieldIndex));
    else if (fd.type == FieldType::Decimal || fd.type == FieldType::Real)
      cell.text = formatPicture(c.picture, r.getDecimal(c.fieldIndex));
    else cell.text = formatPicture(c.picture, r.getInt(c.fieldIndex));
    // A right-aligned cell keeps the blanks its picture gives; elsewhere leading blanks would push
    // the text away from its edge.
    if (!(c.alignment & Qt::AlignRight)) cell.text = cell.text.trimmed();
  }
}

void ListBrowser::showRows(std::vector<ViewRow> rows, int current, Edges edges) {
  // Pointers and references into the old page, such as the one from currentRow, end here.
  rows_.clear();
  rows_.reserve(rows.size());
  for (ViewRow& r : rows) {
    rows_.emplace_back(std::move(r));
    // The row is moved into its place first and formatted from there, as the source has been
    // emptied by the move.
    LoadRowFromRecord(rows_.back().row, rows_.back());
  }
  // Callers may pass an index past a short page: index 9 with 4 rows becomes 3. An empty page has
  // no current row.
  current_ = rows_.empty() ? -1 : std::clamp(current, 0, int(rows_.size()) - 1);
  model_->reset();
  if (current_ >= 0) view_->selectRow(current_);
  // The thumb: top when the page starts the view, bottom when it ends it.
  QSignalBlocker block(scroll_);
  // An edge the caller already knows is taken as given; an unknown one costs a read of one row.
  // Both are asked lazily, so the lower edge isn't looked up when the page is at the top, and the
  // test for an empty page comes first because front() needs a row.
  auto before = [&] { return edges.before ? *edges.before : !reader_->pageBefore(rows_.front().row, 1).empty(); };
  auto after = [&] { return edges.after ? *edges.after : !reader_->pageAfter(rows_.back().row, 1).empty(); };
  if (rows_.empty() || !before()) scroll_->setValue(0);
  else if (!after()) scroll_->setValue(scroll_->maximum());
  else scroll_->setValue(scroll_->maximum() / 2);
  emit currentChanged();
}

// Asks for one row more than wanted, which shows whether the view goes on without a second read.
// For n = 10, eleven rows mean more follow, and the eleventh is dropped. A null row starts at the
// beginning of the view.
std::vector<ViewRow> ListBrowser::readAfter(const ViewRow* row, int n, bool& more) {
  auto rows = row ? reader_->pageAfter(*row, n + 1) : reader_->firstPage(n + 1);
  more = int(rows.size()) > n;
  if (more) rows.pop_back();
  return rows;
}

std::vector<ViewRow> ListBrowser::readBefore(const ViewRow* row, int n, bool& more) {
  auto rows = row ? reader_->pageBefore(*row, n + 1) : reader_->lastPage(n + 1);
  more = int(rows.size()) > n;
  // Pages arrive in view order, so the surplus row when reading backwards is the first one,
  // farthest from the start point.
  if (more) rows.erase(rows.begin());
  return rows;
}

void ListBrowser::home() {
  if (order_ < 0) return ApplyCurrentSortOrder();
  bool more = false;
  auto rows = readAfter(nullptr, pageSize_, more);
  showRows(std::move(rows), 0, {false, more});
}

void ListBrowser::end() {
  // Applying the order may load a page of its own; the read below replaces it.
  if (order_ < 0) ApplyCurrentSortOrder();
  bool more = false;
  auto rows = readBefore(nullptr, pageSize_, more);
  int last = int(rows.size()) - 1;
  showRows(std::move(rows), last, {more, false});
}

// Inside the page the highlight moves without a read. On the last row one more is fetched and the
// page shifts by one.
void ListBrowser::lineDown() {
  if (rows_.empty()) return;
  if (current_ < int(rows_.size()) - 1) return selectRow(current_ + 1);
  bool after = false;
  auto more = readAfter(&rows_.back().row, 1, after);
  if (more.empty()) return;
  // A full page gives up its first row, which also proves that rows exist before it. A short page
  // just grows, and its upper edge is left for showRows to ask.
  const bool drop = rows_.size() >= size_t(pageSize_);
  std::vector<ViewRow> rows;
  for (size_t i = drop ? 1 : 0; i < rows_.size(); ++i) rows.push_back(rows_[i].row);
  rows.push_back(std::move(more.front()));
  showRows(std::move(rows), int(rows.size()) - 1, {drop ? std::optional<bool>(true) : std::nullopt, after});
}

void ListBrowser::lineUp() {
  if (rows_.empty()) return;
  if (current_ > 0) return selectRow(current_ - 1);
  bool before = false;
  auto more = readBefore(&rows_.front().row, 1, before);
  if (more.empty()) return;
  std::vector<ViewRow> rows;
  rows.push_back(std::move(more.front()));
  // Leaves room for the new first row: a full page of 10 keeps 9. If a row was left out, the view
  // surely goes on below.
  const size_t keep = std::min(rows_.size(), size_t(pageSize_ - 1));
  for (size_t i = 0; i < keep; ++i) rows.push_back(rows_[i].row);
  showRows(std::move(rows), 0, {before, keep < rows_.size() ? std::optional<bool>(true) : std::nullopt});
}

void ListBrowser::pageDown() {
  if (rows_.empty()) return;
  bool after = false;
  auto more = readAfter(&rows_.back().row, pageSize_, after);
  // Nothing follows, so the key goes to the last row of this page instead.
  if (more.empty()) return selectRow(int(rows_.size()) - 1);
  // A whole new page keeps the highlight in the same slot.
  if (int(more.size()) == pageSize_) return showRows(std::move(more), current_, {true, after});
  std::vector<ViewRow> all;
  for (const BrowseRow& r : rows_) all.push_back(r.row);
  for (ViewRow& r : more) all.push_back(std::move(r));
  const bool dropped = int(all.size()) > pageSize_;
  // A partial page is filled up with rows already shown. With a page size of 10, 10 old rows and 3
  // new ones make 13; the first 3 go, leaving 7 old and 3 new with the highlight on the last.
  all.erase(all.begin(), all.end() - std::min<long>(long(all.size()), pageSize_));
  showRows(std::move(all), pageSize_ - 1, {dropped ? std::optional<bool>(true) : std::nullopt, after});
}

void ListBrowser::pageUp() {
  if (rows_.empty()) return;
  bool before = false;
  auto more = readBefore(&rows_.front().row, pageSize_, before);
  if (more.empty()) return selectRow(0);
  if (int(more.size()) == pageSize_) return showRows(std::move(more), current_, {before, true});
  // The mirror of pageDown: 4 new rows before 10 old ones make 14, and the last 4 are cut, so the
  // page starts the view and the highlight goes to its first row.
  for (const BrowseRow& r : rows_) more.push_back(r.row);
  const bool dropped = int(more.size()) > pageSize_;
  if (dropped) more.erase(more.begin() + pageSize_, more.end());
  showRows(std::move(more), 0, {before, dropped ? std::optional<bool>(true) : std::nullopt});
}

// The page that holds `anchor` in the slot it had (fewer rows before it near the
// start of the view); the anchor is highlighted when it is still in the view.
void ListBrowser::around(const ViewRow& anchor, int slot, bool anchorWanted) {
  // The page may have become smaller since the slot was taken.
  slot = std::clamp(slot, 0, pageSize_ - 1);
  std::vector<ViewRow> rows = slot > 0 ? reader_->pageBefore(anchor, slot) : std::vector<ViewRow>{};
  int before = int(rows.size());
  std::vector<ViewRow> rest;
  // Continues from the last row before the anchor and not from the anchor itself, so the anchor is
  // read afresh if it is still in the view, and its successor takes the slot if it isn't.
  if (!rows.empty()) rest = reader_->pageAfter(rows.back(), pageSize_ - before);
  else {
    // With nothing read before the anchor, one step back gives a starting point that brings the
    // anchor in; if there is no such row, the anchor stood at the start and the first page is
    // right.
    auto prev = reader_->pageBefore(anchor, 1);
    rest = prev.empty() ? reader_->firstPage(pageSize_) : reader_->pageAfter(prev.front(), pageSize_);
  }
  for (ViewRow& r : rest) rows.push_back(std::move(r));
  // Near the end of the view: fill the page from before.
  if (int(rows.size()) < pageSize_ && !rows.empty()) {
    auto fill = reader_->pageBefore(rows.front(), pageSize_ - int(rows.size()));
    // Rows put in front shift the slot. With a page of 10, 4 rows before and 3 from the anchor on,
    // 3 more are filled in and the slot moves from 4 to 7.
    before += int(fill.size());
    fill.insert(fill.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    rows = std::move(fill);
  }
  int current = before;
  // The anchor is looked for by its position in the table, because its index can differ from the
  // counted slot.
  if (anchorWanted)
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].position == anchor.position) {
        current = int(i);
        break;
      }
  showRows(std::move(rows), current);
}

void ListBrowser::refresh() {
  if (order_ < 0) return ApplyCurrentSortOrder();
  if (current_ < 0 || rows_.empty()) return home();
  // A copy, since showRows clears rows_ while the anchor is still in use.
  ViewRow anchor = rows_[current_].row;
  // The row as stored now: a change may have moved it in the order.
  if (auto now = reader_->row(anchor.position)) return around(*now, current_, true);
  // The record is gone: its old values still mark the place in the order, and the row now in that
  // slot gets the highlight.
  around(anchor, current_, false);
}

// Reads the page around a stored record, keeping the highlight's slot on screen where possible.
// Nothing changes in the page when the record can't be read, apart from a first order being
// applied.
bool ListBrowser::selectRecord(long long position) {
  if (order_ < 0) ApplyCurrentSortOrder();
  auto row = reader_->row(position);
  if (!row) return false;
  around(*row, current_ < 0 ? 0 : current_, true);
  const BrowseRow* cur = currentRow();
  // The page is shown even when the record isn't on it, so the result is taken from where the
  // highlight landed.
  return cur && cur->row.position == position;
}

void ListBrowser::resetFromRecord(const Record& record) {
  // A record with position 0 isn't searched for; the list then refreshes around its current row.
  if (record.position == 0 || !selectRecord(record.position)) refresh();
}

void ListBrowser::selectRow(int index) {
  // An index outside the page is ignored and sends no signal, while selecting the current row
  // again does send one.
  if (index < 0 || index >= int(rows_.size())) return;
  current_ = index;
  view_->selectRow(index);
  emit currentChanged();
}

// The pointer is good until the next page is shown, as that replaces the rows.
const BrowseRow* ListBrowser::currentRow() const {
  return current_ >= 0 && current_ < int(rows_.size()) ? &rows_[current_] : nullptr;
}

bool ListBrowser::loadCurrentIntoBuffers() {
  const BrowseRow* r = currentRow();
  if (!r) return false;
  // The primary record is fetched again from its table, while the joined buffers below take the
  // values read with the page.
  if (primary_->TryReget(r->row.position) != TableResult::Ok) return false;
  for (size_t j = 0; j < joins_.size() && j < r->row.joined.size(); ++j) joins_[j]->buffer().assignFrom(r->row.joined[j]);
  return true;
}

// Walks the whole view in the current order without disturbing the page on screen. The result
// tells the cases apart: Row when the function stopped the walk by returning false, End after the
// last row, Failed on a read error.
Step ListBrowser::forEachRow(const std::function<bool(const BrowseRow&)>& fn) {
  if (order_ < 0) ApplyCurrentSortOrder();
  constexpr int kChunk = 256;
  auto rows = reader_->firstPage(kChunk);
  for (;;) {
    // A short page is the end of the view only when it was read whole.
    if (reader_->lastError() != store::Err::Ok) return Step::Failed;
    for (ViewRow& r : rows) {
      BrowseRow b(r);
      LoadRowFromRecord(b.row, b);
      if (!fn(b)) return Step::Row;
    }
    // 600 rows come as 256, 256 and 88, and the short chunk ends the walk. Exactly 512 rows need a
    // third, empty read to find the end.
    if (int(rows.size()) < kChunk) return Step::End;
    ViewRow last = rows.back();
    rows = reader_->pageAfter(last, kChunk);
  }
}

QString ListBrowser::columnList(const QHash<QString, QString>& computedNames) const {
  QString out;
  for (const BrowseColumn& c : columns_) {
    // A computed column has no field name, so the caller supplies one by title; columns left
    // without a name don't appear in the list.
    const QString name = c.field.isEmpty() ? computedNames.value(c.title) : c.field;
    if (!name.isEmpty()) out += c.title + u'|' + c.fullPicture() + u'|' + name + u'|';
  }
  return out;
}

// Titles compare exactly, case included, and the first match wins; -1 when there is none.
int ListBrowser::columnOf(const QString& title) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].title == title) return int(i);
  return -1;
}

// ---- locator ------------------------------------------------------------------------------------

void ListBrowser::setLocatorText(const QString& text) {
  locatorText_ = text;
  // Before an order is applied there is no display to update, but the text is kept.
  if (order_ < 0 || order_ >= int(orders_.size())) return;
  QWidget* d = orders_[order_].display;
  if (auto* e = qobject_cast<QLineEdit*>(d)) e->setText(text);
  else if (auto* l = qobject_cast<QLabel*>(d)) l->setText(text);
}

// Searches by the order's locator field and puts the highlight on the first row found. Does
// nothing for an order without such a field.
void ListBrowser::locate(const QString& text) {
  if (order_ < 0) ApplyCurrentSortOrder();
  const SortOrder& o = orders_[order_];
  if (o.locatorField < 0) return;
  Record values(primary_->decl());
  values.clear();
  // A text the field doesn't accept ends the search before the locator text changes, so the key
  // that produced it has no effect.
  if (!text.isEmpty() && !values.setString(o.locatorField, text)) return;
  setLocatorText(text);
  auto rows = reader_->locate(values, pageSize_);
  // No row was found for the text, so the list goes to its end.
  if (rows.empty()) return end();
  int before = 0;
  if (int(rows.size()) < pageSize_) {
    auto fill = reader_->pageBefore(rows.front(), pageSize_ - int(rows.size()));
    // The found row sits right after the rows put in front. With a page of 10 and 3 rows found, up
    // to 7 come before it, and with all 7 the highlight is at index 7.
    before = int(fill.size());
    fill.insert(fill.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    rows = std::move(fill);
  }
  showRows(std::move(rows), before);
}

// Returns true for a key it has used up; the event filter lets the others go on to the list
// widget.
bool ListBrowser::HandleKey(QKeyEvent* e) {
  // Keys on the number pad carry a modifier of their own; without it they match the same cases as
  // the main keys.
  const auto mods = e->modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::NoModifier || mods == Qt::ShiftModifier) {
    switch (e->key()) {
      // Moving by key drops the typed text, so the next character starts a new search.
      case Qt::Key_Down: setLocatorText({}); lineDown(); return true;
      case Qt::Key_Up: setLocatorText({}); lineUp(); return true;
      case Qt::Key_PageDown: setLocatorText({}); pageDown(); return true;
      case Qt::Key_PageUp: setLocatorText({}); pageUp(); return true;
      case Qt::Key_Home: setLocatorText({}); home(); return true;
      case Qt::Key_End: setLocatorText({}); end(); return true;
      default: break;
    }
  }
  if (mods == Qt::ControlModifier && e->key() == Qt::Key_Home) return home(), true;
  if (mods == Qt::ControlModifier && e->key() == Qt::Key_End) return end(), true;
  if (order_ < 0 || orders_[order_].locator == Locator::None) return false;
  if (e->key() == Qt::Key_Backspace && mods == Qt::NoModifier) {
    // Searches again with the shorter text, so the highlight goes back to where that text alone
    // leads.
    if (!locatorText_.isEmpty()) locate(locatorText_.chopped(1));
    return true;
  }
  QString t = e->text();
  if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  if (t.isEmpty() || !t.at(0).isPrint()) return false;
  // With FirstLetter each character starts afresh: typing "s" and "m" searches for "s", then "m".
  // Other locators build up the text and search for "s", then "sm".
  if (orders_[order_].locator == Locator::FirstLetter) locate(t);
  else locate(locatorText_ + t);
  return true;
}

// ---- events --------------------------------------------------------------------------------------

bool ListBrowser::eventFilter(QObject* watched, QEvent* event) {
  // The event's type first: the list sends others while it is being destroyed.
  if (event->type() == QEvent::KeyPress && watched == view_) {
    // A key that isn't handled falls through to the normal processing at the end.
    if (HandleKey(static_cast<QKeyEvent*>(event))) return true;
  } else if (event->type() == QEvent::Wheel && watched == view_->viewport()) {
    // A usual wheel notch reports 120, which makes three rows; positive values turn towards the
    // start of the view.
    int steps = static_cast<QWheelEvent*>(event)->angleDelta().y() / 40;
    for (int i = 0; i < std::abs(steps); ++i) steps > 0 ? lineUp() : lineDown();
    // Swallowed even without a move, so the list widget doesn't scroll its page by itself.
    return true;
  } else if (event->type() == QEvent::Resize && watched == view_->viewport()) {
    // The rows' area gets its real size only after the layout runs: count again.
    autoPageSize();
    fitStretchColumn();
  }
  return QWidget::eventFilter(watched, event);
}

// Translates scroll bar actions into moves through the view, since the bar's value counts no rows.
// After each page shown, showRows puts the thumb back to one of its three places.
void ListBrowser::scrollAction(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: lineDown(); break;
    case QAbstractSlider::SliderSingleStepSub: lineUp(); break;
    case QAbstractSlider::SliderPageStepAdd: pageDown(); break;
    case QAbstractSlider::SliderPageStepSub: pageUp(); break;
    case QAbstractSlider::SliderToMinimum: home(); break;
    case QAbstractSlider::SliderToMaximum: end(); break;
    case QAbstractSlider::SliderMove: {
      // Reading rows for every step of a drag would be slow; the release comes back here with the
      // slider up.
      if (scroll_->isSliderDown()) return;
      int v = scroll_->sliderPosition();
      if (v <= scroll_->minimum()) return home();
      if (v >= scroll_->maximum()) return end();
      // Text orders: the thumb's position stands for a letter (thumb steps by letter).
      if (order_ >= 0 && orders_[order_].locatorField >= 0 &&
          primary_->decl().fields[orders_[order_].locatorField].type == FieldType::String) {
        const QString letters = QStringLiteral("ABCDEFGHIJKLMNÑOPQRSTUVWXYZ");
        // With a maximum of 100 and 27 letters, position 50 gives 1350 / 101 = 13, the letter N,
        // and 99 gives 26, the last one. The + 1 keeps the top position inside the alphabet.
        int i = std::clamp(v * int(letters.size()) / (scroll_->maximum() + 1), 0, int(letters.size()) - 1);
        locate(QString(letters.at(i)));
        // The search left its letter as the typed text; cleared, it won't be joined to what the
        // user types next.
        setLocatorText({});
      }
      break;
    }
    default: break;
  }
}

void ListBrowser::autoPageSize() {
  if (fixedPageSize_) return;
  int h = view_->verticalHeader()->defaultSectionSize();
  // Counts whole rows: a height of 205 with rows of 20 gives 10. A very low list still has one.
  int n = h > 0 ? std::max(1, view_->viewport()->height() / h) : pageSize_;
  // Most small changes of height don't alter the count, and stopping here saves a read for each of
  // them.
  if (n == pageSize_) return;
  pageSize_ = n;
  // The new size must be stored first, because refresh reads by it. Before an order is applied
  // there is no page to read again.
  if (order_ >= 0) refresh();
}

void ListBrowser::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  autoPageSize();
}

}  // namespace talomir
