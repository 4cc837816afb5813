#include "platform/store/Conversion.h"

#include <sqlite3.h>

#include <QHash>
#include <QRegularExpression>
#include <optional>

#include "platform/store/RowScheme.h"
#include "platform/store/ViewIndexes.h"

namespace talomir::store {

namespace {
struct OldField {
  QString name;
  QString type;
  int scale = 0;
};

// Field list of a stored signature: "NAME TYPE(len,scale);...". The signature
// comes from the file, so every part is checked: nullopt when any is damaged (an
// unknown type, a width or scale the record layout or the decimal type cannot hold).
std::optional<std::vector<OldField>> parseSignature(const QString& sig) {
  static const QRegularExpression field(QStringLiteral(R"(^(\S+) ([A-Z]+)\((\d{1,6}),(\d{1,3})\)$)"));
  static const QStringList types{"BYTE", "SHORT", "USHORT", "LONG", "ULONG", "REAL", "DECIMAL", "DATE", "TIME", "STRING"};
  std::vector<OldField> out;
  for (const QString& part : sig.split(u';')) {
    if (part.startsWith(QLatin1String("MEMO ")) || part.startsWith(QLatin1String("KEY "))) continue;
    const QRegularExpressionMatch m = field.match(part);
    if (!m.hasMatch() || !types.contains(m.captured(2))) return std::nullopt;
    const int length = m.captured(3).toInt(), scale = m.captured(4).toInt();
    if (m.captured(2) == QLatin1String("DECIMAL") && (length < 1 || length > 18 || scale > length))
      return std::nullopt;
    if (m.captured(2) != QLatin1String("DECIMAL") && scale != 0) return std::nullopt;
    out.push_back({m.captured(1), m.captured(2), scale});
  }
  return out;
}

Err fail(Connection& c, QString* errorText) {
  if (errorText) *errorText = c.errorMessage();
  return Err::BadFile;
}

}  // namespace

Err convertTable(Connection& c, const TableDecl& d, const StoredStructure& st, int version,
                 const std::vector<QString>& alternates, QString* errorText) {
  QString oldTable = st.label.isEmpty() ? d.label : st.label;
  QString newTable = d.label + QStringLiteral("__nuevo");
  // Old columns and their types (types from the stored signature when present).
  QHash<QString, QString> oldCols;  // upper name -> stored name
  {
    Stmt s = c.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?1)"));
    if (!s.ok()) return fail(c, errorText);
    s.bind(1, oldTable);
    while (s.step() == SQLITE_ROW) oldCols.insert(s.colText(0).toUpper(), s.colText(0));
  }
  if (!oldCols.contains(QStringLiteral("_POS")) || !oldCols.contains(QStringLiteral("_VER")) ||
      !oldCols.contains(QStringLiteral("_RES"))) {
    if (errorText) *errorText = QStringLiteral("Archivo de datos no válido");
    return Err::BadFile;
  }
  QHash<QString, OldField> oldTypes;
  const auto oldFields = parseSignature(st.signature);
  if (!oldFields) {
    if (errorText) *errorText = QStringLiteral("Archivo de datos no válido");
    return Err::BadFile;
  }
  for (const OldField& f : *oldFields) oldTypes.insert(f.name.toUpper(), f);

  std::vector<int> fieldOf;  // select column -> field of d (-1: memo)
  QStringList selectCols;
  for (int f = 0; f < int(d.fields.size()); ++f) {
    QString up = d.fields[f].name.toUpper();
    QString alt = f < int(alternates.size()) ? alternates[f].toUpper() : QString();
    QString use = oldCols.contains(up) ? up : (!alt.isEmpty() && oldCols.contains(alt) ? alt : QString());
    if (use.isEmpty()) continue;  // new field: zero or blank
    selectCols << quoteId(oldCols.value(use));
    fieldOf.push_back(f);
  }
  if (d.hasMemo() && oldCols.contains(d.memoName.toUpper())) {
    selectCols << quoteId(oldCols.value(d.memoName.toUpper()));
    fieldOf.push_back(-1);
  }

  if (int rc = c.exec(QStringLiteral("BEGIN IMMEDIATE")); rc != SQLITE_OK) {
    if (errorText) *errorText = c.errorMessage();
    return errorCode(rc);  // busy while another station converts: not a write denial
  }
  auto rollback = [&](Err code) {
    if (errorText) *errorText = c.errorMessage();
    (void)c.exec(QStringLiteral("ROLLBACK"));  // its failure leaves nothing to do here
    return code;
  };
  // Another station may have converted it while we waited for the lock.
  StoredStructure again = readStructure(c);
  if (again.present && again.version == version && again.signature == structureSignature(d) &&
      again.label == d.label) {
    (void)c.exec(QStringLiteral("COMMIT"));  // nothing was written
    return Err::Ok;
  }
  if (c.exec(QStringLiteral("DROP TABLE IF EXISTS ") + quoteId(newTable)) != SQLITE_OK ||
      c.exec(createTableStatement(d, quoteId(newTable))) != SQLITE_OK)
    return rollback(Err::BadFile);
  // The positions of rows deleted before stay given.
  if (keepPositionsGiven(c, newTable, positionsGiven(c, oldTable)) != SQLITE_OK)
    return rollback(Err::BadFile);

