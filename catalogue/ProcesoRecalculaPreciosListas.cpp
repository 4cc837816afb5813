#include "catalogue/ProcesoRecalculaPreciosListas.h"

#include <sqlite3.h>

#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <vector>

#include "ui/Procedures.h"
#include "data/Thread.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/StdDate.h"
#include "platform/store/Store.h"
#include "platform/tables/ErrorReporter.h"
#include "platform/tables/TableManager.h"
#include "platform/tables/Transaction.h"

namespace talomir {

namespace {
QString articulosNombrados(const QList<ArticuloFueraDeRango>& articulos) {
  constexpr int kMostrados = 20;  // a long list would not fit the message window
  QString out;
  for (int i = 0; i < articulos.size() && i < kMostrados; ++i) {
    const ArticuloFueraDeRango& a = articulos[i];
    QStringList listas;
    for (int l : a.listas) listas << QString::number(l);
    out += QStringLiteral("|   %1 (%2 %3)")
               .arg(a.nombre, a.listas.size() == 1 ? QStringLiteral("lista") : QStringLiteral("listas"),
                    listas.join(QStringLiteral(", ")));
  }
  if (articulos.size() > kMostrados)
    out += QStringLiteral("|   ... y %1 artículos más.").arg(articulos.size() - kMostrados);
  return out;
}
}  // namespace

QString ResultadoRecalculo::avisoFueraDeRango() const {
  QString texto;
  if (!margenFuera.isEmpty())
    texto = QStringLiteral("El margen sobre el costo de estos artículos queda fuera de rango:|se grabó su precio con "
                           "el margen en el límite (±9999,999 %). Revise su costo:") +
            articulosNombrados(margenFuera);
  if (!precioFuera.isEmpty()) {
    if (!texto.isEmpty()) texto += QStringLiteral("||");
    texto += QStringLiteral("El precio calculado de estos artículos queda fuera de rango:|no se grabó y conservan el "
                            "precio anterior. Revise su precio en la lista base:") +
             articulosNombrados(precioFuera);
  }
  return texto;
}

RecalculoListas::RecalculoListas(Thread& thread, int lista) : thread_(&thread), lista_(lista) {}

RecalculoListas::~RecalculoListas() { cierra(); }

void RecalculoListas::cierra() {
  if (!abiertas_) return;
  thread_->access(u"Precios").Close();
  thread_->access(u"ListasPrecios").Close();
  thread_->access(u"Articulos").Close();
  abiertas_ = false;
}

bool RecalculoListas::abre() {
  TableManager& art = thread_->access(u"Articulos");
  TableManager& lis = thread_->access(u"ListasPrecios");
  TableManager& pre = thread_->access(u"Precios");
  if (art.Open() != TableResult::Ok) {
    resultado_.ok = false;
  } else if (lis.Open() != TableResult::Ok) {
    art.Close();
    resultado_.ok = false;
  } else if (pre.Open() != TableResult::Ok) {
    lis.Close();
    art.Close();
    resultado_.ok = false;
  }
  if (!resultado_.ok) {
    resultado_.mensaje = QStringLiteral("No se pudieron abrir los archivos de precios.");
    return false;
  }
  abiertas_ = true;
  // The lists derived from this one, in code order; a list never counts as its
  // own derived list. Lists derived from those wait for their own run.
  derivadas_.clear();
  Record& l = lis.buffer();
  l.clear();
  l.set(u"Cod_ListaBase", lista_);
  lis.SetOrder(lis.decl().keyIndex(u"LIS03"), true, false, 1);
  Step paso = Step::End;
  if (lista_ != 0)
    while ((paso = lis.Next()) == Step::Row)
      if (l.i(u"Cod_Lista") != lista_) derivadas_ << Derivada{int(l.i(u"Cod_Lista")), l.d(u"Porcentaje_ListaBase")};
  if (paso == Step::Failed) {  // reported; recalculating some of the derived lists would pass for all
    derivadas_.clear();
    resultado_.ok = false;
    resultado_.mensaje = QStringLiteral("No se pudieron leer las listas de precios derivadas.");
    return false;
  }
  std::sort(derivadas_.begin(), derivadas_.end(),
            [](const Derivada& a, const Derivada& b) { return a.codigo < b.codigo; });
  return true;
}

QString RecalculoListas::articulo(long long codigo) const {
  const QString desc = thread_->buffer(u"Articulos").s(u"Descripcion").trimmed();
  return desc.isEmpty() ? QStringLiteral("%1").arg(codigo) : QStringLiteral("%1 \"%2\"").arg(codigo).arg(desc);
}

namespace {

// The articles of one chunk, in code order, with what the run needs of each.
struct Articulo {
  long long codigo;
  bool activo;
  Decimal costo;
};

// A price row as the run needs it.
struct Precio {
  long long posicion, version, articulo;
  Decimal venta;
};

QString tabla(const store::StoreSession::Handle& h, const QString& label) {
  return store::quoteId(h.schema) + u'.' + store::quoteId(label);
}

// Up to `cuantos` articles after code `ultimo`, in code order (the key's order).
// Reads columns, not whole records: the run reads every article of the file.
int articulosDesde(const store::StoreSession::Handle& h, const TableDecl& d, long long ultimo, int cuantos,
                   std::vector<Articulo>& out) {
  store::Stmt s = h.conn->prepare(QStringLiteral("SELECT \"Cod_Articulo\", \"Inactivo\", \"PrecioCosto\" FROM %1 "
                                                 "WHERE \"Cod_Articulo\">?1 AND %2 "
                                                 "ORDER BY \"Cod_Articulo\", %3 LIMIT ?2")
                                      .arg(tabla(h, d.label), store::row::live(), store::row::position()));
  if (!s.ok()) return store::Err::Driver;
  s.bind(1, ultimo);
  s.bind(2, (long long)cuantos);
  const int escala = d.fields[d.fieldIndex(u"PrecioCosto")].scale;
  int rc;
  while ((rc = s.step()) == SQLITE_ROW)
    out.push_back({s.colInt(0), s.colInt(1) == 0, Decimal::fromScaled(s.colInt(2), escala)});
  return rc == SQLITE_DONE ? store::Err::Ok : store::errorCode(rc);
}

// The price rows of `lista` for the codes lo..hi, by the list key's index.
int preciosEnRango(const store::StoreSession::Handle& h, const TableDecl& d, int lista, long long lo,
                   long long hi, std::vector<Precio>& out) {
  store::Stmt s = h.conn->prepare(QStringLiteral("SELECT %2, %3, \"Cod_Articulo\", \"PrecioVenta\" "
                                                 "FROM %1 WHERE \"COD_LISTA\"=?1 AND \"Cod_Articulo\" BETWEEN ?2 "
                                                 "AND ?3 AND %4 ORDER BY \"Cod_Articulo\", %2")
                                      .arg(tabla(h, d.label), store::row::position(), store::row::version(),
                                           store::row::live()));
  if (!s.ok()) return store::Err::Driver;
  s.bind(1, (long long)lista);
  s.bind(2, lo);
  s.bind(3, hi);
  const int escala = d.fields[d.fieldIndex(u"PrecioVenta")].scale;
  int rc;
  while ((rc = s.step()) == SQLITE_ROW)
    out.push_back({s.colInt(0), s.colInt(1), s.colInt(2), Decimal::fromScaled(s.colInt(3), escala)});
  return rc == SQLITE_DONE ? store::Err::Ok : store::errorCode(rc);
}

long long escalado(const Decimal& v, int escala) { return (long long)*v.scaledChecked(escala); }

}  // namespace

bool RecalculoListas::lote(const std::function<bool(int)>& bastante) {
  if (!abiertas_ || !resultado_.ok) return false;
  if (derivadas_.isEmpty()) return false;  // nothing to write for any article
  TableManager& art = thread_->access(u"Articulos");
  TableManager& pre = thread_->access(u"Precios");
  Record& a = art.buffer();
  Record& p = pre.buffer();
  const TableDecl& dp = p.decl();
  const int fArt = a.field(u"Cod_Articulo");
  const int fLis = p.field(u"COD_LISTA"), fPCod = p.field(u"Cod_Articulo"), fPv = p.field(u"PrecioVenta"),
            fAnt = p.field(u"PRECIOVENTAANTERIOR"), fFec = p.field(u"Fecha_Ultima_Actualizacion"),
            fMar = p.field(u"MARGEN"), fDto = p.field(u"DctoMaximo");
  const int ePv = dp.fields[fPv].scale, eMar = dp.fields[fMar].scale;
  const int hoy = todayStd();

  ErrorReporter::Deferral later;  // notices once the transaction has ended
  Transaction tx(thread_->session());
  if (tx.begin({pre.filePath()}, &pre.errors(), pre.fileName()) != store::Err::Ok) {
    resultado_.ok = false;
    resultado_.mensaje = tx.errorText().isEmpty() ? QStringLiteral("El archivo de Precios está en uso.") : tx.errorText();
    return false;
  }
  const store::StoreSession::Handle hp = thread_->session().handle(pre.filePath());
  const store::StoreSession::Handle ha = thread_->session().handle(art.filePath());
  ResultadoRecalculo hecho;
  auto nombre = [&](long long codigo) {
    a.clear();
    a.setInt(fArt, codigo);
    art.TryFetch(art.decl().keyIndex(u"ART01"));
    return articulo(codigo);
  };
  // Out of range in this batch, by article code.
  std::map<long long, ArticuloFueraDeRango> margenFuera, precioFuera;
  auto anota = [&](std::map<long long, ArticuloFueraDeRango>& fuera, long long codigo, int lista) {
    auto [it, nuevo] = fuera.try_emplace(codigo);
    if (nuevo) it->second = {codigo, nombre(codigo), {}};
    it->second.listas << lista;
  };
  auto falla = [&](const QString& texto) {
    tx.rollback();
    resultado_.ok = false;
    resultado_.mensaje = texto;
    return false;
  };
  auto fallaLectura = [&](const store::StoreSession::Handle& h) {
    return falla(QStringLiteral("No se pudieron leer los precios: %1")
                     .arg(h.conn ? h.conn->errorMessage() : QStringLiteral("el archivo no está abierto")));
  };
  if (!hp.conn) return fallaLectura(hp);
  if (!ha.conn) return fallaLectura(ha);
  // The rows were read inside this transaction: nobody else can have changed
  // them, but the version still moves so an open form sees the change.
  store::Stmt escribe = hp.conn->prepare(
      QStringLiteral("UPDATE %1 SET \"PRECIOVENTAANTERIOR\"=?1, \"PrecioVenta\"=?2, "
                     "\"Fecha_Ultima_Actualizacion\"=?3, \"MARGEN\"=?4, %2 WHERE %3")
          .arg(tabla(hp, dp.label), store::row::nextVersion(), store::row::unchangedAt(5, 6)));
  if (!escribe.ok()) return fallaLectura(hp);

  long long ultimo = ultimo_;
  int leidos = 0;
  bool quedan = true;
  bool basta = false;
  // From past the last article handled: no read stays open between batches. The
  // batch goes in chunks; the time slice is looked at after each article.
  while (quedan && !basta) {
    std::vector<Articulo> chunk;
    constexpr int kChunk = 256;
    if (articulosDesde(ha, a.decl(), ultimo, kChunk, chunk) != store::Err::Ok) return fallaLectura(ha);
    if (int(chunk.size()) < kChunk) quedan = false;
    for (size_t i = 0; i < chunk.size(); ++i)
      if (bastante(leidos + int(i) + 1)) {
        // The rest of the chunk waits for the next batch.
        if (i + 1 < chunk.size()) quedan = true;
        chunk.resize(i + 1);
        basta = true;
        break;
      }
    if (chunk.empty()) break;
    const long long lo = chunk.front().codigo, hi = chunk.back().codigo;
    std::vector<Precio> bases;
    if (preciosEnRango(hp, dp, lista_, lo, hi, bases) != store::Err::Ok) return fallaLectura(hp);
    for (const Derivada& d : derivadas_) {
      std::vector<Precio> actuales;
      if (preciosEnRango(hp, dp, d.codigo, lo, hi, actuales) != store::Err::Ok) return fallaLectura(hp);
      size_t ib = 0, ia = 0;
      for (const Articulo& art1 : chunk) {
        while (ib < bases.size() && bases[ib].articulo < art1.codigo) ++ib;
        while (ia < actuales.size() && actuales[ia].articulo < art1.codigo) ++ia;
        if (!art1.activo) continue;
        const Decimal base = ib < bases.size() && bases[ib].articulo == art1.codigo ? bases[ib].venta : Decimal(0);
        if (base.isZero()) continue;
        const Decimal nuevo = PrecioDerivado(base, d.porcentaje).rounded(ePv);
        // A price that does not fit leaves this row alone; the run goes on.
        if (!ImporteCabe(nuevo)) {
          anota(precioFuera, art1.codigo, d.codigo);
          continue;
        }
        bool margenFueraDeRango = false;
        const Decimal margen = MargenDePrecio(nuevo, art1.costo, &margenFueraDeRango);
        if (ia < actuales.size() && actuales[ia].articulo == art1.codigo) {
          const Precio& r = actuales[ia];
          if (r.venta == nuevo) continue;
          escribe.bind(1, escalado(r.venta, ePv));
          escribe.bind(2, escalado(nuevo, ePv));
          escribe.bind(3, (long long)hoy);
          escribe.bind(4, escalado(margen, eMar));
          escribe.bind(5, r.posicion);
          escribe.bind(6, r.version);
          const int rc = escribe.step();
          sqlite3_reset(escribe.raw());
          if (rc != SQLITE_DONE || sqlite3_changes(hp.conn->db()) != 1)
            return falla(QStringLiteral("No se pudo grabar el precio del artículo %1 en la lista %2: %3")
                             .arg(nombre(art1.codigo))
                             .arg(d.codigo)
                             .arg(rc != SQLITE_DONE ? hp.conn->errorMessage()
                                                    : QStringLiteral("el registro fue cambiado por otra estación")));
          ++hecho.actualizados;
        } else {
          p.clear();
          if (pre.TryPrimeAutoNumber() != TableResult::Ok)
            return falla(QStringLiteral("No se pudo numerar un nuevo precio: %1").arg(pre.lastErrorText()));
          p.setInt(fLis, d.codigo);
          p.setInt(fPCod, art1.codigo);
          p.setDecimal(fPv, nuevo);
          p.setInt(fFec, hoy);
          p.setDecimal(fMar, margen);
          p.setDecimal(fAnt, Decimal(0));
          p.setDecimal(fDto, Decimal(0));
          if (pre.TryInsert() != TableResult::Ok)
            return falla(QStringLiteral("No se pudo agregar el precio del artículo %1 en la lista %2: %3")
                             .arg(nombre(art1.codigo))
                             .arg(d.codigo)
                             .arg(pre.lastErrorText()));
          ++hecho.agregados;
        }
        if (margenFueraDeRango) anota(margenFuera, art1.codigo, d.codigo);
      }
    }
    leidos += int(chunk.size());
    ultimo = hi;
  }
  if (tx.commit() != store::Err::Ok)
    return falla(QStringLiteral("No se pudieron grabar los precios: %1").arg(tx.errorText()));
  ultimo_ = ultimo;
  resultado_.actualizados += hecho.actualizados;
  resultado_.agregados += hecho.agregados;
  for (auto& [codigo, f] : margenFuera) resultado_.margenFuera << std::move(f);
  for (auto& [codigo, f] : precioFuera) resultado_.precioFuera << std::move(f);
  return quedan;
}

ResultadoRecalculo RecalculaPreciosListas(Thread& thread, int lista, int porLote) {
  RecalculoListas run(thread, lista);
  if (run.abre())
    while (run.lote([porLote](int leidos) { return leidos >= porLote; })) {
    }
  return run.resultado();
}

// ---- the process window ------------------------------------------------------------------------

ProcesoRecalculaPreciosListas::ProcesoRecalculaPreciosListas(Thread& thread, std::optional<int> lista,
                                                             QWidget* parent)
    : WindowController(parent), thread_(&thread), dada_(lista) {
  setObjectName(QStringLiteral("ProcesoRecalculaPreciosListas"));
  setWindowTitle(QStringLiteral("Modificacion global de precios en base a Lista Base"));
  auto* tabs = new QTabWidget(this);
  tabs->setObjectName(QStringLiteral("Sheet1"));
  auto* general = new QWidget;
  general->setObjectName(QStringLiteral("Tab:1"));
  tabs->addTab(general, QStringLiteral("General"));
  auto* g = new QGridLayout(general);
  code_ = new QLineEdit(general);
  code_->setObjectName(QStringLiteral("LOC:COD_LISTA"));
  code_->setMaxLength(6);
  auto* prompt = new QLabel(QStringLiteral("Lista Base a Procesar:"), general);
  prompt->setBuddy(code_);
  lookup_ = new QPushButton(QStringLiteral("F2"), general);
  lookup_->setObjectName(QStringLiteral("CALLLOOKUP"));
  lookup_->setShortcut(QKeySequence(Qt::Key_F2));
  description_ = new QLabel(general);
  description_->setObjectName(QStringLiteral("LIS:Descripcion"));
  g->addWidget(prompt, 0, 0);
  g->addWidget(code_, 0, 1);
  g->addWidget(lookup_, 0, 2);
  g->addWidget(description_, 1, 0, 1, 3);

  userText_ = new QLabel(this);
  userText_->setObjectName(QStringLiteral("UserString"));
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("PROGRESS:THERMOMETER"));
  progress_->setRange(0, 100);
  percent_ = new QLabel(this);
  percent_->setObjectName(QStringLiteral("PROGRESS:PCTTEXT"));
  pause_ = new QPushButton(QStringLiteral("&Pausa"), this);
  pause_->setObjectName(QStringLiteral("PAUSE"));
  cancel_ = new QPushButton(QStringLiteral("Cancelar"), this);
  cancel_->setObjectName(QStringLiteral("PROGRESS:CANCEL"));
  cancel_->setAutoDefault(false);
  pause_->setAutoDefault(false);

