#pragma once
#include <QString>
#include <QStringView>
#include <unordered_map>
#include <vector>

#include "platform/reports/Report.h"
#include "platform/store/Record.h"

namespace talomir {

class ReporteConVistaPrevia;
class TableManager;

// Pieces the catalogue's reports share.

// Every row of a small table (a classification, the VAT categories), read once per
// run and found by its code; a code without a row gives a blank record, so its
// description prints empty. `m` must be open.
class FilasPorCodigo {
 public:
  FilasPorCodigo(TableManager& m, QStringView codeField);
  const Record& operator[](long long code) const;

 private:
  Record blank_;
  std::unordered_map<long long, Record> rows_;
};

// The start of a listing's page header: the owner at the left, "Pag.: n de ?PP?"
// (the page-of-pages text) and the run's time and date at the right, the title
// centred under them. The caller adds its own items below `height` 46.
ReportBand encabezadoListado(const ReporteConVistaPrevia& r, int page, const QString& titulo, qreal height);

// Fonts of the catalogue's listings.
inline const QString FuenteListado = QStringLiteral("Arial Monospaced 02");
inline const QString FuenteEncabezado = QStringLiteral("LettrGoth12 BT");

}  // namespace talomir
