#pragma once
#include <QString>
#include <QStringView>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/store/Record.h"
#include "platform/store/Store.h"
#include "platform/tables/TableManager.h"
#include "platform/tables/TableRelations.h"
#include "platform/tables/Request.h"

namespace talomir {

// One "thread" of the program: its store connections and, for every declared
// table, its record buffer, file manager and relation manager (built by
// InicializaTablas in the constructor, no file opened; destroyed by FinalizaTablas).
// Two Threads never share a buffer. Reach a table by label, any case:
//   thread.access("Articulos").Open(); thread.buffer("Articulos").set("Descripcion", ...);
class Thread {
 public:
  Thread();
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  TableManager& access(QStringView label);      // aborts on an undeclared label
  TableRelations& relations(QStringView label);
  Record& buffer(QStringView label);
  bool has(QStringView label) const;
  store::StoreSession& session() { return session_; }

  // Hand-over between a window and the procedure it calls on the same Thread.
  int ThreadRequest = RequestNone;
  int ThreadResponse = ResponseNone;
  long ThreadNavigationRequest = 0;

  // Per-table subclasses (defaults, field checks, rule hooks), installed by label
  // before Threads are built.
  using ManagerFactory = std::function<std::unique_ptr<TableManager>(const TableDecl&, store::StoreSession&)>;
  using RelationsFactory = std::function<std::unique_ptr<TableRelations>(TableManager&)>;
  static void registerManagerFactory(const QString& label, ManagerFactory f);
  static void registerRelationsFactory(const QString& label, RelationsFactory f);

  // The two groups of tables in build order.
  static const std::vector<QString>& group1();
  static const std::vector<QString>& group2();

 private:
  struct Table {
    const TableDecl* decl = nullptr;
    std::unique_ptr<Record> buffer;
    std::unique_ptr<TableManager> manager;
    std::unique_ptr<TableRelations> relations;
  };
  void InicializaTablas();
  void FinalizaTablas();
  void CreaGestoresTablas(const std::vector<QString>& group);
  void IniciaGestoresTablas(const std::vector<QString>& group);
  void DestruyeGestoresTablas(const std::vector<QString>& group);
  void declareRelations(TableRelations& r);
  Table* find(QStringView label) const;

  store::StoreSession session_;
  std::map<QString, Table> tables_;  // upper-case label
};

}  // namespace talomir
