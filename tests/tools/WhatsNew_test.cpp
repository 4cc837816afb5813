/*
 * Table test of CargaHistorial, which turns lines of text into rows with a style number. The style
 * starts at 0, changes when a line opens with a marker and carries over to lines without one. Text
 * beyond 80 characters wraps into indented rows, except headings, which stay whole up to 255. Each
 * case pairs input lines with the exact rows expected.
 */
#include <gtest/gtest.h>

#include "tools/WhatsNew.h"

using namespace talomir;

namespace {

QString blanks(int n) { return QString(n, u' '); }
QString word(int n, QChar c = u'a') { return QString(n, c); }

// One style number covers all rows cut from a line, so wrapped rows repeat it.
struct Case {
  const char* name;
  QStringList lines;
  QList<FilaHistorial> rows;
};

}  // namespace

TEST(Historial, MarkersStylesAndWrapping) {
  // The first row takes 74 characters, up to the blank before the b's. Of the 94 left, 71 fit in
  // the middle row and the 22 d's form the last.
  const QString item170 = QStringLiteral("  + ") + word(70) + u' ' + word(40, u'b') + u' ' + word(30, u'c') + u' ' + word(22, u'd');
  const Case cases[] = {
      {"lines before any marker are plain",
       {"texto", "!Titulo", "sigue"},
       {{"texto", 0}, {"!Titulo", 1}, {"sigue", 1}}},
      {"each marker its style; the marker stays in the text",
       {"  ! a", "  + b", "  * c", "  - d", "  % e"},
       {{"  ! a", 2}, {"  + b", 3}, {"  * c", 4}, {"  - d", 5}, {"  % e", 6}}},
      {"an '=' line keeps the colour of the line before it",
       {"  * item", "    = detalle", "  - otro", "    = mas"},
       {{"  * item", 4}, {"    = detalle", 4}, {"  - otro", 5}, {"    = mas", 5}}},
      {"exactly 80 characters, trailing blanks not counted, is one row",
       {word(80) + blanks(5)},
       {{word(80) + blanks(5), 0}}},
      {"a heading longer than 80 is one row, cut at 255",
       {u'!' + word(300)},
       {{u'!' + word(254), 1}}},
      {"an empty line is an empty row in the current style",
       {"  + a", ""},
       {{"  + a", 3}, {"", 3}}},
      {"no blank within the width: cut after column 80, the load ends",
       {"-" + word(200) + u' ' + word(3, u'z')},
       {{"-" + word(79), 5}, {blanks(4) + word(80), 5}, {blanks(7) + word(41) + u' ' + word(3, u'z'), 5}}},
      {"a blank only in column 1 gives an empty first row",
       {u' ' + word(90)},
       {{"", 0}, {word(80), 0}, {blanks(3) + word(10), 0}}},
      {"three rows: first part, middle indented, last indented by 3 more",
       {item170},
       {{QStringLiteral("  + ") + word(70), 3},
        {blanks(4) + word(40, u'b') + u' ' + word(30, u'c'), 3},
        {blanks(7) + word(22, u'd'), 3}}},
      {"an '=' line indents its wrapped rows by 6",
       {"  * x", "    = " + word(78) + u' ' + word(5)},
       {{"  * x", 4}, {"    =", 4}, {blanks(6) + word(78), 4}, {blanks(9) + word(5), 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QList<FilaHistorial> got = CargaHistorial(c.lines);
    // Stops here on a size mismatch, since the loop indexes both lists by the same i.
    ASSERT_EQ(got.size(), c.rows.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].text.toStdString(), c.rows[i].text.toStdString()) << "row " << i;
      EXPECT_EQ(got[i].style, c.rows[i].style) << "row " << i;
    }
  }
}
