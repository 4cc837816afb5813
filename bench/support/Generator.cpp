/*
 * Builds a folder of stock data files from one seeded random sequence. Each table goes through a
 * Filler, which creates the file empty, holds one transaction for its rows and commits when it
 * leaves scope, so the braces around each section decide when a file is complete.
 * generateDataFolder writes the classifications and concepts, draws the article costs, then writes
 * movements and delivery notes while adding up quantities per article, and writes the articles
 * last with those totals. Random draws share one engine, so their order is part of the data. A
 * store error or an undeclared name ends the process.
 */
#include "support/Generator.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <random>

#include "data/TableRegistry.h"
#include "platform/runtime/StdDate.h"
#include "platform/store/Store.h"
#include "platform/upgrade/FileUpgrade.h"

namespace talomir::bench {

namespace {

// Aborts without unwinding the stack, so no Filler destructor runs and a transaction that is open
// at that moment is not committed.
[[noreturn]] void die(const QString& what) {
  std::fprintf(stderr, "generador: %s\n", qPrintable(what));
  std::abort();
}

const TableDecl& declOf(const QString& label) {
  const TableDecl* d = tableDecl(label);
  if (!d) die(QStringLiteral("tabla no declarada: ") + label);
  return *d;
}

QString pathIn(const QString& folder, const QString& fileName) {
  QString n = fileName;
  // Only a declared name without an extension gets .tps, so X becomes X.tps while X.dat stays as
  // it is.
  if (QFileInfo(n).suffix().isEmpty()) n += QStringLiteral(".tps");
  return QDir(folder).absoluteFilePath(n);
}

// One file being filled: its own session and one transaction for all its rows.
class Filler {
 public:
  // The steps depend on each other: the file is created empty, the session opens it, the
  // transaction begins, and the TableStore that inserts rows is built last on that session. decl_
  // must stay declared before rec_, which is constructed from it.
  Filler(const QString& folder, const QString& label) : decl_(declOf(label)), rec_(decl_) {
    path_ = createEmptyFile(folder, label);
    QString err;
    if (session_.open(path_, false, &err) != store::Err::Ok) die(path_ + QStringLiteral(": ") + err);
    // A large cache for the bulk load only: the file itself is as the program makes it.
    (void)session_.connection(path_)->exec(QStringLiteral("PRAGMA cache_size=-262144"));  // speed only
    if (session_.begin({path_}, 2000, &err) != store::Err::Ok) die(path_ + QStringLiteral(": ") + err);
    table_ = std::make_unique<store::TableStore>(session_, decl_, path_);
  }
  // Leaving the scope commits the rows. A null table_ means finish() has already run, so calling
  // it by hand beforehand does not commit twice.
  ~Filler() {
    if (table_) finish();
  }
  // Searches the declaration by name and aborts on an unknown one, so a misspelt field stops the
  // run instead of passing a negative index on. The large loops look their indexes up once, before
  // the first row.
  int f(const char* name) const {
    int i = decl_.fieldIndex(QString::fromLatin1(name));
    if (i < 0) die(QStringLiteral("campo desconocido: ") + QString::fromLatin1(name));
    return i;
  }
  // Hands out the same record each time, emptied. A reference from an earlier call therefore shows
  // the new row, and a row must be added before the next one is started.
  Record& fresh() {
    rec_.clear();
    return rec_;
  }
  void add() {
    rec_.position = 0;
    if (table_->insert(rec_) != store::Err::Ok) die(path_ + QStringLiteral(": ") + table_->lastErrorText());
  }
  // The TableStore is dropped while its session is still open; then the rows are committed and the
  // file is closed.
  void finish() {
    table_.reset();
    QString err;
    if (session_.commit(&err) != store::Err::Ok) die(path_ + QStringLiteral(": ") + err);
    session_.close(path_);
  }

