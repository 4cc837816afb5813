#pragma once
#include <QString>
#include <QStringList>

#include "platform/tables/TableManager.h"
#include "platform/tables/TableRelations.h"

namespace talomir {

// The file manager of every table (ArticulosAccess, UsuariosAccess, ... are this
// class driven by the table's label): a new record gets the table's defaults
// (data/Defaults.h primeFields) and every field is checked before a write
// (validateField), a refused check showing message 17 or 18 with %Field and
// %Message. A second view checks on the viewed table's buffer (the base class
// copies the record there and calls the viewed table's manager).
// Installed for every declared table when the library loads.
class TableAccess : public TableManager {
 public:
  using TableManager::TableManager;
  void PrimeFields() override;
  TableResult ValidateField(int field, bool report = true) override;
};

// Usuarios: USU:PASSWORD_USUARIO never holds what was typed. Whatever typed
// (non-hash) value the buffer holds when the record is added or written is
// replaced by its Argon2id hash; a typed password longer than 20 characters is
// refused with a message. Checking a password the user types against the record
// in the buffer:
//   thread.buffer(u"Usuarios") holds the user's row;
//   static_cast<UsuariosAccess&>(thread.access(u"Usuarios")).CheckPassword(typed)
// or, with the stored value at hand, checkPassword(typed, stored) of data/Passwords.h.
class UsuariosAccess : public TableAccess {
 public:
  using TableAccess::TableAccess;
  TableResult PrepareWrite() override;
  TableResult ValidateField(int field, bool report = true) override;
  bool CheckPassword(const QString& typed);
  // True when `value` is a stored hash, not something a user could have typed.
  static bool isStoredHash(const QString& value);
};

// The relation manager of every table: declares the table's relations (both
// sides) and keeps them in the table's declaration order.
class TableRelationsOf : public TableRelations {
 public:
  using TableRelations::TableRelations;
  void DeclareRelations() override;
};

// The partners of a table's relations in its declaration order (parent side and
// child side together), e.g. for Articulos: Presentaciones, Marcas, CategIVA,
// Precios, DetalleRemitoMovStock, MovimientosStock, Rubros, SubRubros, Familias.
QStringList relationOrder(const QString& label);

}  // namespace talomir
