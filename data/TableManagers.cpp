/*
 * Ties the table managers to the rules of the data layer. Field defaults and checks are passed to
 * Defaults.cpp, while the users table adds its own handling of the password: ValidateField()
 * limits what was typed and PrepareWrite() puts the hash in its place in the buffer. Related
 * tables are sorted into the order given by relationOrder(). A static object registers the
 * factories that create these classes, for each label in both Thread groups, so it has to run
 * before managers are requested.
 */
#include "data/TableManagers.h"

#include <algorithm>

#include "data/Defaults.h"
#include "data/Passwords.h"
#include "data/Thread.h"
#include "platform/runtime/Locale.h"
#include "platform/tables/ErrorReporter.h"

namespace talomir {

// ---- defaults and checks ------------------------------------------------------------

void TableAccess::PrimeFields() { primeFields(decl().label, buffer()); }

TableResult TableAccess::ValidateField(int field, bool report) {
  if (viewed()) return TableManager::ValidateField(field, report);  // checked as the viewed table
  FieldCheck check = validateField(decl().label, buffer(), field);
  // The name is passed on for an accepted value too, provided the field has a check.
  if (!check.field.isEmpty()) errors().setField(check.field);
  if (check.ok) return TableResult::Ok;
  if (report) {
    errors().setFile(fileName());
    errors().showMessage(check.messageId, check.message);
  }
  return TableResult::Failed;
}

// ---- passwords --------------------------------------------------------------------------

namespace {
constexpr char16_t kPasswordField[] = u"PASSWORD_USUARIO";
}

bool UsuariosAccess::isStoredHash(const QString& value) {
  // Longer than anything that can be typed, so a typed "$argon2..." is hashed too.
  return value.startsWith(QLatin1String("$argon2")) && value.size() > kPasswordMaxLength;
}

TableResult UsuariosAccess::ValidateField(int field, bool report) {
  if (field != buffer().field(kPasswordField)) return TableAccess::ValidateField(field, report);
  errors().setField(QStringLiteral("Contraseña"));
  const QString value = buffer().getString(field);
  // The stored hash is tested first because it is longer than 20 characters: by length alone, a
  // user record read back and saved unchanged would be refused.
  if (isStoredHash(value) || passwordLengthOk(value)) return TableResult::Ok;
  if (report) errors().showMessage(18, QStringLiteral("0 .. %1 caracteres").arg(kPasswordMaxLength));
  return TableResult::Failed;
}

TableResult UsuariosAccess::PrepareWrite() {
  const int f = buffer().field(kPasswordField);
  const QString value = buffer().getString(f);
  // A value already hashed is left alone. Hashing it again would make the password impossible to
  // verify, since the typed text would no longer match.
  if (isStoredHash(value)) return TableResult::Ok;
  const QString hash = hashPassword(value);
  if (hash.isEmpty() || !buffer().setString(f, hash)) {
    // Nothing is written rather than the typed password.
    const bool adding = buffer().position == 0 || buffer().position == reservedPosition();
    errors().setFile(fileName());
    errors().setErrorText(runtimeErrorText(8));
    return resultOf(errors().showMessage(adding ? 4 : 28));
  }
  return TableResult::Ok;
}

bool UsuariosAccess::CheckPassword(const QString& typed) {
  return checkPassword(typed, buffer().s(kPasswordField));
}

// ---- relations ------------------------------------------------------------------------------

void TableRelationsOf::DeclareRelations() {
  // The base class fills the list first; the sort below only rearranges it.
  TableRelations::DeclareRelations();
  const QStringList order = relationOrder(me().decl().label);
  auto rank = [&](const Relation& r) {
    // For Localidades the order is Provincias, Agenda, giving ranks 0 and 1; a table not in the
    // list gets 2 and goes last. This lookup is case-sensitive, so labels must be spelled as in
    // the declarations.
    qsizetype i = order.indexOf(r.other->me().decl().label);
    return i < 0 ? order.size() : i;
  };
  // A stable sort keeps relations of equal rank in their declared order.
  std::stable_sort(declaredList().begin(), declaredList().end(),
                   [&](const Relation& a, const Relation& b) { return rank(a) < rank(b); });
}

// ---- installation -------------------------------------------------------------------------

namespace {

struct Install {
  Install() {
    std::vector<QString> labels = Thread::group1();
    labels.insert(labels.end(), Thread::group2().begin(), Thread::group2().end());
    for (const QString& label : labels) {
      const bool users = label == QLatin1String("Usuarios");
      // The flag is captured by value because the factory can be called after the loop and its
      // labels are gone.
      Thread::registerManagerFactory(label, [users](const TableDecl& d, store::StoreSession& s) {
        // Both branches are converted to the base pointer, since the conditional operator needs
        // one common type.
        return users ? std::unique_ptr<TableManager>(std::make_unique<UsuariosAccess>(d, s))
                     : std::unique_ptr<TableManager>(std::make_unique<TableAccess>(d, s));
      });
      Thread::registerRelationsFactory(label, [](TableManager& m) { return std::make_unique<TableRelationsOf>(m); });
    }
    // The integrity and check messages belong to every reporter of the program.
    for (const DataMessage& m : dataRuleMessages()) ErrorReporter::addCommonMessage(m.id, m.level, m.title, m.text);
  }
};

const Install install;

}  // namespace

}  // namespace talomir
