/*
 * Runs text expressions through compileExpression and checks the answers, values and error codes
 * that come back. Most tests go through holds or valueOf, which compile the text, evaluate it
 * against a resolver and record a failure if either step gives an error. The in-memory record
 * Fields stands in for a table row, and article fills it with one fixed product. Later tests call
 * the wildcard and Spanish folding functions directly, then press on size: long patterns, deep
 * nesting and long searches must end quickly with a definite answer.
 */
#include "platform/tables/Expression.h"

#include <gtest/gtest.h>

#include <random>

#include <QHash>

using namespace talomir;

namespace {

// A record of a few fields, names without regard to case.
class Fields : public NameResolver {
 public:
  // The key is stored in upper case and value() folds its argument the same way, so both sides
  // must change together. Setting a name again replaces its value, and returning the record lets
  // calls be chained.
  Fields& set(const QString& name, Value v) {
    values_.insert(name.toUpper(), std::move(v));
    return *this;
  }
  // An absent name gives nullopt rather than an empty Value. The 801 tests depend on that
  // difference, since an empty value would look like a field that exists.
  std::optional<Value> value(QStringView name) const override {
    auto it = values_.constFind(name.toString().toUpper());
    if (it == values_.constEnd()) return std::nullopt;
    return *it;
  }

 private:
  QHash<QString, Value> values_;
};

// Only the description and code vary; the other fields are fixed because the expected results are
// worked out from them. ART:Inactivo is 0 while CMS:Inactivo is 1, so a lookup that dropped the
// prefix would give a wrong answer.
Fields article(const QString& description, qint64 code = 7) {
  Fields f;
  f.set("ART:Descripcion", Value::text(description))
      .set("ART:Cod_Articulo", Value::integer(code))
      .set("ART:TipoArticulo", Value::text("P"))
      .set("ART:Inactivo", Value::integer(0))
      .set("ART:PrecioVenta", Value::decimal(*Decimal::parse(u"12.500")))
      .set("ART:Temp_CantCajas", Value::decimal(*Decimal::parse(u"0.00")))
      .set("ART:LlevaStock", Value::integer(1))
      .set("SoloLlevaStock", Value::integer(1))
      .set("CMS:Inactivo", Value::integer(1));
  return f;
}

// Both steps are checked with EXPECT, so an expression that fails to compile or evaluate fails the
// test even where the caller expects false. The early return is needed because p.expr is null
// after a failed compile.
bool holds(const QString& text, const NameResolver& r) {
  ParseResult p = compileExpression(text);
  EXPECT_TRUE(p.ok()) << text.toStdString() << " -> " << p.errorCode;
  if (!p.ok()) return false;
  EvalResult e = p.expr->evaluate(r);
  EXPECT_TRUE(e.ok()) << text.toStdString() << " -> " << e.errorCode;
  return e.ok() && e.value->isTrue();
}

// Like holds, but hands back the value itself so that its kind and text can be compared. After a
// failure it returns a default Value and the test goes on.
Value valueOf(const QString& text, const NameResolver& r) {
  ParseResult p = compileExpression(text);
  EXPECT_TRUE(p.ok()) << text.toStdString();
  if (!p.ok()) return {};
  EvalResult e = p.expr->evaluate(r);
  EXPECT_TRUE(e.ok()) << text.toStdString();
  return e.value.value_or(Value());
}

}  // namespace

