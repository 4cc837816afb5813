/*
 * Gives a new record its start values and checks single fields, both chosen by table label and
 * field name without regard to case. A label passes through the table registry first, so a second
 * view gets the rules of the table it shows. A refused check carries a message number and its
 * parts, and fieldCheckText() joins these with a template from dataRuleMessages(). The checks read
 * the record and never change it; reporting is left to the caller.
 */
#include "data/Defaults.h"

#include "data/Globals.h"
#include "data/TableRegistry.h"

namespace talomir {

namespace {

// The table whose rules apply: a second view takes the viewed table's.
QString ruleTable(const QString& label) {
  const TableDecl* t = tableDecl(label);
  // A view resolves one step, to the label in its viewOf. A label the registry does not know is
  // used as given.
  if (t && !t->viewOf.isEmpty()) return t->viewOf;
  return t ? t->label : label;
}

bool is(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// Both ends are accepted: with 0 and 9, a value of 9 passes and 10 is refused with message 18 and
// the text "0 .. 9". The name is set before the test, so an accepted field carries it too.
FieldCheck range(const Record& rec, int field, const char* shown, long long lo, long long hi) {
  FieldCheck c;
  c.field = QString::fromUtf8(shown);
  long long v = rec.getInt(field);
  if (v < lo || v > hi) {
    c.ok = false;
    c.messageId = 18;
    c.message = QStringLiteral("%1 .. %2").arg(lo).arg(hi);
  }
  return c;
}

const char* const kFieldName = "%Field";
const char* const kMessage = "%Message";

}  // namespace

void primeFields(const QString& label, Record& rec) {
  const QString t = ruleTable(label);
  if (is(t, "Usuarios")) {
    rec.set(u"NIVELACCESO", 5);
  } else if (is(t, "ConceptosMovStock")) {
    rec.set(u"NIVELACCESO", 5);
  } else if (is(t, "DetalleRemitoMovStock")) {
    rec.set(u"TIPOCONDICIONAL", "E");
  } else if (is(t, "RemitosMovStock")) {
    rec.set(u"TIPOCONDICIONAL", "E");
    rec.set(u"TIPORETORNABLE", "E");
  } else if (is(t, "AgendaRecordatoria")) {
    rec.set(u"PRIORIDAD", 3);
  }
}

FieldCheck validateField(const QString& label, const Record& rec, int field) {
  // An index outside the record is accepted with no field name. The test must stay ahead of the
  // fields[field] access below.
  if (field < 0 || field >= rec.fieldCount()) return {};
  const QString t = ruleTable(label);
  const QString& name = rec.decl().fields[field].name;

  if (is(t, "Usuarios") && is(name, "NIVELACCESO"))
    return range(rec, field, "Nivel de Acceso al Sistema", Globals::NivelMinimo, Globals::NivelAdministrador);
  if (is(t, "ConceptosMovStock")) {
    if (is(name, "NIVELACCESO"))
      return range(rec, field,
                   "Nivel de Acceso al Sistema del usuario habilitado para utilizar el concepto",
                   Globals::NivelMinimo, Globals::NivelAdministrador);
    if (is(name, "APLICACIONCONCEPTO")) {
      FieldCheck c;
      c.field = QStringLiteral("Indica en que tipo de Movimiento se aplica el concepto");
      const QString v = rec.getString(field);  // trailing blanks already dropped
      // The comparison is exact, so a blank or a small "o" is refused.
      if (v != u"O" && v != u"A") {
        c.ok = false;
        c.messageId = 17;
        c.message = QStringLiteral("'Operaciones','Ajustes'");
      }
      return c;
    }
  }
  if (is(t, "AgendaRecordatoria") && is(name, "PRIORIDAD"))
    return range(rec, field, "Prioridad de la tarea", 1, 6);
  // For code 0 the shown name is borrowed from a check of 1, which passes, so the result is
  // accepted and still names the field.
  if (is(t, "Provincias") && is(name, "Cod_Provincia")) {
    // 0 is a new province still to be numbered when it is added.
    if (rec.getInt(field) == 0) return FieldCheck{true, 0, checkProvinceCode(1).field, {}};
    return checkProvinceCode(rec.getInt(field));
  }
  return {};
}

FieldCheck checkProvinceCode(long long code) {
  FieldCheck c;
  c.field = QStringLiteral("Código de Provincia");
  if (code < 1 || code > 99) {
    c.ok = false;
    c.messageId = 18;
    c.message = QStringLiteral("1 .. 99");
  }
  return c;
}

QString provinceCodeText(long long code) {
  if (code < 1 || code > 99) return {};
  return QString::number(code);
}

QString fieldCheckText(const FieldCheck& check) {
  if (check.ok) return {};
  for (const DataMessage& m : dataRuleMessages()) {
    // A number missing from the list ends in the same empty string as an accepted check.
    if (m.id != check.messageId) continue;
    QString text = m.text;
    text.replace(QLatin1String(kFieldName), check.field);
    text.replace(QLatin1String(kMessage), check.message);
    return text;
  }
  return {};
}

const std::vector<DataMessage>& dataRuleMessages() {
  // Built on the first call, so the installer in TableManagers.cpp can read it during static
  // initialization, whatever the order of the source files.
  static const std::vector<DataMessage> messages = {
      {17, 5, QStringLiteral("Error en Valor"),
       QStringLiteral("El valor del campo %Field debe estar en esta lista : %Message.")},
      {18, 5, QStringLiteral("Error de Rango"), QStringLiteral("El valor de %Field debe ser entre %Message.")},
      {33, 5, QStringLiteral("Error de Integridad Referencial (Borrado)"),
       QStringLiteral("Este registro esta siendo referenciado desde la tabla %File. Este registro no "
                      "puede ser eliminado mientras exista esta referencia.")},
      // No relation restricts a change, so this one is never raised; its text
      // follows the delete message.
      {34, 5, QStringLiteral("Error de Integridad Referencial (Actualización)"),
       QStringLiteral("Este registro esta siendo referenciado desde la tabla %File. Este registro no "
                      "puede ser modificado mientras exista esta referencia.")},
  };
  return messages;
}

}  // namespace talomir