  auto* lay = new QVBoxLayout(this);
  lay->addWidget(tabs);
  lay->addWidget(userText_);
  lay->addWidget(progress_);
  lay->addWidget(percent_);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(pause_);
  row->addWidget(cancel_);
  lay->addLayout(row);

  timer_ = new QTimer(this);
  timer_->setInterval(100);  // ten hundredths
  connect(timer_, &QTimer::timeout, this, [this] { tick(); });
}

ProcesoRecalculaPreciosListas::~ProcesoRecalculaPreciosListas() { delete run_; }

const ResultadoRecalculo& ProcesoRecalculaPreciosListas::resultado() const {
  return run_ ? run_->resultado() : sinRun_;
}

int ProcesoRecalculaPreciosListas::Setup() {
  TableManager& art = thread_->access(u"Articulos");
  TableManager& lis = thread_->access(u"ListasPrecios");
  if (art.Open() != TableResult::Ok) return ResultHandled;
  if (lis.Open() != TableResult::Ok) {
    art.Close();
    return ResultHandled;
  }
  opened_ = true;
  if (int r = WindowController::Setup(); r != ResultOk) return r;
  AddCloseButton(cancel_, ResponseCancelled);
  setWindowTitle(QStringLiteral("Processing Records"));
  percent_->setText(QStringLiteral("0% Completed"));
  userText_->clear();
  pause_->setText(QStringLiteral("Comenzar"));
  paused_ = true;
  if (dada_) {
    lista_ = *dada_;
    code_->setText(QString::number(lista_));
    RefreshWindow();
    togglePause();
    if (RESPONSE != ResponseNone) {  // the run could not start and said why: the window never shows
      Cleanup();
      return ResultHandled;
    }
  } else {
    RefreshWindow();
  }
  return ResultOk;
}

