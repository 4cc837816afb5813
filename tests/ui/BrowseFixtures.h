// Test browse and forms over Marcas and Articulos, registered as procedures, and
// helpers to drive modal windows.
#pragma once
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "ui/Procedures.h"
#include "data/Thread.h"
#include "platform/runtime/Message.h"
#include "ui/BrowseWindow.h"
#include "ui/UpdateForm.h"
#include "support/Seed.h"
#include "UiSupport.h"

namespace fx {
using namespace talomir;
using ui::find;
using ui::Messages;
using ui::onModal;
using ui::onModalOver;

// Goes up by one for each TestFormularioMarcas built and is not set back here, so a test has to
// clear it or compare with an earlier value.
inline int formCalls = 0;
// Read in the form's constructor, so a change acts only on forms opened afterwards. It keeps its
// value until it is set again, also for the tests that follow.
inline bool descriptionRequired = false;

class TestExaminarMarcas : public BrowseWindow {
 public:
  explicit TestExaminarMarcas(Thread& t) : BrowseWindow(t, "TestExaminarMarcas", "Marcas") {
    setWindowTitle("Examinando el archivo de Marcas para Articulos");
    activeOnlyBox("Solo Registros Activos", "MAR:Inactivo = 0");
    // Made before the sort order and the layout, which are both given the pointer.
    locator = new QLineEdit(this);
    locator->setObjectName("LOCATOR");
    browser()->addColumn("Cod", "MAR:Cod_Marca", "@n6", 0, Qt::AlignRight | Qt::AlignVCenter);
    browser()->addColumn("Descripcion", "MAR:Descripcion", "@s80");
    browser()->addSortOrder("MAR:MAR02", false, ListBrowser::Locator::TypeAhead, "MAR:Descripcion", locator);
    browser()->setPageSize(10);
    queryButton();
    copyButton();
    // The form is reached by name, the one registered at the end of this header, so the two must
    // change together.
    setUpdateProcedure("TestFormularioMarcas");
    standardLayout(locator);
  }
  QLineEdit* locator;
};

class TestFormularioMarcas : public UpdateForm {
 public:
  explicit TestFormularioMarcas(Thread& t) : UpdateForm(t, "TestFormularioMarcas", "Marcas") {
    setWindowTitle("Actualizando un registro de Marcas");
    auto* code = bindEntry(named<QLineEdit>("MAR:Cod_Marca"), "MAR:Cod_Marca", "@n6");
    setReadOnlyEntry(code);
    auto* inactive = named<QCheckBox>("MAR:Inactivo");
    inactive->setText("Inactivo");
    bindings().bindCheck(inactive, "MAR:Inactivo");
    auto* desc = bindEntry(named<QLineEdit>("MAR:Descripcion"), "MAR:Descripcion", "@s80");
    if (descriptionRequired) setRequired(desc);
    auto* notes = named<QPlainTextEdit>("MAR:Notas");
    bindings().bindMemo(notes);
    auto* form = new QFormLayout(this);
    form->addRow(label("Código:", code), code);
    form->addRow(inactive);
    form->addRow(label("Descripcion:", desc), desc);
    form->addRow(label("Notas:", notes), notes);
    form->addRow(okButton(), cancelButton());
    setHistory(true);
    ++formCalls;
  }
  // The form owns the widget as its parent. The object name is the field's name, and it is what a
  // test finds the widget by.
  template <class W>
  W* named(const char* name) {
    auto* w = new W(this);
    w->setObjectName(name);
    return w;
  }
  QLabel* label(const char* text, QWidget* buddy) {
    auto* l = new QLabel(text, this);
    l->setBuddy(buddy);
    return l;
  }
};

// An article form with the brand code looked up in TestExaminarMarcas.
class TestFormularioArticulos : public UpdateForm {
 public:
  explicit TestFormularioArticulos(Thread& t) : UpdateForm(t, "TestFormularioArticulos", "Articulos") {
    auto* desc = bindEntry(new QLineEdit(this), "ART:Descripcion", "@s80");
    desc->setObjectName("ART:Descripcion");
    auto* brand = bindEntry(new QLineEdit(this), "ART:Cod_Marca", "@n6");
    brand->setObjectName("ART:Cod_Marca");
    // Not bound to a field of the article: it is handed to the lookup as the place for the brand's
    // description, so it must exist before addCodeLookup.
    brandName = new QLabel(this);
    brandName->setObjectName("MAR:Descripcion");
    // Ties the entry to the browse to choose from, to the file and key that hold the code, and to
    // the label with the field it shows.
    addCodeLookup(brand, "TestExaminarMarcas", "Marcas", "MAR:MAR01", brandName, "MAR:Descripcion", true);
    auto* form = new QFormLayout(this);
    form->addRow("Descripción:", desc);
    form->addRow("Marca:", brand);
    form->addRow(brandName);
    form->addRow(okButton(), cancelButton());
  }
  QLabel* brandName;
};

// An inline variable in a header is one object even when several sources include it, so the
// registration is made once in a program. The factory builds a new window at each call.
inline const ProcedureRegistration r1("TestExaminarMarcas", WindowFactory([](Thread& t) -> QWidget* { return new TestExaminarMarcas(t); }));
inline const ProcedureRegistration r2("TestFormularioMarcas", WindowFactory([](Thread& t) -> QWidget* { return new TestFormularioMarcas(t); }));
inline const ProcedureRegistration r3("TestFormularioArticulos",
                                      WindowFactory([](Thread& t) -> QWidget* { return new TestFormularioArticulos(t); }));

// Without the last argument the brand is active and passes the "MAR:Inactivo = 0" filter; with 1
// it is in the file but out of the active-only view.
inline void addBrand(Thread& t, int code, const QString& desc, int inactive = 0) {
  seed::addClassification(t, QStringLiteral("Marcas"), QStringLiteral("Cod_Marca"), code, desc,
                          [&](Record& r) { r.set(u"Inactivo", inactive); });
}

}  // namespace fx
