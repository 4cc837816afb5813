#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <map>
#include <set>

#include "data/TableRegistry.h"
#include "support/SourceScan.h"

using namespace talomir;

// Fields and keys are named as text across the program ("ART:PrecioVenta",
// r.set(u"Stock"), keyIndex(u"PRE04")): a misspelt name ends the program when that
// line runs, and a name of another table reads or writes the wrong column. These
// tests find one the day it is written: each name the sources spell out is looked
// up in the table it is used with, found from the source around it.

namespace {

using talomir::testing::SourceFile;

enum class Kind { Field, Key, Column };

// One name the sources hand to a table. `table` is null when the source does not
// say which table it is (see kUnknownTable).
struct Site {
  QString path;
  int line = 0;
  QString name;
  Kind kind = Kind::Field;
  const TableDecl* table = nullptr;
  QString through;   // the receiver or the shape that carries the name
  QString function;  // the function it is written in
  qsizetype pos = 0;
};

bool hasField(const TableDecl& t, QStringView name) {
  return t.fieldIndex(name) >= 0 || (t.hasMemo() && name.compare(t.memoName, Qt::CaseInsensitive) == 0);
}

const TableDecl* byPrefix(QStringView prefix) {
  for (const TableDecl* t : declaredTables())
    if (prefix.compare(t->prefix, Qt::CaseInsensitive) == 0) return t;
  return nullptr;
}

// A second view (Copia_Articulos) shares its table's layout.
const TableDecl* layoutOf(const TableDecl* t) {
  const TableDecl* viewed = t && !t->viewOf.isEmpty() ? tableDecl(t->viewOf) : nullptr;
  return viewed ? viewed : t;
}

// Whether `name` (bare or "PRE:Name") is a field, key or SQL column of `t`. A
// qualified name must also carry the prefix of `t` or of a view of the same layout.
bool belongs(const Site& s) {
  const TableDecl& t = *s.table;
  QStringView name = s.name;
  if (const auto colon = name.indexOf(u':'); colon >= 0) {
    if (layoutOf(byPrefix(name.left(colon))) != layoutOf(&t)) return false;
    name = name.mid(colon + 1);
  }
  return s.kind == Kind::Key ? t.keyIndex(name) >= 0 : hasField(t, name);
}

QString text(const Site& s) {
  static const char* kinds[] = {"field", "key", "column"};
  return QStringLiteral("%1:%2: %3 \"%4\" of %5 (through %6 in %7)")
      .arg(s.path)
      .arg(s.line)
      .arg(QLatin1String(kinds[int(s.kind)]), s.name, s.table ? s.table->label : QStringLiteral("?"), s.through,
           s.function);
}

// The text with its comments blanked (lines kept): examples in comments are no uses.
QString withoutComments(const QString& in) {
  QString out = in;
  const qsizetype n = in.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = in[i];
    if (c == u'R' && i + 1 < n && in[i + 1] == u'"') {  // raw string: R"d( ... )d"
      const qsizetype open = in.indexOf(u'(', i + 2);
      if (open < 0) break;
      const QString close = u')' + in.mid(i + 2, open - i - 2) + u'"';
      const qsizetype end = in.indexOf(close, open);
      if (end < 0) break;
      i = end + close.size() - 1;
    } else if (c == u'"' || (c == u'\'' && !(i > 0 && in[i - 1].isDigit()))) {  // 999'999 is a number
      for (++i; i < n && in[i] != c && in[i] != u'\n'; ++i)
        if (in[i] == u'\\') ++i;
    } else if (c == u'/' && i + 1 < n && in[i + 1] == u'/') {
      for (; i < n && in[i] != u'\n'; ++i) out[i] = u' ';
    } else if (c == u'/' && i + 1 < n && in[i + 1] == u'*') {
      for (; i < n && !(in[i] == u'*' && i + 1 < n && in[i + 1] == u'/'); ++i)
        if (in[i] != u'\n') out[i] = u' ';
      if (i + 1 < n) out[i] = out[i + 1] = u' ';
      ++i;
    }
  }
  return out;
}

// The class whose member function holds `pos`: "BrowseArticulos" in
// void BrowseArticulos::LoadRowFromRecord(...) { ... }.
QString enclosingClass(const QString& text, qsizetype pos) {
  static const QRegularExpression definition(QStringLiteral(R"re(^[A-Za-z][^\n;]*?\b(\w+)::~?\w+\()re"),
                                             QRegularExpression::MultilineOption);
  QString name;
  for (auto it = definition.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    if (m.capturedStart() > pos) break;
    name = m.captured(1);
  }
  return name;
}

int lineAt(const QString& text, qsizetype pos) { return int(QStringView(text).left(pos).count(u'\n')) + 1; }

const QString kLiteral = QStringLiteral(R"re((?:u|QStringLiteral\(\s*)?"([\w:]+)"\)?)re");

// Which table each name of a file stands for, where it is bound: a manager or
// buffer reached by label (access(u"Precios"), buffer(u"Precios"), tabla("Precios"),
// tabla(thread, u"Precios"), or a constant that holds the label), a buffer, record or
// view taken from another bound name (pre.buffer(), Record r(pre.decl()),
// make_unique<ReportView>(art_), Record linea = entrada.fila),
// a function that answers one, a lambda's record handed by a call on a table, SQL
// text that names a table, the record, manager and rows of a window declared on a
// table (UpdateForm(thread, "FormularioX", "Label")), and a list class built on one.
// A parameter is unknown here (`known` brings what its callers hand it). A use
// takes the last binding of its name before it in the file, or else the first
// after it (a member bound in the constructor further down).
struct Bound {
  qsizetype pos;
  QString name;
  const TableDecl* table;
};

