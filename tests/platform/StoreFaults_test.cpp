#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "support/Written.h"
#include "StoreFixture.h"
#include "platform/store/Collation.h"
#include "platform/settings/Profile.h"
#include "platform/store/Maintenance.h"
#include "platform/tables/Transaction.h"
#include "platform/tables/ViewReader.h"
#include "support/DamagedPage.h"

using namespace talomir;
using namespace talomir::testing;

namespace {

// Another station's connection to a file, holding it while it lives.
struct OtherStation {
  explicit OtherStation(const QString& path) {
    EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    store::registerCollation(db);
  }
  ~OtherStation() { sqlite3_close(db); }
  int exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
  sqlite3* db = nullptr;
};

void touch(const QString& path, const QByteArray& content = "x") {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(content);
}

}  // namespace

class StoreFaults : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    store::setLockTimeoutForTest(300);
  }
  void TearDown() override {
    store::setLockTimeoutForTest(0);
    StoreTest::TearDown();
  }
};

// A file another station holds in a long write is busy, not unwritable: the open
// tells the user and fails, without ending the program or going read-only.
TEST_F(StoreFaults, ABusyFileFailsTheOpenWithANoticeAndOpensWritableOnceFree) {
  struct Case {
    const char* file;
    const char* lock;
    int version;  // of the table opening it: newer than the file's converts it
  };
  const Case cases[] = {
      {"Ocupado", "BEGIN EXCLUSIVE", 2},           // a recomputation or a pack: not even readable
      {"Convirtiendo", "BEGIN IMMEDIATE", 3},      // readable, but the conversion cannot start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    QString path;
    {
      Station first(itemsDecl(QString::fromLatin1(c.file)));
      ASSERT_EQ(first.manager.Open(), TableResult::Ok);
      ASSERT_EQ(insertItem(first.manager, "a", 1), TableResult::Ok);
      path = first.manager.filePath();
    }
    OtherStation other(path);
    ASSERT_EQ(other.exec(c.lock), SQLITE_OK);

    TableDecl d = itemsDecl(QString::fromLatin1(c.file));
    d.version = c.version;
    Station s(d);
    messages.clear();
    EXPECT_EQ(s.manager.Open(), TableResult::Failed);
    EXPECT_FALSE(s.manager.isOpen());
    EXPECT_FALSE(s.manager.readOnly());
    EXPECT_TRUE(fatal.empty());
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.captions[0], QStringLiteral("Error Carga Archivo"));
    EXPECT_EQ(messages.texts[0],
              QStringLiteral("Archivo %1 no pudo cargarse.  Error: El archivo aún esta retenido.").arg(c.file));
    EXPECT_EQ(s.manager.lastError(), store::Err::FileLocked);

    ASSERT_EQ(other.exec("ROLLBACK"), SQLITE_OK);
    messages.clear();
    ASSERT_EQ(s.manager.Open(), TableResult::Ok);
    EXPECT_FALSE(s.manager.readOnly());
    EXPECT_EQ(insertItem(s.manager, "b", 2), TableResult::Ok);
    EXPECT_TRUE(messages.texts.empty());
  }
}

TEST_F(StoreFaults, OnlyARealWriteDenialFallsBackToReadOnly) {
  {
    Station first(itemsDecl());
    ASSERT_EQ(first.manager.Open(), TableResult::Ok);
  }
  store::setWriteDeniedForTest([](const QString& p) { return p.endsWith(QLatin1String("Items.tps")); });
  Station s(itemsDecl());
  messages.clear();
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  EXPECT_TRUE(s.manager.readOnly());
  ASSERT_EQ(messages.texts.size(), 1);
  EXPECT_EQ(messages.captions[0], QStringLiteral("Acceso Denegado"));
  EXPECT_TRUE(fatal.empty());
}

