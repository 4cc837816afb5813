#pragma once
#include <QString>
#include <QStringView>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ui/EjecutarReporte.h"
#include "platform/reports/Report.h"
#include "platform/reports/ReporteConVistaPrevia.h"
#include "platform/store/Record.h"

namespace talomir {

class TableManager;
class Thread;

// Pieces the catalogue's reports share.

// A catalogue report: it saves and restores the printer's settings, names its job
// by its title, and has its tables open from its construction to its end.
class ReporteCatalogo : public ReporteConVistaPrevia {
 public:
  ReporteCatalogo(const QString& procedimiento, const QString& titulo, const std::vector<TableManager*>& tablas);
  ~ReporteCatalogo() override;

 protected:
  // Rows in the table (0 when it cannot be counted).
  static long long registros(TableManager& m);
  // False, with the table layer's error, when the table could not be opened.
  static bool abierta(TableManager& m, QString& error);

 private:
  std::vector<TableManager*> abiertas_;
};

// Every row of a small table (a classification, the VAT categories), read once per
// run and found by its code; a code without a row gives a blank record, so its
// description prints empty. `m` must be open.
class FilasPorCodigo {
 public:
  FilasPorCodigo(TableManager& m, QStringView codeField);
  // False when a read failed part way (reported): the rows are not the table's.
  [[nodiscard]] bool whole() const { return whole_; }
  const Record& operator[](long long code) const;
  // An SQL expression over `column` (a code of this table) giving the place of the
  // code's description in Spanish order; a code without a row counts as blank.
  QString rangoSql(const QString& column) const;
  // An SQL expression over `column` giving the code's integer `field` (0 without a row).
  QString campoSql(const QString& column, const QString& field) const;

 private:
  Record blank_;
  std::unordered_map<long long, Record> rows_;
  bool whole_ = false;
};

// Every price row of list `lista`, in article order (key PRE04), handed to `fn`;
// the buffer is left clear. False when a read failed part way (reported).
[[nodiscard]] bool PorCadaPrecioDeLista(TableManager& precios, long long lista, const std::function<void(const Record&)>& fn);

// The start of a listing's page header: the owner at the left, "Pag.: n de ?PP?"
// (the page-of-pages text) and the run's time and date at the right, the title
// centred under them. The caller adds its own items below `height` 46.
ReportBand encabezadoListado(const ReporteConVistaPrevia& r, int page, const QString& titulo, qreal height);

// Prices and costs are DECIMAL(13,3): ten digits (eleven once rounded to cents),
// their separators, three decimals, the currency sign and the sign's parentheses
// fit in 24 places.
inline constexpr QStringView kPicturePrecio = u"@N$(24.3)";

// Fonts of the catalogue's listings.
inline const QString FuenteListado = QStringLiteral("Arial Monospaced 02");
inline const QString FuenteEncabezado = QStringLiteral("LettrGoth12 BT");

}  // namespace talomir
