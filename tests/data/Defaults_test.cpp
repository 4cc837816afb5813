/*
 * Checks the values a new record starts with, the per-field validation with its exact Spanish
 * messages, the province code's text form and the integrity messages. Records are laid out from a
 * registry declaration, then either primed with the table's defaults or given one value and
 * validated by table label. Each validation result is turned into text and compared whole, so a
 * change of wording or of a limit fails here.
 */
#include <gtest/gtest.h>

#include "data/Defaults.h"
#include "data/TableRegistry.h"

using namespace talomir;

namespace {

Record primed(const TableDecl& t) {
  Record r(t);
  // Clearing comes before priming: in the other order it would wipe the defaults just written.
  r.clear();
  primeFields(t.label, r);
  return r;
}

}  // namespace

TEST(Defaults, NewRecords) {
  Record user = primed(*tableDecl(u"Usuarios"));
  EXPECT_EQ(user.i(u"USU:NIVELACCESO"), 5);
  EXPECT_EQ(user.i(u"USU:COD_USUARIO"), 0);
  EXPECT_EQ(user.s(u"USU:Login_Usuario"), "");

  const TableDecl& concepto = *tableDecl(u"ConceptosMovStock");
  EXPECT_EQ(primed(concepto).i(u"NIVELACCESO"), 5);
  EXPECT_EQ(primed(concepto).s(u"APLICACIONCONCEPTO"), "");

  Record note = primed(*tableDecl(u"RemitosMovStock"));
  EXPECT_EQ(note.s(u"TIPOCONDICIONAL"), "E");
  EXPECT_EQ(note.s(u"TIPORETORNABLE"), "E");
  EXPECT_EQ(primed(*tableDecl(u"DetalleRemitoMovStock")).s(u"TIPOCONDICIONAL"), "E");

  EXPECT_EQ(primed(*tableDecl(u"AgendaRecordatoria")).i(u"PRIORIDAD"), 3);

  // A table without defaults stays cleared.
  Record art = primed(*tableDecl(u"Articulos"));
  // This record is neither cleared nor primed, so the comparison also needs a newly built record
  // to equal a cleared one.
  Record blank(*tableDecl(u"Articulos"));
  EXPECT_TRUE(art.sameValues(blank));
}