// The store's code for a busy file, and the text a transaction that cannot start shows.
TEST_F(StoreFaults, BusyAndLockedMapToTheFileHeldCode) {
  EXPECT_EQ(store::errorCode(SQLITE_BUSY), store::Err::FileLocked);
  EXPECT_EQ(store::errorCode(SQLITE_LOCKED), store::Err::FileLocked);
  EXPECT_EQ(store::errorCode(SQLITE_BUSY_SNAPSHOT), store::Err::FileLocked);
  EXPECT_EQ(store::errorCode(SQLITE_READONLY), store::Err::AccessDenied);
  EXPECT_EQ(store::errorCode(SQLITE_PERM), store::Err::AccessDenied);
  EXPECT_EQ(ErrorReporter::errorText(store::Err::FileLocked), QStringLiteral("El archivo aún esta retenido"));
}

// A super-journal is the commit point of a transaction over several files: it may
// go only once every file that may point at it was opened (its hot journal rolled back).
TEST_F(StoreFaults, StartUpKeepsSuperJournalsWhileAFileCouldNotBeRolledBack) {
  struct Case {
    const char* name;
    bool holdOne;         // one file cannot be opened: another handle holds it exclusively
    bool strayJournal;    // a file's journal is still there after the opens
    bool superJournalKept;
    bool emptyJournal = false;  // a zero-length journal beside a file: not hot, removed
  };
  const Case cases[] = {
      {"all opened", false, false, false},
      {"one file held", true, false, true},
      {"a journal left", false, true, true},
      {"empty journals", false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString dir = QDir::current().filePath(QString::fromLatin1(c.name).replace(u' ', u'_'));
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const char* f : {"A.tps", "B.tps"}) {
      OtherStation make(dir + u'/' + QLatin1String(f));
      ASSERT_EQ(make.exec("CREATE TABLE t(x)"), SQLITE_OK);
    }
    const QString superJournal = dir + QStringLiteral("/A.tps-mj0123ABCD");
    touch(superJournal);
    if (c.strayJournal) touch(dir + QStringLiteral("/Gone.tps-journal"), QByteArray(512, '\0'));
    if (c.emptyJournal) {
      touch(dir + QStringLiteral("/A.tps-journal"), QByteArray());
      touch(dir + QStringLiteral("/Gone.tps-journal"), QByteArray());
    }
    std::unique_ptr<OtherStation> holder;
    if (c.holdOne) {
      holder = std::make_unique<OtherStation>(dir + QStringLiteral("/B.tps"));
      ASSERT_EQ(holder->exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    }
    store::enterFolder(dir);
    EXPECT_EQ(QFile::exists(superJournal), c.superJournalKept);
    if (c.emptyJournal) {
      EXPECT_EQ(QDir(dir).entryList({"*-journal"}, QDir::Files), QStringList());
    }
  }
}

// A locate in a ranged view searches inside the range, whatever the locator's
// record holds in the range's components.
TEST_F(StoreFaults, LocateInsideARangedViewFindsTheRowWithinTheRange) {
  TableDecl d = itemsDecl();
  d.keys.push_back(KeyDecl{"ITM05", "Grupo y Nombre ascendente", {{"Grupo"}, {"Nombre"}}});
  Station items(d);
  ASSERT_EQ(items.manager.Open(), TableResult::Ok);
  for (const char* n : {"ana", "beto", "carla"}) ASSERT_EQ(insertItem(items.manager, n, 1), TableResult::Ok);
  for (const char* n : {"ana", "bruno", "dario"}) ASSERT_EQ(insertItem(items.manager, n, 2), TableResult::Ok);

  ViewReader v(items.manager);
  Record range(items.decl);
  range.set(u"Grupo", 2);
  v.setRange(range, 1);
  auto names = [](const std::vector<ViewRow>& rows) {
    QStringList out;
    for (const ViewRow& r : rows) out << QStringLiteral("%1 %2").arg(r.primary.i(u"Grupo")).arg(r.primary.s(u"Nombre"));
    return out;
  };
  // Keys whose free component runs against and with the row order (the store
  // reads them in different ways), each both ways.
  struct Case {
    int key;
    bool reversed;
    QStringList found;
  };
  const Case cases[] = {
      {2, false, {"2 bruno", "2 ana"}},  // Nombre descending
      {2, true, {"2 dario"}},
      {4, false, {"2 dario"}},
      {4, true, {"2 bruno", "2 ana"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "key " << c.key << (c.reversed ? " reversed" : ""));
    v.setOrder(c.key, c.reversed);
    for (int stale : {0, 1}) {  // as the browse's locator leaves it, or holding another group
      Record probe(items.decl);
      probe.set(u"Nombre", "c");
      probe.set(u"Grupo", stale);
      EXPECT_EQ(names(v.locate(probe, 5)), c.found);
    }
  }
}

// The real cause is named: a data folder that may not be written is "Acceso
// denegado" (not a missing file), a full disk "No hay espacio en el disco".
TEST_F(StoreFaults, AFolderThatMayNotBeWrittenIsAccessDenied) {
  const QString readOnly = folder.file("solo-lectura");
  ASSERT_TRUE(QDir().mkpath(readOnly));
  QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                           QFile::ExeOther);
  QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
  // Root writes anywhere: the check runs as an ordinary user then.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::getuid() == 0 && ::setuid(65534) != 0) _exit(10);
    setMessageHandler({});
    store::setDataFolder(readOnly);
    Station s(itemsDecl());
    if (s.manager.Open() == TableResult::Ok) _exit(11);
    if (s.manager.lastError() != store::Err::AccessDenied) _exit(12);
    if (!errors().lastText().contains(QStringLiteral("Acceso denegado"))) _exit(13);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A disk that fills up: the default file system of SQLite, but once `room` bytes
// have been written every further write finds no space. Installed as the default
// while it lives, so the connections the store opens then use it.
class FillingDisk {
 public:
  // dataOnly: the journal still finds room, the data file not (another program
  // filled the disk between the two).
  FillingDisk(long long room, bool dataOnly) : dataOnly_(dataOnly) {
    real_ = sqlite3_vfs_find(nullptr);
    vfs_ = *real_;
    vfs_.zName = "disco-lleno";
    vfs_.szOsFile = int(sizeof(File)) + real_->szOsFile;
    vfs_.pAppData = this;
    vfs_.xOpen = &open;
    room_ = room;
    EXPECT_EQ(sqlite3_vfs_register(&vfs_, 1), SQLITE_OK);
  }
  ~FillingDisk() { sqlite3_vfs_unregister(&vfs_); }
  FillingDisk(const FillingDisk&) = delete;
  FillingDisk& operator=(const FillingDisk&) = delete;
  // From now on there is room again (the user freed some).
  void makeRoom() { room_ = -1; }

 private:
  struct File {
    sqlite3_file base;
    FillingDisk* disk;
    bool main;  // the data file itself, not its journal
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
  };
  static File* of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

  static int open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* disk = static_cast<FillingDisk*>(vfs->pAppData);
    File* f = of(file);
    f->disk = disk;
    f->main = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    f->base.pMethods = nullptr;
    int rc = disk->real_->xOpen(disk->real_, name, f->real(), flags, outFlags);
    if (f->real()->pMethods) {
      disk->methods_ = *f->real()->pMethods;
      disk->methods_.xClose = [](sqlite3_file* x) { return of(x)->real()->pMethods->xClose(of(x)->real()); };
      disk->methods_.xRead = [](sqlite3_file* x, void* b, int n, sqlite3_int64 at) {
        return of(x)->real()->pMethods->xRead(of(x)->real(), b, n, at);
      };
      disk->methods_.xWrite = [](sqlite3_file* x, const void* b, int n, sqlite3_int64 at) {
        FillingDisk* d = of(x)->disk;
        if (d->room_ >= 0 && (of(x)->main || !d->dataOnly_)) {
          if (d->room_ < n) return SQLITE_FULL;
          d->room_ -= n;
        }
        return of(x)->real()->pMethods->xWrite(of(x)->real(), b, n, at);
      };
      disk->methods_.xTruncate = [](sqlite3_file* x, sqlite3_int64 n) {
        return of(x)->real()->pMethods->xTruncate(of(x)->real(), n);
      };
      disk->methods_.xSync = [](sqlite3_file* x, int flags) { return of(x)->real()->pMethods->xSync(of(x)->real(), flags); };
      disk->methods_.xFileSize = [](sqlite3_file* x, sqlite3_int64* n) {
        return of(x)->real()->pMethods->xFileSize(of(x)->real(), n);
      };
      disk->methods_.xLock = [](sqlite3_file* x, int l) { return of(x)->real()->pMethods->xLock(of(x)->real(), l); };
      disk->methods_.xUnlock = [](sqlite3_file* x, int l) { return of(x)->real()->pMethods->xUnlock(of(x)->real(), l); };
      disk->methods_.xCheckReservedLock = [](sqlite3_file* x, int* r) {
        return of(x)->real()->pMethods->xCheckReservedLock(of(x)->real(), r);
      };
      disk->methods_.xFileControl = [](sqlite3_file* x, int op, void* arg) {
        return of(x)->real()->pMethods->xFileControl(of(x)->real(), op, arg);
      };
      disk->methods_.xSectorSize = [](sqlite3_file* x) { return of(x)->real()->pMethods->xSectorSize(of(x)->real()); };
      disk->methods_.xDeviceCharacteristics = [](sqlite3_file* x) {
        return of(x)->real()->pMethods->xDeviceCharacteristics(of(x)->real());
      };
      disk->methods_.iVersion = 1;  // rollback journals only: no shared memory, no mapping
      f->base.pMethods = &disk->methods_;
    }
    return rc;
  }

  sqlite3_vfs* real_;
  sqlite3_vfs vfs_;
  sqlite3_io_methods methods_{};
  long long room_;
  bool dataOnly_;
};

// However much room is left when the disk fills up (the journal cut short, or the
// file itself), the add fails naming the full disk, and the file keeps exactly
// what it held before: once there is room again it reads back whole.
TEST_F(StoreFaults, AFullDiskIsNamedAndNothingIsHalfWritten) {
  {
    Station s(itemsDecl());
    ASSERT_EQ(s.manager.Open(), TableResult::Ok);
    ASSERT_EQ(insertItem(s.manager, "antes", 1), TableResult::Ok);
  }
  struct Case {
    long long room;
    bool dataOnly;
  };
  const Case cases[] = {{0, false}, {600, false}, {4200, false}, {0, true}, {4096, true}, {8192, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.room << (c.dataOnly ? " in the data file" : ""));
    messages.clear();
    {
      FillingDisk disk(c.room, c.dataOnly);
      Station s(itemsDecl());
      ASSERT_EQ(s.manager.Open(), TableResult::Ok);
      messages.answers = {Button::No, Button::No, Button::No};  // "¿ Intentar nuevamente?": the disk stays full
      EXPECT_NE(insertItem(s.manager, "nuevo", 2), TableResult::Ok);
      EXPECT_EQ(s.manager.lastError(), store::Err::DiskFull);
      EXPECT_EQ(s.manager.lastErrorText(), QStringLiteral("No hay espacio en el disco"));
      ASSERT_FALSE(messages.texts.empty());
      EXPECT_TRUE(messages.texts.back().contains("No hay espacio en el disco")) << messages.texts.back().toStdString();
      disk.makeRoom();
    }
    Station s(itemsDecl());
    ASSERT_EQ(s.manager.Open(), TableResult::Ok);
    QStringList names;
    s.manager.SetOrder(0);
    while (s.manager.Next() == Step::Row) names << s.buffer.s(u"Nombre").trimmed();
    EXPECT_EQ(names, QStringList({"antes"}));
    std::unique_ptr<store::Connection> c;
    ASSERT_EQ(store::openConnection(s.manager.filePath(), true, false, c, nullptr), store::Err::Ok);
    store::Stmt check = c->prepare("PRAGMA integrity_check");
    ASSERT_EQ(check.step(), SQLITE_ROW);
    EXPECT_EQ(check.colText(0), "ok");
  }
  // With room again the same add goes through.
  Station s(itemsDecl());
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  EXPECT_EQ(insertItem(s.manager, "nuevo", 2), TableResult::Ok);
}

// A page of rows zeroed in the middle of a file: every reader of the table (a loop
// over it, a view, a loop inside a transaction) reports the damaged file and marks
// it for the maintenance window; none takes the damage for the end of the rows.
TEST_F(StoreFaults, AReadErrorPartWayIsADamagedFileNeverTheEnd) {
  QString path;
  {
    Station s(itemsDecl());
    ASSERT_EQ(s.manager.Open(), TableResult::Ok);
    Transaction tx(s.session);
    ASSERT_EQ(tx.begin({s.manager.filePath()}), store::Err::Ok);
    for (int i = 0; i < 600; ++i)
      ASSERT_EQ(insertItem(s.manager, qPrintable(QStringLiteral("nombre %1").arg(i, 4, 10, QLatin1Char('0'))), i % 7),TableResult::Ok);
    ASSERT_EQ(tx.commit(), store::Err::Ok);
    path = s.manager.filePath();
  }
  const std::vector<long long> pages = rowPages(path, QStringLiteral("Items"));
  ASSERT_GT(pages.size(), 4u);
  ASSERT_TRUE(zeroPage(path, pages[pages.size() / 2]));

  auto damaged = [&](const char* who) {
    SCOPED_TRACE(who);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.captions[0], QStringLiteral("Error de Acceso"));
    EXPECT_TRUE(messages.texts[0].startsWith(QStringLiteral("Archivo (Items) no pudo ser abierto.")))
        << messages.texts[0].toStdString();
    EXPECT_EQ(getProfileString(fileupg::ds_AppName(), QStringLiteral("BadFile"), QString()), path);
    written(writeProfileString(fileupg::ds_AppName(), QStringLiteral("BadFile"), QString()));
    messages.clear();
  };
  Station s(itemsDecl());
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  messages.clear();
  // A loop over the table.
  s.manager.SetOrder(0);
  int rows = 0;
  Step rc;
  while ((rc = s.manager.Next()) == Step::Row) ++rows;
  EXPECT_EQ(rc, Step::Failed);
  EXPECT_LT(rows, 600);
  damaged("loop");

  // A view read page by page: told once, the error kept by the view.
  ViewReader v(s.manager);
  v.setOrder(1);
  std::vector<ViewRow> page = v.firstPage(50);
  rows = 0;
  while (!page.empty() && v.lastError() == store::Err::Ok) {
    rows += int(page.size());
    page = v.pageAfter(page.back(), 50);
  }
  EXPECT_EQ(v.lastError(), store::Err::BadFile);
  EXPECT_LT(rows, 600);
  EXPECT_LT(v.firstPage(600).size(), size_t(600));
  EXPECT_NE(v.lastError(), store::Err::Ok);
  damaged("view");

  // A loop inside a transaction: what it would write from part of the table is not committed.
  {
    Transaction tx(s.session);
    ASSERT_EQ(tx.begin({path}), store::Err::Ok);
    s.manager.SetOrder(0);
    while (s.manager.Next() == Step::Row) {
    }
    EXPECT_EQ(tx.commit(), store::Err::CannotCommit);
  }
  damaged("transaction");
}