int ProcesoRecalculaPreciosListas::Cleanup() {
  timer_->stop();
  delete run_;  // closes the run's tables; what it wrote stays
  run_ = nullptr;
  if (opened_) {
    thread_->access(u"ListasPrecios").Close();
    thread_->access(u"Articulos").Close();
    opened_ = false;
  }
  return WindowController::Cleanup();
}

void ProcesoRecalculaPreciosListas::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    closeWith(ResponseCancelled);
    return;
  }
  if (event->key() == Qt::Key_P && event->modifiers() == Qt::AltModifier) {
    togglePause();
    return;
  }
  WindowController::keyPressEvent(event);
}

// The run starts over the articles as they stand; false when it cannot.
bool ProcesoRecalculaPreciosListas::start() {
  code_->setEnabled(false);
  lookup_->setEnabled(false);
  run_ = new RecalculoListas(*thread_, lista_);
  if (!run_->abre()) {
    finish();
    return false;
  }
  // Progress by article code: the first and last codes bound the walk.
  TableManager& art = thread_->access(u"Articulos");
  Record& a = art.buffer();
  const int key = art.decl().keyIndex(u"ART01");
  art.SetOrder(key);
  const Step primero = art.Next();
  primero_ = primero == Step::Row ? a.i(u"Cod_Articulo") : 0;
  art.SetOrder(key, false, true);
  const Step ultimo = primero == Step::Failed ? Step::Failed : art.Next();
  ultimoCodigo_ = ultimo == Step::Row ? a.i(u"Cod_Articulo") : 0;
  if (ultimo == Step::Failed) {  // reported
    run_->falla(QStringLiteral("No se pudieron leer los artículos."));
    finish();
    return false;
  }
  return true;
}

