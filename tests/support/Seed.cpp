/*
 * The add functions share one insert helper: it opens the table, clears or primes the record
 * buffer, lets the caller's fill set the fields, stores the row and closes. They differ in the
 * table, the fields and whether the record is primed. changeElsewhere takes another path, fetching
 * a stored row on a second thread and updating it. A failed open, prime, fetch or store ends the
 * process through qFatal, so callers get no status to check.
 */
#include "support/Seed.h"

#include "app/InicializaVariablesGlobales.h"
#include "data/Thread.h"

namespace talomir::seed {

namespace {

// The returned reference is the manager's own buffer, not a copy: a later row of the same table on
// this thread overwrites it, so take what is needed first.
const Record& insert(Thread& t, const QString& table, bool primed, const Fill& fill) {
  TableManager& m = t.access(table);
  if (m.Open() != TableResult::Ok) qFatal("seed: %s does not open", qPrintable(table));
  if (primed) {
    // Priming comes before `fill`, so a field that `fill` sets replaces the primed default or
    // number.
    if (m.PrimeRecord() != TableResult::Ok) qFatal("seed: no new record of %s", qPrintable(table));
  } else {
    m.buffer().clear();
  }
  fill(m.buffer());
  if (m.Insert() != TableResult::Ok) qFatal("seed: a row of %s was not stored", qPrintable(table));
  m.Close();
  return m.buffer();
}

}  // namespace

Decimal dec(const char* text) {
  const auto d = Decimal::parse(QString::fromLatin1(text));
  if (!d) qFatal("seed: \"%s\" is no number", text);
  return *d;
}

const Record& addRow(Thread& t, const QString& table, const Fill& fill) { return insert(t, table, false, fill); }

const Record& addNumbered(Thread& t, const QString& table, const Fill& fill) { return insert(t, table, true, fill); }

void seedConcepts() {
  if (!AltaConcMovStock()) qFatal("seed: the movement concepts were not stored");
}

void addArticle(Thread& t, long long code, const QString& desc, const Fill& more) {
  addRow(t, QStringLiteral("Articulos"), [&](Record& r) {
    r.set(u"Cod_Articulo", code);
    r.set(u"Descripcion", desc);
    // Calling an empty std::function would throw, hence the test. It runs last, so `more` can also
    // replace the code or description set above.
    if (more) more(r);
  });
}

void addArticle(Thread& t, long long code, const QString& desc, const char* cost) {
  addArticle(t, code, desc, [&](Record& r) { r.set(u"PrecioCosto", dec(cost)); });
}

void changeElsewhere(const QString& table, const char* keyName, const Fill& find, const Fill& change) {
  Thread other;
  TableManager& m = other.access(table);
  if (m.Open() != TableResult::Ok) qFatal("seed: %s does not open", qPrintable(table));
  // `find` needs to set only the key's fields. The fetch then loads the stored row into this
  // buffer, so fields that `change` leaves alone keep their stored values in the update.
  m.buffer().clear();
  find(m.buffer());
  if (m.TryFetch(m.decl().keyIndex(QString::fromLatin1(keyName))) != TableResult::Ok)
    qFatal("seed: no such row of %s", qPrintable(table));
  change(m.buffer());
  if (m.Update() != TableResult::Ok) qFatal("seed: a change to %s was not stored", qPrintable(table));
  m.Close();
}

void addUser(Thread& t, int code, const QString& name, const QString& login, const QString& password, int level,
             int inactive) {
  addRow(t, QStringLiteral("Usuarios"), [&](Record& r) {
    r.set(u"COD_USUARIO", code);
    r.set(u"Nombre_Usuario", name);
    r.set(u"Login_Usuario", login);
    r.set(u"PASSWORD_USUARIO", password);
    r.set(u"NIVELACCESO", level);
    r.set(u"INACTIVO", inactive);
  });
}

void addClassification(Thread& t, const QString& table, const QString& codeField, int code, const QString& desc,
                       const Fill& more) {
  addRow(t, table, [&](Record& r) {
    r.set(codeField, code);
    r.set(u"Descripcion", desc);
    if (more) more(r);
  });
}

void addBrands(Thread& t, int n, const QString& prefix) {
  // Each addNumbered call opens and closes the table again; this outer open spans them all, so the
  // table stays open between brands.
  TableManager& m = t.access(u"Marcas");
  if (m.Open() != TableResult::Ok) qFatal("seed: Marcas could not be opened");  // once for all of them
  for (int i = 0; i < n; ++i)
    addNumbered(t, QStringLiteral("Marcas"), [&](Record& r) { r.set(u"Descripcion", QStringLiteral("%1 %2").arg(prefix).arg(i)); });
  m.Close();
}

void addList(Thread& t, int code, const QString& desc, const Fill& more) {
  addRow(t, QStringLiteral("ListasPrecios"), [&](Record& r) {
    r.set(u"Cod_Lista", code);
    r.set(u"Descripcion", desc);
    if (more) more(r);
  });
}

void addPrice(Thread& t, int list, long long art, const char* price, const char* margin, long long code) {
  const Fill fill = [&](Record& r) {
    // With code 0 the field is left alone and the primed number stands; setting it would overwrite
    // that number. A code of 7 goes in on a cleared buffer as row 7.
    if (code) r.set(u"COD_PRECIO", code);
    r.set(u"COD_LISTA", list);
    r.set(u"Cod_Articulo", art);
    r.set(u"PrecioVenta", dec(price));
    r.set(u"MARGEN", dec(margin));
  };
  if (code)
    addRow(t, QStringLiteral("Precios"), fill);
  else
    addNumbered(t, QStringLiteral("Precios"), fill);
}

void addNote(Thread& t, long long code, int conceptCode, int user, const Fill& more) {
  addRow(t, QStringLiteral("RemitosMovStock"), [&](Record& r) {
    r.set(u"Cod_RemitoMovStk", code);
    r.set(u"COD_CONCEPTO", conceptCode);
    r.set(u"COD_USUARIO", user);
    if (more) more(r);
  });
}

// Sets fields of the movement row only; nothing here touches the article's own stock figure.
void addMovement(Thread& t, long long art, int conceptCode, const char* quantity, int returned, const Fill& more) {
  addRow(t, QStringLiteral("MovimientosStock"), [&](Record& r) {
    r.set(u"COD_ARTICULO", art);
    r.set(u"COD_CONCEPTO", conceptCode);
    r.set(u"CANTIDAD_UN", dec(quantity));
    r.set(u"DEVOLUCION", returned);
    if (more) more(r);
  });
}

}  // namespace talomir::seed
