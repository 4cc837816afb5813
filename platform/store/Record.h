#pragma once
#include <QString>
#include <QStringView>
#include <vector>

#include "platform/runtime/Decimal.h"
#include "platform/store/TableDecl.h"

namespace talomir {

// A record buffer laid out after a table declaration. Integral fields, DATE, TIME
// and DECIMAL (as its value) are exact; STRING holds at most its n characters
// (its store length when declared wider).
// Every setter refuses (returns false, field unchanged) a value its field cannot
// hold: nothing wraps or is cut silently, except text, which is cut to n.
class Record {
 public:
  explicit Record(const TableDecl& decl);

  const TableDecl& decl() const { return *decl_; }
  int fieldCount() const { return int(slots_.size()); }
  int field(QStringView name) const { return decl_->fieldIndex(name); }

  void clear();  // zeros, blanks and an empty memo; position 0

  long long getInt(int f) const;          // integral, DATE, TIME; DECIMAL truncated toward 0
  bool setInt(int f, long long v);        // DECIMAL: stored as v with the field's decimals
  Decimal getDecimal(int f) const;        // any numeric field
  bool setDecimal(int f, const Decimal& v);  // rounds half away from zero to the field's decimals
  double getReal(int f) const;
  bool setReal(int f, double v);
  QString getString(int f) const;         // STRING without trailing blanks; numbers as plain text
  bool setString(int f, const QString& v);  // STRING: trailing blanks dropped, cut to n; numbers parsed

  // Raw value as kept in the store: DECIMAL as the integer scaled by 10^s.
  long long rawInt(int f) const { return slots_[f].n; }
  void setRawInt(int f, long long v) { slots_[f].n = v; }

  QString memo() const { return memo_; }
  void setMemo(const QString& v);  // cut to the declared size

  // By name ("Cod_Articulo" or "ART:Cod_Articulo"); an unknown name is a programming
  // error and ends the program in every build (TableDecl::requireField).
  long long i(QStringView name) const { return getInt(must(name)); }
  Decimal d(QStringView name) const { return getDecimal(must(name)); }
  QString s(QStringView name) const { return getString(must(name)); }
  bool set(QStringView name, long long v) { return setInt(must(name), v); }
  bool set(QStringView name, int v) { return setInt(must(name), v); }
  bool set(QStringView name, const Decimal& v) { return setDecimal(must(name), v); }
  bool set(QStringView name, const QString& v) { return setString(must(name), v); }
  bool set(QStringView name, const char* v) { return setString(must(name), QString::fromUtf8(v)); }

  // Copies every field and the memo of a record of the same layout (a second view's
  // buffer and the viewed table's buffer have the same layout).
  void assignFrom(const Record& other);
  bool sameValues(const Record& other) const;  // fields and memo

  // Position in the file (SQLite rowid, 0 = none) and the row version read with it.
  long long position = 0;
  long long version = 0;

 private:
  struct Slot {
    long long n = 0;
    double r = 0;
    QString s;
  };
  int must(QStringView name) const { return decl_->requireField(name); }
  const TableDecl* decl_;
  std::vector<Slot> slots_;
  QString memo_;
};

}  // namespace talomir