// A data file that lost its contents (0 bytes) is damaged, not a new empty table;
// only a missing file is created.
TEST_F(StoreFaults, AnEmptyDataFileIsDamagedAndOnlyAMissingOneIsCreated) {
  QString path;
  {
    Station s(itemsDecl());
    ASSERT_EQ(s.manager.Open(), TableResult::Ok);  // missing: created
    ASSERT_EQ(insertItem(s.manager, "a", 1), TableResult::Ok);
    path = s.manager.filePath();
  }
  ASSERT_TRUE(QFile::resize(path, 0));
  messages.clear();
  Station s(itemsDecl());
  EXPECT_EQ(s.manager.Open(), TableResult::Fatal);
  EXPECT_FALSE(s.manager.isOpen());
  ASSERT_EQ(messages.texts.size(), 1);
  EXPECT_EQ(messages.captions[0], QStringLiteral("Error de Acceso"));
  EXPECT_EQ(QFileInfo(path).size(), 0);  // left as found, for the repair
  EXPECT_EQ(getProfileString(fileupg::ds_AppName(), QStringLiteral("BadFile"), QString()), path);
  EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral("*.nuevo-*")}), QStringList());
}

// A conversion whose record of the new structure cannot be written keeps the file
// as it was (here a trigger refuses the write); never a converted file that records
// no structure at all and cannot be opened again.
TEST_F(StoreFaults, AConversionThatCannotRecordItsStructureKeepsTheFile) {
  QString path;
  {
    Station s(itemsDecl());
    ASSERT_EQ(s.manager.Open(), TableResult::Ok);
    ASSERT_EQ(insertItem(s.manager, "a", 1), TableResult::Ok);
    path = s.manager.filePath();
  }
  auto recorded = [&] {
    OtherStation other(path);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(other.db, "SELECT valor FROM \"_estructura\" WHERE clave='version'", -1, &st, nullptr),
              SQLITE_OK);
    QString version;
    if (sqlite3_step(st) == SQLITE_ROW) version = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return version;
  };
  const QString before = recorded();
  ASSERT_FALSE(before.isEmpty());
  {
    OtherStation other(path);
    ASSERT_EQ(other.exec("CREATE TRIGGER negar BEFORE INSERT ON \"_estructura\" BEGIN SELECT RAISE(ABORT, 'no'); END"),
              SQLITE_OK);
  }
  TableDecl newer = itemsDecl();
  newer.version = before.toInt() + 1;
  {
    Station s(newer);
    messages.clear();
    EXPECT_NE(s.manager.Open(), TableResult::Ok);
    EXPECT_FALSE(messages.texts.empty());
  }
  EXPECT_EQ(recorded(), before);
  Station s(itemsDecl());
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  s.manager.SetOrder(0);
  ASSERT_EQ(s.manager.Next(), Step::Row);
  EXPECT_EQ(s.buffer.s(u"Nombre").trimmed(), QStringLiteral("a"));
}