void ProcesoRecalculaPreciosListas::togglePause() {
  if (paused_) {
    if (!run_ && !start()) return;
    pause_->setText(QStringLiteral("Pausa"));
    timer_->start();
  } else {
    timer_->stop();
    pause_->setText(QStringLiteral("Continuar"));
  }
  paused_ = !paused_;
}

void ProcesoRecalculaPreciosListas::tick() {
  if (paused_ || !run_) return;
  // One batch per tick, as many articles as the slice allows.
  QElapsedTimer slice;
  slice.start();
  const int cap = porLote_;
  const int ms = tajada_;
  const bool more = run_->lote([&](int leidos) { return (cap > 0 && leidos >= cap) || slice.elapsed() >= ms; });
  if (!more) {
    finish();
    return;
  }
  const long long span = ultimoCodigo_ - primero_ + 1;
  const long long done = run_->ultimo() - primero_ + 1;
  const int pct = span > 0 ? int(std::clamp<long long>(done * 100 / span, 0, 100)) : 100;
  progress_->setValue(pct);
  percent_->setText(QStringLiteral("%1% Completo").arg(pct));
}

void ProcesoRecalculaPreciosListas::finish() {
  timer_->stop();
  const ResultadoRecalculo& r = resultado();
  const QString aviso = r.avisoFueraDeRango();
  if (!r.ok) {
    Message(QStringLiteral("No se terminó el recálculo de las listas derivadas.|%1|Los precios grabados hasta "
                           "ese artículo se conservan.")
                    .arg(r.mensaje) +
                (aviso.isEmpty() ? QString() : QStringLiteral("||") + aviso),
            QStringLiteral("Recalculo de Precios"), Icon::Hand, Button::Ok);
    closeWith(ResponseCancelled);
    return;
  }
  progress_->setValue(100);
  percent_->setText(QStringLiteral("100% Completo"));
  if (!aviso.isEmpty()) Message(aviso, QStringLiteral("Recalculo de Precios"), Icon::Exclamation, Button::Ok);
  closeWith(ResponseCompleted);
}

