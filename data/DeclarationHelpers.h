#pragma once
// Short helpers the table declaration files share, so each file reads as the
// layout it declares. Internal to data/.
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/store/TableDecl.h"

namespace talomir::declare {

using T = FieldType;

inline FieldDecl fld(const char* name, FieldType type) { return FieldDecl{name, type, 0, 0}; }
inline FieldDecl str(const char* name, int n) { return FieldDecl{name, T::String, n, 0}; }
// Text that holds a whole number, kept as its plain decimal digits.
inline FieldDecl numText(const char* name, int n) {
  FieldDecl f{name, T::String, n, 0};
  f.numberText = true;
  return f;
}
inline FieldDecl dec(const char* name, int digits, int scale) {
  return FieldDecl{name, T::Decimal, digits, scale};
}

enum class Kind { Dup, Unique, Primary, PrimaryAuto };

inline KeyDecl key(const char* label, const char* description, std::vector<KeyPart> parts, Kind kind) {
  KeyDecl k{label, description, std::move(parts)};
  k.unique = kind != Kind::Dup;
  k.primary = kind == Kind::Primary || kind == Kind::PrimaryAuto;
  k.autoNumber = kind == Kind::PrimaryAuto;
  return k;
}

// A key whose index leaves out the rows with a blank key (KeyDecl::sparse).
inline KeyDecl sparse(KeyDecl k) {
  k.sparse = true;
  return k;
}

// A key whose index also carries `fields` (KeyDecl::covers).
inline KeyDecl covering(KeyDecl k, std::initializer_list<const char*> fields) {
  for (const char* f : fields) k.covers << QString::fromLatin1(f);
  return k;
}

inline KeyPart up(const char* field) { return KeyPart{field, false}; }
inline KeyPart down(const char* field) { return KeyPart{field, true}; }

// One table without a file-name global (the scratch table sets it after).
inline TableDecl table(const char* label, const char* prefix, const char* fileName, int version,
                       std::vector<FieldDecl> fields, std::vector<KeyDecl> keys,
                       const char* memoName = "", int memoSize = 0) {
  TableDecl t;
  t.label = label;
  t.prefix = prefix;
  t.fileName = fileName;
  t.fields = std::move(fields);
  t.memoName = memoName;
  t.memoSize = memoSize;
  t.keys = std::move(keys);
  t.version = version;
  return t;
}

}  // namespace talomir::declare
