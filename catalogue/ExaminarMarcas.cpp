#include "catalogue/ExaminarMarcas.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/Procedures.h"

namespace talomir {

ExaminarMarcas::ExaminarMarcas(Thread& thread)
    : ClasificacionBrowse(thread, QStringLiteral("ExaminarMarcas"), QStringLiteral("Marcas"),
                          QStringLiteral("Examinando el archivo de Marcas para Articulos")) {
  activeOnlyBox(QStringLiteral("Solo Registros Activos"), QStringLiteral("MAR:Inactivo = 0"));
  setEditViaPopup(false);
  setUpdateProcedure(QStringLiteral("FormularioMarcas"));
  ListBrowser* b = browser();
  b->addColumn(QStringLiteral("Cod"), QStringLiteral("MAR:Cod_Marca"), QStringLiteral("@n6"), 0,
               Qt::AlignRight | Qt::AlignVCenter);
  b->addColumn(QStringLiteral("Descripcion"), QStringLiteral("MAR:Descripcion"), QStringLiteral("@s80"));

  QTabWidget* tabs = sheet();
  auto* porDescripcion = new QWidget;
  porDescripcion->setObjectName(QStringLiteral("Tab:1"));
  QLabel* display = locatorDisplay();
  auto* first = new QVBoxLayout(porDescripcion);
  auto* locator = new QHBoxLayout;
  locator->addWidget(new QLabel(QStringLiteral("Descripcion:")));
  locator->addWidget(display, 1);
  first->addLayout(locator);
  first->addLayout(editingRow());
  tabs->addTab(porDescripcion, QStringLiteral("Por Descripción"));
  b->addSortOrder(QStringLiteral("MAR:MAR02"), false, ListBrowser::Locator::TypeAhead,
                  QStringLiteral("MAR:Descripcion"), display);

  auto* lay = new QVBoxLayout(this);
  lay->addWidget(activeBox());
  lay->addWidget(sizedList(), 1);
  lay->addWidget(tabs);
  lay->addLayout(closingRow());
}

static const ProcedureRegistration registration(QStringLiteral("ExaminarMarcas"),
                                                WindowFactory([](Thread& t) -> QWidget* { return new ExaminarMarcas(t); }));

}  // namespace talomir
