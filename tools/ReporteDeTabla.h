#pragma once
#include "platform/reports/ReporteConVistaPrevia.h"
#include "platform/tables/TableManager.h"

namespace talomir {

// A report over one table read in the order of one key: the table opened for the
// run (the caller's buffer is used), every row counted for the progress, the rows
// a subclass does not want (Incluye) skipped.
class ReporteDeTabla : public ReporteConVistaPrevia {
 public:
  ReporteDeTabla(const QString& procedure, TableManager& table, const QString& key)
      : ReporteConVistaPrevia(procedure), tabla_(table), clave_(key) {
    abierta_ = tabla_.Open() == TableResult::Ok;
  }
  ~ReporteDeTabla() override {
    if (abierta_) tabla_.Close();
  }

 protected:
  TableManager& tabla() { return tabla_; }
  // Whether the row now in the buffer is reported.
  virtual bool Incluye() { return true; }
  // After the order is set; false with `error` when the view cannot be had.
  virtual bool Prepara(QString&) { return true; }

  long long RecordsToProcess() override {
    long long n = 0;
    if (!tabla_.table() || tabla_.table()->countWhere({}, tabla_.buffer(), {}, &n) != store::Err::Ok) n = 0;
    return n;
  }
  bool OpenView(QString& error) override {
    if (!abierta_) {
      error = tabla_.lastErrorText();
      return false;
    }
    tabla_.SetOrder(tabla_.decl().keyIndex(clave_));
    return Prepara(error);
  }
  ReadResult ReadNext(QString& error) override {
    if (!abierta_) return ReadResult::NoMoreRecords;
    for (;;) {
      const Step paso = tabla_.Next();
      if (paso == Step::End) return ReadResult::NoMoreRecords;
      if (paso == Step::Failed) {
        const store::Err rc = tabla_.lastError() != store::Err::Ok ? tabla_.lastError() : store::Err::Driver;
        error = QStringLiteral("%1 (%2)").arg(tabla_.lastErrorText()).arg(store::code(tabla_.lastError()));
        return ReadResult::failed(rc);
      }
      if (Incluye()) return ReadResult::Good;
    }
  }
  QString MainTable() const override { return tabla_.decl().label; }

 private:
  TableManager& tabla_;
  QString clave_;
  bool abierta_ = false;
};

}  // namespace talomir
