/*
 * Checks what happens to child records when the parent record they name is deleted or gets a new
 * key, with a separate DataFolder for each scenario. Rows go in through add, which leaves the new
 * row in the table's buffer, or are brought back there by fetch; Delete or Update on the table's
 * TableRelations then acts on that buffer. Results are read from the returned TableResult, the
 * messages caught in d.messages and the rows left in storage. The order of calls matters: the
 * right row must be in the buffer first, and the cascade tests save the link values before they
 * overwrite the key.
 */
#include <gtest/gtest.h>
#include <optional>

#include <sqlite3.h>

#include "DataLayerFixture.h"
#include "data/TableManagers.h"
#include "data/TableRegistry.h"
#include "platform/store/Store.h"
#include "platform/tables/ErrorReporter.h"
#include "platform/tables/Transaction.h"
#include "support/SoloArchivos.h"

using namespace talomir;
using talomir::testing::DataFolder;

namespace {

// Delete(true) shows this question before anything else. Delete(false) skips it, so tests that
// pass false expect at most the refusal.
const QString kConfirm = QStringLiteral("¿ Está seguro que desea eliminar el registro seleccionado?");

// The argument is the file name as the message shows it, such as "Locali" for the table
// Localidades, not the table's label.
QString refused(const char* file) {
  return QStringLiteral("Este registro esta siendo referenciado desde la tabla %1. Este registro no puede ser "
                        "eliminado mientras exista esta referencia.")
      .arg(QString::fromLatin1(file));
}

// The lambda keeps the field pointer, not a copy of the text, so the name must outlive it. String
// literals, as used here, do.
auto code(const char16_t* field, long long v) {
  return [field, v](Record& r) { r.set(field, v); };
}

}  // namespace

