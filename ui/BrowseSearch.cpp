/*
 * Searches and filters a list by a criterion the user enters. An event filter on the list catches
 * the keys; PedirCriterioBusqueda stores the criterion, which BuscarSiguiente compiles and tests
 * row by row, or filterByCriterion sets as a filter on the browser. Names in the criterion are
 * answered by nameValue, from the row's records or from variables the window has bound. The
 * criterion stays in the object between keys, so F3 can continue without asking again.
 */
#include "ui/BrowseSearch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTableView>
#include <map>

#include "ui/vsFind.h"
#include "platform/runtime/Message.h"
#include "platform/tables/TableManager.h"
#include "platform/tables/ViewReader.h"
#include "platform/windows/ListBrowser.h"
#include "platform/tables/RecordValue.h"

namespace talomir {

namespace {

// By procedure name in lower case; a map, so a window may hold its entry by reference.
std::map<QString, BrowseSearchEntry>& entries() {
  // Built on first use, so entries registered during static initialisation do not depend on the
  // order in which files are set up.
  static std::map<QString, BrowseSearchEntry> e;
  return e;
}

// Qt keeps override cursors on a stack, so each set needs one restore; the destructor provides it
// on early returns too.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

void registerBrowseSearch(const QString& procedure, BrowseSearchEntry entry) {
  entries().insert_or_assign(procedure.toLower(), std::move(entry));
}

const BrowseSearchEntry* browseSearchEntry(const QString& procedure) {
  auto it = entries().find(procedure.toLower());
  return it == entries().end() ? nullptr : &it->second;
}

QString browseSearchHint() { return QStringLiteral("Ctrl-B: Buscar - F3: Próximo..."); }

BrowseSearch::BrowseSearch(ListBrowser& browser, const BrowseSearchEntry& entry, QWidget* window)
    : QObject(&browser), browser_(browser), entry_(entry), window_(window) {
  browser_.list()->installEventFilter(this);
  // A variable may only stand for a calculated column: one that is absent, or that has a table
  // field behind it, ends the program at set-up.
  for (const auto& [title, name] : entry_.variables) {
    int c = browser_.columnOf(QString::fromUtf8(title));
    if (c < 0 || !browser_.columns()[c].field.isEmpty())
      qFatal("Búsqueda: la lista no calcula la columna %s", title);
  }
}

QString BrowseSearch::columnList() const {
  QHash<QString, QString> names;
  for (const auto& [title, name] : entry_.variables) names.insert(QString::fromUtf8(title), QString::fromUtf8(name));
  return browser_.columnList(names);
}

BrowseSearch* BrowseSearch::install(ListBrowser& browser, const QString& procedure, QWidget* window) {
  const BrowseSearchEntry* entry = browseSearchEntry(procedure);
  // The browser becomes the QObject parent and deletes the search with itself.
  return entry ? new BrowseSearch(browser, *entry, window) : nullptr;
}

void BrowseSearch::bindVariable(const QString& name, std::function<Value()> value) {
  // The function receives no row. nameValue calls it at each lookup, which during a search comes
  // after LoadRowFromRecord has run for the row being tested.
  variables_.insert(name, std::move(value));
}

bool BrowseSearch::eventFilter(QObject* watched, QEvent* event) {
  // Returning true keeps a handled key from the list; other keys reach it as usual.
  if (watched == browser_.list() && event->type() == QEvent::KeyPress &&
      AtenderTeclaBusqueda(static_cast<QKeyEvent*>(event)))
    return true;
  return QObject::eventFilter(watched, event);
}

bool BrowseSearch::AtenderTeclaBusqueda(QKeyEvent* event) {
  // Keys from the numeric pad carry an extra modifier bit that would defeat the exact comparisons
  // below.
  const auto mods = event->modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::ControlModifier && event->key() == entry_.key) {
    PedirCriterioBusqueda();
    // findNext_ as vsFind left it picks the start: non-zero goes on after the highlighted row, 0
    // begins at the first row.
    BuscarSiguiente(findNext_ != 0);
    return true;
  }
  if (mods == Qt::NoModifier && event->key() == Qt::Key_F3) {
    BuscarSiguiente(true);
    return true;
  }
  if (mods == Qt::NoModifier && event->key() == Qt::Key_F4 && entry_.filterKey) {
    PedirCriterioBusqueda();
    filterByCriterion();
    return true;
  }
  return false;
}

void BrowseSearch::PedirCriterioBusqueda() {
  // Cleared first, so a choice from an earlier dialog cannot carry over.
  findNext_ = 0;
  criterion_ = vsFind(columnList(), heading_, value_, findNext_, window_,
                      &browser_.primary().errors());
}

void BrowseSearch::filterByCriterion() {
  // With findNext_ at 0 the filter text is empty, whatever the criterion holds.
  filterText_ = findNext_ ? criterion_ : QString();
  QString error;
  if (!browser_.setFilter(QString::fromLatin1(FilterId), filterText_, &error)) {
    // The column list names something the list does not show: no filter then.
    Message(error, QStringLiteral("Error"), Icon::Exclamation, Button::Ok);
    filterText_.clear();
    browser_.removeFilter(QString::fromLatin1(FilterId));
  }
  browser_.home();
  browser_.list()->setFocus(Qt::OtherFocusReason);
}

std::optional<Value> BrowseSearch::nameValue(const ViewRow& row, QStringView name) const {
  int colon = name.indexOf(u':');
  if (colon > 0) {
    QStringView prefix = name.left(colon), fieldName = name.mid(colon + 1);
    // Index 0 is the primary record and t stands for joined[t - 1], hence the <= in the condition.
    for (size_t t = 0; t <= row.joined.size(); ++t) {
      const Record& rec = t == 0 ? row.primary : row.joined[t - 1];
      const TableDecl& d = rec.decl();
      if (prefix.compare(d.prefix, Qt::CaseInsensitive) != 0) continue;
      if (d.hasMemo() && fieldName.compare(d.memoName, Qt::CaseInsensitive) == 0) return Value::text(rec.memo());
      int f = d.fieldIndex(fieldName);
      // The first table with a matching prefix decides: an unknown field there is an unknown name,
      // and the bound variables are not tried.
      if (f < 0) return std::nullopt;
      return recordValue(rec, f);
    }
  }
  for (auto it = variables_.cbegin(); it != variables_.cend(); ++it)
    if (name.compare(it.key(), Qt::CaseInsensitive) == 0) return it.value()();
  return std::nullopt;
}

void BrowseSearch::BuscarSiguiente(bool afterCurrent) {
  QTableView* list = browser_.list();
  if (criterion_.trimmed().isEmpty()) {
    Message(QString::fromUtf8(entry_.emptyText), QString::fromUtf8(entry_.emptyCaption), Icon::Exclamation, Button::Ok);
    list->setFocus(Qt::OtherFocusReason);
    return;
  }
  // A negative sort order means none is applied yet; paging needs one to define which row comes
  // next.
  if (browser_.currentSortOrder() < 0) browser_.ApplyCurrentSortOrder();
  ParseResult compiled = compileExpression(criterion_);
  if (!compiled.ok()) {
    Message(compiled.errorText, QStringLiteral("Error"), Icon::Exclamation, Button::Ok);
    list->setFocus(Qt::OtherFocusReason);
    return;
  }
  const Expr& expr = *compiled.expr;

  // 0 means no match so far, both in the loop condition and after the block.
  long long found = 0;
  {
    WaitCursor wait;
    ViewReader& view = browser_.view();
    const ViewReader::WholeRows whole(view);  // the criterion may name any field
    constexpr int kChunk = 256;
    std::vector<ViewRow> rows;
    const BrowseRow* current = browser_.currentRow();
    if (afterCurrent && current) {
      // After the highlighted row as it is stored now (it may have moved).
      auto now = view.row(current->row.position);
      // If the row can no longer be read at its position, the copy held by the list marks the
      // place instead.
      rows = view.pageAfter(now ? *now : current->row, kChunk);
    } else {
      rows = view.firstPage(kChunk);
    }
    bool checkedNames = false;
    // Reads chunks of 256 rows: 600 rows arrive as 256, 256 and 88, and the short chunk ends the
    // search. It does not wrap round to the first row.
    while (!rows.empty() && !found) {
      for (const ViewRow& r : rows) {
        BrowseRow loaded(r);
        browser_.LoadRowFromRecord(loaded.row, loaded);
        FunctionResolver names([&](QStringView n) { return nameValue(loaded.row, n); });
        if (!checkedNames) {
          // A column the list does not hold is a set-up fault, said once.
          checkedNames = true;
          for (const QString& n : expr.names())
            if (!names.knows(n)) {
              // The wait cursor is lifted for the message and set again, so that the destructor of
              // wait still has one to restore.
              QApplication::restoreOverrideCursor();
              Message(expressionErrorText(kExprUnknownName) + QStringLiteral(": ") + n, QStringLiteral("Error"),
                      Icon::Exclamation, Button::Ok);
              QApplication::setOverrideCursor(Qt::WaitCursor);
              list->setFocus(Qt::OtherFocusReason);
              return;
            }
        }
        if (expr.test(names)) {
          found = r.position;
          break;
        }
      }
      if (found || int(rows.size()) < kChunk) break;
      ViewRow last = rows.back();
      rows = view.pageAfter(last, kChunk);
    }
    // A read that failed is not the end of the rows: the search did not look at all of them.
    if (!found && view.lastError() != store::Err::Ok) {
      QApplication::restoreOverrideCursor();
      Message(QStringLiteral("La búsqueda no terminó: el archivo %1 está dañado.")
                  .arg(view.lastErrorFile().isEmpty() ? browser_.primary().fileName() : view.lastErrorFile()),
              QStringLiteral("Buscar"), Icon::Exclamation, Button::Ok);
      QApplication::setOverrideCursor(Qt::WaitCursor);
      list->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  // The wait cursor is already gone here, as its block has closed.
  if (found) PosicionarEncontrado(found);
  else AvisarSinMasOcurrencias();
  list->setFocus(Qt::OtherFocusReason);
}

void BrowseSearch::PosicionarEncontrado(long long position) { browser_.selectRecord(position); }

void BrowseSearch::AvisarSinMasOcurrencias() {
  Message(QString::fromUtf8(entry_.endMessage), QStringLiteral("Buscar"), Icon::Exclamation, Button::Ok);
}

}  // namespace talomir