 private:
  const TableDecl& decl_;
  QString path_;
  store::StoreSession session_;
  std::unique_ptr<store::TableStore> table_;
  Record rec_;
};

const char* const kNombres[] = {"Tornillo", "Tuerca", "Arandela", "Clavo", "Bulón", "Cable", "Caño", "Codo",
                                "Cupla", "Llave", "Pinza", "Martillo", "Destornillador", "Cinta", "Pintura",
                                "Rodillo", "Pincel", "Lija", "Mecha", "Broca", "Disco", "Tarugo", "Grampa",
                                "Bisagra", "Candado", "Cerradura", "Manguera", "Válvula", "Canilla", "Enchufe",
                                "Ficha", "Lámpara", "Zócalo", "Interruptor", "Termo", "Balde", "Escalera",
                                "Guante", "Ñapa", "Cuña"};
const char* const kAtributos[] = {"galvanizado", "cromado", "de acero", "de bronce", "plástico", "reforzado",
                                  "blanco", "negro", "rojo", "azul", "económico", "profesional", "doble",
                                  "simple", "largo", "corto", "fino", "grueso", "térmico", "inoxidable",
                                  "de aluminio", "de madera", "flexible", "rígido", "liviano", "pesado",
                                  "mate", "brillante", "común", "especial"};
const char* const kMedidas[] = {"1/4\"", "3/8\"", "1/2\"", "3/4\"", "1\"", "6 mm", "8 mm", "10 mm", "12 mm",
                                "20 mm", "25 mm", "1 m", "2 m", "5 m", "10 m", "1 l", "4 l", "10 l", "x 10",
                                "x 100"};

// A tipo of "S" makes a movement subtract from stock and "E" makes it add. devolucion sends the
// quantity to the returns total and is written on the movement, not in the concept's own row.
struct Concepto {
  int code;
  const char* descripcion;
  const char* tipo;
  const char* aplicacion;
  bool devolucion;
};
// The movement loop picks concepts by position in this array, not by code, so reordering or
// inserting entries changes which concepts are generated.
const Concepto kConceptos[] = {{1, "Compra", "E", "O", false},
                               {2, "Venta", "S", "O", false},
                               {3, "Ajuste de entrada", "E", "A", false},
                               {4, "Ajuste de salida", "S", "A", false},
                               {5, "Devolución de cliente", "E", "O", true},
                               {6, "Remito de salida", "S", "O", false}};

}  // namespace

QString createEmptyFile(const QString& folder, const QString& tableLabel) {
  const TableDecl& d = declOf(tableLabel);
  QString path = pathIn(folder, d.fileName);
  QFile::remove(path);
  QString err;
  if (fileupg::createFile(d, path, &err) != store::Err::Ok) die(path + QStringLiteral(": ") + err);
  return path;
}

GeneratedFolder generateDataFolder(const QString& folder, const GeneratorOptions& o) {
  QDir().mkpath(folder);
  GeneratedFolder g;
  g.folder = QDir(folder).absolutePath();
  std::mt19937 rng(o.seed);
  // Both bounds are inclusive. Each call advances the shared engine, so adding, removing or moving
  // a draw changes the values drawn after it, even with the same seed.
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

  // ---- classifications
  auto classification = [&](const char* label, int count, const char* code, const char* inactive,
                            const QString& prefix) {
    Filler t(folder, QString::fromLatin1(label));
    int fc = t.f(code), fd = t.f("Descripcion"), fi = t.f(inactive);
    for (int i = 1; i <= count; ++i) {
      Record& r = t.fresh();
      r.setInt(fc, i);
      // The number is padded to three digits, so text order matches code order up to 999: 7 gives
      // "Familia 007", while 1000 is written in full.
      r.setString(fd, QStringLiteral("%1 %2").arg(prefix).arg(i, 3, 10, QLatin1Char('0')));
      r.setInt(fi, 0);
      t.add();
    }
    return count;
  };
  {
    Filler t(folder, QStringLiteral("CategIVA"));
    const struct {
      int code;
      const char* desc;
      long long alicuota;
      const char* letra;
    } iva[] = {{1, "Responsable Inscripto", 2100, "A"}, {2, "Consumidor Final", 2100, "B"}, {3, "Exento", 0, "B"}};
    for (const auto& c : iva) {
      Record& r = t.fresh();
      r.setInt(t.f("Cod_Iva"), c.code);
      r.setString(t.f("Descripcion"), QString::fromUtf8(c.desc));
      r.setRawInt(t.f("Alicuota1"), c.alicuota);
      r.setString(t.f("LETRACOMPROBANTE"), QString::fromLatin1(c.letra));
      r.setInt(t.f("RESPONSABLEINSCRIPTO"), c.code == 1);
      r.setInt(t.f("IVAEXENTO"), c.code == 3);
      t.add();
    }
  }
  g.familias = classification("Familias", o.familias, "Cod_Familia", "Inactiva", QStringLiteral("Familia"));
  g.marcas = classification("Marcas", o.marcas, "Cod_Marca", "Inactivo", QStringLiteral("Marca"));
  {
    Filler t(folder, QStringLiteral("Rubros"));
    for (int i = 1; i <= o.rubros; ++i) {
      Record& r = t.fresh();
      r.setInt(t.f("Cod_Rubro"), i);
      r.setString(t.f("Descripcion"), QStringLiteral("Rubro %1").arg(i, 3, 10, QLatin1Char('0')));
      r.setInt(t.f("OrdenListaPrecios"), i);
      t.add();
    }
    g.rubros = o.rubros;
  }
  {
    Filler t(folder, QStringLiteral("SubRubros"));
    for (int i = 1; i <= o.subRubros; ++i) {
      Record& r = t.fresh();
      r.setInt(t.f("Cod_Subrubro"), i);
      r.setString(t.f("Descripcion"), QStringLiteral("Subrubro %1").arg(i, 3, 10, QLatin1Char('0')));
      r.setInt(t.f("OrdenListaPrecios"), i);
      t.add();
    }
    g.subRubros = o.subRubros;
  }
  {
    Filler t(folder, QStringLiteral("ConceptosMovStock"));
    for (const Concepto& c : kConceptos) {
      Record& r = t.fresh();
      r.setInt(t.f("Cod_Concepto"), c.code);
      r.setString(t.f("Descripcion"), QString::fromUtf8(c.descripcion));
      r.setString(t.f("TipoConcepto"), QString::fromLatin1(c.tipo));
      r.setString(t.f("APLICACIONCONCEPTO"), QString::fromLatin1(c.aplicacion));
      t.add();
    }
    g.concepts = int(std::size(kConceptos));
  }

  // ---- articles: attributes first, written after the movements give their stock
  const int na = std::max(1, o.articles);
  // These vectors are indexed by article code minus one. units and returned add up quantities in
  // hundredths, the same scale as the movement rows, so they can be stored later without
  // conversion.
  std::vector<long long> cost(na), units(na, 0), returned(na, 0), moves(na, 0);
  for (int i = 0; i < na; ++i) cost[i] = 100 * uniform(5, 200000);  // 0.500 .. 20000.000
  std::vector<int> order(na);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), rng);  // the busy fifth spread over the codes
  // The first `busy` entries of the shuffled order are the busy articles: 20000 articles give 4000
  // of them, and fewer than five articles still give one.
  const int busy = std::max(1, na / 5);
  auto pickArticle = [&]() {
    // With a single article the busy group is the whole list. Testing that first avoids the second
    // draw, whose range would be 1 to 0.
    if (busy == na || uniform(1, 100) <= o.busyShare) return order[uniform(0, busy - 1)];
    return order[uniform(busy, na - 1)];
  };

  // ---- movements, delivery notes and their lines
  const long long nm = std::max(0LL, o.movements);
  // Notes are capped at what the movements can fill: 1000 movements with 4 lines per note allow
  // 250 notes, even if 20000 were asked for. A linesPerNote of zero or less gives no notes and
  // avoids the division.
  const int notes = int(std::min<long long>(o.notes, o.linesPerNote > 0 ? nm / o.linesPerNote : 0));
  // Distance in movements between the starts of two notes. The cap above keeps it at least
  // linesPerNote, so the lines of one note cannot run into the next.
  const long long stride = notes > 0 ? nm / notes : 0;
  const int start = toStdDate(QDate(2023, 1, 2));
  const long long span = 730LL * kStdTimeLast;  // two years of hundredths
  {
    Filler mst(folder, QStringLiteral("MovimientosStock"));
    Filler rms(folder, QStringLiteral("RemitosMovStock"));
    Filler drm(folder, QStringLiteral("DetalleRemitoMovStock"));
    // Field indexes are looked up once here, because a search by name for each field of each
    // movement would add up over a million rows.
    const int mCod = mst.f("COD_MOVSTOCK"), mArt = mst.f("COD_ARTICULO"), mCon = mst.f("COD_CONCEPTO"),
              mFec = mst.f("FECHA"), mHor = mst.f("HORA"), mCan = mst.f("CANTIDAD_UN"), mDis = mst.f("DISABLE"),
              mCos = mst.f("PRECIOCOSTO"), mUsu = mst.f("COD_USUARIO"), mRem = mst.f("COD_REMITOMOVSTK"),
              mDev = mst.f("DEVOLUCION");
    const int dCod = drm.f("COD_DETALLEREMMOVSTK"), dRem = drm.f("Cod_RemitoMovStk"), dArt = drm.f("COD_ARTICULO"),
              dMov = drm.f("COD_MOVSTOCK"), dCon = drm.f("COD_CONCEPTO"), dCan = drm.f("CANTIDAD_UN"),
              dFec = drm.f("FECHA"), dHor = drm.f("HORA"), dTot = drm.f("COSTOTOTAL"), dTip = drm.f("TIPOCONDICIONAL"),
              dCos = drm.f("PRECIOCOSTO");
    int line = 0;
    for (long long i = 0; i < nm; ++i) {
      // Spreads the movements evenly, the first at 0 and the last at span - 1, so dates and times
      // never go backwards as codes grow. A single movement takes 0, as nm - 1 would be a zero
      // divisor.
      long long t = nm > 1 ? i * (span - 1) / (nm - 1) : 0;
      // The quotient is the day, 0 to 729, and the remainder is the time of day, shifted by one so
      // that it runs from 1 to kStdTimeLast.
      int fecha = start + int(t / kStdTimeLast), hora = int(t % kStdTimeLast) + 1;
      int a = pickArticle();
      long long qty = 100LL * uniform(1, 48);  // 1.00 .. 48.00
      // The first linesPerNote movements of each stride belong to a note. With a stride of 50 and
      // 4 lines, movements 0 to 3 go to note 1 and 50 to 53 to note 2, while 4 to 49 get 0,
      // meaning no note.
      long long note = stride > 0 && i / stride < notes && i % stride < o.linesPerNote ? i / stride + 1 : 0;
      const Concepto* c;
      if (note) {
        // The choice depends only on the note number, so all lines of a note and its header share
        // one concept: odd notes are exits, even ones purchases.
        c = &kConceptos[note % 2 ? 5 : 0];  // delivery notes of exit and of purchase
      } else {
        int p = uniform(1, 100);
        // Out of 100 loose movements, about 25 are purchases, 55 sales, 5 entry adjustments, 5
        // exit adjustments and 10 customer returns.
        c = &kConceptos[p <= 25 ? 0 : p <= 80 ? 1 : p <= 85 ? 2 : p <= 90 ? 3 : 4];
      }
      Record& m = mst.fresh();
      m.setInt(mCod, i + 1);
      m.setInt(mArt, a + 1);
      m.setInt(mCon, c->code);
      m.setInt(mFec, fecha);
      m.setInt(mHor, hora);
      m.setRawInt(mCan, qty);
      // Movements of note lines are marked here but still count in the stock totals below.
      m.setInt(mDis, note ? 1 : 0);
      m.setRawInt(mCos, cost[a]);
      m.setInt(mUsu, 1);
      m.setInt(mRem, note);
      m.setInt(mDev, c->devolucion ? 1 : 0);
      mst.add();
      // As the program recomputes: an "S" concept subtracts, and returns count
      // only in Stock_Devolucion.
      const long long signedQty = c->tipo[0] == 'S' ? -qty : qty;
      (c->devolucion ? returned[a] : units[a]) += signedQty;
      ++moves[a];
      if (note) {
        // The header row is written once, with the first line of its note, and takes that
        // movement's date and time.
        if (i % stride == 0) {
          Record& r = rms.fresh();
          r.set(u"Cod_RemitoMovStk", note);
          r.set(u"Fecha", fecha);
          r.set(u"Hora", hora);
          r.set(u"COD_USUARIO", 1);
          r.set(u"COD_CONCEPTO", c->code);
          r.set(u"TIPOCONDICIONAL", "E");
          r.set(u"TIPORETORNABLE", "E");
          r.set(u"Inactivo", 1);
          r.set(u"EncabezadoCerrado", 1);
          r.set(u"REMITOCERRADO", 1);
          r.setReal(r.field(u"NRO_REMITO"), double(note));
          rms.add();
          ++g.notes;
        }
        Record& d = drm.fresh();
        d.setInt(dCod, ++line);
        d.setInt(dRem, note);
        d.setInt(dArt, a + 1);
        d.setInt(dMov, i + 1);
        d.setInt(dCon, c->code);
        d.setRawInt(dCan, qty);
        d.setInt(dFec, fecha);
        d.setInt(dHor, hora);
        // Hundredths times thousandths gives five decimals: 300 (3.00) times 12500 (12.500) is
        // 3750000, that is 37.50000. The product is taken in 128 bits so that it cannot overflow.
        d.setDecimal(dTot, Decimal::fromScaled(__int128(qty) * cost[a], 5));
        d.setString(dTip, QStringLiteral("E"));
        d.setRawInt(dCos, cost[a]);
        drm.add();
      }
    }
    g.movements = nm;
    g.lines = line;
  }

  {
    Filler art(folder, QStringLiteral("Articulos"));
    const int fCod = art.f("Cod_Articulo"), fDes = art.f("Descripcion"), fRub = art.f("Cod_Rubro"),
              fSub = art.f("Cod_SubRubro"), fFam = art.f("Cod_Familia"), fMar = art.f("Cod_Marca"),
              fUni = art.f("Stock_Unidades"), fDev = art.f("Stock_Devolucion"), fMin = art.f("Stock_Minimo"),
              fIna = art.f("Inactivo"), fLis = art.f("DescripcionLista"), fIva = art.f("Cod_Iva"),
              fCos = art.f("PrecioCosto"), fFec = art.f("Fecha_UltAct_Costo"), fVen = art.f("PrecioVenta"),
              fMrg = art.f("MargenPredeterminado"), fUxb = art.f("UxB"), fOrR = art.f("OrdenListaPrecios_Rubro"),
              fOrS = art.f("OrdenListaPrecios_SubRubro"), fLle = art.f("LlevaStock");
    for (int i = 0; i < na; ++i) {
      Record& r = art.fresh();
      // Codes are dealt out in turn: with 40 rubros, article 1 gets rubro 1, article 40 gets 40
      // and article 41 gets 1 again. The lower bound of 1 keeps the remainder from dividing by
      // zero.
      const int rubro = 1 + i % std::max(1, o.rubros), sub = 1 + i % std::max(1, o.subRubros);
      QString desc = QStringLiteral("%1 %2 %3 %4")
                         .arg(QString::fromUtf8(kNombres[uniform(0, int(std::size(kNombres)) - 1)]),
                              QString::fromUtf8(kAtributos[uniform(0, int(std::size(kAtributos)) - 1)]),
                              QString::fromUtf8(kMedidas[uniform(0, int(std::size(kMedidas)) - 1)]))
                         .arg(i + 1);
      r.setInt(fCod, i + 1);
      r.setString(fDes, desc);
      r.setInt(fRub, rubro);
      r.setInt(fSub, sub);
      r.setInt(fFam, 1 + i % std::max(1, o.familias));
      r.setInt(fMar, 1 + uniform(0, std::max(1, o.marcas) - 1));
      // These totals are complete only because the movement section above has ended; writing the
      // articles earlier would store zeros.
      r.setRawInt(fUni, units[i]);
      r.setRawInt(fDev, returned[i]);
      r.setRawInt(fMin, 100LL * uniform(0, 10));
      r.setInt(fIna, uniform(1, 100) == 1 ? 1 : 0);
      r.setString(fLis, desc);
      r.setInt(fIva, uniform(1, 10) == 1 ? 3 : 1);
      r.setRawInt(fCos, cost[i]);
      r.setInt(fFec, start + uniform(0, 729));
      // The price is 1.4 times the cost, and costs are multiples of 100, so the integer division
      // loses nothing: 12500 gives 17500.
      r.setRawInt(fVen, cost[i] * 14 / 10);
      r.setRawInt(fMrg, 40000);
      r.setInt(fUxb, uniform(1, 24));
      r.setInt(fOrR, rubro);
      r.setInt(fOrS, sub);
      r.setInt(fLle, 1);
      art.add();
      // The strict comparison keeps the lowest code on a tie, and with no movements at all the
      // busiest article stays 0.
      if (moves[i] > g.busiestMovements) {
        g.busiestMovements = moves[i];
        g.busiestArticle = uint32_t(i + 1);
      }
    }
    g.articles = na;
  }
  return g;
}

// The variable is read on the first call and kept for the rest of the process. Text that is not a
// number, zero and negative values all give 1.
double scale() {
  static const double s = [] {
    bool ok = false;
    const double v = qEnvironmentVariable("TALOMIR_BENCH_SCALE").toDouble(&ok);
    return ok && v > 0 ? v : 1.0;
  }();
  return s;
}

// The product is cut to a whole number before the minimum applies: 1000 at a scale of 0.0005 is
// 0.5, cut to 0, and returns 1.
long long scaled(long long n) { return std::max(1LL, (long long)(double(n) * scale())); }

}  // namespace talomir::bench