// What SQLite says of a file it cannot read reaches the user in Spanish, with
// the driver's code in parentheses for support; its English text never.
TEST_F(StoreFaults, DriverFailuresAreNamedInSpanishWithTheirCode) {
  const QString notADb = folder.file("texto.tps");
  touch(notADb, QByteArray(8192, 'x'));
  // A real file whose pages past the first are overwritten.
  const QString damaged = folder.file("danado.tps");
  {
    OtherStation s(damaged);
    ASSERT_EQ(s.exec("CREATE TABLE t(a TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2000)"
                     " INSERT INTO t SELECT printf('fila %d con algo de texto', i) FROM n"),
              SQLITE_OK);
  }
  {
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(4096);
    f.write(QByteArray(int(f.size()) - 4096, char(0xA5)));
  }
  namespace mnt = store::maintenance;
  struct Case {
    const char* what;
    std::function<store::Err(QString*)> run;
    const char* cause;
  } cases[] = {
      {"copy of a text file",
       [&](QString* e) {
         std::vector<mnt::FileCopy> files{{notADb, folder.file("c1")}};
         const store::Err rc = mnt::snapshotTogether(files, e);
         *e = files[0].why;
         return files[0].raw ? store::Err::BadFile : rc;
       },
       "no es un archivo de datos del sistema (26)"},
      {"pack of a text file", [&](QString* e) { return mnt::pack(notADb, e); },
       "no es un archivo de datos del sistema (26)"},
      {"pack of a damaged file", [&](QString* e) { return mnt::pack(damaged, e); },
       "el archivo de datos está dañado (11)"},
  };
  for (const Case& c : cases) {
    QString text;
    EXPECT_NE(c.run(&text), store::Err::Ok) << c.what;
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.cause))) << c.what << ": " << text.toStdString();
    for (const char* english : {"database", "malformed", "disk image", "file is"})
      EXPECT_FALSE(text.contains(QLatin1String(english))) << c.what << ": " << text.toStdString();
  }
}