class Bindings {
 public:
  explicit Bindings(const QString& text, const std::vector<Bound>& known = {}) {
    // Names that hold a table's label: const char16_t* const kTmp = u"TMPEdicion...".
    static const QRegularExpression labelConstant(QStringLiteral(R"re(\b(\w+)(?:\[\])?\s*=\s*(?:u|QStringLiteral\()?"(\w+)")re"));
    for (auto it = labelConstant.globalMatch(text); it.hasNext();) {
      const auto m = it.next();
      if (tableDecl(m.captured(2))) labels_.insert(m.captured(1), m.captured(2));
    }
    static const QRegularExpression direct(QStringLiteral(
        R"re(\b(\w+)\s*(?:=\s*|\(\s*|\{\s*)(?:new\s+\w+\(\s*)?(?:static_cast<\w+&>\(\s*)?[\w\.\->\(\)\*]*?\b(access|buffer|tabla)\(\s*(?:\w+\s*,\s*)?(?:(?:u|QStringLiteral\()?"(\w+)"|(\w+)\s*\)|[^;]))re"));
    // A list class built on a table: new BrowsePrecios(thread.access(u"Precios"), ...).
    static const QRegularExpression browser(QStringLiteral(
        R"re(\bnew\s+(\w+)\(\s*[\w\.\->\(\)\*]*?\baccess\(\s*(?:(?:u|QStringLiteral\()?"(\w+)"|(\w+)\s*\)))re"));
    // A list's or view's rows handed to a lambda: vista_->addCondition([](const ViewRow& r) {...}).
    static const QRegularExpression rowsOf(QStringLiteral(
        R"re(\b(\w+)\s*(?:\.|->)\s*\w+\([^;{]*?\[[^\]]*\]\s*\(\s*const ViewRow&\s*(\w+)\s*\))re"));
    // A function that answers a table's buffer or manager: Record& registro() { return thread().buffer(u"Notas"); }
    static const QRegularExpression accessor(QStringLiteral(
        R"re(\b(\w+\(\))\s*(?:const\s*)?\{\s*return\s+[\w\.\->\(\)\*]*?\b(?:access|buffer)\(\s*(?:u|QStringLiteral\()?"(\w+)")re"));
    static const QRegularExpression alias(QStringLiteral(
        R"re(\b(\w+)\s*(?:=\s*(?:std::make_unique<\w+>\(\s*)?\*?(\w+(?:\(\))?(?:\.(?!primary\b)\w+\b(?!\())?)(?:(?:\.|->)(?:buffer\(\)|decl\(\)|primary))?\s*\)?;|(?:\(|\{)\s*(?:std::make_unique<\w+>\(\s*)?\*?(\w+(?:\(\))?)(?:\.|->)(?:buffer|decl)\(\)\s*[\)\}]))re"));
    // A parameter: its table is the caller's.
    static const QRegularExpression parameter(QStringLiteral(
        R"re(\b(?:Record|TableManager|TableDecl|ViewRow|\w+Access)\s*&\s*(\w+)\s*[,)])re"));
    // A lambda handed a table's record by a call that names the table:
    // SiembraTabla("CategIVA", n, [](int row, Record& r) {...}).
    // The same by a call on a bound table: PorCadaPrecioDeLista(pre_, n, [](const Record& p) {...}).
    static const QRegularExpression seeded(QStringLiteral(
        R"re(\b\w+\(\s*(?:(?:u|QStringLiteral\()?"(\w+)"\)?|\*?(\w+))\s*,[^;]*?\[[^\]]*\]\s*\([^)]*\bRecord&\s*(\w+)\s*\))re"));
    static const QRegularExpression window(QStringLiteral(
        R"re(\b\w*(?:Form|Browse|Window|Ficha)\w*\(\s*\w+\s*,\s*QStringLiteral\("\w+"\)\s*,\s*QStringLiteral\("(\w+)"\))re"));
    static const QRegularExpression report(QStringLiteral(
        R"re(\bReporteDeTabla\([^;{]*?\baccess\(\s*u"(\w+)")re"));
    // SQL text that names a table: const QString art = tabla(ha, "Articulos");
    static const QRegularExpression sqlTable(QStringLiteral(R"re(\b(?:QString|auto)\s+(\w+)\s*=\s*([^;]*);)re"));
    static const QRegularExpression labelIn(QStringLiteral(R"re(\\?"(\w+)\\?")re"));
    std::vector<std::tuple<qsizetype, QString, QString, QString>> found;  // pos, name, label, alias of
    auto bind = [&](qsizetype pos, const QString& name, const QString& label, const QString& of = QString()) {
      found.emplace_back(pos, name, label.isEmpty() && of.isEmpty() ? QStringLiteral("-") : label, of);
    };
    for (auto it = parameter.globalMatch(text); it.hasNext();) {
      const auto m = it.next();
      bind(m.capturedStart(1), m.captured(1), QString());
    }
    for (auto it = direct.globalMatch(text); it.hasNext();) {
      const auto m = it.next();
      if (m.hasCaptured(3)) bind(m.capturedStart(), m.captured(1), m.captured(3));
      else if (m.captured(2) != u"tabla") bind(m.capturedStart(), m.captured(1), labels_.value(m.captured(4)));
    }
    for (auto it = sqlTable.globalMatch(text); it.hasNext();) {
      const auto m = it.next();
      for (auto l = labelIn.globalMatch(m.captured(2)); l.hasNext();) {
        const QString label = l.next().captured(1);
        if (tableDecl(label)) {
          found.emplace_back(m.capturedStart(), m.captured(1), label, QString());
          break;
        }
      }
    }
    for (auto it = browser.globalMatch(text); it.hasNext();) {
      const auto m = it.next();
      bind(m.capturedStart(), m.captured(1), m.hasCaptured(2) ? m.captured(2) : labels_.value(m.captured(3)));
    }
    for (auto it = rowsOf.globalMatch(text); it.hasNext();) {
      const auto m = it.next();
      bind(m.capturedStart(2), m.captured(2), QString(), m.captured(1));
    }
    for (auto it = accessor.globalMatch(text); it.hasNext();) {
      const auto m = it.next();
      bind(m.capturedStart(), m.captured(1), m.captured(2));
    }
    for (auto it = alias.globalMatch(text); it.hasNext();) {
      const auto m = it.next();
      const QString of = m.captured(2).isEmpty() ? m.captured(3) : m.captured(2);
      if (of != m.captured(1)) bind(m.capturedStart(), m.captured(1), QString(), of);
    }
    for (auto it = seeded.globalMatch(text); it.hasNext();) {
      const auto m = it.next();
      if (m.hasCaptured(1) && tableDecl(m.captured(1))) bind(m.capturedStart(3), m.captured(3), m.captured(1));
      else if (m.hasCaptured(2)) bind(m.capturedStart(3), m.captured(3), QString(), m.captured(2));
    }
    for (auto it = window.globalMatch(text); it.hasNext();) {
      const auto m = it.next();
      if (!tableDecl(m.captured(1))) continue;
      bind(m.capturedStart(), QStringLiteral("record()"), m.captured(1));
      bind(m.capturedStart(), QStringLiteral("primary"), m.captured(1));
      bind(m.capturedStart(), QStringLiteral("access()"), m.captured(1));
    }
    for (auto it = report.globalMatch(text); it.hasNext();) {
      const auto m = it.next();
      bind(m.capturedStart(), QStringLiteral("tabla()"), m.captured(1));
    }
    std::map<std::pair<qsizetype, QString>, const TableDecl*> given;
    for (const Bound& b : known) {
      given[{b.pos, b.name}] = b.table;
      bind(b.pos, b.name, b.table->label);
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    for (const auto& [pos, name, label, of] : found) {
      const TableDecl* t = !of.isEmpty() ? at(of, pos) : label == u"-" ? nullptr : tableDecl(label);
      // A parameter whose callers all hand it one table takes that table.
      if (const auto g = given.find({pos, name}); g != given.end()) t = g->second;
      byName_[name].push_back({pos, t});
    }
  }

  // The table `name` stands for at `pos`, null when unknown.
  const TableDecl* at(const QString& name, qsizetype pos) const {
    const auto it = byName_.find(name);
    if (it == byName_.end()) return nullptr;
    const TableDecl* before = nullptr;
    bool any = false;
    for (const auto& [p, t] : it->second) {
      if (p >= pos) return any ? before : t;
      before = t;
      any = true;
    }
    return before;
  }

 private:
  QHash<QString, QString> labels_;
  std::map<QString, std::vector<std::pair<qsizetype, const TableDecl*>>> byName_;
};

// The function written around `pos`: the last definition that opens before it.
QString functionAt(const QString& text, qsizetype pos) {
  static const QRegularExpression definition(
      QStringLiteral(R"re(^(?![ \t]*return\b)[ \t]*[\w:<>&\*\t ]*?\b(\w+)\s*\([^;{}\[\]]*\)\s*(?:const\s*)?(?:override\s*)?(?:->\s*[\w:<>]+\s*)?(?::[^;{]*)?\{)re"),
      QRegularExpression::MultilineOption);
  static const QSet<QString> statements{QStringLiteral("if"), QStringLiteral("for"), QStringLiteral("while"),
                                        QStringLiteral("switch"), QStringLiteral("catch")};
  QString name;
  for (auto it = definition.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    if (m.capturedStart() > pos) break;
    if (!statements.contains(m.captured(1))) name = m.captured(1);
  }
  return name;
}

void add(std::vector<Site>& out, const SourceFile& src, qsizetype pos, const QString& name, Kind kind,
         const TableDecl* table, const QString& through) {
  out.push_back({src.path, lineAt(src.text, pos), name, kind, table, through, QString(), pos});
}

// The arguments of the call whose "(" is at `open`, split at the top-level commas.
std::vector<std::pair<qsizetype, QString>> argumentsAt(const QString& text, qsizetype open) {
  std::vector<std::pair<qsizetype, QString>> args;
  int depth = 0;
  qsizetype start = open + 1;
  for (qsizetype i = open; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'"' || (c == u'\'' && !(i > 0 && text[i - 1].isDigit()))) {
      for (++i; i < text.size() && text[i] != c; ++i)
        if (text[i] == u'\\') ++i;
    } else if (c == u'(' || c == u'{' || c == u'[') {
      ++depth;
    } else if (c == u')' || c == u'}' || c == u']') {
      if (--depth == 0) {
        args.emplace_back(start, text.mid(start, i - start).trimmed());
        break;
      }
    } else if (c == u',' && depth == 1) {
      args.emplace_back(start, text.mid(start, i - start).trimmed());
      start = i + 1;
    } else if (c == u';' && depth <= 1) {
      break;
    }
  }
  return args;
}