TEST(Expression, FiltersAndConditionsOfTheWindows) {
  const Fields a = article("Tornillo 3/8");
  // Each row is evaluated against the same record. With a price of 12.500 and code 7, "price - 0.5
  // = code + 5" compares 12 with 12 and holds. Without parentheses, "1 = 1 OR 1 = 0 AND 1 = 0"
  // groups the AND first and is true; with the OR in parentheses it is false. INSTRING standing
  // alone counts as true when it finds something, because any result but zero is true.
  const struct {
    const char* text;
    bool expected;
  } cases[] = {
      {"CMS:Inactivo = 0", false},
      {"ART:Inactivo = 0", true},
      {"art:inactivo=0", true},
      {"ART:TipoArticulo = 'P'", true},
      {"ART:TipoArticulo = 'P' OR ART:TipoArticulo = 'R'", true},
      {"ART:TipoArticulo = 'E' OR ART:TipoArticulo = 'T'", false},
      {"ART:Temp_CantCajas <> 0 AND (SoloLlevaStock = 0 OR ART:LlevaStock = 1)", false},
      {"(SoloLlevaStock = 0 OR ART:LlevaStock = 1)", true},
      {"ART:Cod_Articulo = 7", true},
      {"ART:Cod_Articulo ~= 7", false},
      {"ART:Cod_Articulo >= 7 AND ART:Cod_Articulo <= 7", true},
      {"ART:Cod_Articulo < 7 OR ART:Cod_Articulo > 7", false},
      {"ART:PrecioVenta = 12.5", true},
      {"ART:PrecioVenta > 12.4999", true},
      {"ART:PrecioVenta * 2 = 25", true},
      {"ART:PrecioVenta - 0.5 = ART:Cod_Articulo + 5", true},
      // Precedence: NOT below comparisons, AND above OR.
      {"NOT ART:Inactivo = 1", true},
      {"~ART:Inactivo", true},
      {"1 = 1 OR 1 = 0 AND 1 = 0", true},
      {"(1 = 1 OR 1 = 0) AND 1 = 0", false},
      {"NOT 1 = 1 OR 1 = 1", true},
      {"1 XOR 1", false},
      // Texts: trailing blanks ignored, case counts unless folded.
      {"ART:Descripcion = 'Tornillo 3/8   '", true},
      {"ART:Descripcion = 'TORNILLO 3/8'", false},
      {"UPPER(ART:Descripcion) = 'TORNILLO 3/8'", true},
      {"INSTRING('TORN', UPPER(ART:Descripcion), 1, 1) = 1", true},
      {"INSTRING('3/8', ART:Descripcion, 1, 1)", true},
      {"INSTRING('x', ART:Descripcion, 1, 1)", false},
      {"SUB(ART:Descripcion, 1, 4) = 'Torn'", true},
      {"SUB(ART:Descripcion, -3, 3) = '3/8'", true},
      {"CLIP(ART:Descripcion) & '!' = 'Tornillo 3/8!'", true},
      {"LEN(CLIP('ab  ')) = 2", true},
      {"LEFT('  ab') = 'ab'", true},
      {"'abc' < 'abd'", true},
      {"'Nube' < 'Ñandú'", true},
      {"'Zorro' < 'Ñandú'", false},
      {"'Azul' < 'Árbol'", true},  // the runtime's letter order: A before Á before a
      {"'Árbol' < 'azul'", true},
      {"'It''s' = 'It' & '''s'", true},
  };
  // The texts hold letters outside ASCII, so they are decoded as UTF-8 explicitly. The expression
  // is added to the message because one loop serves the whole table.
  for (const auto& c : cases) EXPECT_EQ(holds(QString::fromUtf8(c.text), a), c.expected) << c.text;
}

