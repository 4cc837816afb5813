#include "stock/ExaminarConceptosMovStock.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>

#include "app/Procedures.h"
#include "data/Thread.h"

namespace talomir {

ExaminarConceptosMovStock::ExaminarConceptosMovStock(Thread& thread, QWidget* parent)
    : BrowseWindow(thread, QStringLiteral("ExaminarConceptosMovStock"), QStringLiteral("ConceptosMovStock"), parent) {
  setWindowTitle(QStringLiteral("Examinando el archivo de Conceptos para Mov. de Stock"));
  activeOnlyBox(QStringLiteral("Solo Conceptos Activos"), QStringLiteral("CMS:Inactivo = 0"))
      ->setToolTip(QStringLiteral("Se muestran solamente los Conceptos Activos?"));

  auto* above = new QWidget(this);
  auto* lay = new QVBoxLayout(above);
  lay->setContentsMargins(0, 0, 0, 0);
  auto* tabs = new QTabBar(above);
  tabs->setObjectName(QStringLiteral("Tab1"));
  tabs->addTab(QStringLiteral("Por Descripción:"));
  lay->addWidget(tabs);
  auto* hint = new QLabel(QStringLiteral("Ctrl-B: Buscar - F3: Próximo..."), above);
  hint->setObjectName(QStringLiteral("HINT"));
  lay->addWidget(hint);
  auto* row = new QHBoxLayout;
  locator_ = new QLineEdit(above);
  locator_->setObjectName(QStringLiteral("CMS:Descripcion"));
  auto* label = new QLabel(QStringLiteral("Descripción:"), above);
  label->setBuddy(locator_);
  row->addWidget(label);
  row->addWidget(locator_);
  lay->addLayout(row);

  ListBrowser* b = browser();
  b->addColumn(QStringLiteral("Cod."), QStringLiteral("CMS:Cod_Concepto"), QStringLiteral("@n6"), 6,
               Qt::AlignRight | Qt::AlignVCenter);
  b->addColumn(QStringLiteral("T"), QStringLiteral("CMS:TipoConcepto"), QStringLiteral("@s1"), 2);
  b->addColumn(QStringLiteral("Descripción"), QStringLiteral("CMS:Descripcion"), QStringLiteral("@s60"), 40);
  b->addSortOrder(QStringLiteral("CMS:CMS02"), false, ListBrowser::Locator::TypeAhead,
                  QStringLiteral("CMS:Descripcion"), locator_);
  queryButton(QStringLiteral("&Consulta"));
  setUpdateProcedure(QStringLiteral("FormularioConceptosMovStock"));
  standardLayout(above);
}

namespace {
const ProcedureRegistration registro(QStringLiteral("ExaminarConceptosMovStock"),
                                     WindowFactory([](Thread& t) -> QWidget* {
                                       return new ExaminarConceptosMovStock(t);
                                     }));
}  // namespace

}  // namespace talomir
