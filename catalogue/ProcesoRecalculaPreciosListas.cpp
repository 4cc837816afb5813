#include "catalogue/ProcesoRecalculaPreciosListas.h"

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

#include "app/Procedures.h"
#include "catalogue/ExaminarListasPrecios.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/StdDate.h"
#include "platform/tables/ErrorReporter.h"
#include "platform/tables/TableManager.h"
#include "platform/tables/Transaction.h"

namespace talomir {

namespace {
// DECIMAL(7,3): the margin field.
const Decimal kMargenMax = Decimal::fromScaled(9999999, 3);
}  // namespace

Decimal MargenSobreCosto(const Decimal& precio, const Decimal& costo) {
  if (costo.isZero()) return Decimal(0);
  Decimal m = (precio / costo - Decimal(1)) * Decimal(100);
  if (m > kMargenMax) return kMargenMax;
  if (m < -kMargenMax) return -kMargenMax;
  return m;
}

Decimal PrecioDerivado(const Decimal& base, const Decimal& porcentaje) {
  // base x (1 + p / 100) written as base + base x p / 100: exact, no quotient digits lost.
  return base + base * porcentaje * Decimal::fromScaled(1, 2);
}

namespace {

struct Derivada {
  int codigo;
  Decimal porcentaje;
};

// Opens the tables for the run and closes them again, whatever happens.
struct Abiertas {
  QList<TableManager*> tables;
  bool ok = true;
  explicit Abiertas(std::initializer_list<TableManager*> ts) {
    for (TableManager* t : ts) {
      if (t->Open() != 0) {
        ok = false;
        return;
      }
      tables << t;
    }
  }
  ~Abiertas() {
    for (TableManager* t : tables) t->Close();
  }
};

}  // namespace

ResultadoRecalculo RecalculaPreciosListas(Thread& thread, int lista, const QList<long long>* articulos) {
  ResultadoRecalculo r;
  TableManager& art = thread.access(u"Articulos");
  TableManager& lis = thread.access(u"ListasPrecios");
  TableManager& pre = thread.access(u"Precios");
  Abiertas abiertas{&art, &lis, &pre};
  if (!abiertas.ok) {
    r.ok = false;
    r.error = QStringLiteral("No se pudieron abrir los archivos de precios.");
    return r;
  }
  Record& a = art.buffer();
  Record& l = lis.buffer();
  Record& p = pre.buffer();
  const int keyArt = art.decl().keyIndex(u"ART01");
  const int keyLis = lis.decl().keyIndex(u"LIS01");
  const int keyPre = pre.decl().keyIndex(u"PRE04");
  const int hoy = todayStd();

  ErrorReporter::Deferral later;  // notices once the transaction has ended
  Transaction tx(thread.session());
  if (tx.begin({art.filePath(), lis.filePath(), pre.filePath()}, &pre.errors(), pre.fileName()) != 0) {
    r.ok = false;
    r.error = tx.errorText().isEmpty() ? QStringLiteral("El archivo de Precios está en uso.") : tx.errorText();
    return r;
  }

  // The lists derived from `lista`, in code order; the list itself never counts
  // as its own derived list.
  QList<Derivada> derivadas;
  lis.SetOrder(keyLis);
  while (lis.Next() == 0)
    if (l.i(u"Cod_ListaBase") == lista && l.i(u"Cod_Lista") != lista)
      derivadas << Derivada{int(l.i(u"Cod_Lista")), l.d(u"Porcentaje_ListaBase")};
  if (derivadas.isEmpty() || lista == 0) return r;  // nothing to write

  QList<long long> codigos;
  if (articulos) {
    codigos = *articulos;
  } else {
    art.SetOrder(keyArt);
    while (art.Next() == 0) codigos << a.i(u"Cod_Articulo");
  }

  auto falla = [&](const QString& texto) {
    tx.rollback();
    r = ResultadoRecalculo{};
    r.ok = false;
    r.error = texto;
    return r;
  };

  for (long long codigo : codigos) {
    a.clear();
    a.set(u"Cod_Articulo", codigo);
    if (art.TryFetch(keyArt) != 0 || a.i(u"Inactivo") != 0) continue;
    const Decimal costo = a.d(u"PrecioCosto");
    for (const Derivada& d : derivadas) {
      p.clear();
      p.set(u"COD_LISTA", lista);
      p.set(u"Cod_Articulo", codigo);
      const Decimal base = pre.TryFetch(keyPre) == 0 ? p.d(u"PrecioVenta") : Decimal(0);
      if (base.isZero()) continue;
      const Decimal nuevo = PrecioDerivado(base, d.porcentaje);
      if (!nuevo.fits(13, 3) || nuevo.isNegative())
        return falla(QStringLiteral("El precio calculado del artículo %1 en la lista %2 (%3) está fuera del rango "
                                    "permitido.")
                         .arg(codigo)
                         .arg(d.codigo)
                         .arg(nuevo.rounded(3).toString(3)));
      const Decimal guardado = nuevo.rounded(3);
      p.clear();
      p.set(u"COD_LISTA", d.codigo);
      p.set(u"Cod_Articulo", codigo);
      if (pre.TryFetch(keyPre) == 0) {
        if (p.d(u"PrecioVenta") == guardado) continue;
        p.set(u"PRECIOVENTAANTERIOR", p.d(u"PrecioVenta"));
        p.set(u"PrecioVenta", guardado);
        p.set(u"Fecha_Ultima_Actualizacion", hoy);
        p.set(u"MARGEN", MargenSobreCosto(guardado, costo));
        if (pre.TryUpdate() != 0)
          return falla(QStringLiteral("No se pudo grabar el precio del artículo %1 en la lista %2: %3")
                           .arg(codigo)
                           .arg(d.codigo)
                           .arg(pre.lastErrorText()));
        ++r.actualizados;
      } else {
        p.clear();
        if (pre.TryPrimeAutoNumber() != 0)
          return falla(QStringLiteral("No se pudo numerar un nuevo precio: %1").arg(pre.lastErrorText()));
        p.set(u"COD_LISTA", d.codigo);
        p.set(u"Cod_Articulo", codigo);
        p.set(u"PrecioVenta", guardado);
        p.set(u"Fecha_Ultima_Actualizacion", hoy);
        p.set(u"MARGEN", MargenSobreCosto(guardado, costo));
        p.set(u"PRECIOVENTAANTERIOR", Decimal(0));
        p.set(u"DctoMaximo", Decimal(0));
        if (pre.TryInsert() != 0)
          return falla(QStringLiteral("No se pudo agregar el precio del artículo %1 en la lista %2: %3")
                           .arg(codigo)
                           .arg(d.codigo)
                           .arg(pre.lastErrorText()));
        ++r.agregados;
      }
    }
  }
  if (tx.commit() != 0)
    return falla(QStringLiteral("No se pudieron grabar los precios: %1").arg(tx.errorText()));
  return r;
}

// ---- the process window ------------------------------------------------------------------------

ProcesoRecalculaPreciosListas::ProcesoRecalculaPreciosListas(Thread& thread, const QString& parametro,
                                                             QWidget* parent)
    : WindowController(parent), thread_(&thread), parametro_(parametro) {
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

ProcesoRecalculaPreciosListas::~ProcesoRecalculaPreciosListas() = default;

int ProcesoRecalculaPreciosListas::Setup() {
  TableManager& art = thread_->access(u"Articulos");
  TableManager& lis = thread_->access(u"ListasPrecios");
  if (art.Open() != 0) return ResultHandled;
  if (lis.Open() != 0) {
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
  if (parametro_.trimmed().toUpper() == u"L") {
    lista_ = Globals::instance().Cod_Lista_Recalcular;
    code_->setText(QString::number(lista_));
    RefreshWindow();
    togglePause();
  } else {
    RefreshWindow();
  }
  return ResultOk;
}

int ProcesoRecalculaPreciosListas::Cleanup() {
  timer_->stop();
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

void ProcesoRecalculaPreciosListas::togglePause() {
  if (paused_) {
    if (!started_) {
      // The walk starts now, over the articles as they stand.
      started_ = true;
      code_->setEnabled(false);
      lookup_->setEnabled(false);
      TableManager& art = thread_->access(u"Articulos");
      art.SetOrder(art.decl().keyIndex(u"ART01"));
      total_ = 0;
      while (art.Next() == 0) ++total_;
      art.SetOrder(art.decl().keyIndex(u"ART01"));
      lastCode_ = -1;
    }
    pause_->setText(QStringLiteral("Pausa"));
    timer_->start();
  } else {
    timer_->stop();
    pause_->setText(QStringLiteral("Continuar"));
  }
  paused_ = !paused_;
}

void ProcesoRecalculaPreciosListas::tick() {
  if (paused_) return;
  TableManager& art = thread_->access(u"Articulos");
  Record& a = art.buffer();
  const int key = art.decl().keyIndex(u"ART01");
  // A slice of articles, read from past the last one handled (no read stays open
  // across the event loop).
  a.clear();
  if (lastCode_ >= 0) {
    a.set(u"Cod_Articulo", lastCode_ + 1);
  }
  art.SetOrder(key, true);
  for (int n = 0; n < 200; ++n) {
    if (art.Next() != 0) {
      finish();
      return;
    }
    lastCode_ = a.i(u"Cod_Articulo");
    if (a.i(u"Inactivo") == 0) articulos_ << lastCode_;
    ++read_;
  }
  const int pct = total_ > 0 ? int(std::min<long long>(100, read_ * 100 / total_)) : 100;
  progress_->setValue(pct);
  percent_->setText(QStringLiteral("%1% Completo").arg(pct));
}

void ProcesoRecalculaPreciosListas::finish() {
  timer_->stop();
  progress_->setValue(100);
  percent_->setText(QStringLiteral("100% Completo"));
  resultado_ = RecalculaPreciosListas(*thread_, lista_, &articulos_);
  if (!resultado_.ok)
    Message(QStringLiteral("No se recalcularon los precios de las listas derivadas; no se modificó ningún "
                           "precio.|%1")
                .arg(resultado_.error),
            QStringLiteral("Recalculo de Precios"), Icon::Hand, Button::Ok);
  closeWith(resultado_.ok ? ResponseCompleted : ResponseCancelled);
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
  const bool found = lista_ != 0 && lis.TryFetch(lis.decl().keyIndex(u"LIS01")) == 0;
  if (lookup || (lista_ != 0 && !found)) {
    if (REQUEST == RequestView) return ResultHandled;
    thread_->ThreadRequest = RequestSelect;
    ExaminarListasPrecios browse(*thread_, QStringLiteral("D"));
    if (browse.exec() == ResponseCompleted || thread_->ThreadResponse == ResponseCompleted) {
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
  if (lista_ == 0 || lis.TryFetch(lis.decl().keyIndex(u"LIS01")) != 0) l.clear();
  description_->setText(l.s(u"Descripcion"));
  WindowController::RefreshWindow();
}

void EjecutaRecalculoListas(Thread& thread, const QString& parametro) {
  ProcesoRecalculaPreciosListas w(thread, parametro);
  w.exec();
}

static const ProcedureRegistration registration(QStringLiteral("ProcesoRecalculaPreciosListas"),
                                                WindowFactory([](Thread& t) -> QWidget* {
                                                  return new ProcesoRecalculaPreciosListas(t, QStringLiteral(" "));
                                                }));

}  // namespace talomir