  QStringList insCols = row::columns();
  QStringList params{QStringLiteral("?1"), QStringLiteral("?2"), QStringLiteral("?3")};
  for (const FieldDecl& f : d.fields) insCols << quoteId(f.name);
  if (d.hasMemo()) insCols << quoteId(d.memoName);
  for (int i = 3; i < insCols.size(); ++i) params << QStringLiteral("?%1").arg(i + 1);
  // Plan of the read: SCAN <old table> (every row once, in the file's order).
  QString sel = QStringLiteral("SELECT ") + row::columns().join(QStringLiteral(", ")) +
                (selectCols.isEmpty() ? QString() : u',' + selectCols.join(u',')) + QStringLiteral(" FROM ") +
                quoteId(oldTable);
  QString ins = QStringLiteral("INSERT INTO %1(%2) VALUES(%3)").arg(quoteId(newTable), insCols.join(u','), params.join(u','));
  {
    Stmt rd = c.prepare(sel);
    if (!rd.ok()) return rollback(Err::BadFile);
    Record rec(d);
    int rc;
    while ((rc = rd.step()) == SQLITE_ROW) {
      rec.clear();
      for (size_t i = 0; i < fieldOf.size(); ++i) {
        int col = int(i) + 3, f = fieldOf[i];
        if (f < 0) {
          rec.setMemo(rd.colText(col));
          continue;
        }
        OldField old = oldTypes.value(d.fields[f].name.toUpper());
        if (old.type.isEmpty()) old.type = QStringLiteral("?");
        int t = sqlite3_column_type(rd.raw(), col);
        // A value the new field cannot hold stays zero or blank rather than wrapping.
        if (old.type == QLatin1String("DECIMAL"))
          rec.setDecimal(f, Decimal::fromScaled(rd.colInt(col), old.scale));
        else if (t == SQLITE_TEXT)
          rec.setString(f, rd.colText(col));
        else if (t == SQLITE_FLOAT)
          rec.setReal(f, rd.colReal(col));
        else
          rec.setInt(f, rd.colInt(col));
      }
      Stmt wr = c.prepare(ins);
      if (!wr.ok()) return rollback(Err::BadFile);
      wr.bind(1, rd.colInt(0));
      wr.bind(2, rd.colInt(1));
      wr.bind(3, rd.colInt(2));
      int p = 4;
      for (int f = 0; f < int(d.fields.size()); ++f) wr.bindField(p++, rec, f);
      if (d.hasMemo()) wr.bind(p++, rec.memo());
      if (wr.step() != SQLITE_DONE) return rollback(Err::BadFile);
    }
    if (rc != SQLITE_DONE) return rollback(Err::BadFile);
  }
  QStringList tail{QStringLiteral("DROP TABLE ") + quoteId(oldTable),
                   QStringLiteral("ALTER TABLE ") + quoteId(newTable) + QStringLiteral(" RENAME TO ") + quoteId(d.label)};
  tail << indexStatements(d, quoteId(d.label));
  for (const QString& s : tail)
    if (c.exec(s) != SQLITE_OK) return rollback(Err::BadFile);
  // A file left without its structure rows would not open again.
  if (c.exec(QStringLiteral("DELETE FROM ") + quoteId(QLatin1String(kStructureTable))) != SQLITE_OK ||
      writeStructureRows(c, d, version) != SQLITE_OK || c.exec(QStringLiteral("COMMIT")) != SQLITE_OK)
    return rollback(Err::BadFile);
  return Err::Ok;
}

Err keepPositionsApart(Connection& c, const TableDecl& d, QString* errorText) {
  if (int rc = c.exec(QStringLiteral("BEGIN IMMEDIATE")); rc != SQLITE_OK) {
    if (errorText) *errorText = c.errorMessage();
    return errorCode(rc);
  }
  if (positionsNeverReused(c, d.label)) {  // another station did it while we waited
    (void)c.exec(QStringLiteral("COMMIT"));  // nothing was written
    return Err::Ok;
  }
  const QString newTable = d.label + QStringLiteral("__nuevo");
  QStringList cols = row::columns();
  for (const FieldDecl& f : d.fields) cols << quoteId(f.name);
  if (d.hasMemo()) cols << quoteId(d.memoName);
  const QString list = cols.join(u',');
  // Plan of the copy: SCAN <table> (every row once, in the file's order).
  QStringList steps{QStringLiteral("DROP TABLE IF EXISTS ") + quoteId(newTable),
                    createTableStatement(d, quoteId(newTable)),
                    QStringLiteral("INSERT INTO %1(%2) SELECT %2 FROM %3").arg(quoteId(newTable), list, quoteId(d.label)),
                    QStringLiteral("DROP TABLE ") + quoteId(d.label),
                    QStringLiteral("ALTER TABLE ") + quoteId(newTable) + QStringLiteral(" RENAME TO ") + quoteId(d.label)};
  steps << indexStatements(d, quoteId(d.label)) << viewIndexStatements(d, quoteId(d.label));
  steps << QStringLiteral("COMMIT");
  for (const QString& s : steps) {
    if (int rc = c.exec(s); rc != SQLITE_OK) {
      if (errorText) *errorText = c.errorMessage();
      (void)c.exec(QStringLiteral("ROLLBACK"));  // its failure leaves nothing to do here
      return errorCode(rc);  // a full disk, say: the file itself is sound
    }
  }
  return Err::Ok;
}
}  // namespace talomir::store