TEST(Defaults, FieldChecks) {
  // A non-null `string` selects the text path and `number` is then ignored. An empty string still
  // counts as text, which is how the blank concept application gets tested.
  struct Case {
    const TableDecl* table;
    const char16_t* field;
    long long number;
    const char* string;  // for text fields
    const char* wholeText;  // empty: accepted
  };
  const char* kLevel = "El valor de Nivel de Acceso al Sistema debe ser entre 0 .. 9.";
  const char* kConceptLevel =
      "El valor de Nivel de Acceso al Sistema del usuario habilitado para utilizar el concepto "
      "debe ser entre 0 .. 9.";
  const char* kApplication =
      "El valor del campo Indica en que tipo de Movimiento se aplica el concepto debe estar en esta "
      "lista : 'Operaciones','Ajustes'.";
  const char* kPriority = "El valor de Prioridad de la tarea debe ser entre 1 .. 6.";
  const char* kProvince = "El valor de Código de Provincia debe ser entre 1 .. 99.";
  const TableDecl* usu = tableDecl(u"Usuarios");
  const TableDecl* agg = tableDecl(u"AgendaRecordatoria");
  const TableDecl* prv = tableDecl(u"Provincias");
  const TableDecl* cms = tableDecl(u"ConceptosMovStock");
  // Numeric rows sit on the limits: access level 9 passes and 10 fails, priority 1 and 6 pass
  // while 0 and 7 fail. Text rows show that case matters ("O" passes, "o" fails) and that a
  // trailing blank does not ("A " passes).
  const Case cases[] = {
      {usu, u"NIVELACCESO", 10, nullptr, kLevel},
      {usu, u"NIVELACCESO", 12, nullptr, kLevel},
      {usu, u"NIVELACCESO", 9, nullptr, ""},
      {usu, u"NIVELACCESO", 0, nullptr, ""},
      {cms, u"NIVELACCESO", 10, nullptr, kConceptLevel},
      {cms, u"APLICACIONCONCEPTO", 0, "o", kApplication},
      {cms, u"APLICACIONCONCEPTO", 0, "", kApplication},
      {cms, u"APLICACIONCONCEPTO", 0, "X", kApplication},
      {cms, u"APLICACIONCONCEPTO", 0, "O", ""},
      {cms, u"APLICACIONCONCEPTO", 0, "A ", ""},
      {agg, u"PRIORIDAD", 0, nullptr, kPriority},
      {agg, u"PRIORIDAD", 7, nullptr, kPriority},
      {agg, u"PRIORIDAD", 1, nullptr, ""},
      {agg, u"PRIORIDAD", 6, nullptr, ""},
      {prv, u"Cod_Provincia", 100, nullptr, kProvince},
      {prv, u"Cod_Provincia", 99, nullptr, ""},
      {prv, u"Cod_Provincia", 1, nullptr, ""},
  };
  for (const Case& c : cases) {
    // A fresh record for each row keeps one row's value from reaching the next.
    Record rec(*c.table);
    int f = rec.field(c.field);
    ASSERT_GE(f, 0);
    if (c.string) ASSERT_TRUE(rec.setString(f, QString::fromUtf8(c.string)));
    else ASSERT_TRUE(rec.setInt(f, c.number));
    FieldCheck check = validateField(c.table->label, rec, f);
    const QString expected = QString::fromUtf8(c.wholeText);
    // Labels a failure with its row, such as "Usuarios:NIVELACCESO=10".
    SCOPED_TRACE((c.table->label + u':' + QStringView(c.field).toString() + u'=' +
                  (c.string ? QString::fromUtf8(c.string) : QString::number(c.number)))
                     .toStdString());
    EXPECT_EQ(check.ok, expected.isEmpty());
    EXPECT_FALSE(check.field.isEmpty());  // named for %Field whether accepted or not
    EXPECT_EQ(fieldCheckText(check), expected);
    if (!check.ok) {
      // List checks on text report message 17, range checks on numbers 18.
      EXPECT_EQ(check.messageId, c.string ? 17 : 18);
    }
  }

  // Fields without a check are accepted, whatever they hold.
  Record user(*usu);
  user.set(u"INACTIVO", 200);
  FieldCheck other = validateField(u"Usuarios"_qs, user, user.field(u"INACTIVO"));
  EXPECT_TRUE(other.ok);
  // An empty field name tells an unchecked field from a checked one that passed, since both have
  // `ok` set.
  EXPECT_TRUE(other.field.isEmpty());
}

TEST(Defaults, ProvinceCodeAsTownText) {
  EXPECT_EQ(provinceCodeText(7), "7");
  EXPECT_EQ(provinceCodeText(12), "12");
  EXPECT_EQ(provinceCodeText(99), "99");
  EXPECT_TRUE(provinceCodeText(100).isNull());  // never cut to "10"
  EXPECT_TRUE(provinceCodeText(0).isNull());
  EXPECT_FALSE(checkProvinceCode(100).ok);
}

TEST(Defaults, IntegrityMessages) {
  // Returns a copy; an unknown id gives a zeroed message with empty texts, so the expectations
  // fail instead of reading a missing entry.
  auto find = [](int id) {
    for (const DataMessage& m : dataRuleMessages())
      if (m.id == id) return m;
    return DataMessage{0, 0, {}, {}};
  };
  EXPECT_EQ(find(33).title, "Error de Integridad Referencial (Borrado)");
  EXPECT_EQ(find(33).text,
            "Este registro esta siendo referenciado desde la tabla %File. Este registro no puede ser "
            "eliminado mientras exista esta referencia.");
  EXPECT_EQ(find(33).level, 5);
  EXPECT_EQ(find(34).title, "Error de Integridad Referencial (Actualización)");
  EXPECT_TRUE(find(34).text.contains(u"%File"));
}
