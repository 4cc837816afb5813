#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

#include "platform/runtime/Decimal.h"

namespace talomir {

enum class FieldType { Byte, Short, UShort, Long, ULong, Real, Decimal, Date, Time, String };

struct FieldDecl {
  QString name;        // without prefix, as written in the declaration: "Cod_Articulo"
  FieldType type = FieldType::Long;
  int length = 0;      // STRING(n): n; DECIMAL(d,s): d
  int scale = 0;       // DECIMAL(d,s): s
  // Text a STRING field's column and buffer keep when more than the record's n
  // (0: n). The record layout and width stay n; only the stored text is wider
  // (a password hash that must never be cut).
  int storeLength = 0;

  // Kept by the system from other rows (an article's stock, recomputed from its
  // movements): a write of the whole record leaves the stored value as it is, so a
  // form holding an older copy never puts a stale figure back.
  bool derived = false;
  // A STRING field that holds a whole number as its decimal text, left-aligned
  // (a town's province code): " 1" and "01" are the number 1 and are kept as "1",
  // so a comparison with the number's text finds every row that names it.
  bool numberText = false;
  int textCapacity() const { return storeLength > length ? storeLength : length; }

  int width() const;   // bytes in the record (STRING n, DECIMAL (d+1)/2, ...)
  bool isNumeric() const { return type != FieldType::String; }
  bool isIntegral() const;
  // Range of an integral field (BYTE 0..255, SHORT, USHORT, LONG, ULONG; DATE/TIME as LONG).
  long long minValue() const;
  long long maxValue() const;
  // Smallest and largest value a numeric field holds (DECIMAL(d,s): +-(10^d - 1) / 10^s).
  Decimal lowest() const;
  Decimal highest() const;
};

struct KeyPart {
  QString field;       // field name without prefix
  bool descending = false;
};

struct KeyDecl {
  QString label;        // "ART01" (without prefix)
  QString description;  // "Codigo": named by the duplicate-key message
  std::vector<KeyPart> parts;
  bool unique = false;
  bool primary = false;
  bool autoNumber = false;
  // Its index holds only the rows whose key is not all zero or blank: a key on
  // fields the program leaves blank in every row it writes, which nothing reads
  // in key order. A read through it still gives every row in key order (sorted
  // apart); it only stops costing a full index of one repeated value.
  bool sparse = false;
  // Fields its index carries after the key and the row id (the row's live mark
  // last), so a sum over many rows in key order reads the index alone. The row id
  // before them keeps equal keys in the order they always had.
  QStringList covers;
};

// One table: label, prefix, file, record layout, memo, keys and structure version.
// A second view (Copia_...) names the label of the table whose file it shares.
struct TableDecl {
  QString label;        // "Articulos"
  QString prefix;       // "ART"
  QString fileName;     // "Artics.tps", "PRECIOS"; empty when taken from a global at open time
  QString fileNameGlobal;  // "GLO:ARCHIVO_TMP_EDICION_PRECIOS" for the price editor's scratch table
  std::vector<FieldDecl> fields;
  QString memoName;     // "Notas" (empty: no memo)
  int memoSize = 0;
  std::vector<KeyDecl> keys;
  int version = 0;
  QString viewOf;       // label of the viewed table for a second view, else empty

  int recordLength() const;
  // Accepts "Cod_Articulo", "ART:Cod_Articulo", any case; -1 when unknown.
  int fieldIndex(QStringView name) const;
  // The same for a name the code relies on: an unknown one is a programming error
  // and ends the program in every build, naming the table and the field, before
  // anything reads or writes outside the record.
  int requireField(QStringView name) const;
  // Accepts "ART01" or "ART:ART01", any case; -1 when unknown.
  int keyIndex(QStringView name) const;
  // A key the code relies on: unknown, it ends the program as requireField does.
  int requireKey(QStringView name) const;
  int primaryKey() const;     // index of the primary key, -1 when none
  int autoNumberKey() const;  // index of the auto-numbered key, -1 when none
  bool hasMemo() const { return !memoName.isEmpty(); }
  // "ART:Cod_Articulo"
  QString qualified(int field) const { return prefix + u':' + fields[field].name; }
};

}  // namespace talomir
