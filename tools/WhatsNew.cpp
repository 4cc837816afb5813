/*
 * Shows a change history text file as a list of styled, wrapped rows. Setup finds the file through
 * archivoHistorial, decodes it, splits it into lines and passes them to CargaHistorial, which
 * returns plain rows with a style number. Setup then turns each row into a list item, using that
 * number as an index into kEstilos. An unreadable file ends Setup before the base class is
 * reached.
 */
#include "tools/WhatsNew.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QStringDecoder>
#include <QVBoxLayout>

#include "ui/Procedures.h"
#include "data/Globals.h"
#include "platform/runtime/Message.h"
#include "platform/store/Store.h"

namespace talomir {

namespace {

constexpr int kAncho = 80;        // wrap width
constexpr int kLinea = 1024;      // a line of the file holds at most this
constexpr int kFila = 255;        // a row of the list

QString& carpetaInstalado() {
  static QString f;
  return f;
}

// Strips only trailing blanks; trimmed() would also drop the leading indent that belongs to the
// text.
QString sinBlancosFinales(const QString& s) {
  qsizetype n = s.size();
  while (n > 0 && s[n - 1] == u' ') --n;
  return s.left(n);
}

struct Estilo {
  int weight;
  QColor color;
};
// Indexed by FilaHistorial::style, so the order must match the numbers CargaHistorial assigns, 0
// to 6.
const Estilo kEstilos[] = {{400, QColor()},           {700, QColor(0, 0, 0)},     {400, QColor(255, 0, 0)},
                           {400, QColor(0, 0, 255)},  {400, QColor(0, 128, 0)},   {400, QColor(255, 128, 0)},
                           {400, QColor(128, 0, 0)}};

}  // namespace

QList<FilaHistorial> CargaHistorial(const QStringList& lines) {
  QList<FilaHistorial> rows;
  // Both carry over from line to line: an unmarked line takes the style and indent of the marked
  // one before it. After a heading, unmarked lines are therefore added unwrapped too.
  int style = 0, indent = 0;
  auto add = [&](const QString& text) { rows.append({text.left(kFila), style}); };
  for (const QString& raw : lines) {
    QString line = raw.left(kLinea);
    const QString trimmed = line.trimmed();
    const QChar first = trimmed.isEmpty() ? QChar() : trimmed[0];
    if (line.startsWith(u'!')) {
      style = 1;
    } else if (first == u'!') {
      style = 2, indent = 4;
    } else if (first == u'+') {
      style = 3, indent = 4;
    } else if (first == u'*') {
      style = 4, indent = 4;
    } else if (first == u'-') {
      style = 5, indent = 4;
    } else if (first == u'=') {
      // Only the indent changes here; the colour stays that of the item above.
      indent = 6;
    } else if (first == u'%') {
      style = 6, indent = 4;
    }
    if (style == 1) {
      add(line);  // a heading is never wrapped
      continue;
    }
    bool continuation = false;
    for (;;) {
      const QString rest = sinBlancosFinales(line);
      // Indents are added after the width is measured. A 100-character line with its last usable
      // blank at index 79 gives a first row of 79 characters, drops that blank and goes on from
      // index 80. The final piece is indented by indent + 3, pieces between first and final by
      // indent alone.
      if (rest.size() <= kAncho) {
        add(continuation ? QString(indent + 3, u' ') + rest : line);
        break;
      }
      // The last blank within the width splits the line; none: cut at the width.
      qsizetype p = rest.lastIndexOf(u' ', kAncho - 1);
      QString part, remainder;
      if (p >= 0) {
        part = rest.left(p);
        remainder = rest.mid(p + 1);
      } else {
        part = rest.left(kAncho);
        remainder = rest.mid(kAncho);
      }
      add(continuation ? QString(indent, u' ') + sinBlancosFinales(part) : part);
      line = remainder;
      continuation = true;
    }
  }
  return rows;
}

void setCarpetaHistorialInstalado(const QString& folder) { carpetaInstalado() = folder; }

QString archivoHistorial() {
  const QString propio = QDir(store::dataFolder()).filePath(QStringLiteral("Historial.txt"));
  if (QFileInfo::exists(propio)) return propio;
  const QString carpeta =
      carpetaInstalado().isEmpty() ? QCoreApplication::applicationDirPath() : carpetaInstalado();
  const QString instalado = QDir(carpeta).filePath(QStringLiteral("Historial.txt"));
  // With neither file present the data folder's path is returned, and Setup reports the failed
  // open.
  return QFileInfo::exists(instalado) ? instalado : propio;
}

WhatsNewWindow::WhatsNewWindow(Thread&, QWidget* parent) : ToolWindow(parent) {
  setObjectName(QStringLiteral("WhatsNew"));
  setWindowTitle(QStringLiteral("Historial de Modificaciones"));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("LIST"));
  QFont mono(QStringLiteral("Arial Monospaced 02"));
  mono.setStyleHint(QFont::Monospace);
  mono.setFixedPitch(true);
  mono.setPointSize(10);
  list_->setFont(mono);
  list_->setStyleSheet(QStringLiteral("QListWidget { background: rgb(255,255,234); }"
                                      "QListWidget::item:selected { color: black; background: rgb(193,215,200); }"));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(list_);
  resize(720, 480);
}

WindowResult WhatsNewWindow::Setup() {
  // Read once, read-only, before the window opens; nothing is ever written.
  QFile file(archivoHistorial());
  if (!file.open(QIODevice::ReadOnly)) {
    Message(file.errorString(), {}, {}, Button::Ok);
    return WindowResult::Handled;
  }
  const QByteArray bytes = file.readAll();
  file.close();
  // UTF-8 is tried first because text in another encoding usually breaks its rules; on an error
  // the same bytes are decoded again as Windows-1252.
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8(bytes);
  if (utf8.hasError()) text = QStringDecoder("Windows-1252")(bytes);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QStringList lines = text.split(u'\n');
  // A final line break leaves an empty last element ("a\nb\n" splits into "a", "b" and ""), which
  // would show as a blank row.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  for (const FilaHistorial& r : CargaHistorial(lines)) {
    auto* item = new QListWidgetItem(r.text, list_);
    item->setData(Qt::UserRole, r.style);
    const Estilo& e = kEstilos[r.style];
    // Style 0 gets no font or colour of its own, so it follows the list.
    if (r.style != 0) {
      QFont f = list_->font();
      f.setWeight(QFont::Weight(e.weight));
      item->setFont(f);
      item->setForeground(e.color);
    }
  }
  if (WindowResult r = ToolWindow::Setup(); r != WindowResult::Ok) return r;
  FIRSTFIELD = list_;
  return WindowResult::Ok;
}

namespace {
const ProcedureRegistration reg(QStringLiteral("WhatsNew"),
                                WindowFactory([](Thread& t) -> QWidget* { return new WhatsNewWindow(t); }));
}  // namespace

}  // namespace talomir
