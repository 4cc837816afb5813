/*
 * Lets the user choose the date, groups, valuation and kind of a stock listing, and runs one of
 * three listing procedures with them. The family, rubro and sub-rubro controls are built from one
 * table, and their check boxes and code entries sit in parallel arrays, so an index means the same
 * group throughout. Setup fills in today's date, HandleAccepted acts on the control completed, and
 * RefreshWindow enables or hides the code entries according to the boxes. On printing, opciones()
 * gathers the choices, and the window adds a StockAFecha object that it keeps for later listings.
 */
#include "stock/VentanaListadoStockAFecha2.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ui/Procedures.h"
#include "data/Thread.h"
#include "platform/runtime/StdDate.h"
#include "stock/ListadoStockAFecha.h"
#include "stock/OpcionesListado.h"

namespace talomir {

namespace {

// Texts and names for one group of controls. Texts the user reads are converted with fromUtf8
// because they may hold accents; object, table and field names are plain ASCII.
struct Grupo {
  const char* todos;
  const char* textoTodos;
  const char* tipTodos;
  const char* codigo;
  const char* rotulo;
  const char* tip;
  const char* tabla;
  const char* clave;
  const char* campo;
  const char* examinar;
  const char* boton;
  const char* textoBoton;
  const char* tipBoton;
};
// The order is fixed: 0 is the family, 1 the rubro and 2 the sub-rubro. opciones() reads the
// arrays by these indexes, so moving a row here would send codes to the wrong option.
const Grupo kGrupos[3] = {
    {"TFLIAS", "Todas las Familias", "Incluir Todas las Familias", "FLIA", "Familia:", "Código de Familia", "Familias",
     "FAM01", "Cod_Familia", "ExaminarFamilias", "LookupFamilia", "F2", "Buscar Familia"},
    {"TRUBROS", "Todos los Rubros", "Incluir Todos los Rubros", "RUBRO", "Rubro:", "Código de Rubro", "Rubros", "RUB01",
     "Cod_Rubro", "ExaminarRubros", "LookupRubro", "F3", "Buscar Rubro"},
    {"TSUBRUBROS", "Todos los Subrubros", "Incluir Todos los SubRubros", "SUBRUBRO", "Sub Rubro:",
     "Código de SubRubro", "SubRubros", "SRB01", "Cod_Subrubro", "ExaminarSubRubros", "LookupSubRubro", "F4",
     "Buscar SubRubro"},
};
}  // namespace

VentanaListadoStockAFecha2::VentanaListadoStockAFecha2(Thread& thread, QWidget* parent)
    : VentanaOpcionesListado(thread, QStringLiteral("VentanaListadoStockAFecha2"),
                             QStringLiteral("Listado de Stock a Fecha"), QStringLiteral("Familias"), parent) {
  QWidget* page = pagina();
  auto* g = new QGridLayout(page);
  fecha_ = entradaFecha(page, "FECDESDE");
  fecha_->setToolTip(QStringLiteral("Fecha Desde para el Listado"));
  calendario_ = botonOpciones(page, "Calendar", QStringLiteral("..."), QStringLiteral("Elija Fecha"));
  g->addWidget(new QLabel(QStringLiteral("Fecha para el listado:"), page), 0, 0);
  g->addWidget(fecha_, 0, 1);
  g->addWidget(calendario_, 0, 2);
  // Next free grid row. Each group takes two rows, the box above its code, so the groups fill rows
  // 1-2, 3-4 and 5-6, and the stock check box lands on row 7.
  int fila = 1;
  for (int i = 0; i < 3; ++i) {
    const Grupo& k = kGrupos[i];
    todos_[size_t(i)] = new QCheckBox(QString::fromUtf8(k.textoTodos), page);
    todos_[size_t(i)]->setObjectName(QString::fromLatin1(k.todos));
    todos_[size_t(i)]->setToolTip(QString::fromUtf8(k.tipTodos));
    todos_[size_t(i)]->setChecked(true);
    codigos_[size_t(i)] = std::make_unique<EntradaCodigo>(
        page, k.codigo, "@n6", QString::fromLatin1(k.tabla), QString::fromLatin1(k.clave),
        QString::fromLatin1(k.campo), QString::fromLatin1(k.examinar), QStringLiteral("Descripcion"), k.boton,
        QString::fromLatin1(k.textoBoton));
    EntradaCodigo& c = *codigos_[size_t(i)];
    c.entry()->setToolTip(QString::fromUtf8(k.tip));
    c.button()->setToolTip(QString::fromUtf8(k.tipBoton));
    g->addWidget(todos_[size_t(i)], fila++, 1, 1, 3);
    g->addWidget(new QLabel(QString::fromUtf8(k.rotulo), page), fila, 0);
    g->addWidget(c.entry(), fila, 1);
    g->addWidget(c.button(), fila, 2);
    // The increment belongs to the last widget of the row; made earlier, it would push the
    // description below its entry.
    g->addWidget(c.description(), fila++, 3);
  }
  soloStock_ = new QCheckBox(QStringLiteral("Solo los que Llevan Stock"), page);
  soloStock_->setObjectName(QStringLiteral("SOLOLLEVASTOCK"));
  soloStock_->setToolTip(
      QStringLiteral("Marca que indica que se incluiran solo los articulos de los que se lleva Stock"));
  g->addWidget(soloStock_, fila++, 1, 1, 3);
  valorizacion_ = new QComboBox(page);
  valorizacion_->setObjectName(QStringLiteral("TIPOVALORIZACION"));
  valorizacion_->setToolTip(QStringLiteral("Modo de Valorización del Listado"));
  // The letter stored as item data is what opciones() passes on, so the visible text can change
  // without affecting the listing.
  valorizacion_->addItem(QStringLiteral("Costo"), QStringLiteral("C"));
  valorizacion_->addItem(QStringLiteral("Venta"), QStringLiteral("V"));
  valorizacion_->setCurrentIndex(-1);  // no mode chosen yet
  g->addWidget(new QLabel(QStringLiteral("Tipo de Valorizacion:"), page), fila, 0);
  g->addWidget(valorizacion_, fila++, 1, 1, 2);
  auto* caja = new QGroupBox(QStringLiteral("Tipo de Listado"), page);
  caja->setObjectName(QStringLiteral("TIPODELISTADO"));
  tipo_ = new QButtonGroup(this);
  auto* cl = new QHBoxLayout(caja);
  int n = 1;
  for (const char* t : {"Normal", "Ranking", "Inventario"}) {
    auto* r = new QRadioButton(QString::fromLatin1(t), caja);
    r->setObjectName(QStringLiteral("TIPODELISTADO:%1").arg(n));
    // The ids run 1 Normal, 2 Ranking, 3 Inventario, and the switch in HandleAccepted depends on
    // them. The increment comes after the object name has used the same number.
    tipo_->addButton(r, n++);
    cl->addWidget(r);
  }
  // Without a checked button checkedId() would give -1, and the switch would fall to its default,
  // the inventory listing.
  tipo_->button(1)->setChecked(true);
  g->addWidget(caja, fila++, 0, 1, 4);
  g->setColumnStretch(3, 1);

}

// Defined here because the header only forward-declares StockAFecha, and unique_ptr needs the
// complete type to delete it.
VentanaListadoStockAFecha2::~VentanaListadoStockAFecha2() = default;

WindowResult VentanaListadoStockAFecha2::Setup() {
  // Any result other than Ok from the base set-up is returned as it is, and the date is left
  // unset.
  if (WindowResult r = VentanaOpcionesListado::Setup(); r != WindowResult::Ok) return r;
  ponerFecha(fecha_, todayStd());  // last, as the window's own set-up does
  return WindowResult::Ok;
}

// Copies the state of the controls without checking it. The stock pointer is not set here;
// HandleAccepted adds it before a listing runs.
OpcionesStockAFecha VentanaListadoStockAFecha2::opciones() const {
  OpcionesStockAFecha o;
  o.FECDESDE = fechaDe(fecha_);
  o.TFLIAS = todos_[0]->isChecked();
  o.TRUBROS = todos_[1]->isChecked();
  o.TSUBRUBROS = todos_[2]->isChecked();
  o.FLIA = codigos_[0]->value();
  o.RUBRO = codigos_[1]->value();
  o.SUBRUBRO = codigos_[2]->value();
  o.SOLOLLEVASTOCK = soloStock_->isChecked();
  // With no mode chosen the index is -1 and currentData() would only give an empty string, so this
  // fixed text is passed in place of C or V.
  o.TIPOVALORIZACION = valorizacion_->currentIndex() < 0 ? QStringLiteral("''@")
                                                         : valorizacion_->currentData().toString();
  return o;
}

WindowResult VentanaListadoStockAFecha2::HandleAccepted(QWidget* control) {
  for (size_t i = 0; i < 3; ++i) {
    EntradaCodigo& c = *codigos_[i];
    if (control == todos_[i]) {
      // Ticking "all" resets the code to 0, so no earlier choice goes along with the mark.
      // Clearing the box changes no code.
      if (todos_[i]->isChecked()) c.setValue(0);
      return WindowResult::Ok;
    }
    if (control == c.entry()) return c.aceptar(thread()) ? WindowResult::Ok : WindowResult::Handled;
    if (control == c.button()) {
      c.examinar(thread());
      return WindowResult::Ok;
    }
  }
  if (control == calendario_) {
    elegirFecha(fecha_, QStringLiteral("Fecha desde"));
  } else if (control == fecha_) {
    ponerFecha(fecha_, fechaDe(fecha_));
  } else if (control == imprimir()) {
    OpcionesStockAFecha o = opciones();
    // Made at the first listing and reused by later ones. The options only borrow the pointer; the
    // window keeps ownership.
    if (!stock_) stock_ = std::make_unique<StockAFecha>(thread());
    o.stock = stock_.get();
    switch (tipo_->checkedId()) {
      case 1: Listado_StockaFecha2(thread(), o, this); break;
      case 2: Listado_StockaFechaRanking2(thread(), o, this); break;
      default: Listado_StockaFechaInventario2(thread(), o, this); break;
    }
  } else {
    return VentanaOpcionesListado::HandleAccepted(control);
  }
  return WindowResult::Ok;
}

void VentanaListadoStockAFecha2::RefreshWindow() {
  for (size_t i = 0; i < 3; ++i) {
    EntradaCodigo& c = *codigos_[i];
    const bool todos = todos_[i]->isChecked();
    c.habilitar(!todos);
    // The description is hidden as well as the entry disabled, so no group name stands beside a
    // ticked "all" box.
    c.description()->setVisible(!todos);
    c.refrescar(thread());
  }
  VentanaOpcionesListado::RefreshWindow();
}

namespace {
const ProcedureRegistration registro(QStringLiteral("VentanaListadoStockAFecha2"),
                                     WindowFactory([](Thread& t) -> QWidget* {
                                       return new VentanaListadoStockAFecha2(t);
                                     }));
}  // namespace

}  // namespace talomir