// A parent named by a child is refused (the record stays), and goes once the child is gone.
TEST(Relations, RestrictedDeletesNameTheReferencingFile) {
  struct Case {
    const char* name;
    const char16_t* parent;
    std::function<void(Record&)> parentRow;
    const char16_t* child;
    std::function<void(Record&)> childRow;
    const char* file;  // as %File shows it
  };
  const Case cases[] = {
      {"concept in a movement", u"ConceptosMovStock",
       [](Record& r) {
         r.set(u"Cod_Concepto", 1);
         r.set(u"APLICACIONCONCEPTO", "O");
       },
       u"MovimientosStock", code(u"COD_CONCEPTO", 1), "MovStock.tps"},
      {"concept in a note", u"ConceptosMovStock",
       [](Record& r) {
         r.set(u"Cod_Concepto", 1);
         r.set(u"APLICACIONCONCEPTO", "A");
       },
       u"RemitosMovStock", code(u"COD_CONCEPTO", 1), "RemiMStk.tps"},
      {"brand", u"Marcas", code(u"Cod_Marca", 1), u"Articulos", code(u"Cod_Marca", 1), "Artics.tps"},
      // Refused at its first relation, through Copia_Articulos: the same file.
      {"family", u"Familias", code(u"Cod_Familia", 1), u"Articulos", code(u"Cod_Familia", 1), "Artics.tps"},
      {"article with only prices", u"Articulos", code(u"Cod_Articulo", 1), u"Precios",
       [](Record& r) {
         r.set(u"Cod_Articulo", 1);
         // The case adds no price list 1, yet the row is accepted: adding a child does not require
         // its other parents to exist.
         r.set(u"COD_LISTA", 1);
       },
       "PRECIOS"},
      {"note with lines", u"RemitosMovStock", code(u"Cod_RemitoMovStk", 1), u"DetalleRemitoMovStock",
       code(u"Cod_RemitoMovStk", 1), "DetRMstk.tps"},
      // Number against two characters of text.
      {"province used by a town", u"Provincias", code(u"Cod_Provincia", 7), u"Localidades",
       [](Record& r) {
         r.set(u"Cod_Postal", 5000);
         r.set(u"COD_PROVINCIA", "7");
       },
       "Locali"},
      {"two-digit province", u"Provincias", code(u"Cod_Provincia", 12), u"Localidades",
       [](Record& r) {
         r.set(u"Cod_Postal", 5000);
         // Here the code fills both characters of the text field, where 7 above fills just one.
         r.set(u"COD_PROVINCIA", "12");
       },
       "Locali"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so that a row left by one case cannot hold the parent of the
    // next.
    DataFolder d;
    ASSERT_EQ(d.openGroup(u"Articulos"), TableResult::Ok);
    ASSERT_EQ(d.openGroup(u"Localidades"), TableResult::Ok);
    ASSERT_EQ(d.add(c.parent, c.parentRow), TableResult::Ok);
    ASSERT_EQ(d.add(c.child, c.childRow), TableResult::Ok);
    TableRelations& parent = d.thread.relations(c.parent);
    TableManager& pm = d.thread.access(c.parent);
    // The add above left the new parent in the buffer, so its position can be noted without a
    // fetch. It is used below to ask whether that very row still exists.
    const long long pos = pm.buffer().position;

    d.messages.clear();
    EXPECT_EQ(parent.Delete(true), TableResult::Failed);
    EXPECT_EQ(d.messages.texts, (QStringList{kConfirm, refused(c.file)}));
    // Index 0 belongs to the confirmation. If the refusal never came, value(1) gives an empty
    // string and the check fails without reading past the end of the list.
    EXPECT_EQ(d.messages.captions.value(1), "Error de Integridad Referencial (Borrado)");
    EXPECT_EQ(pm.TryReget(pos), TableResult::Ok);  // still there

    // The child's buffer still holds the row added above, so it can be deleted without a fetch.
    // With it gone, nothing names the parent any more.
    ASSERT_EQ(d.thread.relations(c.child).Delete(false), TableResult::Ok);
    d.messages.clear();
    EXPECT_EQ(parent.Delete(true), TableResult::Ok);
    EXPECT_EQ(d.messages.texts, QStringList{kConfirm});
    EXPECT_EQ(pm.TryReget(pos), TableResult::Failed);
  }
}

TEST(Relations, ProvinceNamedByNoTownAndUnconfirmedDeletes) {
  DataFolder d;
  ASSERT_EQ(d.openGroup(u"Localidades"), TableResult::Ok);
  ASSERT_EQ(d.add(u"Provincias", code(u"Cod_Provincia", 1)), TableResult::Ok);
  // A town of province 12 does not hold province 1 ("1" is not "12").
  ASSERT_EQ(d.add(u"Localidades", [](Record& r) {
    r.set(u"Cod_Postal", 5000);
    r.set(u"COD_PROVINCIA", "12");
  }), TableResult::Ok);
  ASSERT_EQ(d.fetch(u"Provincias", "PRV01", code(u"Cod_Provincia", 1)), TableResult::Ok);
  // This answer serves the first question only: the second Delete(true) below goes through without
  // a new one being set.
  d.messages.answers = {Button::No};
  // Cancelled means the user declined, while Failed would mean that the rules refused. The fetch
  // that follows shows the province is still stored.
  EXPECT_EQ(d.thread.relations(u"Provincias").Delete(true), TableResult::Cancelled);
  EXPECT_EQ(d.fetch(u"Provincias", "PRV01", code(u"Cod_Provincia", 1)), TableResult::Ok);
  EXPECT_EQ(d.thread.relations(u"Provincias").Delete(true), TableResult::Ok);
  EXPECT_EQ(d.fetch(u"Provincias", "PRV01", code(u"Cod_Provincia", 1)), TableResult::Failed);
}

// A town's province code is the number's plain text however it reaches the
// record, and a file an older program wrote with padded codes (" 1", "03") is
// mended when opened: the towns still name their provinces, which then cannot go.
TEST(Relations, PaddedProvinceCodesNameTheirProvince) {
  SOLO_ARCHIVOS("códigos escritos en el archivo por fuera de la capa de tablas");
  DataFolder d;
  ASSERT_EQ(d.openGroup(u"Localidades"), TableResult::Ok);
  Record& town = d.thread.buffer(u"Localidades");
  // Numeric text loses its blanks and leading zeros, blanks alone become empty, and text that is
  // not a number, such as "A", is kept.
  const std::pair<const char*, const char*> typed[] = {{" 1", "1"}, {"01", "1"}, {"1 ", "1"}, {"12", "12"},
                                                       {"  ", ""},  {"A", "A"}};
  for (auto [in, kept] : typed) {
    town.set(u"COD_PROVINCIA", in);
    EXPECT_EQ(town.s(u"COD_PROVINCIA"), QString::fromLatin1(kept)) << in;
  }
  for (int p : {1, 3}) ASSERT_EQ(d.add(u"Provincias", code(u"Cod_Provincia", p)), TableResult::Ok);
  for (int postal : {1900, 5000}) ASSERT_EQ(d.add(u"Localidades", code(u"Cod_Postal", postal)), TableResult::Ok);
  TableManager& loc = d.thread.access(u"Localidades");
  // Reads the column with plain SQL, so the tidying done by a Record cannot hide what the file
  // really holds. Ordering by postal code puts town 1900 first and 5000 second.
  auto stored = [&](store::Connection& c) {
    QStringList out;
    store::Stmt s = c.prepare(QStringLiteral("SELECT \"COD_PROVINCIA\" FROM \"Localidades\" ORDER BY \"Cod_Postal\""));
    while (s.ok() && s.step() == SQLITE_ROW) out << s.colText(0);
    return out;
  };
  {
    store::Connection* c = d.thread.session().connection(loc.filePath());
    ASSERT_TRUE(c);
    // Writing through the connection bypasses Record::set, which would have turned ' 1' into "1"
    // before it reached the file.
    ASSERT_EQ(c->exec(QStringLiteral("UPDATE \"Localidades\" SET \"COD_PROVINCIA\"=' 1' WHERE \"Cod_Postal\"=1900")),
              SQLITE_OK);
    ASSERT_EQ(c->exec(QStringLiteral("UPDATE \"Localidades\" SET \"COD_PROVINCIA\"='03' WHERE \"Cod_Postal\"=5000")),
              SQLITE_OK);
    // Proves the padded codes are in the file; otherwise the check after reopening could pass with
    // nothing mended.
    ASSERT_EQ(stored(*c), (QStringList{" 1", "03"}));
  }
  d.thread.relations(u"Localidades").Close();

  Thread later;  // the next program to open the folder
  TableRelations& towns = later.relations(u"Localidades");
  // Requested before Open, so that the related tables are opened too: Provincias is fetched below
  // without an Open of its own.
  towns.EnableOpenRelated();
  ASSERT_EQ(towns.Open(), TableResult::Ok);
  store::Connection* c = later.session().connection(later.access(u"Localidades").filePath());
  ASSERT_TRUE(c);
  // No field was set in this thread, so it was the opening that rewrote " 1" as "1" and "03" as
  // "3".
  EXPECT_EQ(stored(*c), (QStringList{"1", "3"}));
  for (int p : {1, 3}) {
    Record& prv = later.buffer(u"Provincias");
    // TryFetch looks up the key from the values in the buffer, so the previous round's row is
    // cleared before the new code is set.
    prv.clear();
    prv.set(u"Cod_Provincia", p);
    TableManager& m = later.access(u"Provincias");
    ASSERT_EQ(m.TryFetch(m.decl().keyIndex(QStringLiteral("PRV01"))), TableResult::Ok);
    d.messages.clear();
    EXPECT_EQ(later.relations(u"Provincias").Delete(false), TableResult::Failed) << p;
    // Messages raised by the second thread reach d.messages as well. As Delete was not asked to
    // confirm, the refusal is the only text.
    EXPECT_EQ(d.messages.texts, QStringList{refused("Locali")}) << p;
  }
  towns.Close();
}

// A list named as another list's base cannot be deleted through either view of the
// file; the derived list itself can.
TEST(Relations, BaseListIsKeptThroughBothViews) {
  DataFolder d;
  ASSERT_EQ(d.openGroup(u"Articulos"), TableResult::Ok);
  // Cod_Lista is left unset and numbered on adding: Base becomes 1 and Mayorista 2. The codes used
  // in the rest of the test depend on this order.
  ASSERT_EQ(d.add(u"ListasPrecios", [](Record& r) { r.set(u"Descripcion", "Base"); }), TableResult::Ok);
  ASSERT_EQ(d.add(u"ListasPrecios", [](Record& r) {
    r.set(u"Descripcion", "Mayorista");
    r.set(u"Cod_ListaBase", 1);
  }), TableResult::Ok);
  for (const char16_t* view : {u"ListasPrecios", u"Copia_ListasPrecios"}) {
    SCOPED_TRACE(QStringView(view).toString().toStdString());
    // The list is fetched through the same view that will delete it, because Delete works on that
    // view's buffer.
    ASSERT_EQ(d.fetch(view, "LIS01", code(u"Cod_Lista", 1)), TableResult::Ok);
    d.messages.clear();
    EXPECT_EQ(d.thread.relations(view).Delete(false), TableResult::Failed);
    EXPECT_EQ(d.messages.texts, QStringList{refused("listas.tps")});
  }
  // A list with price rows is kept through the second view as well.
  ASSERT_EQ(d.add(u"Precios", [](Record& r) {
    r.set(u"COD_LISTA", 2);
    r.set(u"Cod_Articulo", 9);
  }), TableResult::Ok);
  ASSERT_EQ(d.fetch(u"Copia_ListasPrecios", "LIS01", code(u"Cod_Lista", 2)), TableResult::Ok);
  d.messages.clear();
  EXPECT_EQ(d.thread.relations(u"Copia_ListasPrecios").Delete(false), TableResult::Failed);
  EXPECT_EQ(d.messages.texts, QStringList{refused("PRECIOS")});
  // From here the rows go from child to parent: the price row, then list 2, which it named, then
  // list 1, which list 2 named as its base. Each delete succeeds because the one before it removed
  // the last reference.
  ASSERT_EQ(d.thread.relations(u"Precios").Delete(false), TableResult::Ok);
  EXPECT_EQ(d.thread.relations(u"Copia_ListasPrecios").Delete(false), TableResult::Ok);
  ASSERT_EQ(d.fetch(u"ListasPrecios", "LIS01", code(u"Cod_Lista", 1)), TableResult::Ok);
  EXPECT_EQ(d.thread.relations(u"ListasPrecios").Delete(false), TableResult::Ok);
}

namespace {
// Runs `during` inside the delete's transaction, after the rules were checked.
class ProbedRelations : public TableRelations {
 public:
  // Shares the table manager of the real relations, so the probe deletes the same buffered row,
  // but keeps its own list of relations, filled by the declarer.
  ProbedRelations(TableRelations& real, std::function<void()> during)
      : TableRelations(real.me()), during_(std::move(during)) {
    // The declarer holds a reference to real, which must therefore stay alive for as long as the
    // declarer can be run.
    setDeclarer([&real](TableRelations& me) {
      for (const Relation& r : real.relations()) {
        // Relations in which this table is the child are left out: a delete is judged by the
        // tables that name this one.
        if (!r.parentSide) continue;
        me.AddRelation(r.other, r.onUpdate, r.onDelete, r.childKey);
        // AddRelationLink is not told which relation it belongs to, so the links must directly
        // follow their own AddRelation.
        for (auto [p, c] : r.links) me.AddRelationLink(p, c);
      }
    });
  }

 protected:
  // The callback runs whatever the rules decided, and their result is returned unchanged, so the
  // probe watches the delete without altering its outcome.
  TableResult applyDeleteRules() override {
    TableResult rc = TableRelations::applyDeleteRules();
    during_();
    return rc;
  }

 private:
  std::function<void()> during_;
};
}  // namespace

// No other station can add a child between the check and the delete: every child
// file the rules look at is held by the delete's write transaction.
TEST(Relations, ChildFilesStayLockedForTheWholeDelete) {
  SOLO_ARCHIVOS("archivos enteros bloqueados durante el borrado; el servidor bloquea filas");
  DataFolder d;
  ASSERT_EQ(d.openGroup(u"Articulos"), TableResult::Ok);
  ASSERT_EQ(d.add(u"ConceptosMovStock", [](Record& r) { r.set(u"APLICACIONCONCEPTO", "O"); }), TableResult::Ok);
  // A separate Thread has its own session, so its transaction competes with the delete's instead
  // of being part of it.
  Thread other;  // another window or station
  // No line names the concept yet. The file must be held all the same, since the danger is a row
  // added after the check found none.
  TableManager& lines = other.access(u"DetalleRemitoMovStock");
  ASSERT_EQ(lines.Open(), TableResult::Ok);
  auto tryWrite = [&] {
    // The transaction is local and is not committed, so a begin that succeeds holds the file only
    // until the lambda returns. The deletes that follow rely on this.
    Transaction tx(other.session());
    return tx.begin({lines.filePath()}, nullptr, {}, 100);
  };
  // Starts empty, so if the callback never ran the comparison with FileLocked fails instead of
  // passing by chance.
  std::optional<store::Err> during;
  ProbedRelations probe(d.thread.relations(u"ConceptosMovStock"), [&] { during = tryWrite(); });
  // The probe is built by hand rather than obtained from the thread, so the test sets it up itself
  // before the delete.
  probe.Setup(true);
  EXPECT_EQ(probe.Delete(false), TableResult::Ok);
  EXPECT_EQ(during, store::Err::FileLocked);
  EXPECT_EQ(tryWrite(), store::Err::Ok);  // released with the commit

  // A refused delete shows its message only once the files are free again.
  ASSERT_EQ(d.add(u"ConceptosMovStock", [](Record& r) { r.set(u"APLICACIONCONCEPTO", "O"); }), TableResult::Ok);
  ASSERT_EQ(d.add(u"DetalleRemitoMovStock", [](Record& r) { r.set(u"COD_CONCEPTO", 1); }), TableResult::Ok);
  // The line just added names concept 1. The first concept is gone, so this confirms that the new
  // one was given number 1 again and is really the one being referenced.
  ASSERT_EQ(d.thread.buffer(u"ConceptosMovStock").i(u"Cod_Concepto"), 1);
  std::optional<store::Err> whileShown;
  // Runs while the message is on display. A begin that succeeds at that moment shows the delete
  // had already let go of the files, so a user slow to answer does not block other stations.
  d.messages.onShow = [&] { whileShown = tryWrite(); };
  EXPECT_EQ(d.thread.relations(u"ConceptosMovStock").Delete(false), TableResult::Failed);
  EXPECT_EQ(d.thread.access(u"ConceptosMovStock").errors().lastMessageId(), 33);
  EXPECT_EQ(whileShown, store::Err::Ok);
  // The callback refers to locals that are destroyed before d, so it is removed while they still
  // exist.
  d.messages.onShow = nullptr;
  lines.Close();
}

namespace {
void town(Record& r, long long postal, const char* name) {
  r.set(u"Cod_Postal", postal);
  r.set(u"NombreLocalidad", name);
  r.set(u"COD_PROVINCIA", "1");
}
// COD_POSTAL is the entry's link to a town's Cod_Postal, the value an update of the town has to
// carry along.
void entry(Record& r, const char* name, long long postal) {
  r.set(u"Nombre", name);
  r.set(u"COD_POSTAL", postal);
}
// Turns a row into text such as "Ana=1000", so a whole table can be compared with a list of
// strings.
QString entryText(const Record& r) { return r.s(u"Nombre") + u'=' + QString::number(r.i(u"COD_POSTAL")); }
QString townText(const Record& r) { return QString::number(r.i(u"Cod_Postal")); }
}  // namespace

// Three updates run on the same folder, each starting from what the last one left: one that
// succeeds, one stopped by a duplicate key and one that fails while the entries are written.
TEST(Relations, PostalCodeChangeCarriesTheTownsEntries) {
  SOLO_ARCHIVOS("la falla se pone con un trigger en el archivo SQLite");
  DataFolder d;
  ASSERT_EQ(d.openGroup(u"Localidades"), TableResult::Ok);
  for (auto [postal, name] : {std::pair{1000LL, "Norte"}, {3000LL, "Sur"}, {4000LL, "Este"}})
    ASSERT_EQ(d.add(u"Localidades", [&](Record& r) { town(r, postal, name); }), TableResult::Ok);
  for (auto [name, postal] : {std::pair{"Ana", 1000LL}, {"Beto", 1000LL}, {"Ciro", 3000LL}, {"Dora", 4000LL}})
    ASSERT_EQ(d.add(u"Agenda", [&](Record& r) { entry(r, name, postal); }), TableResult::Ok);
  TableRelations& towns = d.thread.relations(u"Localidades");

  ASSERT_EQ(d.fetch(u"Localidades", "LOC01", code(u"Cod_Postal", 1000)), TableResult::Ok);
  // Must come while the buffer still holds 1000. The entries to change are those with the old
  // code, and the next line overwrites it.
  towns.SaveLinkValues();
  d.thread.buffer(u"Localidades").set(u"Cod_Postal", 2000);
  ASSERT_EQ(towns.Update(), TableResult::Ok);
  // Ana and Beto named 1000 and follow it to 2000, while Ciro and Dora name other towns and keep
  // their codes.
  EXPECT_EQ(d.rows(u"Agenda", entryText), (QStringList{"Ana=2000", "Beto=2000", "Ciro=3000", "Dora=4000"}));

  // 2000 exists already: the duplicate is refused and nothing at all changes.
  ASSERT_EQ(d.fetch(u"Localidades", "LOC01", code(u"Cod_Postal", 4000)), TableResult::Ok);
  towns.SaveLinkValues();
  d.thread.buffer(u"Localidades").set(u"Cod_Postal", 2000);
  d.messages.clear();
  EXPECT_EQ(towns.Update(), TableResult::Failed);
  EXPECT_EQ(d.messages.captions, QStringList{"Error Clave Duplicada"});
  EXPECT_EQ(d.rows(u"Localidades", townText), (QStringList{"2000", "3000", "4000"}));
  // Dora still names 4000. Had her entry been moved to 2000 and left there, she would now belong
  // to the wrong town.
  EXPECT_EQ(d.rows(u"Agenda", entryText), (QStringList{"Ana=2000", "Beto=2000", "Ciro=3000", "Dora=4000"}));

  // The entries cannot be written half-way through: the town keeps its code too.
  {
    // A separate connection adds the trigger, and the end of the block closes it, so it is not
    // left open on the file during the update.
    std::unique_ptr<store::Connection> c;
    ASSERT_EQ(store::openConnection(store::resolveFileName("AGENDA"), false, false, c, nullptr), store::Err::Ok);
    // The trigger fires only for an entry being given code 6000, so the failure strikes Ciro's row
    // in the child file and not the town's own row.
    ASSERT_EQ(c->exec("CREATE TRIGGER falla BEFORE UPDATE ON Agenda WHEN NEW.COD_POSTAL = 6000 "
                      "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END"),
              0);
  }
  ASSERT_EQ(d.fetch(u"Localidades", "LOC01", code(u"Cod_Postal", 3000)), TableResult::Ok);
  towns.SaveLinkValues();
  d.thread.buffer(u"Localidades").set(u"Cod_Postal", 6000);
  d.messages.clear();
  EXPECT_EQ(towns.Update(), TableResult::Failed);
  EXPECT_EQ(d.messages.captions, QStringList{"Registro no fue Actualizado"});
  // Town 3000 is still listed: its new code and the entries' stand or fall together, so the
  // failure on Ciro's row leaves neither changed.
  EXPECT_EQ(d.rows(u"Localidades", townText), (QStringList{"2000", "3000", "4000"}));
  EXPECT_EQ(d.rows(u"Agenda", entryText), (QStringList{"Ana=2000", "Beto=2000", "Ciro=3000", "Dora=4000"}));
}

TEST(Relations, TransactionThatCannotStartChangesNothing) {
  SOLO_ARCHIVOS("un archivo entero tomado por otra transacción; el servidor bloquea filas");
  DataFolder d;
  ASSERT_EQ(d.openGroup(u"Localidades"), TableResult::Ok);
  ASSERT_EQ(d.add(u"Localidades", [](Record& r) { town(r, 1000, "Norte"); }), TableResult::Ok);
  ASSERT_EQ(d.add(u"Agenda", [](Record& r) { entry(r, "Ana", 1000); }), TableResult::Ok);
  Thread other;
  TableManager& agenda = other.access(u"Agenda");
  ASSERT_EQ(agenda.Open(), TableResult::Ok);
  Transaction held(other.session());
  // Agenda is the child file whose entries the update would have to rewrite, so holding it alone
  // is enough to stop a change of town.
  ASSERT_EQ(held.begin({agenda.filePath()}), store::Err::Ok);

  // The added town is still in the buffer, so only its code is replaced. The change exists in
  // memory until Update writes it.
  d.thread.buffer(u"Localidades").set(u"Cod_Postal", 2000);
  d.messages.clear();
  EXPECT_EQ(d.thread.relations(u"Localidades").Update(), TableResult::Failed);
  EXPECT_EQ(d.messages.captions, QStringList{"Transacción Cancelada"});
  // The text names Locali, the table being updated, although the file that is held is Agenda's.
  EXPECT_TRUE(d.messages.texts.value(0).endsWith(u"al intentar enmarcar una transacción sobre tabla Locali."));
  held.rollback();
  agenda.Close();
  EXPECT_EQ(d.rows(u"Localidades", townText), QStringList{"1000"});
  EXPECT_EQ(d.rows(u"Agenda", entryText), QStringList{"Ana=1000"});
}

TEST(Relations, BothSidesInDeclarationOrder) {
  DataFolder d;
  // A "+" marks a relation in which the labelled table is the parent, a "-" one in which it is the
  // child. Under Articulos, "-Marcas" means that an article names a brand, and "+Precios" that
  // price rows name an article.
  auto partners = [&](const char16_t* label) {
    QStringList out;
    for (const TableRelations::Relation& r : d.thread.relations(label).relations())
      out << (r.parentSide ? QStringLiteral("+") : QStringLiteral("-")) + r.other->me().decl().label;
    return out;
  };
  EXPECT_EQ(partners(u"Articulos"),
            (QStringList{"-Presentaciones", "-Marcas", "-CategIVA", "+Precios", "+DetalleRemitoMovStock",
                         "+MovimientosStock", "-Rubros", "-SubRubros", "-Familias"}));
  EXPECT_EQ(partners(u"DetalleRemitoMovStock"),
            (QStringList{"-RemitosMovStock", "-Articulos", "-ConceptosMovStock", "-MovimientosStock"}));
  // Copia_Articulos comes before Articulos, so the delete of a family in use is refused through
  // the copy first.
  EXPECT_EQ(partners(u"Familias"), (QStringList{"+Copia_Articulos", "+Articulos"}));
  EXPECT_EQ(partners(u"Agenda"), (QStringList{"-RubrosAgenda", "-Localidades"}));
  // Every table's order names each of its relations once.
  int sides = 0;
  // Counts sides, not relations: one between two listed tables adds 1 for its parent and 1 for its
  // child.
  for (const QString& label : Thread::group1()) sides += int(d.thread.relations(label).relations().size());
  for (const QString& label : Thread::group2()) sides += int(d.thread.relations(label).relations().size());
  EXPECT_EQ(sides, 50);
  // A total alone would not notice one name standing in for another, so each declared pair is also
  // looked up in the order of both its tables.
  for (const RelationDecl& r : declaredRelations()) {
    EXPECT_TRUE(relationOrder(r.parent).contains(r.child)) << r.parent.toStdString();
    EXPECT_TRUE(relationOrder(r.child).contains(r.parent)) << r.child.toStdString();
  }
}