// Every name `src` hands to a table, with the table where the source says it.
std::vector<Site> sitesOf(const SourceFile& src, const QString& text, const Bindings& bound) {
  std::vector<Site> out;

  // A receiver's method given a name: r.i(u"Stock"), pre.decl().keyIndex(u"PRE04"),
  // thread.access(u"Usuarios").buffer().s(u"Nombre_Usuario"), view_->setOrder(u"ART11").
  static const QRegularExpression method(QStringLiteral(
      R"re((?:\b(access|buffer|tabla)\(\s*(?:u|QStringLiteral\()?"(\w+)"\)?\s*\)|\b(\w+(?:\(\))?))\s*(?:\.|->)(?:(?:buffer|decl)(?:\(\))?\s*(?:\.|->))?\b(i|s|d|set|field|fieldIndex|requireField|keyIndex|requireKey|setOrder)\(\s*)re") +
      kLiteral);
  for (auto it = method.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    const QString fn = m.captured(4);
    const Kind kind = fn == u"keyIndex" || fn == u"requireKey" || fn == u"setOrder" ? Kind::Key : Kind::Field;
    const bool direct = !m.captured(2).isEmpty();
    const QString receiver = direct ? m.captured(1) + QStringLiteral("(\"") + m.captured(2) + QStringLiteral("\")")
                                    : m.captured(3);
    const TableDecl* t = direct ? tableDecl(m.captured(2)) : bound.at(receiver, m.capturedStart());
    // A browse row's record: of the browse class around it, else of the window's list.
    if (receiver == u"primary") {
      static const QRegularExpression row(QStringLiteral(R"re((\w+)\s*(?:\.|->)\s*$)re"));
      const auto r = row.match(QStringView(text).left(m.capturedStart(3)).right(40));
      const TableDecl* ofRow = r.hasMatch() ? bound.at(r.captured(1), m.capturedStart()) : nullptr;
      const TableDecl* ofClass = bound.at(enclosingClass(text, m.capturedStart()), m.capturedStart());
      if (ofRow) t = ofRow;
      else if (ofClass) t = ofClass;
    }
    add(out, src, m.capturedStart(5), m.captured(5), kind, t, receiver + u'.' + fn);
  }

  // A keyed read by key and field: leerPorClave(tArt, "ART01", "Cod_Articulo", ...),
  // buscar(rms_, u"RMS01", u"Cod_RemitoMovStk", ...).
  static const QRegularExpression keyed(QStringLiteral(R"re(\b(leerPorClave|buscar)\(\s*\*?(\w+)\s*,\s*)re") + kLiteral +
                                        QStringLiteral(R"re((?:\s*,\s*)re") + kLiteral + u')');
  for (auto it = keyed.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    const TableDecl* t = bound.at(m.captured(2), m.capturedStart());
    const QString through = m.captured(1) + u'(' + m.captured(2) + u')';
    add(out, src, m.capturedStart(3), m.captured(3), Kind::Key, t, through);
    if (m.hasCaptured(4)) add(out, src, m.capturedStart(4), m.captured(4), Kind::Field, t, through);
  }

  // Rows of codes of a table, by a field: make_unique<FilasPorCodigo>(srb_, u"Cod_Subrubro").
  static const QRegularExpression rows(QStringLiteral(R"re(<FilasPorCodigo>\(\s*\*?([\w\[\]]+)\s*,\s*)re") + kLiteral);
  for (auto it = rows.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    add(out, src, m.capturedStart(2), m.captured(2), Kind::Field, bound.at(m.captured(1), m.capturedStart()),
        QStringLiteral("FilasPorCodigo(%1)").arg(m.captured(1)));
  }

  // A join of a report view: view_->addJoin(srb_, u"SRB01", {QStringLiteral("Cod_SubRubro")}):
  // the joined table's key, the view's own fields.
  static const QRegularExpression join(QStringLiteral(R"re(\b(\w+)\s*(?:\.|->)addJoin\(\s*\*?([\w\[\]]+)\s*,\s*)re") +
                                       kLiteral + QStringLiteral(R"re(\s*,\s*\{([^}]*)\})re"));
  static const QRegularExpression literal(kLiteral);
  for (auto it = join.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    const QString through = m.captured(1) + QStringLiteral(".addJoin(") + m.captured(2) + u')';
    if (m.captured(2).startsWith(QLatin1String("thread"))) continue;  // reached by label: the key is qualified
    add(out, src, m.capturedStart(3), m.captured(3), Kind::Key, bound.at(m.captured(2), m.capturedStart()), through);
    for (auto f = literal.globalMatch(m.captured(4)); f.hasNext();) {
      const auto n = f.next();
      add(out, src, m.capturedStart(4) + n.capturedStart(1), n.captured(1), Kind::Field,
          bound.at(m.captured(1), m.capturedStart()), through);
    }
  }

  // A table named beside its key and a field of it, as lookups and option groups
  // declare them: {..., u"Marcas", u"MAR01", u"Cod_Marca", ...}, leer("Rubros", "RUB01", ...).
  static const QRegularExpression labelled(
      QStringLiteral(R"re((?:u|QStringLiteral\(\s*)?"(\w+)"\)?\s*,\s*(?:u|QStringLiteral\(\s*)?"((?:\w+:)?[A-Z_]+\d+)"\)?(?:\s*,\s*)re") +
      kLiteral + u')');
  for (auto it = labelled.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    const TableDecl* t = tableDecl(m.captured(1));
    static const QRegularExpression inRelation(QStringLiteral(R"re(\brel\(\s*(?:"\w+"\s*,\s*)?$)re"));
    if (!t || inRelation.match(QStringView(text).left(m.capturedStart()).right(80)).hasMatch()) continue;  // below
    add(out, src, m.capturedStart(2), m.captured(2), Kind::Key, t, m.captured(1));
    const QString next = m.captured(3);
    // A field after the key; the name of a window or a procedure comes there too.
    if (m.hasCaptured(3) && !next.startsWith(QLatin1String("Examinar")) && !next.startsWith(QLatin1String("Lookup")))
      add(out, src, m.capturedStart(3), next, Kind::Field, t, m.captured(1));
  }

  // Relations: rel("Parent", "Child", "P:KEY", "C:KEY", "P:Field", "C:Field", ...).
  static const QRegularExpression rel(QStringLiteral(
      R"re(\brel\(\s*"(\w+)"\s*,\s*"(\w+)"\s*,\s*"([\w:]+)"\s*,\s*"([\w:]+)"\s*,\s*"([\w:]+)"\s*,\s*"([\w:]+)")re"));
  for (auto it = rel.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    const TableDecl* parent = tableDecl(m.captured(1));
    const TableDecl* child = tableDecl(m.captured(2));
    add(out, src, m.capturedStart(3), m.captured(3), Kind::Key, parent, QStringLiteral("rel parent"));
    add(out, src, m.capturedStart(4), m.captured(4), Kind::Key, child, QStringLiteral("rel child"));
    add(out, src, m.capturedStart(5), m.captured(5), Kind::Field, parent, QStringLiteral("rel parent"));
    add(out, src, m.capturedStart(6), m.captured(6), Kind::Field, child, QStringLiteral("rel child"));
  }

  // Filter indexes: declareViewIndex(QStringLiteral("Label"), {fields}, key).
  static const QRegularExpression viewIndex(QStringLiteral(
      R"re(\bdeclareViewIndex\(\s*QStringLiteral\("(\w+)"\)\s*,\s*\{([^}]*)\}\s*,\s*(?:QStringLiteral\("(\w+)"\))?)re"));
  for (auto it = viewIndex.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    const TableDecl* t = tableDecl(m.captured(1));
    for (auto f = literal.globalMatch(m.captured(2)); f.hasNext();) {
      const auto n = f.next();
      add(out, src, m.capturedStart(2) + n.capturedStart(1), n.captured(1), Kind::Field, t, QStringLiteral("declareViewIndex"));
    }
    if (m.hasCaptured(3)) add(out, src, m.capturedStart(3), m.captured(3), Kind::Key, t, QStringLiteral("declareViewIndex"));
  }

  // Columns quoted in SQL text. The store's own row columns ("_pos", ...) and
  // temporary tables are no fields.
  static const QRegularExpression quotedId(QStringLiteral(R"re(\\"(\w+)\\")re"));
  static const QRegularExpression tempTable(QStringLiteral(R"re(TEMP TABLE (?:IF NOT EXISTS )?\\"(\w+)\\")re"));
  QSet<QString> temporary;
  for (auto it = tempTable.globalMatch(text); it.hasNext();) temporary << it.next().captured(1);
  auto columns = [&](qsizetype from, const QString& sql, const std::vector<const TableDecl*>& tables, const QString& through) {
    for (auto it = quotedId.globalMatch(sql); it.hasNext();) {
      const auto q = it.next();
      const QString name = q.captured(1);
      if (name.startsWith(u'_') || temporary.contains(name) || tableDecl(name)) continue;
      const TableDecl* t = tables.empty() ? nullptr : tables.front();
      for (const TableDecl* c : tables)
        if (c && hasField(*c, name)) t = c;
      add(out, src, from + q.capturedStart(), name, Kind::Column, t, through);
    }
  };
  // A report view's order: vista_->setSqlOrder(... QStringLiteral(", \"Cod_Rubro\"")).
  static const QRegularExpression sqlOrder(QStringLiteral(R"re(\b(\w+)\s*(?:\.|->)\s*setSqlOrder\()re"));
  std::vector<std::pair<qsizetype, qsizetype>> orders;
  for (auto it = sqlOrder.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    const auto args = argumentsAt(text, m.capturedEnd() - 1);
    if (args.empty()) continue;
    orders.emplace_back(args[0].first, args[0].first + args[0].second.size());
    columns(args[0].first, text.mid(args[0].first, args[0].second.size()), {bound.at(m.captured(1), m.capturedStart())},
            m.captured(1) + QStringLiteral(".setSqlOrder"));
  }
  // A statement: its tables are those its text quotes, or that the rest of the
  // statement names (tabla(h, "Articulos"), d.label, a variable that holds one).
  // A piece of SQL that names no table (m."CANTIDAD_UN", a condition) takes the
  // tables of the statements it is put into: by the variable that holds it, in
  // its function, or by the function that returns it.
  static const QRegularExpression sqlText(QStringLiteral(R"re(QStringLiteral\(\s*((?:"(?:[^"\\\n]|\\.)*"\s*)+)\))re"));
  static const QRegularExpression named(QStringLiteral(R"re("(\w+)"|\b(\w+)\.label\b|\b(\w+)\b(?!\s*\())re"));
  static const QRegularExpression sqlWords(QStringLiteral(R"re(\b(?:SELECT|UPDATE|INSERT|DELETE|WHERE|CASE WHEN)\b|\b\w+\.\\")re"));
  static const QRegularExpression heldBy(QStringLiteral(R"re((?:\b(\w+)\s*=|\b(return))\s*$)re"));
  struct Statement {
    qsizetype pos;
    QString sql, rest, holder;
    std::vector<const TableDecl*> tables;
  };
  std::vector<Statement> statements;
  for (auto it = sqlText.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    if (std::any_of(orders.begin(), orders.end(),
                    [&](const auto& r) { return m.capturedStart() >= r.first && m.capturedStart() < r.second; }))
      continue;
    const QString sql = m.captured(1);
    if (!sqlWords.match(sql).hasMatch()) continue;  // quoting no column, it may still take a piece
    Statement st{m.capturedStart(1), sql, QString(), QString(), {}};
    auto take = [&](const TableDecl* t) {
      if (t && std::find(st.tables.begin(), st.tables.end(), t) == st.tables.end()) st.tables.push_back(t);
    };
    for (auto q = quotedId.globalMatch(sql); q.hasNext();) take(tableDecl(q.next().captured(1)));
    const qsizetype end = text.indexOf(u';', m.capturedEnd());
    st.rest = text.mid(m.capturedEnd(), end < 0 ? -1 : end - m.capturedEnd());
    for (auto n = named.globalMatch(st.rest); n.hasNext();) {
      const auto w = n.next();
      if (w.hasCaptured(1)) take(tableDecl(w.captured(1)));
      else if (w.hasCaptured(2)) take(bound.at(w.captured(2), m.capturedStart()));
      else take(bound.at(w.captured(3), m.capturedStart()));
    }
    if (const auto h = heldBy.match(QStringView(text).left(m.capturedStart()).right(60)); h.hasMatch())
      st.holder = h.hasCaptured(1) ? h.captured(1) : QStringLiteral("return");
    statements.push_back(std::move(st));
  }
  for (Statement& piece : statements) {
    if (!piece.tables.empty() || piece.holder.isEmpty()) continue;
    const bool returned = piece.holder == u"return";
    const QString function = functionAt(text, piece.pos);
    const QRegularExpression use(QStringLiteral("\\b") + QRegularExpression::escape(returned ? function : piece.holder) +
                                 QStringLiteral("\\b"));
    for (const Statement& into : statements) {
      if (&into == &piece || !use.match(into.rest).hasMatch()) continue;
      if (!returned && functionAt(text, into.pos) != function) continue;
      for (const TableDecl* t : into.tables)
        if (std::find(piece.tables.begin(), piece.tables.end(), t) == piece.tables.end()) piece.tables.push_back(t);
    }
  }
  for (const Statement& st : statements) columns(st.pos, st.sql, st.tables, QStringLiteral("SQL"));
  return out;
}

// The table an argument hands over: a bound name, its buffer, or a table reached by
// label (access(u"Precios"), tabla(h, "MovimientosStock")).
const TableDecl* tableOfArgument(const QString& arg, const Bindings& bound, qsizetype pos) {
  static const QRegularExpression named(QStringLiteral(R"re(^[\*&]?(\w+(?:\(\))?)(?:(?:\.|->)(?:buffer\(\)|decl\(\)|primary))?$)re"));
  static const QRegularExpression label(QStringLiteral(
      R"re(\b(?:access|buffer|tabla)\(\s*(?:\w+\s*,\s*)?u?"(\w+)"\s*\)(?:\.buffer\(\))?$)re"));
  if (const auto m = named.match(arg); m.hasMatch()) return bound.at(m.captured(1), pos);
  if (const auto m = label.match(arg); m.hasMatch()) return tableDecl(m.captured(1));
  return nullptr;
}

struct Scanned {
  const SourceFile* src;
  QString text;  // without comments
  std::unique_ptr<Bindings> bound;
};

// A parameter that holds a table's record or manager: f(const Record& precio, ...).
// A record or manager reached through a parameter: f(const Record& precio, ...),
// or a struct's record member, g(const LineaRemito& entrada) named "entrada.fila".
struct Parameter {
  size_t file;
  qsizetype pos;
  QString function, name;
  size_t index;
  int member = -1;  // the member's place in the struct's braces at a call, or -1
  qsizetype definition;  // the "(" of the definition, no call
};

const QRegularExpression& tableParameter() {
  static const QRegularExpression p(QStringLiteral(R"re(^(?:const\s+)?(?:Record|TableManager|TableDecl|\w+Access)\s*&\s*(\w+)$)re"));
  return p;
}

// The record members of the program's plain structs: struct LineaRemito { Record fila; ... }
// gives LineaRemito -> {fila, 0}, its place among the members.
std::map<QString, std::vector<std::pair<QString, int>>> recordMembers(const std::vector<Scanned>& files) {
  static const QRegularExpression plain(QStringLiteral(R"re(\bstruct\s+(\w+)\s*\{([^{}]*)\})re"));
  static const QRegularExpression record(QStringLiteral(R"re(^(?:const\s+)?Record\s+(\w+)$)re"));
  std::map<QString, std::vector<std::pair<QString, int>>> out;
  for (const Scanned& f : files) {
    for (auto it = plain.globalMatch(f.text); it.hasNext();) {
      const auto m = it.next();
      int place = 0;
      for (const QString& member : m.captured(2).split(u';')) {
        if (member.trimmed().isEmpty()) continue;
        if (const auto r = record.match(member.trimmed()); r.hasMatch()) out[m.captured(1)].emplace_back(r.captured(1), place);
        place += int(member.count(u',')) + 1;  // long long a = 0, b = 0;
      }
    }
  }
  return out;
}

std::vector<Parameter> parametersOf(const std::vector<Scanned>& files) {
  static const QRegularExpression definition(QStringLiteral(
      R"re(\b(\w+)\s*\(((?:[^()]|\([^()]*\))*)\)\s*(?:const\s*)?(?:override\s*)?(?:->\s*[\w:<>]+\s*)?\{)re"));
  static const QRegularExpression byReference(QStringLiteral(R"re(^(?:const\s+)?(\w+)\s*&\s*(\w+)$)re"));
  const auto members = recordMembers(files);
  std::vector<Parameter> out;
  for (size_t f = 0; f < files.size(); ++f) {
    for (auto it = definition.globalMatch(files[f].text); it.hasNext();) {
      const auto m = it.next();
      const QStringList params = m.captured(2).split(u',');
      qsizetype pos = m.capturedStart(2);
      for (qsizetype i = 0; i < params.size(); ++i) {
        if (const auto p = tableParameter().match(params[i].trimmed()); p.hasMatch())
          out.push_back({f, pos + params[i].lastIndexOf(p.captured(1)), m.captured(1), p.captured(1), size_t(i), -1,
                         m.capturedStart(2) - 1});
        else if (const auto s = byReference.match(params[i].trimmed()); s.hasMatch() && members.count(s.captured(1)))
          for (const auto& [member, place] : members.at(s.captured(1)))
            out.push_back({f, pos + params[i].lastIndexOf(s.captured(2)), m.captured(1),
                           s.captured(2) + u'.' + member, size_t(i), place, m.capturedStart(2) - 1});
        pos += params[i].size() + 1;
      }
    }
  }
  return out;
}

// Every name each source hands to a table. A parameter takes the table its callers
// hand it, when every call in the program hands the same one.
std::vector<Site> sitesIn(const std::vector<SourceFile>& sources) {
  std::vector<Scanned> files;
  for (const auto& src : sources) {
    files.push_back({&src, withoutComments(src.text), nullptr});
    files.back().bound = std::make_unique<Bindings>(files.back().text);
  }
  const std::vector<Parameter> params = parametersOf(files);
  std::vector<std::vector<Bound>> known(files.size());
  // Again while new parameters are found: a caller's own parameter may be known
  // only after a round.
  std::vector<bool> resolved(params.size(), false);
  for (bool more = true; more;) {
    more = false;
    for (size_t i = 0; i < params.size(); ++i) {
      if (resolved[i]) continue;
      const Parameter& p = params[i];
      const QRegularExpression call(QStringLiteral("\\b") + p.function + QStringLiteral(R"re(\s*\()re"));
      std::set<const TableDecl*> handed;
      static const QRegularExpression declared(QStringLiteral(R"re(^(?:const\s+)?\w+\s*&\s*\w+$)re"));
      for (size_t f = 0; f < files.size(); ++f) {
        for (auto it = call.globalMatch(files[f].text); it.hasNext();) {
          const auto m = it.next();
          const qsizetype open = m.capturedEnd() - 1;
          if (f == p.file && open == p.definition) continue;
          const auto args = argumentsAt(files[f].text, open);
          if (args.size() <= p.index) continue;  // another function of that name
          const QString& arg = args[p.index].second;
          if (tableParameter().match(arg).hasMatch() || declared.match(arg).hasMatch()) continue;  // a declaration
          if (p.member < 0) {
            handed.insert(tableOfArgument(arg, *files[f].bound, open));
          } else {  // the struct built in the call's braces: {record(), nueva, usuario}
            const auto fields = arg.startsWith(u'{') ? argumentsAt(files[f].text, files[f].text.indexOf(u'{', args[p.index].first))
                                                     : std::vector<std::pair<qsizetype, QString>>{};
            handed.insert(size_t(p.member) < fields.size() ? tableOfArgument(fields[size_t(p.member)].second, *files[f].bound, open)
                                                           : nullptr);
          }
        }
      }
      if (handed.size() == 1 && *handed.begin()) {
        known[p.file].push_back({p.pos, p.name, *handed.begin()});
        resolved[i] = more = true;
      }
    }
    if (more)
      for (size_t f = 0; f < files.size(); ++f) files[f].bound = std::make_unique<Bindings>(files[f].text, known[f]);
  }
  std::vector<Site> all;
  for (size_t f = 0; f < files.size(); ++f) {
    auto s = sitesOf(*files[f].src, files[f].text, *files[f].bound);
    for (Site& site : s) site.function = functionAt(files[f].text, site.pos);
    all.insert(all.end(), s.begin(), s.end());
  }
  return all;
}

const std::vector<Site>& programSites() {
  static const std::vector<Site> all = sitesIn(talomir::testing::programSources());
  return all;
}


// Where the source cannot say which table a name is for: the function, the
// receiver or shape (its start), and why. A name there must still be a field or key
// of some table.
struct Unknown {
  const char* function;
  const char* through;
  const char* why;
};
const Unknown kUnknownTable[] = {
    {"existe", "buf.", "the lookup's table is chosen at run time from kLookups"},
    {"llamarBusqueda", "row.", "the lookup's table is chosen at run time from kLookups"},
    {"describe", "r.", "the criterion's table (brand, family, group, ...) is chosen at run time"},
    {"toggleTag", "primary.", "a row of the page list, taken by its place"},
    {"OpenView", "FilasPorCodigo(tablas_", "the tables are handed over by their place in tablasDe()"},
    {"OpenView", "vista_.addJoin(tablas_", "the tables are handed over by their place in tablasDe()"},
    {"encabezadoGrupo", "fila.", "a row of whichever classification heads the group"},
    {"encabezado", "fila.", "a row of whichever classification heads the group"},
    {"rangoSql", "row.", "the rows of the classification the object was built on"},
    {"campos", "d.", "Rubros or SubRubros, whichever list is being ordered"},
    {"primeFields", "rec.", "the table is the one the label names at run time"},
};

bool listed(const Site& s, const Unknown& u) {
  return s.function == QLatin1String(u.function) && s.through.startsWith(QLatin1String(u.through));
}

bool ofSomeTable(const Site& s) {
  const auto tables = declaredTables();
  return std::any_of(tables.begin(), tables.end(), [&](const TableDecl* t) {
    Site in = s;
    in.table = t;
    return belongs(in);
  });
}

}  // namespace

