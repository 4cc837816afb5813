#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include "ui/Procedures.h"
#include "support/SourceScan.h"

using namespace talomir;
using Source = talomir::testing::SourceFile;

// Procedures are found by name at run time, so a misspelt name only shows when a
// person picks that menu item or presses that lookup button. These tests read the
// sources for the names the code hands to the registry and check each is there.

namespace {

// The top-level arguments of the call whose "(" is at `open`, as written.
QStringList arguments(const QString& s, qsizetype open) {
  QStringList args;
  int depth = 0;
  qsizetype start = open + 1;
  for (qsizetype i = open; i < s.size(); ++i) {
    const QChar c = s.at(i);
    if (c == u'"' || c == u'\'') {  // skip a literal, escapes included
      for (++i; i < s.size() && s.at(i) != c; ++i)
        if (s.at(i) == u'\\') ++i;
    } else if (c == u'(' || c == u'{' || c == u'[') {
      ++depth;
    } else if (c == u')' || c == u'}' || c == u']') {
      if (--depth == 0) {
        args << s.mid(start, i - start).trimmed();
        return args;
      }
    } else if (c == u',' && depth == 1) {
      args << s.mid(start, i - start).trimmed();
      start = i + 1;
    }
  }
  return args;
}

// The text of an argument that is one string literal, plain or wrapped; else empty.
QString literal(const QString& arg) {
  static const QRegularExpression re(
      QStringLiteral(R"re(^(?:QStringLiteral|QLatin1String|QString::fromLatin1|QString::fromUtf8|QString)?\(?u?"(\w+)"\)?$)re"));
  const auto m = re.match(arg);
  return m.hasMatch() ? m.captured(1) : QString();
}

struct Use {
  QString name, where;
};

// Literal names in argument `index` of every call of `function` (in `onlyIn` when given).
std::vector<Use> namesPassedTo(const QString& function, int index, const QString& onlyIn = {}) {
  std::vector<Use> out;
  const QRegularExpression call(QStringLiteral("(?<![\\w:])") + QRegularExpression::escape(function) +
                                QStringLiteral("\\s*\\("));
  for (const Source& src : talomir::testing::programSources()) {
    if (!onlyIn.isEmpty() && src.path != onlyIn) continue;
    for (auto it = call.globalMatch(src.text); it.hasNext();) {
      const auto m = it.next();
      const QStringList args = arguments(src.text, m.capturedEnd() - 1);
      const QString name = index < args.size() ? literal(args[index]) : QString();
      if (!name.isEmpty()) out.push_back({name, src.path});
    }
  }
  return out;
}

}  // namespace

TEST(ProcedureNames, EveryNameTheCodeHandsToTheRegistryIsRegistered) {
  struct Site {
    const char* function;
    int index;
    const char* onlyIn;
  };
  const Site sites[] = {
      {"Procedures::call", 0, ""},       {"Procedures::start", 0, ""},
      {"Procedures::makeWindow", 0, ""}, {"Procedures::exists", 0, ""},
      {"setUpdateProcedure", 0, ""},     {"addCodeLookup", 1, ""},
      // The frame: menu items (their procedure), Iniciar/Llamar and the toolbar's own buttons.
      {"addItem", 4, "app/Principal.cpp"}, {"Iniciar", 0, "app/Principal.cpp"},
      {"Llamar", 0, "app/Principal.cpp"},
  };
  QSet<QString> checked;
  for (const Site& site : sites) {
    const auto uses = namesPassedTo(QString::fromLatin1(site.function), site.index, QString::fromLatin1(site.onlyIn));
    for (const Use& u : uses) {
      EXPECT_TRUE(Procedures::exists(u.name)) << u.where.toStdString() << ": " << site.function << "(\""
                                              << u.name.toStdString() << "\") names no registered procedure";
      checked << u.name;
    }
  }
  const Source* frame = nullptr;
  for (const Source& src : talomir::testing::programSources())
    if (src.path == u"app/Principal.cpp") frame = &src;
  ASSERT_NE(frame, nullptr);
  static const QRegularExpression toolbarRow(QStringLiteral(R"re(\{\s*\d+\s*,\s*"[^"]*"\s*,\s*"(\w+)"\s*,\s*(?:true|false)\s*,)re"));
  int toolbar = 0;
  for (auto it = toolbarRow.globalMatch(frame->text); it.hasNext(); ++toolbar) {
    const QString name = it.next().captured(1);
    EXPECT_TRUE(Procedures::exists(name)) << "toolbar button for \"" << name.toStdString() << "\"";
    checked << name;
  }
  EXPECT_GE(toolbar, 8) << "the toolbar table was not found";
  // The menus reach every subsystem; a scan that lost them would pass on nothing.
  for (const char* known : {"ExaminarArticulos", "ExaminarRemitosMovStock", "ExaminarTemas", "Respaldo", "WhatsNew",
                            "Relogin", "FormularioMarcas", "ExaminarConceptosMovStock"})
    EXPECT_TRUE(checked.contains(QString::fromLatin1(known))) << known << " was not among the names scanned";
}

// Tables of procedures (lookups of a form, a window's numbered buttons) pass their
// names through variables; every browse or form named in a literal is registered.
// A literal that is a procedure's name followed by a number keys that window's
// saved settings ("FormularioRemitoMovStock14").
TEST(ProcedureNames, EveryBrowseAndFormNamedInTheSourcesIsRegistered) {
  static const QRegularExpression named(QStringLiteral(R"re("((?:Examinar|Formulario)\w+)")re"));
  static const QRegularExpression numbered(QStringLiteral(R"re(^(\w*\D)\d+$)re"));
  int seen = 0;
  for (const Source& src : talomir::testing::programSources()) {
    for (auto it = named.globalMatch(src.text); it.hasNext(); ++seen) {
      const QString name = it.next().captured(1);
      const auto n = numbered.match(name);
      if (n.hasMatch() && Procedures::exists(n.captured(1))) continue;
      EXPECT_TRUE(Procedures::exists(name)) << src.path.toStdString() << ": \"" << name.toStdString() << "\"";
    }
  }
  EXPECT_GT(seen, 50);
}
