#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/runtime/Message.h"
#include "platform/store/Store.h"
#include "platform/tables/ErrorReporter.h"
#include "platform/tables/TableManager.h"
#include "platform/upgrade/FileUpgrade.h"
#include "support/MessageLog.h"
#include "support/TestFolder.h"
#include "support/ServerSchema.h"

namespace talomir::testing {

// A small table with every kind of key: auto-numbered primary, duplicates, a
// two-component key with a descending component and a unique text key.
inline TableDecl itemsDecl(const QString& file = QStringLiteral("Items")) {
  TableDecl t;
  t.label = "Items";
  t.prefix = "ITM";
  t.fileName = file;
  t.fields = {{"Cod", FieldType::ULong}, {"Nombre", FieldType::String, 20},
              {"Grupo", FieldType::Short}, {"Precio", FieldType::Decimal, 9, 2},
              {"Codigo", FieldType::String, 10}};
  t.memoName = "Notas";
  t.memoSize = 100;
  t.keys = {KeyDecl{"ITM01", "Codigo Interno", {{"Cod"}}, true, true, true},
            KeyDecl{"ITM02", "Nombre", {{"Nombre"}}},
            KeyDecl{"ITM03", "Grupo y Nombre", {{"Grupo"}, {"Nombre", true}}},
            KeyDecl{"ITM04", "Código Externo", {{"Codigo"}}, true}};
  t.version = 2;
  return t;
}

// Titles of the items' groups, for joins.
inline TableDecl groupsDecl() {
  TableDecl t;
  t.label = "Grupos";
  t.prefix = "GRP";
  t.fileName = "Grupos.tps";
  t.fields = {{"Grupo", FieldType::Short}, {"Titulo", FieldType::String, 20}};
  t.keys = {KeyDecl{"GRP01", "Grupo", {{"Grupo"}}, true, true, false}};
  t.version = 1;
  return t;
}

// Records messages, answers each by a queue (default: the default button) and
// catches fatal ends.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fileupg::resetForTest();
    store::setDataFolder({});
    store::setWriteDeniedForTest({});
    errors().setFatalHandler([this](int id, const QString&) { fatal.push_back(id); });
    errors().clearLast();
  }
  void TearDown() override {
    errors().setFatalHandler({});
    store::setWriteDeniedForTest({});
  }
  static ErrorReporter& errors() { return ErrorReporter::shared(); }

  // One manager with its own buffer and session (a Thread in miniature).
  struct Station {
    explicit Station(TableDecl d, TableManager* viewed = nullptr)
        : decl(std::move(d)), buffer(decl), manager(decl, session) {
      manager.Setup(&buffer, &ErrorReporter::shared(), viewed);
    }
    TableDecl decl;  // kept: buffer and manager refer to it
    store::StoreSession session;
    Record buffer;
    TableManager manager;
  };
  TableResult insertItem(TableManager& m, const char* nombre, int grupo, const char* codigo = "") {
    // A number that could not be had still goes on to the insert, whose answer
    // (and message) the tests of failed writes look at.
    (void)m.PrimeRecord();
    m.buffer().set(u"Nombre", nombre);
    m.buffer().set(u"Grupo", grupo);
    m.buffer().set(u"Codigo", codigo);
    return m.Insert();
  }

  TestFolder folder;
  MessageLog messages;
  std::vector<int> fatal;
};

// The same tests on each engine of the store: the data folder's SQLite files
// ("Archivos") and a database of the test server ("Servidor"), each test in a
// schema of its own that goes with it. Without a server the second are skipped
// and say why.
class StoreEngines : public StoreTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    if (QLatin1String(GetParam()) != QLatin1String("Servidor")) return;
    schema_ = std::make_unique<test::ServerSchema>();
    if (!schema_->ready()) GTEST_SKIP() << qPrintable(schema_->reason());
    store::useServer(schema_->connectionString());
  }
  void TearDown() override {
    store::useServer({});
    schema_.reset();
    StoreTest::TearDown();
  }
  bool onServer() const { return schema_ != nullptr; }
  test::ServerSchema& server() { return *schema_; }

 private:
  std::unique_ptr<test::ServerSchema> schema_;
};

#define STORE_ENGINES(Suite)                                                 \
  INSTANTIATE_TEST_SUITE_P(Motor, Suite, ::testing::Values("Archivos", "Servidor"), \
                           [](const auto& i) { return std::string(i.param); })

}  // namespace talomir::testing