TEST(Expression, SearchCriteriaMatchAnywhereOrAtTheStart) {
  // The criteria the search dialog builds: mode 17 is wildcards without regard to case.
  const struct {
    const char* criterion;
    const char* value;
    bool expected;
  } cases[] = {
      {"MATCH(ART:Descripcion,'*torn*',17)", "TORNILLO", true},
      {"MATCH(ART:Descripcion,'*torn*',17)", "Destornillador", true},
      {"MATCH(ART:Descripcion,'*torn*',17)", "Martillo", false},
      {"MATCH(ART:Descripcion,'torn*',17)", "TORNILLO", true},
      {"MATCH(ART:Descripcion,'torn*',17)", "Destornillador", false},
      {"MATCH(ART:Descripcion,'Co??uter',17)", "computer", true},
      {"MATCH(ART:Descripcion,'Co??uter',17)", "compuuter", false},
      {"MATCH(ART:Descripcion,'*O''Neil*',17)", "Sr. O'Neil y Cía", true},
      {"MATCH(ART:Descripcion,'*O''Neil*',17)", "Sr. ONeil", false},
      {"MATCH(ART:Descripcion,'*50%*',17)", "Descuento 50% off", true},
      {"MATCH(ART:Descripcion,'*50%*',17)", "Descuento 500 off", false},
      {"MATCH(ART:Descripcion,'*[1]*',17)", "Nota [1] al pie", true},
      {"MATCH(ART:Descripcion,'*[1]*',17)", "Nota 1 al pie", false},
      {"MATCH(ART:Descripcion,'*.*',17)", "sin punto", false},
      // A blank-padded field matches a pattern without trailing '*'.
      {"MATCH(ART:Descripcion,'tornillo',17)", "Tornillo      ", true},
      // Spanish folding: accents of vowels drop, ñ stays apart from n.
      {"MATCH(ART:Descripcion,'*area*',17)", "ÁREA DE CARGA", true},
      {"MATCH(ART:Descripcion,'*camion*',17)", "Camión", true},
      {"MATCH(ART:Descripcion,'*PINGUINO*',17)", "pingüino", true},
      {"MATCH(ART:Descripcion,'*año*',17)", "AÑO NUEVO", true},
      {"MATCH(ART:Descripcion,'*ano*',17)", "AÑO NUEVO", false},
      // Without the case flag the case counts.
      {"MATCH(ART:Descripcion,'torn*')", "TORNILLO", false},
      {"MATCH(ART:Descripcion,'TORN*')", "TORNILLO", true},
  };
  for (const auto& c : cases) {
    // The value under test becomes the description of a new record, so no case sees the text of
    // the one before.
    Fields a = article(QString::fromUtf8(c.value));
    EXPECT_EQ(holds(QString::fromUtf8(c.criterion), a), c.expected) << c.criterion << " / " << c.value;
  }
}

// MATCH on a number works on its written form, so a pattern without stars has to equal all the
// digits: '12' refuses both 112 and 120.
TEST(Expression, NumbersAreMatchedAsTheirText) {
  // Numeric columns: "12" finds only 12, "1*" every value beginning with 1.
  for (qint64 code : {12, 112, 1, 120}) {
    Fields a = article("x", code);
    EXPECT_EQ(holds("MATCH(ART:Cod_Articulo,'12',17)", a), code == 12) << code;
    EXPECT_TRUE(holds("MATCH(ART:Cod_Articulo,'1*',17)", a)) << code;
  }
  // The price is stored as 12.500 yet matches '12.5', so trailing zeros are not part of the text
  // that MATCH sees.
  EXPECT_TRUE(holds("MATCH(ART:PrecioVenta,'12.5',17)", article("x")));
}

// Integer arithmetic must stay integer here, and a decimal operand makes the result decimal. The
// record gives code 7 and price 12.500, hence 8, -7 and 13.5.
TEST(Expression, ValuesKeepTheirKind) {
  const Fields a = article("Tornillo");
  EXPECT_EQ(valueOf("ART:Cod_Articulo + 1", a), Value::integer(8));
  EXPECT_EQ(valueOf("ART:PrecioVenta + 1", a).toText(), "13.5");
  // Decimal arithmetic gives exactly 0.3, which binary floating point would miss.
  EXPECT_EQ(valueOf("0.1 + 0.2", a).toDecimal(), *Decimal::parse(u"0.3"));
  EXPECT_EQ(valueOf("-ART:Cod_Articulo", a), Value::integer(-7));
  EXPECT_EQ(valueOf("UPPER('camión ñandú')", a), Value::text(QString::fromUtf8("CAMIÓN ÑANDÚ")));
  // The left operand is the largest signed 64-bit integer. The sum must come out exact instead of
  // wrapping round to a negative number.
  EXPECT_EQ(valueOf("9223372036854775807 + 1", a).toText(), "9223372036854775808");
}