int ProcesoRecalculaPreciosListas::acceptList(bool lookup) {
  bool okNum = false;
  long long v = code_->text().trimmed().isEmpty() ? 0 : code_->text().trimmed().toLongLong(&okNum);
  if (!code_->text().trimmed().isEmpty() && (!okNum || v < 0 || v > 65535)) {
    Message(QStringLiteral("El código de lista debe ser un número entre 0 y 65535."),
            QStringLiteral("Lista Base a Procesar"), Icon::Exclamation, Button::Ok);
    code_->setFocus();
    return ResultHandled;
  }
  lista_ = int(v);
  TableManager& lis = thread_->access(u"ListasPrecios");
  Record& l = lis.buffer();
  l.clear();
  l.set(u"Cod_Lista", lista_);
  const bool found = lista_ != 0 && lis.TryFetch(lis.decl().keyIndex(u"LIS01")) == TableResult::Ok;
  if (lookup || (lista_ != 0 && !found)) {
    if (REQUEST == RequestView) return ResultHandled;
    thread_->ThreadRequest = RequestSelect;
    thread_->ThreadResponse = ResponseNone;
    Procedures::call(QStringLiteral("ExaminarListasPrecios"), *thread_, {QStringLiteral("D")});
    thread_->ThreadRequest = RequestNone;
    if (thread_->ThreadResponse == ResponseCompleted) {
      lista_ = int(l.i(u"Cod_Lista"));
      code_->setText(QString::number(lista_));
    } else {
      code_->setFocus();
    }
  }
  return ResultOk;
}

