/*
 * Builds the options window for the stock movement listing and passes the chosen article, concept
 * and period to ListadoMovimientoStock. The constructor makes the controls and lays them out on
 * the page supplied by the base class. After that HandleAccepted receives the control just
 * completed and finds the action by comparing pointers, while RefreshWindow brings the enabled
 * state and descriptions into line with the data. Controls not known here go on to
 * VentanaOpcionesListado. The object at the end registers a factory for the window under its name.
 */
#include "stock/VentanaListMovStock.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/Procedures.h"
#include "data/Thread.h"
#include "stock/ListadoMovimientoStock.h"
#include "stock/OpcionesListado.h"

namespace talomir {

// The base class is constructed first, so pagina() can already be used in the body. The check box
// and labels are Qt children of that page and are deleted with it, while the two code entries are
// owned through unique_ptr.
VentanaListMovStock::VentanaListMovStock(Thread& thread, QWidget* parent)
    : VentanaOpcionesListado(thread, QStringLiteral("VentanaListMovStock"),
                             QStringLiteral("Listado de Movimientos de Stock en Periodo"), QStringLiteral("Articulos"),
                             parent) {
  QWidget* page = pagina();
  articulo_ = std::make_unique<EntradaCodigo>(page, "Cod_Articulo", "@n13", QStringLiteral("Articulos"),
                                              QStringLiteral("ART01"), QStringLiteral("Cod_Articulo"),
                                              QStringLiteral("ExaminarArticulos"), QStringLiteral("Descripcion"),
                                              "LookupArticulo", QStringLiteral("F2"));
  articulo_->entry()->setToolTip(QStringLiteral("Codigo del Artículo (Barra, Actual o Interno)"));
  todos_ = new QCheckBox(QStringLiteral("Todos los Conceptos"), page);
  todos_->setObjectName(QStringLiteral("TODOSLOSCONCEPTOS"));
  // Starts ticked, so RefreshWindow keeps the concept entry disabled until the user clears the
  // box.
  todos_->setChecked(true);
  concepto_ = std::make_unique<EntradaCodigo>(page, "Cod_Concepto", "@n6", QStringLiteral("ConceptosMovStock"),
                                              QStringLiteral("CMS01"), QStringLiteral("Cod_Concepto"),
                                              QStringLiteral("ExaminarConceptosMovStock"),
                                              QStringLiteral("Descripcion"), "LookupConcepto", QStringLiteral("F3"));
  inicio_ = entradaFecha(page, "FechaInicio");
  inicio_->setToolTip(QStringLiteral("Fecha de Inicio para el Listado"));
  final_ = entradaFecha(page, "FechaFinal");
  final_->setToolTip(QStringLiteral("Fecha de Final para el listado"));
  calInicio_ = botonOpciones(page, "CalendarInicio", QStringLiteral("..."), QStringLiteral("Elija Fecha"));
  calFinal_ = botonOpciones(page, "CalendarFinal", QStringLiteral("..."), QStringLiteral("Elija Fecha"));

  auto* g = new QGridLayout(page);
  g->addWidget(new QLabel(QStringLiteral("Artículo:"), page), 0, 0);
  g->addWidget(articulo_->entry(), 0, 1);
  g->addWidget(articulo_->button(), 0, 2);
  g->addWidget(articulo_->description(), 0, 3);
  g->addWidget(todos_, 1, 1, 1, 3);
  g->addWidget(new QLabel(QStringLiteral("Concepto:"), page), 2, 0);
  g->addWidget(concepto_->entry(), 2, 1);
  g->addWidget(concepto_->button(), 2, 2);
  g->addWidget(concepto_->description(), 2, 3);
  g->addWidget(new QLabel(QStringLiteral("Fecha de Inicio:"), page), 3, 0);
  g->addWidget(inicio_, 3, 1);
  g->addWidget(calInicio_, 3, 2);
  g->addWidget(new QLabel(QStringLiteral("Fecha Final:"), page), 4, 0);
  g->addWidget(final_, 4, 1);
  g->addWidget(calFinal_, 4, 2);
  // Column 3 alone has a stretch factor, so spare width goes to the descriptions and not to the
  // entries or buttons.
  g->setColumnStretch(3, 1);

}

VentanaListMovStock::~VentanaListMovStock() = default;

WindowResult VentanaListMovStock::HandleAccepted(QWidget* control) {
  if (control == articulo_->entry()) {
    // A code that is not accepted ends here with Handled; Ok at the bottom is returned only when
    // the action was carried out.
    if (!articulo_->aceptar(thread())) return WindowResult::Handled;
  } else if (control == articulo_->button()) {
    articulo_->examinar(thread());
  } else if (control == concepto_->entry()) {
    if (!concepto_->aceptar(thread())) return WindowResult::Handled;
  } else if (control == concepto_->button()) {
    concepto_->examinar(thread());
  } else if (control == calInicio_) {
    elegirFecha(inicio_, QStringLiteral("Fecha de Inicio"));
  } else if (control == calFinal_) {
    elegirFecha(final_, QStringLiteral("Fecha Final"));
  } else if (control == inicio_ || control == final_) {
    auto* e = static_cast<QLineEdit*>(control);
    // Reads the typed text as a date and writes it back, so the entry shows the date as it was
    // understood.
    ponerFecha(e, fechaDe(e));
  } else if (control == imprimir()) {
    // The options as they stand: an empty article or date lists nothing.
    ListadoMovimientoStock(thread(),
                           OpcionesMovStock{articulo_->value(), concepto_->value(), fechaDe(inicio_), fechaDe(final_),
                                            todos_->isChecked()},
                           this);
  } else {
    return VentanaOpcionesListado::HandleAccepted(control);
  }
  return WindowResult::Ok;
}

void VentanaListMovStock::RefreshWindow() {
  // Ticking the box does not clear the concept code here; the listing receives both the code and
  // the state of the box.
  concepto_->habilitar(!todos_->isChecked());
  articulo_->refrescar(thread());
  concepto_->refrescar(thread());
  VentanaOpcionesListado::RefreshWindow();
}

namespace {
// Being a namespace-scope object, it registers the factory during static initialisation, with no
// call from elsewhere.
const ProcedureRegistration registro(QStringLiteral("VentanaListMovStock"),
                                     WindowFactory([](Thread& t) -> QWidget* { return new VentanaListMovStock(t); }));
}  // namespace

}  // namespace talomir