// The table mixes empty and blank text, missing operands, unbalanced parentheses, an open string,
// wrong argument counts and an unknown function. They share one code and one message, and an
// unknown function counts as bad syntax (800), not as an unknown variable (801).
TEST(Expression, MalformedExpressionsGive800) {
  for (const char* text :
       {"", "   ", "ART:Inactivo =", "= 0", "(ART:Inactivo = 0", "ART:Inactivo = 0)",
        "'abc", "ART:Inactivo = 0 AND", "AND", "1 2", "UPPER(", "UPPER()", "UPPER('a','b')",
        "SUB('a',1)", "NOSUCHFUNCTION(1)", "ART:Inactivo # 0", "MATCH(ART:Descripcion,'x',17"}) {
    ParseResult p = compileExpression(QString::fromUtf8(text));
    EXPECT_FALSE(p.ok()) << text;
    EXPECT_EQ(p.errorCode, 800) << text;
    EXPECT_EQ(p.errorText, QString::fromUtf8("La expresión no es sintácticamente correcta"));
    // A failed compile hands back no expression, so callers must check ok() before using expr.
    EXPECT_EQ(p.expr, nullptr);
  }
}

TEST(Expression, UnknownNamesGive801) {
  // The record lacks ART:NoExiste, which is the name both halves of this test look for.
  const Fields a = article("x");
  // Checked at compile time when a resolver is given ...
  ParseResult p = compileExpression(u"ART:NoExiste = 0 OR ART:Inactivo = 0", &a);
  // One unknown name is enough to refuse the whole expression, although the other side of the OR
  // is valid and true for this record.
  EXPECT_EQ(p.errorCode, 801);
  EXPECT_EQ(p.errorText, QString::fromUtf8("No se encontró la variable"));
  EXPECT_TRUE(compileExpression(u"art:INACTIVO = 0", &a).ok());

  // ... and at evaluation otherwise; as a condition it is false.
  ParseResult late = compileExpression(u"ART:NoExiste = 0");
  ASSERT_TRUE(late.ok());
  // names() gives the name as it was written in the expression, not folded to upper case.
  EXPECT_EQ(late.expr->names(), QStringList{"ART:NoExiste"});
  EvalResult e = late.expr->evaluate(a);
  EXPECT_EQ(e.errorCode, 801);
  EXPECT_FALSE(e.value.has_value());
  // evaluate() reports the error code, while test() reduces the same failure to false. A caller
  // that needs to tell "no match" from "could not be evaluated" must use evaluate().
  EXPECT_FALSE(late.expr->test(a));
}

TEST(Expression, CompiledOnceEvaluatedPerRow) {
  // Compiling without a resolver binds the expression to no record, so the same p.expr can be
  // tested against a different row on each pass below.
  ParseResult p = compileExpression(u"MATCH(ART:Descripcion,'*torn*',17) AND ART:Inactivo = 0");
  ASSERT_TRUE(p.ok());
  int found = 0;
  for (const char* d : {"Tornillo", "Tuerca", "Destornillador", "Arandela"}) {
    Fields row = article(QString::fromUtf8(d));
    found += p.expr->test(row) ? 1 : 0;
  }
  // "Tornillo" and "Destornillador" contain "torn"; "Tuerca" and "Arandela" do not. All four rows
  // have ART:Inactivo = 0, so the second condition removes none.
  EXPECT_EQ(found, 2);

  // A resolver over a callback.
  FunctionResolver fn([](QStringView name) -> std::optional<Value> {
    // The comparison ignores case because the expression below spells the name in two ways and
    // both must reach 35.5.
    if (name.compare(u"PorcUtil", Qt::CaseInsensitive) == 0) return Value::decimal(*Decimal::parse(u"35.5"));
    return std::nullopt;
  });
  EXPECT_TRUE(holds("PorcUtil > 35 AND PORCUTIL < 36", fn));
}

