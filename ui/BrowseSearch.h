#pragma once
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/tables/Expression.h"

class QKeyEvent;
class QLabel;
class QWidget;

namespace talomir {

class ListBrowser;
struct ViewRow;

// The messages of the search, as each browse words them.
inline constexpr const char* kSearchEnd = "No hay más ocurrencias";
inline constexpr const char* kSearchEndDot = "No hay más ocurrencias.";
inline constexpr const char* kSearchEndPlain = "No hay mas ocurrencias.";
inline constexpr const char* kSearchNoCriterion = "No se ha definido el criterio de busqueda.";
inline constexpr const char* kSearchNoCriteria = "No search criteria specified.";

// What one browse brings to the search besides its list: the key that opens the
// dialog, whether F4 filters, and its messages. The fields offered are the list's
// own columns; a computed column is offered under the name of the window value
// it shows (`variables`: column title, value name).
struct BrowseSearchEntry {
  Qt::Key key = Qt::Key_B;  // Qt::Key_B or Qt::Key_F, with Ctrl
  bool filterKey = true;    // F4 filters the list by the criterion
  const char* endMessage = kSearchEnd;  // shown with the caption "Buscar" at the end of the view
  const char* emptyText = kSearchNoCriterion;  // F3 with no criterion
  const char* emptyCaption = "Error";
  std::vector<std::pair<const char*, const char*>> variables;
};

// Registers the search of `procedure`'s list (at load, beside the procedure).
void registerBrowseSearch(const QString& procedure, BrowseSearchEntry entry);
// The entry of a procedure (null when it has no search).
const BrowseSearchEntry* browseSearchEntry(const QString& procedure);

// The hint every searching browse shows.
QString browseSearchHint();

// The search of one list: Ctrl+B (or Ctrl+F) asks the criterion and finds,
// F3 finds the next match after the highlighted row, F4 (where it filters)
// filters the list by the criterion under "5 vsFind". Keys are taken on the
// list. The search reads the view in the current order within its filters and
// never wraps to the top; matching runs in the expression evaluator, never in SQL.
class BrowseSearch : public QObject {
  Q_OBJECT

 public:
  // Attaches the search of `entry` to `browser`; `window` parents the dialog and
  // messages. A value name given to a column the list does not compute ends the
  // program: the declaration and the list disagree.
  BrowseSearch(ListBrowser& browser, const BrowseSearchEntry& entry, QWidget* window);
  // The search of `procedure`'s entry, or null when it has none.
  static BrowseSearch* install(ListBrowser& browser, const QString& procedure, QWidget* window);

  // The fields offered to the dialog, "heading|picture|field|" for each.
  QString columnList() const;

  static constexpr const char* FilterId = "5 vsFind";

  // A window value the column list names ("PorcUtil"); read after each row is
  // loaded as a list row, so a value the row load computes is current.
  void bindVariable(const QString& name, std::function<Value()> value);

  // The routines of the family.
  bool AtenderTeclaBusqueda(QKeyEvent* event);
  void PedirCriterioBusqueda();
  // From the top of the order, or after the highlighted row.
  void BuscarSiguiente(bool afterCurrent);

  // State kept while the window is open.
  const QString& fieldHeading() const { return heading_; }
  const QString& searchValue() const { return value_; }
  const QString& criterion() const { return criterion_; }
  const QString& filterText() const { return filterText_; }
  const BrowseSearchEntry& entry() const { return entry_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PosicionarEncontrado(long long position);
  void AvisarSinMasOcurrencias();
  void filterByCriterion();
  std::optional<Value> nameValue(const ViewRow& row, QStringView name) const;

  ListBrowser& browser_;
  const BrowseSearchEntry& entry_;
  QPointer<QWidget> window_;
  QString heading_, value_, criterion_, filterText_;
  int findNext_ = 0;
  QHash<QString, std::function<Value()>> variables_;
};

}  // namespace talomir