int ProcesoRecalculaPreciosListas::HandleAccepted(QWidget* control) {
  if (int r = WindowController::HandleAccepted(control); r != ResultOk) return r;
  if (control == pause_) {
    togglePause();
    return ResultHandled;
  }
  if (control == code_ || control == lookup_) {
    acceptList(control == lookup_);
    RefreshWindow();
    return ResultHandled;
  }
  return ResultOk;
}

void ProcesoRecalculaPreciosListas::RefreshWindow() {
  TableManager& lis = thread_->access(u"ListasPrecios");
  Record& l = lis.buffer();
  l.clear();
  l.set(u"Cod_Lista", lista_);
  if (lista_ == 0 || lis.TryFetch(lis.decl().keyIndex(u"LIS01")) != TableResult::Ok) l.clear();
  description_->setText(l.s(u"Descripcion"));
  WindowController::RefreshWindow();
}

static const ProcedureRegistration registration(
    QStringLiteral("ProcesoRecalculaPreciosListas"), WindowFactoryP([](Thread& t, const QStringList& p) -> QWidget* {
      // List codes run from 0 to 65535.
      bool numero = false;
      const int lista = Procedures::param(p, 0).trimmed().toInt(&numero);
      return new ProcesoRecalculaPreciosListas(t, numero && lista >= 0 && lista <= 65535 ? std::optional(lista)
                                                                                          : std::nullopt);
    }));

}  // namespace talomir