// "PRE:Name" as a whole literal: PRE is a table's prefix, Name one of its fields,
// keys or its memo. Literals with another prefix (GLO:, EVO:, ...) are no fields,
// and LOC: names a window's own variables as often as a town's fields.
TEST(FieldNames, EveryQualifiedNameInTheSourcesIsDeclared) {
  static const QRegularExpression qualified(QStringLiteral(R"re("([A-Za-z]\w*):(\w+)")re"));
  int checked = 0;
  for (const auto& src : talomir::testing::programSources()) {
    for (auto it = qualified.globalMatch(src.text); it.hasNext();) {
      const auto m = it.next();
      const TableDecl* t = byPrefix(m.captured(1));
      if (!t || t->prefix.compare(u"LOC", Qt::CaseInsensitive) == 0) continue;
      ++checked;
      const QString bare = m.captured(2);
      EXPECT_TRUE(hasField(*t, bare) || t->keyIndex(bare) >= 0)
          << src.path.toStdString() << ": " << m.captured(0).toStdString();
    }
  }
  EXPECT_GT(checked, 200);
}

// Every name handed to a record, manager, key lookup, view, relation, filter index
// or SQL statement whose table the source names is a field, key or column of that
// very table.
TEST(FieldNames, EveryNameGivenToATableIsOneOfItsOwn) {
  int checked = 0;
  for (const Site& s : programSites()) {
    if (!s.table) continue;
    ++checked;
    EXPECT_TRUE(belongs(s)) << text(s).toStdString();
  }
  EXPECT_GT(checked, 650);
}