// The two conversions differ: foldSpanishUpper drops accents for matching but keeps Ñ and Ç, while
// upperEsText only changes case and leaves the accents for display. The wildcard checks then show
// that 'Ñ' and 'N' stay different, and that '*' accepts empty text where '?' needs a character.
TEST(Expression, SpanishFolding) {
  EXPECT_EQ(foldSpanishUpper(u"áéíóú ÁÉÍÓÚ àü ñÑ ç"), QString::fromUtf8("AEIOU AEIOU AU ÑÑ Ç"));
  EXPECT_EQ(upperEsText(u"ñandú área"), QString::fromUtf8("ÑANDÚ ÁREA"));
  EXPECT_TRUE(wildcardMatch(u"Ñandú", u"ÑAND?", true));
  EXPECT_FALSE(wildcardMatch(u"Ñandú", u"NAND?", true));
  EXPECT_FALSE(wildcardMatch(u"abc", u"ABC", false));
  EXPECT_TRUE(wildcardMatch(u"", u"*", true));
  EXPECT_FALSE(wildcardMatch(u"", u"?", true));
  EXPECT_TRUE(wildcardMatch(u"aXbXc", u"a*b*c", false));
  EXPECT_FALSE(wildcardMatch(u"aXbXd", u"a*b*c", false));
}

namespace {
// The plain definition, exponential at worst: for short texts only.
bool matchesByDefinition(QStringView t, QStringView p) {
  // An exhausted pattern matches only exhausted text. This comes first because the lines below
  // read p[0].
  if (p.isEmpty()) return t.isEmpty();
  // A star either stands for nothing and is skipped, or takes one character and stays in place to
  // take more. These two branches per star are what makes the cost grow so fast.
  if (p[0] == u'*') return matchesByDefinition(t, p.mid(1)) || (!t.isEmpty() && matchesByDefinition(t.mid(1), p));
  return !t.isEmpty() && (p[0] == u'?' || p[0] == t[0]) && matchesByDefinition(t.mid(1), p.mid(1));
}
}  // namespace

// Every pattern of stars and marks matches as the definition says, and a long
// hostile text and pattern are answered at once rather than after n·m steps.
TEST(Expression, WildcardsMatchAsDefinedAndStayLinear) {
  // The seed is fixed so that a failing pair turns up again on the next run.
  std::mt19937 random(16);
  const QString letters = QStringLiteral("ab?*");
  // Draws a string of 0 to n characters from the first `kinds` letters. With 2 it uses only 'a'
  // and 'b', as a text needs; with 4 it also uses '?' and '*', as a pattern needs.
  auto draw = [&](int n, int kinds) {
    QString s;
    for (int i = std::uniform_int_distribution<int>(0, n)(random); i > 0; --i)
      s += letters[std::uniform_int_distribution<int>(0, kinds - 1)(random)];
    return s;
  };
  for (int i = 0; i < 20000; ++i) {
    // Short lengths keep the recursive definition affordable over 20000 rounds, and an alphabet of
    // two letters makes matches and near matches frequent.
    const QString text = draw(9, 2), pattern = draw(7, 4);
    ASSERT_EQ(wildcardMatch(text, pattern, false), matchesByDefinition(text, pattern))
        << text.toStdString() << " ~ " << pattern.toStdString();
  }
  // Runs longer than a machine word, with marks, where a frequent letter keeps a mask.
  const QString word = QString("ab").repeated(50) + "c" + QString("a").repeated(80);
  // Index 7 is a 'b', which the '?' accepts. replace() changes the string it is called on, so each
  // pattern starts from a copy of word.
  EXPECT_TRUE(wildcardMatch("x" + word + "y", "x*" + QString(word).replace(7, 1, u'?') + "*y", false));
  EXPECT_FALSE(wildcardMatch("x" + word + "y", "x*" + QString(word).replace(100, 1, u'd') + "*y", false));
  // Here the '?' still fits, but the pattern has an 'a' where the text has its only 'c'. The word
  // fills all the room between 'x' and 'y', so no shift can help.
  EXPECT_FALSE(wildcardMatch("x" + word + "y", "x*" + QString(word).replace(7, 1, u'?').replace(100, 1, u'a') + "*y", false));

  const QString many(300000, u'a');
  // The text has no 'b', so the answer is false, but a matcher that retried each start would
  // compare 30000 characters at nearly every position first.
  EXPECT_FALSE(wildcardMatch(many, "*" + QString(30000, u'a') + "b*", false));
  EXPECT_FALSE(wildcardMatch(many, QString("*a").repeated(30000) + "*b", false));
  // The pattern needs 40000 characters in a row, which the 300000 available cover easily.
  EXPECT_TRUE(wildcardMatch(many, "*" + QString("a?").repeated(20000) + "*", true));
}

