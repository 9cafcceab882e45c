#pragma once

// One registry of the symbols the screens name ("creditcard",
// "bubble.left.and.bubble.right", ...), drawn with glyphs of the Material
// Design Icons font. When the font is missing, or a name is unknown, a quiet
// stand-in shape is drawn instead, so nothing ever fails.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

class QPainter;

namespace Ui::Icons {

struct Entry {
    const char *symbol;   // the screens' symbol name
    const char *mdiName;  // the icon font's name for the glyph
    char32_t codepoint;   // the glyph's code point in the icon font
};

// Loads the icon font (once); true when its glyphs can be drawn.
bool available();
QString fontFamily();
// An icon font at a pixel size (only meaningful when available()).
QFont font(double pixelSize);

std::optional<Entry> entry(const QString &symbol);
QStringList knownSymbols();
// The glyph text of a symbol; empty when unknown.
QString glyph(const QString &symbol);

// Draws the symbol centred in `rect`, as large as the rect's smaller side.
void paint(QPainter &painter, const QRectF &rect, const QString &symbol, const QColor &color);
QPixmap pixmap(const QString &symbol, const QColor &color, int size, qreal devicePixelRatio = 1.0);
// Normal and disabled forms in the given colour. The same symbol, colour and
// size give the same icon, made once: the pixmaps an icon hands out are
// kept in Qt's pixmap cache under the icon's own pixmaps, so an icon made
// anew for each button would fill that cache with copies.
QIcon icon(const QString &symbol, const QColor &color, int size = 18);

} // namespace Ui::Icons