// A name whose table the source does not say is one of the listed places, and is a
// field or key of some table; a listed place that no longer holds one is struck off.
TEST(FieldNames, OnlyTheListedPlacesLeaveTheTableUnknown) {
  std::vector<int> used(std::size(kUnknownTable), 0);
  for (const Site& s : programSites()) {
    if (s.table) continue;
    const auto u = std::find_if(std::begin(kUnknownTable), std::end(kUnknownTable),
                                [&](const Unknown& e) { return listed(s, e); });
    if (u == std::end(kUnknownTable)) {
      ADD_FAILURE() << "the table of this name cannot be told from the source: " << text(s).toStdString();
      continue;
    }
    ++used[size_t(u - std::begin(kUnknownTable))];
    EXPECT_TRUE(ofSomeTable(s)) << text(s).toStdString();
  }
  for (size_t i = 0; i < used.size(); ++i)
    EXPECT_GT(used[i], 0) << "nothing unknown left in " << kUnknownTable[i].function << " through "
                          << kUnknownTable[i].through;
}

// The checks above on small sources: each way of naming a table and a name is
// followed to its table, and a misspelt name or a name of another table is found.
TEST(FieldNames, EachShapeFindsAWrongName) {
  struct Case {
    const char* shape;
    const char* good;
    const char* bad;
  };
  const Case cases[] = {
      {"a buffer of a manager",
       R"(void f(Thread& thread) { TableManager& pre = thread.access(u"Precios"); Record& p = pre.buffer(); p.set(u"PrecioVenta", 1); })",
       R"(void f(Thread& thread) { TableManager& pre = thread.access(u"Precios"); Record& p = pre.buffer(); p.set(u"Descripcion", 1); })"},
      {"a key of a manager",
       R"(void f(Thread& t) { TableManager& art = t.access(u"Articulos"); art.SetOrder(art.decl().keyIndex(u"ART01")); })",
       R"(void f(Thread& t) { TableManager& art = t.access(u"Articulos"); art.SetOrder(art.decl().keyIndex(u"PRE04")); })"},
      {"a record laid out after a manager",
       R"(void f(Thread& t) { TableManager& art = t.access(u"Articulos"); Record r(art.decl()); int c = r.field(u"Cod_Articulo"); })",
       R"(void f(Thread& t) { TableManager& art = t.access(u"Articulos"); Record r(art.decl()); int c = r.field(u"Cod_Artculo"); })"},
      {"a keyed read",
       R"(void f(Acceso& a) { auto& tRms = a.tabla("RemitosMovStock"); leerPorClave(tRms, "RMS01", "Cod_RemitoMovStk", 1); })",
       R"(void f(Acceso& a) { auto& tRms = a.tabla("RemitosMovStock"); leerPorClave(tRms, "RMS01", "Cod_RemitoMovStock", 1); })"},
      {"a window's record",
       "F::F(Thread& thread) : UpdateForm(thread, QStringLiteral(\"F\"), QStringLiteral(\"Marcas\"), nullptr) {}\n"
       "void F::g() { record().set(u\"Cod_Marca\", 1); }",
       "F::F(Thread& thread) : UpdateForm(thread, QStringLiteral(\"F\"), QStringLiteral(\"Marcas\"), nullptr) {}\n"
       "void F::g() { record().set(u\"Cod_Articulo\", 1); }"},
      {"a browse row",
       "void open(Thread& thread) { auto* b = new BrowseX(thread.access(u\"Marcas\")); }\n"
       "void BrowseX::LoadRowFromRecord(const ViewRow& row, BrowseRow& out) { row.primary.i(u\"Inactivo\"); }",
       "void open(Thread& thread) { auto* b = new BrowseX(thread.access(u\"Marcas\")); }\n"
       "void BrowseX::LoadRowFromRecord(const ViewRow& row, BrowseRow& out) { row.primary.i(u\"Stock_Unidades\"); }"},
      {"a parameter, by its callers",
       R"(void pon(Record& r) { r.set(u"Descripcion", 1); } void g(Thread& t) { pon(t.buffer(u"Articulos")); })",
       R"(void pon(Record& r) { r.set(u"Descripcion", 1); } void g(Thread& t) { pon(t.buffer(u"Precios")); })"},
      {"a report view's order and join",
       "R::R(Thread& t) : art_(t.access(u\"Articulos\")), fam_(t.access(u\"Familias\")) {}\n"
       "void R::open() { view_ = std::make_unique<ReportView>(art_); view_->setOrder(u\"ART11\");\n"
       "  view_->addJoin(fam_, u\"FAM01\", {QStringLiteral(\"Cod_Familia\")}); }",
       "R::R(Thread& t) : art_(t.access(u\"Articulos\")), fam_(t.access(u\"Familias\")) {}\n"
       "void R::open() { view_ = std::make_unique<ReportView>(art_); view_->setOrder(u\"ART11\");\n"
       "  view_->addJoin(fam_, u\"RUB01\", {QStringLiteral(\"Cod_Familia\")}); }"},
      {"a lookup's table, key and field",
       R"(const Lookup l = {u"Marcas", u"MAR01", u"Cod_Marca"};)",
       R"(const Lookup l = {u"Marcas", u"FAM01", u"Cod_Marca"};)"},
      {"a relation",
       R"(rel("Marcas", "Articulos", "MAR:MAR01", "ART:ART08", "MAR:Cod_Marca", "ART:Cod_Marca", R::None, R::Restrict),)",
       R"(rel("Marcas", "Articulos", "FAM:FAM01", "ART:ART08", "MAR:Cod_Marca", "ART:Cod_Marca", R::None, R::Restrict),)"},
      {"a filter index",
       R"(declareViewIndex(QStringLiteral("Articulos"), {QStringLiteral("Inactivo")}, QStringLiteral("ART02"));)",
       R"(declareViewIndex(QStringLiteral("Articulos"), {QStringLiteral("Condicional")}, QStringLiteral("ART02"));)"},
      {"a column in SQL",
       "int f(H& h) { Stmt s = h.conn->prepare(QStringLiteral(\"UPDATE %1 SET \\\"PrecioCosto\\\"=?1 WHERE %2\")\n"
       "  .arg(tabla(h, \"Articulos\"), live())); }",
       "int f(H& h) { Stmt s = h.conn->prepare(QStringLiteral(\"UPDATE %1 SET \\\"MARGEN\\\"=?1 WHERE %2\")\n"
       "  .arg(tabla(h, \"Articulos\"), live())); }"},
      {"a table reached through a handle",
       "int f(Thread& thread) { const Tabla p = tabla(thread, u\"Precios\");\n"
       "  int k = p.decl->fieldIndex(u\"COD_PRECIO\");\n"
       "  Stmt s = p.h.conn->prepare(QStringLiteral(\"SELECT \\\"PrecioVenta\\\" FROM %1\").arg(p.nombre)); }",
       "int f(Thread& thread) { const Tabla p = tabla(thread, u\"Precios\");\n"
       "  int k = p.decl->fieldIndex(u\"COD_PRECIO\");\n"
       "  Stmt s = p.h.conn->prepare(QStringLiteral(\"SELECT \\\"PrecioCosto\\\" FROM %1\").arg(p.nombre)); }"},
      {"a piece of SQL put into a statement",
       "QString signo() { return QStringLiteral(\"-m.\\\"CANTIDAD_UN\\\"\"); }\n"
       "int f(H& h) { const QString donde = QStringLiteral(\"m.\\\"FECHA\\\"<=?1\");\n"
       "  Stmt s = h.conn->prepare(QStringLiteral(\"SELECT sum(%1) FROM %2 m WHERE %3\")\n"
       "    .arg(signo(), tabla(h, \"MovimientosStock\"), donde)); }",
       "QString signo() { return QStringLiteral(\"-m.\\\"CANTIDAD_UN\\\"\"); }\n"
       "int f(H& h) { const QString donde = QStringLiteral(\"m.\\\"Fecha_Ultima_Actualizacion\\\"<=?1\");\n"
       "  Stmt s = h.conn->prepare(QStringLiteral(\"SELECT sum(%1) FROM %2 m WHERE %3\")\n"
       "    .arg(signo(), tabla(h, \"MovimientosStock\"), donde)); }"},
      {"a struct's record, by its callers",
       "struct Linea { Record fila; bool nueva = false; };\n"
       "void graba(const Linea& entrada) { Record linea = entrada.fila; linea.set(u\"COSTOTOTAL\", 1); }\n"
       "void g(Thread& t) { graba({t.buffer(u\"DetalleRemitoMovStock\"), true}); }",
       "struct Linea { Record fila; bool nueva = false; };\n"
       "void graba(const Linea& entrada) { Record linea = entrada.fila; linea.set(u\"Stock_Unidades\", 1); }\n"
       "void g(Thread& t) { graba({t.buffer(u\"DetalleRemitoMovStock\"), true}); }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    const auto good = sitesIn({{QStringLiteral("good.cpp"), QString::fromUtf8(c.good)}});
    EXPECT_FALSE(good.empty());
    for (const Site& s : good) EXPECT_TRUE(s.table && belongs(s)) << text(s).toStdString();
    const auto bad = sitesIn({{QStringLiteral("bad.cpp"), QString::fromUtf8(c.bad)}});
    EXPECT_TRUE(std::any_of(bad.begin(), bad.end(), [](const Site& s) { return s.table && !belongs(s); }));
  }
  // A record whose table no source says is left unknown, so the listing test asks for it.
  const auto unknown = sitesIn({{QStringLiteral("f.cpp"), QStringLiteral(R"(void pon(Record& r) { r.set(u"Descripcion", 1); })")}});
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_EQ(unknown[0].table, nullptr);
}