// Nesting and chains long enough to exhaust the stack when parsed, evaluated or
// freed are refused with 800; moderate ones still work.
TEST(Expression, DepthIsBoundedWith800) {
  // Each text reaches depth by another route: parentheses, two prefix operators, a long chain of
  // additions and nested calls. The chain matters although it has no brackets, because a tree
  // built from it can be as deep as it is long.
  const QString tooDeep[] = {QString(10000, u'(') + "1" + QString(10000, u')'),
                             QString("NOT ").repeated(100000) + "1",
                             QString("-").repeated(100000) + "1",
                             "1" + QString("+1").repeated(100000),
                             QString("UPPER(").repeated(5000) + "'a'" + QString(5000, u')')};
  for (const QString& text : tooDeep) {
    ParseResult p = compileExpression(text);
    EXPECT_EQ(p.errorCode, 800) << text.left(20).toStdString();
    EXPECT_EQ(p.expr, nullptr);
  }
  Fields none;
  // 100 nested parentheses around 2 and then 500 additions of 1 give 502, so the limit must lie
  // above these sizes. The record is empty because only literals are used.
  EXPECT_EQ(valueOf(QString(100, u'(') + "2" + QString(100, u')') + QString("+1").repeated(500), none).toText(), "502");
  // An even number of NOTs cancels out, leaving the truth of 1.
  EXPECT_TRUE(holds(QString("NOT ").repeated(100) + "1", none));
}

// INSTRING(search, text, step, start): found at a step boundary, any step (even
// one near the integer limit) and in one pass over long texts.
TEST(Expression, InstringIsLinearAndOverflowFree) {
  Fields f;
  f.set("T", Value::text("abcabcabc"));
  // The result counts steps from the beginning of the text, not characters and not from the start
  // argument. Searching 'abc' with step 3 from 4 finds it at position 4, which is (4 - 1) / 3 + 1
  // = 2. With a step near the integer limit only position 1 is tried, so 'a' is found and 'b' is
  // not.
  const struct Case { const char* expr; qint64 found; } cases[] = {
      {"INSTRING('c', T)", 3},
      {"INSTRING('bc', T, 3)", 0},            // at 2, 5, 8: no step boundary from 1
      {"INSTRING('bc', T, 3, 2)", 1},         // (2 - 1) / 3 + 1
      {"INSTRING('ca', T, 3, 3)", 1},
      {"INSTRING('abc', T, 3, 4)", 2},
      {"INSTRING('a', T, 9223372036854775807)", 1},
      {"INSTRING('b', T, 9223372036854775807)", 0},
      {"INSTRING('b', T, 1, 9223372036854775807)", 0},
      {"INSTRING('b', T, 99999999999999999999999)", 0},
      {"INSTRING('', T)", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(valueOf(QString::fromUtf8(c.expr), f).toText(), QString::number(c.found)) << c.expr;

  // Quadratic search would take minutes here.
  Fields big;
  big.set("T", Value::text(QString(400000, u'a') + "b"));
  big.set("W", Value::text(QString(200000, u'a') + "b"));
  // T has 400001 characters and W has 200001, both ending in their only 'b'. W therefore fits only
  // at 400001 - 200001 + 1 = 200001.
  EXPECT_EQ(valueOf("INSTRING(W, T)", big).toText(), "200001");
}
