#include "ui/BrowseSearch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTableView>

#include "ui/vsFind.h"
#include "platform/runtime/Message.h"
#include "platform/tables/TableManager.h"
#include "platform/tables/ViewReader.h"
#include "platform/windows/ListBrowser.h"
#include "platform/tables/RecordValue.h"

namespace talomir {

namespace {

constexpr const char* kEndDot = "No hay más ocurrencias.";
constexpr const char* kEnd = "No hay más ocurrencias";
constexpr const char* kEndPlain = "No hay mas ocurrencias.";
constexpr const char* kNoCriterion = "No se ha definido el criterio de busqueda.";
constexpr const char* kNoCriteria = "No search criteria specified.";

// clang-format off
const BrowseSearchEntry kEntries[] = {
    {"ExaminarConceptosMovStock", Qt::Key_B, true, kEnd, kNoCriterion, "Error",
     "Cod.|@n6|CMS:Cod_Concepto|T|@s1|CMS:TipoConcepto|Descripción|@s60|CMS:Descripcion|"},
    {"ExaminarSubRubros", Qt::Key_B, true, kEnd, kNoCriterion, "Error",
     "Cod.|@n6|SRB:Cod_Subrubro|O mite de Lista de Precios|@n3|SRB:OmiteListaPrecios|Orden|@n6|SRB:OrdenListaPrecios|"
     "Descripción|@s80|SRB:Descripcion|"},
    {"ExaminarFamilias", Qt::Key_B, true, kEnd, kNoCriterion, "Error",
     "Cod.|@n6|FAM:Cod_Familia|Descripción|@s80|FAM:Descripcion|"},
    {"ExaminarRubros", Qt::Key_B, true, kEnd, kNoCriterion, "Error",
     "Cod.|@n6|RUB:Cod_Rubro|Orden|@n6|RUB:OrdenListaPrecios|O|@n3|RUB:OmiteListaPrecios|Descripción|@s80|RUB:Descripcion|"},
    {"ExaminarUsuarios", Qt::Key_B, false, kEndPlain, kNoCriteria, "Error",
     "Nombre|@s60|USU:Nombre_Usuario|Login|@s20|USU:Login_Usuario|"},
    {"ExaminarProvincia", Qt::Key_B, false, kEndPlain, kNoCriteria, "Error",
     "Código|@n2_|PRV:Cod_Provincia|Provincia|@s30|PRV:Provincia|"},
    {"ExaminarLocalidades", Qt::Key_B, false, kEndPlain, kNoCriteria, "Error",
     "Cód. Pos.|@S10|LOC:Cod_Postal|Localidad|@s50|LOC:NombreLocalidad|Provincia|@s30|PRV:Provincia|"},
    {"ExaminarRubrosAgenda", Qt::Key_F, false, kEndDot, kNoCriterion, "Buscar",
     "Cód.|@n6|RAG:Cod_RubroAgenda|Descripción|@s60|RAG:Descripcion|"},
    {"ExaminarAgendaDirecciones", Qt::Key_B, false, kEndDot, kNoCriteria, "Error",
     "Nombre|@s40|AGE:Nombre|Domicilio|@s40|AGE:Domicilio|Localidad|@s50|LOC:NombreLocalidad|Teléfono|@s20|AGE:Telefono1|"
     "Contacto|@s60|AGE:NombreContacto|Descripción|@s60|RAG:Descripcion|"},
    {"ExaminarTemas", Qt::Key_B, false, kEndDot, kNoCriteria, "Error",
     "Fecha|@d5|TEM:Fecha|Hora|@t7|TEM:Hora|Asunto|@s120|TEM:Asunto|Notas|@s255|TEM:Notas|"},
    {"ExaminarArticulos", Qt::Key_B, true, kEnd, kNoCriterion, "Error",
     "Cod.|@n8|ART:Cod_Articulo|Descripción|@s80|ART:Descripcion|T ipo|@s1|ART:TipoArticulo|P. Venta|@N$(15.3)|ART:PrecioVenta|"
     "Rubro|@s80|RUB:Descripcion|Sub Rubro|@s80|SRB:Descripcion|Familia|@s80|FAM:Descripcion|Marca|@s80|MAR:Descripcion|"
     "Stock|@n-10|ART:Stock_Unidades|"},
    {"ExaminarCategIVA", Qt::Key_B, true, kEnd, kNoCriterion, "Error",
     "Cód.|@N2|IVA:Cod_Iva|Descripción|@s30|IVA:Descripcion|D|@n3|IVA:DiscriminaIVA|A|@n3|IVA:SoloArticulos|"
     "Alícuota|@n_5.2|IVA:Alicuota1|"},
    {"ExaminarMarcas", Qt::Key_B, true, kEnd, kNoCriterion, "Error",
     "Cod|@n6|MAR:Cod_Marca|Descripcion|@s80|MAR:Descripcion|"},
    {"ExaminarPresentaciones", Qt::Key_F, false, kEndDot, kNoCriterion, "Buscar",
     "Cod.|@n6|PRS:Cod_Presentacion|Descripcion|@s20|PRS:Descripcion|"},
    {"ExaminarCopiaListasPrecios", Qt::Key_B, true, kEnd, kNoCriterion, "Error",
     "Cod.|@n6|C_LIS:Cod_Lista|B|@n3|C_LIS:ListaDirecta|Descripcion|@s100|C_LIS:Descripcion|"},
    // The price rows of the price-list form.
    {"FormularioListasPrecios", Qt::Key_B, true, kEndDot, kNoCriterion, "Error",
     "Cod.|@n13|PRE:Cod_Articulo|Ult. Act.|@d5|PRE:Fecha_Ultima_Actualizacion|Artículo|@s80|ART:Descripcion|"
     "Dcto Max.|@n-10.3|PRE:DctoMaximo|P. Costo|@N$(15.3)|ART:PrecioCosto|% Ut.|@N~%~-10.`3|PorcUtil|"
     "P. Venta|@N$(15.3)|PRE:PrecioVenta|"},
    {"ExaminarListasPrecios", Qt::Key_B, true, kEnd, kNoCriterion, "Error",
     "Cod.|@n6|LIS:Cod_Lista|B|@n3|LIS:Lista_Base|Descripcion|@s100|LIS:Descripcion|Basada En...|@s100|C_LIS:Descripcion|"},
    {"ExaminarRemitosMovStock", Qt::Key_B, true, kEndDot, kNoCriterion, "Error",
     "En Edicion|@n3|RMS:EnEdicion|Nº|@n8|RMS:Cod_RemitoMovStk|Fecha|@D6|RMS:Fecha|Hora|@T1|RMS:Hora|"
     "Concepto|@s60|CMS:Descripcion|Usuario|@s60|USU:Nombre_Usuario|Encabezado Cerrado|@n3|RMS:EncabezadoCerrado|"},
};
// clang-format on


struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

const BrowseSearchEntry* browseSearchEntry(const QString& procedure) {
  for (const BrowseSearchEntry& s : kEntries)
    if (procedure.compare(QLatin1StringView(s.procedure), Qt::CaseInsensitive) == 0) return &s;
  return nullptr;
}

QString browseSearchHint() { return QStringLiteral("Ctrl-B: Buscar - F3: Próximo..."); }

BrowseSearch::BrowseSearch(ListBrowser& browser, const BrowseSearchEntry& entry, QWidget* window)
    : QObject(&browser), browser_(browser), entry_(entry), window_(window) {
  browser_.list()->installEventFilter(this);
}

BrowseSearch* BrowseSearch::install(ListBrowser& browser, const QString& procedure, QWidget* window) {
  const BrowseSearchEntry* entry = browseSearchEntry(procedure);
  return entry ? new BrowseSearch(browser, *entry, window) : nullptr;
}

void BrowseSearch::bindVariable(const QString& name, std::function<Value()> value) {
  variables_.insert(name, std::move(value));
}

bool BrowseSearch::eventFilter(QObject* watched, QEvent* event) {
  if (watched == browser_.list() && event->type() == QEvent::KeyPress &&
      AtenderTeclaBusqueda(static_cast<QKeyEvent*>(event)))
    return true;
  return QObject::eventFilter(watched, event);
}

bool BrowseSearch::AtenderTeclaBusqueda(QKeyEvent* event) {
  const auto mods = event->modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::ControlModifier && event->key() == entry_.key) {
    PedirCriterioBusqueda();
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
  findNext_ = 0;
  criterion_ = vsFind(QString::fromUtf8(entry_.columns), heading_, value_, findNext_, window_,
                      &browser_.primary().errors());
}

void BrowseSearch::filterByCriterion() {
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
    for (size_t t = 0; t <= row.joined.size(); ++t) {
      const Record& rec = t == 0 ? row.primary : row.joined[t - 1];
      const TableDecl& d = rec.decl();
      if (prefix.compare(d.prefix, Qt::CaseInsensitive) != 0) continue;
      if (d.hasMemo() && fieldName.compare(d.memoName, Qt::CaseInsensitive) == 0) return Value::text(rec.memo());
      int f = d.fieldIndex(fieldName);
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
  if (browser_.currentSortOrder() < 0) browser_.ApplyCurrentSortOrder();
  ParseResult compiled = compileExpression(criterion_);
  if (!compiled.ok()) {
    Message(compiled.errorText, QStringLiteral("Error"), Icon::Exclamation, Button::Ok);
    list->setFocus(Qt::OtherFocusReason);
    return;
  }
  const Expr& expr = *compiled.expr;

  long long found = 0;
  {
    WaitCursor wait;
    ViewReader& view = browser_.view();
    constexpr int kChunk = 256;
    std::vector<ViewRow> rows;
    const BrowseRow* current = browser_.currentRow();
    if (afterCurrent && current) {
      // After the highlighted row as it is stored now (it may have moved).
      auto now = view.row(current->row.position);
      rows = view.pageAfter(now ? *now : current->row, kChunk);
    } else {
      rows = view.firstPage(kChunk);
    }
    bool checkedNames = false;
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
  }
  if (found) PosicionarEncontrado(found);
  else AvisarSinMasOcurrencias();
  list->setFocus(Qt::OtherFocusReason);
}

void BrowseSearch::PosicionarEncontrado(long long position) { browser_.selectRecord(position); }

void BrowseSearch::AvisarSinMasOcurrencias() {
  Message(QString::fromUtf8(entry_.endMessage), QStringLiteral("Buscar"), Icon::Exclamation, Button::Ok);
}

}  // namespace talomir
