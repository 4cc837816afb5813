/*
 * Lists notes by date and time, shows the highlighted note's text under the list, and lets the
 * user query or print the selection. The constructor builds the extra widgets and connects row
 * changes to mostrarTexto, Setup fills the text for the first time, and HandleAccepted sends the
 * two extra buttons to their methods. The browser's filter is the shared state: Consultar changes
 * it and ImprimirFiltrado reads it.
 */
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "ui/BrowseWindow.h"
#include "ui/Procedures.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/windows/QueryByExample.h"
#include "tools/Ficha.h"
#include "tools/ReporteTemasFiltrado.h"

namespace talomir {

namespace {

// These values are column positions and must follow the order of the addColumn calls below. A
// column inserted before the notes, for instance, would move them from 3 to 4 and make the
// constructor hide the wrong one.
enum Columna { Fecha = 0, Hora = 1, Asunto = 2, Notas = 3 };

class ExaminarTemas : public BrowseWindow {
 public:
  explicit ExaminarTemas(Thread& thread) : BrowseWindow(thread, QStringLiteral("ExaminarTemas"), QStringLiteral("Temas")) {
    setWindowTitle(QStringLiteral("Examinando el archivo de Notas"));
    activeOnlyBox(QStringLiteral("Solo Notas Activas"), QStringLiteral("TEM:Inactivo = 0"));
    setUpdateProcedure(QStringLiteral("FormularioTemas"));
    ListBrowser* b = browser();
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    b->addColumn(QStringLiteral("Fecha"), QStringLiteral("TEM:Fecha"), QStringLiteral("@d5"), 0, right);
    b->addColumn(QStringLiteral("Hora"), QStringLiteral("TEM:Hora"), QStringLiteral("@t7"), 0, right);
    b->addColumn(QStringLiteral("Asunto"), QStringLiteral("TEM:Asunto"), QStringLiteral("@s120"));
    b->addColumn(QStringLiteral("Notas"), QStringLiteral("TEM:Notas"), QStringLiteral("@s255"));
    b->list()->setColumnHidden(Notas, true);
    // Even rows of the page in pale green (EEFFF1h) with black text.
    QPalette p = b->list()->palette();
    p.setColor(QPalette::AlternateBase, colourFromBgr(0xEEFFF1));
    b->list()->setPalette(p);
    b->list()->setAlternatingRowColors(true);

    // Every "C&onsulta" starts from an empty query on the topic's date.
    consulta_ = new QPushButton(QStringLiteral("C&onsulta"), this);
    consulta_->setObjectName(QStringLiteral("QUERY"));
    consulta_->setToolTip(QStringLiteral("Acceso al Subsistema de Consultas"));
    query_ = std::make_unique<QueryByExample>(*b, QStringLiteral("ExaminarTemas"), Globals::instance().settings);
    query_->AddField(QStringLiteral("Fecha de la nota"), QStringLiteral("TEM:Fecha"), QStringLiteral("@d17"));

    imprimir_ = new QPushButton(QStringLiteral("Imprimir datos en pantalla"), this);
    imprimir_->setObjectName(QStringLiteral("IMPRIMIRFILTRADO"));

    // The empty locator text sends pestanaOrden down its branch without type-ahead, where only the
    // key is used and the field is ignored.
    auto* tabs = pestanaOrden(*this, QStringLiteral("Por Fecha y Hora:"), {}, QStringLiteral("TEM:TEM_006"), {});
    standardLayout(tabs);
    // Has to come after standardLayout, because the cast counts on the QVBoxLayout being in place
    // as the window's layout.
    auto* lay = static_cast<QVBoxLayout*>(layout());
    // The highlighted topic's text under the list; nothing typed there is kept,
    // so it cannot be typed into.
    texto_ = new QPlainTextEdit(this);
    texto_->setObjectName(QStringLiteral("TEM:Notas"));
    texto_->setReadOnly(true);
    texto_->setFont(QFont(QStringLiteral("LettrGoth12 BT")));
    auto* grupo = new QGroupBox(QStringLiteral("Nota:"), this);
    auto* g = new QVBoxLayout(grupo);
    g->addWidget(texto_);
    lay->insertWidget(lay->indexOf(b) + 1, grupo);
    // The button row is expected as the last item but one, counted after the note group went in:
    // with five items that is index 3. If a widget or spacer sits there, layout() gives null and
    // neither button is placed in the row.
    if (auto* botones = lay->itemAt(lay->count() - 2)->layout()) {
      static_cast<QBoxLayout*>(botones)->insertWidget(0, consulta_);
      static_cast<QBoxLayout*>(botones)->addWidget(imprimir_);
    }
    connect(b, &ListBrowser::currentChanged, this, [this] { mostrarTexto(); });
  }

  WindowResult Setup() override {
    // The base set-up runs first, and any result other than Ok is passed on before the list or the
    // buttons are touched.
    if (WindowResult r = BrowseWindow::Setup(); r != WindowResult::Ok) return r;
    selectButton()->hide();
    mostrarTexto();
    return WindowResult::Ok;
  }

  WindowResult HandleAccepted(QWidget* control) override {
    if (control && control == consulta_) {
      Consultar();
      return WindowResult::Handled;
    }
    if (control && control == imprimir_) {
      ImprimirFiltrado();
      return WindowResult::Handled;
    }
    return BrowseWindow::HandleAccepted(control);
  }

 private:
  void mostrarTexto() {
    // Without a current row, as in an empty list, the pointer is null and the text is cleared, so
    // no earlier note stays on screen.
    const BrowseRow* r = browser()->currentRow();
    texto_->setPlainText(r ? r->row.primary.memo() : QString());
  }

  void Consultar() {
    // The filter in force has to be read before apply({}) empties the query, or a dismissed dialog
    // would leave nothing to restore. If it was already empty there is nothing to put back, and
    // the restoring branch is skipped.
    const QString antes = browser()->filter(QString::fromLatin1(QueryByExample::FilterId));
    query_->apply({});
    if (!query_->Ask(this) && !antes.isEmpty()) {
      // Dismissed: the query in force stays.
      browser()->setFilter(QString::fromLatin1(QueryByExample::FilterId), antes);
      browser()->ApplyFilter();
    }
  }

  // The topics as the browse selects them now (the active-only box and the query).
  void ImprimirFiltrado() {
    const QString filtro = browser()->filterExpression();
    const QString orden = QStringLiteral("+TEM:Fecha,+TEM:Hora");
    // When the report cannot be started as a procedure of its own, it runs right here with a local
    // Thread. That object dies at the end of the block, so the report must not keep using it after
    // the call returns.
    if (!Procedures::start(QStringLiteral("ReporteTemasFiltrado"), {filtro, orden})) {
      Thread propio;
      ReporteTemasFiltrado(propio, filtro, orden, this);
    }
    browser()->refresh();
  }

  QPushButton* consulta_;
  QPushButton* imprimir_;
  QPlainTextEdit* texto_;
  // Built on a reference to the browser. As a member of the derived class it is destroyed before
  // the base window's own members and child widgets.
  std::unique_ptr<QueryByExample> query_;
};

}  // namespace

static const ProcedureRegistration registration(QStringLiteral("ExaminarTemas"),
                                                WindowFactory([](Thread& t) -> QWidget* { return new ExaminarTemas(t); }));
static const BrowseFeatures features(QStringLiteral("ExaminarTemas"),
                                     BrowseSearchEntry{.filterKey = false,
                                                       .endMessage = kSearchEndDot,
                                                       .emptyText = kSearchNoCriteria},
                                     BrowseExportSite{.instance = 3, .preset = "1,6,11,16,"});

}  // namespace talomir
