/*
 * Builds, for each declared table in two fixed groups, a record buffer, a file manager and a
 * relation manager, and hands them out by label. Construction takes two passes: first everything
 * is created and stored in the map, then the managers are wired together, so a view can find the
 * table it views. Teardown releases the relation managers of both groups before the map frees
 * anything.
 */
#include "data/Thread.h"

#include <QHash>

#include "data/Globals.h"
#include "data/TableRegistry.h"
#include "platform/tables/ErrorReporter.h"

namespace talomir {

namespace {
// Keys are upper-case labels, and a second factory for the same label replaces the first.
QHash<QString, Thread::ManagerFactory>& managerFactories() {
  static QHash<QString, Thread::ManagerFactory> f;
  return f;
}
QHash<QString, Thread::RelationsFactory>& relationsFactories() {
  static QHash<QString, Thread::RelationsFactory> f;
  return f;
}
TableRelations::Rule rule(RelationRule r) {
  switch (r) {
    case RelationRule::Restrict: return TableRelations::Restrict;
    case RelationRule::Cascade: return TableRelations::Cascade;
    case RelationRule::Clear: return TableRelations::Clear;
    default: return TableRelations::None;
  }
}
}  // namespace

void Thread::registerManagerFactory(const QString& label, ManagerFactory f) {
  managerFactories().insert(label.toUpper(), std::move(f));
}
void Thread::registerRelationsFactory(const QString& label, RelationsFactory f) {
  relationsFactories().insert(label.toUpper(), std::move(f));
}

// A table must be named in one of the two groups to be built: being declared is not enough, and
// access() aborts for one left out.
const std::vector<QString>& Thread::group1() {
  static const std::vector<QString> g = {
      "Articulos", "Presentaciones", "TMPEdicionPreciosArticulos", "ListasPrecios", "Marcas",
      "DetalleRemitoMovStock", "Rubros", "SubRubros", "Familias", "Agenda", "ConceptosMovStock",
      "Provincias", "Localidades", "RubrosAgenda", "Precios", "MovimientosStock", "CategIVA",
      "Usuarios", "Notas"};
  return g;
}

const std::vector<QString>& Thread::group2() {
  static const std::vector<QString> g = {"AgendaRecordatoria", "RemitosMovStock", "Temas", "Copia_Articulos",
                                         "Copia_ListasPrecios"};
  return g;
}

Thread::Thread() { InicializaTablas(); }
Thread::~Thread() { FinalizaTablas(); }

void Thread::InicializaTablas() {
  CreaGestoresTablas(group1());  // CreaGestoresTablas1
  CreaGestoresTablas(group2());  // CreaGestoresTablas2
  IniciaGestoresTablas(group1());
  IniciaGestoresTablas(group2());  // second views after the tables they view
}

void Thread::FinalizaTablas() {
  DestruyeGestoresTablas(group1());  // DestruyeGestoresTablas1
  DestruyeGestoresTablas(group2());
  tables_.clear();
}

void Thread::CreaGestoresTablas(const std::vector<QString>& group) {
  for (const QString& label : group) {
    const TableDecl* d = tableDecl(label);
    if (!d) continue;  // not declared (yet)
    Table t;
    t.decl = d;
    t.buffer = std::make_unique<Record>(*d);
    auto mf = managerFactories().constFind(label.toUpper());
    // A label without a factory gets the plain base manager. The manager takes session_ by
    // reference, so session_ stays declared before tables_ and is destroyed after it.
    t.manager = mf != managerFactories().cend() ? (*mf)(*d, session_) : std::make_unique<TableManager>(*d, session_);
    auto rf = relationsFactories().constFind(label.toUpper());
    t.relations = rf != relationsFactories().cend() ? (*rf)(*t.manager) : std::make_unique<TableRelations>(*t.manager);
    t.relations->ResetDeclaredRelations();
    // The callback keeps this Thread's address, which holds because a Thread can be neither copied
    // nor moved.
    t.relations->setDeclarer([this](TableRelations& r) { declareRelations(r); });
    // Moving the entry leaves the buffer and managers at their addresses, as unique_ptr owns them.
    // Map nodes stay put too, so pointers from find() survive later insertions.
    tables_[label.toUpper()] = std::move(t);
  }
}

void Thread::IniciaGestoresTablas(const std::vector<QString>& group) {
  ErrorReporter* errors = Globals::instance().errors ? Globals::instance().errors : &ErrorReporter::shared();
  for (const QString& label : group) {
    Table* t = find(label);
    if (!t) continue;
    // Null both for an ordinary table and for a view whose viewed table was not built; such a view
    // is set up without an alias.
    Table* viewed = t->decl->viewOf.isEmpty() ? nullptr : find(t->decl->viewOf);
    const QString* source = nullptr;
    // Passes the address of the global, not its text, so a name assigned after this Thread was
    // built can still be read through it.
    if (t->decl->fileNameGlobal.compare(QLatin1String("GLO:ARCHIVO_TMP_EDICION_PRECIOS"), Qt::CaseInsensitive) == 0)
      source = &Globals::instance().ARCHIVO_TMP_EDICION_PRECIOS;
    t->manager->Setup(t->buffer.get(), errors, viewed ? viewed->manager.get() : nullptr, source);
    t->relations->Setup(true);
    if (viewed) t->relations->SetAlias(viewed->relations.get());
  }
}

void Thread::DestruyeGestoresTablas(const std::vector<QString>& group) {
  for (const QString& label : group) {
    auto it = tables_.find(label.toUpper());
    if (it == tables_.end()) continue;
    // Released here, freed together afterwards: another table's relation manager
    // may still close this table's file while the groups are released.
    it->second.relations->Release();
  }
}

// The declared relations of the table: parent side with rules and links, child
// side naming the parent only (so related opening reaches it).
void Thread::declareRelations(TableRelations& r) {
  const QString& label = r.me().decl().label;
  for (const RelationDecl& rel : declaredRelations()) {
    // A table related to itself matches both sides; the parent branch wins, so the relation is
    // added once, with its rules.
    bool parent = rel.parent.compare(label, Qt::CaseInsensitive) == 0;
    bool child = rel.child.compare(label, Qt::CaseInsensitive) == 0;
    if (parent) {
      Table* c = find(rel.child);
      if (!c) continue;
      r.AddRelation(c->relations.get(), rule(rel.onUpdate), rule(rel.onDelete), c->decl->keyIndex(rel.childKey));
      for (const RelationLink& l : rel.links) {
        int pf = r.me().decl().fieldIndex(l.parentField);
        int cf = c->decl->fieldIndex(l.childField);
        // A link is added only when both field names resolve.
        if (pf >= 0 && cf >= 0) r.AddRelationLink(pf, cf);
      }
    } else if (child) {
      Table* p = find(rel.parent);
      if (p) r.AddRelation(p->relations.get());
    }
  }
}

Thread::Table* Thread::find(QStringView label) const {
  auto it = tables_.find(label.toString().toUpper());
  // The const_cast lets has() stay const while the other callers get an entry they can change.
  return it == tables_.end() ? nullptr : const_cast<Table*>(&it->second);
}

bool Thread::has(QStringView label) const { return find(label) != nullptr; }

TableManager& Thread::access(QStringView label) {
  Table* t = find(label);
  Q_ASSERT_X(t, "Thread::access", qPrintable(label.toString()));
  // The assertion stops debug builds only; qFatal ends the program in the rest, so no null entry
  // is dereferenced.
  if (!t) qFatal("Tabla no declarada: %s", qPrintable(label.toString()));
  return *t->manager;
}

TableRelations& Thread::relations(QStringView label) {
  Table* t = find(label);
  if (!t) qFatal("Tabla no declarada: %s", qPrintable(label.toString()));
  return *t->relations;
}

Record& Thread::buffer(QStringView label) {
  Table* t = find(label);
  if (!t) qFatal("Tabla no declarada: %s", qPrintable(label.toString()));
  return *t->buffer;
}

}  // namespace talomir
