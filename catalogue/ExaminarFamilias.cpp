#include "catalogue/ExaminarFamilias.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/Procedures.h"

namespace talomir {

ExaminarFamilias::ExaminarFamilias(Thread& thread)
    : ClasificacionBrowse(thread, QStringLiteral("ExaminarFamilias"), QStringLiteral("Familias"),
                          QStringLiteral("Examinando el archivo de Familias")) {
  activeOnlyBox(QStringLiteral("Solo Familias Activos"), QStringLiteral("FAM:Inactiva = 0"));
  setEditViaPopup(false);
  setUpdateProcedure(QStringLiteral("FormularioFamilias"));
  ListBrowser* b = browser();
  b->addColumn(QStringLiteral("Cod."), QStringLiteral("FAM:Cod_Familia"), QStringLiteral("@n6"), 0,
               Qt::AlignRight | Qt::AlignVCenter);
  b->addColumn(QStringLiteral("Descripción"), QStringLiteral("FAM:Descripcion"), QStringLiteral("@s80"));

  QTabWidget* tabs = sheet();
  auto* porDescripcion = new QWidget;
  porDescripcion->setObjectName(QStringLiteral("Tab:1"));
  QLabel* display = locatorDisplay();
  auto* first = new QVBoxLayout(porDescripcion);
  auto* locator = new QHBoxLayout;
  locator->addWidget(new QLabel(QStringLiteral("Descripción:")));
  locator->addWidget(display, 1);
  first->addLayout(locator);
  first->addLayout(editingRow());
  tabs->addTab(porDescripcion, QStringLiteral("Por Descripción:"));
  // Text order: the scroll thumb stands for a letter.
  b->addSortOrder(QStringLiteral("FAM:FAM02"), false, ListBrowser::Locator::TypeAhead,
                  QStringLiteral("FAM:Descripcion"), display);

  auto* lay = new QVBoxLayout(this);
  lay->addWidget(activeBox());
  lay->addWidget(sizedList(), 1);
  lay->addWidget(tabs);
  lay->addLayout(closingRow());
}

static const ProcedureRegistration registration(QStringLiteral("ExaminarFamilias"),
                                                WindowFactory([](Thread& t) -> QWidget* { return new ExaminarFamilias(t); }));

}  // namespace talomir
