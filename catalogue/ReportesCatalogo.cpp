/*
 * Provides what the catalogue's listings have in common: opening and closing their tables, loading
 * small tables into memory, walking a list's prices and drawing the page header. A report built on
 * ReporteCatalogo opens its tables in the constructor, checks them with abierta and closes them in
 * the destructor. FilasPorCodigo reads its table once and then serves rows by code, or turns them
 * into SQL CASE expressions that a query can sort or filter by.
 */
#include "catalogue/ReportesCatalogo.h"

#include <algorithm>

#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/reports/ReporteConVistaPrevia.h"
#include "platform/runtime/Collation.h"
#include "platform/runtime/Picture.h"
#include "platform/store/Store.h"
#include "platform/tables/TableManager.h"

namespace talomir {

ReporteCatalogo::ReporteCatalogo(const QString& procedimiento, const QString& titulo,
                                 const std::vector<TableManager*>& tablas)
    : ReporteConVistaPrevia(procedimiento) {
  setGroupB(true);
  report().setTitle(titulo);
  // Only tables that did open are remembered, so the destructor never closes one whose Open
  // failed.
  for (TableManager* m : tablas)
    if (m->Open() == TableResult::Ok) abiertas_.push_back(m);
}

ReporteCatalogo::~ReporteCatalogo() {
  for (TableManager* m : abiertas_) m->Close();
}

long long ReporteCatalogo::registros(TableManager& m) {
  long long n = 0;
  if (!m.table() || m.table()->countWhere({}, m.buffer(), {}, &n) != store::Err::Ok) n = 0;
  return n;
}

bool ReporteCatalogo::abierta(TableManager& m, QString& error) {
  if (m.isOpen()) return true;
  error = m.lastErrorText();
  return false;
}

FilasPorCodigo::FilasPorCodigo(TableManager& m, QStringView codeField) : blank_(m.decl()) {
  // With the table closed or the field unknown, no rows are loaded and whole_ stays false.
  const int f = m.decl().fieldIndex(codeField);
  if (!m.isOpen() || f < 0) return;
  m.SetOrder(0);
  // The buffer is copied per row, because Next() overwrites it; if a code came twice, try_emplace
  // would keep the first row.
  Step paso;
  while ((paso = m.Next()) == Step::Row) rows_.try_emplace(m.buffer().getInt(f), m.buffer());
  whole_ = paso == Step::End;
  m.buffer().clear();
}

bool PorCadaPrecioDeLista(TableManager& precios, long long lista, const std::function<void(const Record&)>& fn) {
  Record& p = precios.buffer();
  p.clear();
  p.set(u"COD_LISTA", lista);
  // PRE04 starts with COD_LISTA, so the list code is put in the buffer before the order is set.
  precios.SetOrder(precios.decl().keyIndex(u"PRE04"), false, false, 1);
  // fn receives the live buffer: it must copy what it wants to keep, since the next read replaces
  // it.
  Step paso;
  while ((paso = precios.Next()) == Step::Row) fn(p);
  p.clear();
  return paso == Step::End;
}

const Record& FilasPorCodigo::operator[](long long code) const {
  const auto it = rows_.find(code);
  return it == rows_.end() ? blank_ : it->second;
}

QString FilasPorCodigo::rangoSql(const QString& column) const {
  if (rows_.empty()) return QStringLiteral("NULL");  // a bare integer would name a result column
  // The blank description goes in first, so place 0 belongs to it and to codes without a row. With
  // 1 "Bebidas", 2 "Almacen" and 3 "Bebidas" the sorted list is blank, Almacen, Bebidas, Bebidas:
  // code 2 gets 1, codes 1 and 3 both get 2.
  QStringList descripciones{QString()};
  for (const auto& [code, row] : rows_) descripciones << row.s(u"Descripcion");
  std::sort(descripciones.begin(), descripciones.end(),
            [](const QString& a, const QString& b) { return compareText(a, b) < 0; });
  // Equal descriptions share their place.
  auto rango = [&](const QString& d) {
    return std::lower_bound(descripciones.begin(), descripciones.end(), d,
                            [](const QString& a, const QString& b) { return compareText(a, b) < 0; }) -
           descripciones.begin();
  };
  QString sql = QStringLiteral("CASE ") + store::quoteId(column);
  for (const auto& [code, row] : rows_) sql += QStringLiteral(" WHEN %1 THEN %2").arg(code).arg(rango(row.s(u"Descripcion")));
  return sql + QStringLiteral(" ELSE %1 END").arg(rango(QString()));
}

QString FilasPorCodigo::campoSql(const QString& column, const QString& field) const {
  QString sql;
  // Zero values need no branch, as ELSE gives 0. If none is left the result is NULL, because a
  // CASE without a WHEN is not valid SQL.
  for (const auto& [code, row] : rows_)
    if (const long long v = row.i(field)) sql += QStringLiteral(" WHEN %1 THEN %2").arg(code).arg(v);
  return sql.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("CASE ") + store::quoteId(column) + sql + QStringLiteral(" ELSE 0 END");
}

ReportBand encabezadoListado(const ReporteConVistaPrevia& r, int page, const QString& titulo, qreal height) {
  // The right-hand texts start at 380 and are 159 wide, so they end at 539, the right edge of the
  // title.
  ReportBand b(height);
  b.text(0, 0, 330, formatPicture(u"@s80", Globals::instance().USUARIOSISTEMA), FuenteEncabezado, 9, Qt::AlignLeft,
         true, QStringLiteral("GLO:USUARIOSISTEMA"))
      .text(380, 0, 159,
            QStringLiteral("Pag.: ") + formatPicture(u"@n-7", (long long)page).trimmed() + QStringLiteral(" de ?PP?"),
            FuenteEncabezado, 8, Qt::AlignRight, false, QStringLiteral("PGOFPGSTR"))
      .text(380, 12, 159,
            formatPicture(u"@T1", (long long)r.runTime()) + QStringLiteral("  ") +
                formatPicture(u"@D17", (long long)r.runDate()),
            FuenteEncabezado, 8, Qt::AlignRight, false, QStringLiteral("RunDateTime"))
      .text(0, 26, 539, titulo, FuenteEncabezado, 12, Qt::AlignHCenter, true, QStringLiteral("Titulo"));
  return b;
}

}  // namespace talomir
