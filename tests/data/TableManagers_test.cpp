/*
 * Drives the table managers over real .tps files, with a DataFolder supplying the thread, the
 * captured messages and the answers to questions. The usual path is PrimeRecord, which sets
 * defaults and reserves a number, then edits in the thread's buffer, then Insert, which checks the
 * record before writing it. CancelAutoIncrement gives up a number that will not be used. Results
 * are confirmed by reading rows back, in places through a second view or a second Thread, since
 * the writing buffer alone would not show what the file holds.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "DataLayerFixture.h"
#include "data/Passwords.h"
#include "data/TableManagers.h"
#include "platform/store/Store.h"
#include "platform/tables/ErrorReporter.h"
#include "support/SoloArchivos.h"

using namespace talomir;
using talomir::testing::DataFolder;

TEST(TableManagers, NewRecordsGetTheirDefaults) {
  // One folder serves all the cases, so a record left by one would change the number the next one
  // gets.
  DataFolder d;
  ASSERT_EQ(d.openGroup(u"Articulos"), TableResult::Ok);
  struct Case {
    const char16_t* table;
    const char16_t* field;
    QString value;
  } cases[] = {
      {u"Usuarios", u"NIVELACCESO", "5"},
      {u"ConceptosMovStock", u"NIVELACCESO", "5"},
      {u"RemitosMovStock", u"TIPOCONDICIONAL", "E"},
      {u"RemitosMovStock", u"TIPORETORNABLE", "E"},
      {u"DetalleRemitoMovStock", u"TIPOCONDICIONAL", "E"},
      {u"AgendaRecordatoria", u"PRIORIDAD", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringView(c.table).toString().toStdString());
    TableManager& m = d.thread.access(c.table);
    d.thread.buffer(c.table).set(c.field, "9");  // left over from a previous record
    ASSERT_EQ(m.PrimeRecord(), TableResult::Ok);
    EXPECT_EQ(d.thread.buffer(c.table).s(c.field), c.value);
    const TableDecl& t = m.decl();
    EXPECT_EQ(d.thread.buffer(c.table).i(t.keys[t.autoNumberKey()].parts.front().field), 1);  // numbered after
    // Frees the reserved number. RemitosMovStock appears twice in the list and expects 1 both
    // times, which would fail if the first reservation stayed in the file.
    m.CancelAutoIncrement();
  }
}

TEST(TableManagers, RefusedChecksShowTheirTextAndWriteNothing) {
  struct Case {
    const char16_t* table;
    // Edits the primed record just before Insert. An empty function leaves the primed values as
    // they are, which tests a field that has no default.
    std::function<void(Record&)> fill;
    const char* caption;
    const char* text;
  };
  const Case cases[] = {
      {u"Usuarios", [](Record& r) { r.set(u"NIVELACCESO", 10); }, "Error de Rango",
       "El valor de Nivel de Acceso al Sistema debe ser entre 0 .. 9."},
      {u"ConceptosMovStock", [](Record& r) { r.set(u"APLICACIONCONCEPTO", "o"); }, "Error en Valor",
       "El valor del campo Indica en que tipo de Movimiento se aplica el concepto debe estar en esta lista : "
       "'Operaciones','Ajustes'."},
      {u"ConceptosMovStock", [](Record&) {}, "Error en Valor",  // blank
       "El valor del campo Indica en que tipo de Movimiento se aplica el concepto debe estar en esta lista : "
       "'Operaciones','Ajustes'."},
      {u"AgendaRecordatoria", [](Record& r) { r.set(u"PRIORIDAD", 7); }, "Error de Rango",
       "El valor de Prioridad de la tarea debe ser entre 1 .. 6."},
      // Province codes are held by towns as two characters: 100 is never cut to "10".
      {u"Provincias", [](Record& r) { r.set(u"Cod_Provincia", 100); }, "Error de Rango",
       "El valor de Código de Provincia debe ser entre 1 .. 99."},
      {u"Usuarios", [](Record& r) { r.set(u"PASSWORD_USUARIO", QString(21, u'x')); }, "Error de Rango",
       "El valor de Contraseña debe ser entre 0 .. 20 caracteres."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new folder for each case keeps the row check at the end independent of earlier cases.
    DataFolder d;
    ASSERT_EQ(d.openGroup(u"Articulos"), TableResult::Ok);
    ASSERT_EQ(d.openGroup(u"Localidades"), TableResult::Ok);
    // Priming comes before fill, because it sets defaults and would overwrite the bad value.
    ASSERT_EQ(d.thread.access(c.table).PrimeRecord(), TableResult::Ok);
    c.fill(d.thread.buffer(c.table));
    // Drops anything reported while opening or priming, so the lists compared below hold the
    // messages of Insert alone.
    d.messages.clear();
    EXPECT_EQ(d.thread.access(c.table).Insert(), TableResult::Failed);
    // Comparing whole lists also proves that exactly one message was shown, not just that the
    // expected one was among them.
    EXPECT_EQ(d.messages.captions, QStringList{QString::fromUtf8(c.caption)});
    EXPECT_EQ(d.messages.texts, QStringList{QString::fromUtf8(c.text)});
    d.thread.access(c.table).CancelAutoIncrement();
    // The function's result does not matter: one string comes back per record, so an empty list
    // means no rows. The number is cancelled first so that a reservation cannot count as a row.
    EXPECT_TRUE(d.rows(c.table, [](const Record&) { return QString(); }).isEmpty());
  }
}

TEST(TableManagers, SecondViewWritesTheSameFileAndChecksAsTheViewedTable) {
  DataFolder d;
  ASSERT_EQ(d.openGroup(u"Articulos"), TableResult::Ok);
  // No code is set here; the new record takes the automatic number 1, which the fetch through
  // Articulos then uses.
  ASSERT_EQ(d.add(u"Copia_Articulos", [](Record& r) {
    r.set(u"Descripcion", "Yerba 1 kg");
    r.set(u"Cod_Marca", 3);
  }), TableResult::Ok);
  ASSERT_EQ(d.fetch(u"Articulos", "ART01", [](Record& r) { r.set(u"Cod_Articulo", 1); }), TableResult::Ok);
  EXPECT_EQ(d.thread.buffer(u"Articulos").s(u"Descripcion"), "Yerba 1 kg");
  EXPECT_EQ(d.thread.buffer(u"Articulos").i(u"Cod_Marca"), 3);

  // A concept has no second view; a list's check runs on ListasPrecios' buffer
  // and leaves that buffer as it was.
  d.thread.buffer(u"ListasPrecios").set(u"Descripcion", "en pantalla");
  ASSERT_EQ(d.add(u"Copia_ListasPrecios", [](Record& r) { r.set(u"Descripcion", "Otra"); }), TableResult::Ok);
  EXPECT_EQ(d.thread.buffer(u"ListasPrecios").s(u"Descripcion"), "en pantalla");
}

TEST(TableManagers, RelatedOpeningCreatesTheWholeGroup) {
  SOLO_ARCHIVOS("los nombres de los archivos .tps en la carpeta");
  DataFolder d;
  ASSERT_EQ(d.openGroup(u"Articulos"), TableResult::Ok);
  QStringList files = QDir(d.folder.path()).entryList(QDir::Files);
  files.removeIf([](const QString& f) { return !f.endsWith(u".tps", Qt::CaseInsensitive); });
  // Directory order and letter case vary by platform, so the names are sorted without regard to
  // case to match the list below.
  files.sort(Qt::CaseInsensitive);
  EXPECT_EQ(files, (QStringList{"AGENDARE.tps", "Artics.tps", "CatIVA.tps", "ConMStk.tps", "DetRMstk.tps",
                                "Famil.Tps", "listas.tps", "MARCAS.tps", "MovStock.tps", "PRECIOS.tps",
                                "Presentaciones.tps", "RemiMStk.tps", "Rubros.Tps", "SRubros.Tps", "Usuario.tps"}));
  int open = 0;
  for (const QString& label : Thread::group1()) open += d.thread.access(label).isOpen();
  for (const QString& label : Thread::group2()) open += d.thread.access(label).isOpen();
  // Two more than the 15 files: Copia_Articulos and Copia_ListasPrecios are tables of their own
  // but share the file of the table they view.
  EXPECT_EQ(open, 17);
  // Closing through the relations reaches the related tables too, as opening did.
  d.thread.relations(u"Articulos").Close();
  EXPECT_FALSE(d.thread.access(u"Precios").isOpen());
}

TEST(TableManagers, PasswordsAreStoredAsHashes) {
  DataFolder d;
  ASSERT_EQ(d.thread.access(u"Usuarios").Open(), TableResult::Ok);
  const QString typed = QString(20, u'k');  // the longest that may be typed
  ASSERT_EQ(d.add(u"Usuarios", [&](Record& r) {
    r.set(u"Login_Usuario", "ana");
    r.set(u"PASSWORD_USUARIO", typed);
  }), TableResult::Ok);
  // Reads user 1 through a separate Thread, whose buffer has not seen the typed password, so the
  // value returned comes from the file.
  auto stored = [&] {
    Thread other;  // what the file holds
    EXPECT_EQ(other.access(u"Usuarios").Open(), TableResult::Ok);
    other.buffer(u"Usuarios").set(u"COD_USUARIO", 1);
    EXPECT_EQ(other.access(u"Usuarios").TryFetch(0), TableResult::Ok);
    return other.buffer(u"Usuarios").s(u"PASSWORD_USUARIO");
  };
  const QString hash = stored();
  EXPECT_TRUE(UsuariosAccess::isStoredHash(hash));
  EXPECT_FALSE(hash.contains(typed));
  // The cast is unchecked and relies on the manager registered for Usuarios being a
  // UsuariosAccess.
  auto& users = static_cast<UsuariosAccess&>(d.thread.access(u"Usuarios"));
  EXPECT_TRUE(users.CheckPassword(typed));
  EXPECT_FALSE(users.CheckPassword(QString(20, u'K')));

  // Writing the record again keeps the hash; a newly typed password is hashed.
  d.thread.buffer(u"Usuarios").set(u"Nombre_Usuario", "Ana");
  // The buffer now holds the hash, not the typed text. Hashing it a second time would change the
  // stored value and lock the user out.
  ASSERT_EQ(users.Update(), TableResult::Ok);
  EXPECT_EQ(stored(), hash);
  // Even a typed value that looks like a hash is hashed.
  d.thread.buffer(u"Usuarios").set(u"PASSWORD_USUARIO", "$argon2id$v=19");
  // Goes through the relations this time, so that path must hash a changed password as the
  // manager's own Update does.
  ASSERT_EQ(d.thread.relations(u"Usuarios").Update(), TableResult::Ok);
  EXPECT_NE(stored(), "$argon2id$v=19");
  // Proves the literal text was hashed as a password, not replaced by something else.
  EXPECT_TRUE(checkPassword("$argon2id$v=19", stored()));
}

// A SHORT or USHORT code is never numbered past its range: message 35 instead.
TEST(TableManagers, AutoNumbersNeverWrap) {
  struct Case {
    const char16_t* table;
    const char16_t* field;
    // The top of the field's type: 32767 for a signed 16-bit code, 65535 for an unsigned one.
    long long highest;
    const char* key;
  } cases[] = {
      {u"CategIVA", u"Cod_Iva", 32767, "Codigo"},
      {u"Marcas", u"Cod_Marca", 65535, "Codigo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringView(c.table).toString().toStdString());
    DataFolder d;
    TableManager& m = d.thread.access(c.table);
    ASSERT_EQ(m.Open(), TableResult::Ok);
    // Skips PrimeRecord and plants the highest code by hand, so the next automatic number would
    // have to be one past the range.
    d.thread.buffer(c.table).clear();
    d.thread.buffer(c.table).set(c.field, c.highest);
    ASSERT_EQ(m.Insert(), TableResult::Ok);
    // Yes leads to a second attempt, which fails and asks again; No then ends it with Failed. That
    // makes the two texts expected below.
    d.messages.answers = {Button::Yes, Button::No};  // try again once, then give up
    EXPECT_EQ(m.PrimeRecord(), TableResult::Failed);
    ASSERT_EQ(d.messages.texts.size(), 2);
    EXPECT_EQ(d.messages.captions.value(0), "Error AutoNumeración");
    EXPECT_EQ(d.messages.texts.value(0),
              QStringLiteral("Los intentos para numerar automaticamente han fallado. Error: No quedan números "
                             "libres para la clave (%1). ¿ Intentar nuevamente?")
                  .arg(QString::fromLatin1(c.key)));
    EXPECT_EQ(d.rows(c.table, [&](const Record& r) { return QString::number(r.i(c.field)); }),
              QStringList{QString::number(c.highest)});
    // Zero means no reservation is left after the failure, so no CancelAutoIncrement is needed
    // here.
    EXPECT_EQ(m.reservedPosition(), 0);
  }
}

TEST(TableManagers, ErrorTextsAreTheRuntimes) {
  EXPECT_EQ(ErrorReporter::errorText(5), "Acceso denegado");
  EXPECT_EQ(ErrorReporter::errorText(89), "El registro fue cambiado por otra estación");
  // The same text appears after "Error:" in the numbering message checked in the test above.
  EXPECT_EQ(ErrorReporter::errorText(store::Err::NumberingFull), "No quedan números libres para la clave");
  // The data layer's messages reach every reporter, also one made later.
  ErrorReporter fresh;
  // Stops here if the entry is absent, because the next line dereferences it.
  ASSERT_TRUE(fresh.entry(33));
  EXPECT_EQ(fresh.entry(33)->title, "Error de Integridad Referencial (Borrado)");
  ASSERT_TRUE(fresh.entry(34));
}
