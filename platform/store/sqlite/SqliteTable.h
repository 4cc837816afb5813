#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>

#include "platform/store/TableEngine.h"

namespace talomir::store {

// A table kept in an SQLite file (one database per data file), reached through
// the session's connection for the file or the transaction that holds it.
class SqliteTable final : public TableEngine {
 public:
  SqliteTable(StoreSession& session, const TableDecl& storage, QString path);

  Err read(long long position, Record& out) override;
  Err fetch(int key, const Record& values, Record& out) override;
  Err insert(Record& r, int* dupKey) override;
  Err reserve(int key, Record& r, int* dupKey) override;
  Err insertNumbered(int key, Record& r, int* dupKey) override;
  Err update(Record& r, int* dupKey, bool whole) override;
  Err remove(long long position) override;
  Err removeReservation(long long position) override;
  long long version(long long position) override;
  Err walk(const Walk& w, std::vector<Record>& out) override;
  Err countWhere(const std::vector<int>& fields, const Record& src, const std::vector<int>& srcFields,
                 long long* count) override;
  Err updateWhere(const std::vector<int>& fields, const Record& oldSrc, const Record& newSrc,
                  const std::vector<int>& srcFields, bool clear) override;
  Err deleteWhere(const std::vector<int>& fields, const Record& src, const std::vector<int>& srcFields) override;
  Err positionsInOrder(const QString& orderBy, std::vector<long long>& out) override;
  QString lastErrorText() const override { return lastError_; }

 private:
  struct Sql {
    QString table, select, insert, reserve, selectAt;
    QHash<QByteArray, QString> updates;  // columns written ('1' per column) -> UPDATE
    QHash<int, QString> numberAt;  // field -> its value at a position
    struct Fetch {
      QString text;             // the first row with the key's values
      std::vector<int> fields;  // the key's fields, bound in this order
    };
    QHash<int, Fetch> fetchBy;  // by key
    QHash<QByteArray, QString> selectOf;  // fields read ('1' per column) -> SELECT
  };
  Sql& sql(const QString& schema);
  void readRow(Stmt& s, Record& out, const std::vector<bool>* columns = nullptr) const;
  const QString& selectOf(Sql& q, const std::vector<bool>& columns) const;
  Err readOne(Stmt& s, Connection* c, Record& out);
  Err addNumbered(int key, Record& r, int* dupKey, bool live);
  const QString& updateSql(Sql& q, const QByteArray& written) const;
  int bindAll(Stmt& s, const Record& r, int first) const;  // binds fields and memo, returns next index
  Err fail(Connection* c, int rc);
  int findDuplicate(StoreSession::Handle& h, const Record& r);
  void bindConverted(Stmt& s, int i, int field, const Record& src, int srcField) const;

  StoreSession* session_;
  const TableDecl* decl_;
  QString path_;
  QHash<QString, Sql> sql_;
  QHash<QString, QString> reserveSql_;  // schema/key -> numbering insert
  QHash<QString, bool> hasIndex_;       // schema/index -> present in the file
  QString lastError_;
};

}  // namespace talomir::store
