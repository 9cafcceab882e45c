/*
 * Turns symbol names into glyphs of an icon font and draws them as painter output, pixmaps or
 * icons. A fixed array maps each name to a code point; a hash built from it on first use answers
 * the lookups. The font is loaded once, on the first request after the application object exists,
 * and paint() falls back to an outlined shape when either the glyph or the font is missing.
 * pixmap() draws through paint(), and icon() builds on pixmap() and keeps its results in a map
 * that is emptied when the application ends.
 */
#include "ui/IconRegistry.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

namespace Ui::Icons {

namespace {

// Glyphs of Material Design Icons 1.6.50 (Debian's fonts-materialdesignicons-webfont).
constexpr Entry kEntries[] = {
    {"waveform.path.ecg", "pulse", 0xF430},
    {"bubble.left.and.bubble.right", "forum", 0xF28C},
    {"dot.radiowaves.left.and.right", "access-point", 0xF002},
    {"person.crop.circle.badge.checkmark", "account-check", 0xF008},
    {"text.bubble", "comment-text-outline", 0xF189},
    {"text.bubble.fill", "comment-text", 0xF188},
    {"chart.line.uptrend.xyaxis", "chart-line", 0xF12A},
    {"briefcase", "briefcase", 0xF0D6},
    {"briefcase.fill", "briefcase", 0xF0D6},
    {"creditcard", "credit-card", 0xF19B},
    {"creditcard.fill", "credit-card", 0xF19B},
    {"creditcard.and.123", "credit-card-multiple", 0xF19C},
    {"creditcard.trianglebadge.exclamationmark", "credit-card-off", 0xF5E4},
    {"graduationcap", "school", 0xF474},
    {"graduationcap.fill", "school", 0xF474},
    {"doc.text", "file-document", 0xF219},
    {"doc.text.fill", "file-document", 0xF219},
    {"doc.fill", "file", 0xF214},
    {"doc.on.doc", "content-copy", 0xF18F},
    {"doc.richtext", "file-document-box", 0xF21A},
    {"doc.text.magnifyingglass", "file-find", 0xF21E},
    {"books.vertical", "book-multiple", 0xF0BB},
    {"person.2", "account-multiple", 0xF00E},
    {"person.2.slash", "account-multiple-minus", 0xF5D3},
    {"chart.bar.xaxis", "chart-bar", 0xF128},
    {"chart.bar.doc.horizontal", "file-chart", 0xF215},
    {"gearshape.2", "settings", 0xF493},
    {"gearshape.2.fill", "settings", 0xF493},
    {"square.grid.3x3", "apps", 0xF03B},
    {"ellipsis.circle", "dots-horizontal", 0xF1D8},
    {"ellipsis", "dots-horizontal", 0xF1D8},
    {"magnifyingglass", "magnify", 0xF349},
    {"xmark", "close", 0xF156},
    {"xmark.circle.fill", "close-circle", 0xF159},
    {"xmark.octagon", "close-octagon-outline", 0xF15D},
    {"xmark.octagon.fill", "close-octagon", 0xF15C},
    {"arrow.clockwise", "refresh", 0xF450},
    {"arrow.triangle.2.circlepath", "sync", 0xF4E6},
    {"arrow.triangle.branch", "source-branch", 0xF62C},
    {"arrow.left", "arrow-left", 0xF04D},
    {"arrow.left.and.right", "swap-horizontal", 0xF4E1},
    {"arrow.up.right", "arrow-top-right", 0xF05C},
    {"arrow.up.right.square", "open-in-new", 0xF3CC},
    {"arrow.down.doc", "file-import", 0xF220},
    {"arrow.down.left", "arrow-bottom-left", 0xF042},
    {"arrow.down.right", "arrow-bottom-right", 0xF043},
    {"arrow.up.arrow.down", "swap-vertical", 0xF4E2},
    {"arrow.uturn.left", "undo", 0xF54C},
    {"arrow.uturn.left.circle", "undo-variant", 0xF54D},
    {"arrow.right.circle", "arrow-right-bold-circle-outline", 0xF057},
    {"arrowshape.turn.up.left.fill", "reply", 0xF45A},
    {"chevron.left", "chevron-left", 0xF141},
    {"chevron.right", "chevron-right", 0xF142},
    {"chevron.up", "chevron-up", 0xF143},
    {"chevron.down", "chevron-down", 0xF140},
    {"chevron.left.2", "chevron-double-left", 0xF13D},
    {"chevron.right.2", "chevron-double-right", 0xF13E},
    {"rectangle.portrait.and.arrow.right", "logout", 0xF343},
    {"exclamationmark", "exclamation", 0xF205},
    {"exclamationmark.triangle", "alert-outline", 0xF02A},
    {"exclamationmark.triangle.fill", "alert", 0xF026},
    {"exclamationmark.circle", "alert-circle-outline", 0xF5D6},
    {"exclamationmark.bubble.fill", "message-alert", 0xF362},
    {"slider.horizontal.3", "tune", 0xF62E},
    {"checkmark", "check", 0xF12C},
    {"checkmark.circle", "check-circle-outline", 0xF5E1},
    {"checkmark.circle.fill", "check-circle", 0xF5E0},
    {"checkmark.seal", "verified", 0xF565},
    {"checkmark.seal.fill", "verified", 0xF565},
    {"checkmark.square", "checkbox-marked-outline", 0xF135},
    {"circle", "checkbox-blank-circle-outline", 0xF130},
    {"minus.circle", "minus-circle-outline", 0xF377},
    {"plus.circle", "plus-circle-outline", 0xF419},
    {"plus.circle.fill", "plus-circle", 0xF417},
    {"bag.fill", "shopping", 0xF49A},
    {"bag", "shopping", 0xF49A},
    {"bell.badge", "bell-ring", 0xF09E},
    {"book", "book-open-variant", 0xF0BE},
    {"book.fill", "book-open-variant", 0xF0BE},
    {"bookmark.fill", "bookmark", 0xF0C0},
    {"bookmark", "bookmark-outline", 0xF0C3},
    {"bubble.left", "comment-outline", 0xF182},
    {"bubble.left.fill", "comment", 0xF17A},
    {"bubble.right.fill", "message", 0xF361},
    {"bubble.left.and.exclamationmark.bubble.right", "comment-alert-outline", 0xF17E},
    {"bubble.left.and.text.bubble.right", "comment-multiple-outline", 0xF181},
    {"clock", "clock", 0xF150},
    {"clock.fill", "clock", 0xF150},
    {"clock.arrow.circlepath", "history", 0xF2DA},
    {"clock.badge.exclamationmark", "clock-alert", 0xF5CE},
    {"envelope", "email-outline", 0xF1F0},
    {"envelope.fill", "email", 0xF1EE},
    {"envelope.badge", "email-variant", 0xF5F0},
    {"eye", "eye", 0xF208},
    {"eye.slash", "eye-off", 0xF209},
    {"figure.run", "run", 0xF46E},
    {"gift", "gift", 0xF2A1},
    {"gift.fill", "gift", 0xF2A1},
    {"globe.europe.africa.fill", "earth", 0xF1E7},
    {"globe", "web", 0xF59F},
    {"hand.point.up.left", "hand-pointing-right", 0xF2C7},
    {"hand.tap", "cursor-pointer", 0xF1B7},
    {"heart.fill", "heart", 0xF2D1},
    {"heart", "heart-outline", 0xF2D5},
    {"heart.text.square", "heart-box-outline", 0xF2D3},
    {"house", "home", 0xF2DC},
    {"info.circle", "information-outline", 0xF2FD},
    {"key", "key", 0xF306},
    {"key.fill", "key", 0xF306},
    {"lightbulb", "lightbulb-outline", 0xF336},
    {"link", "link-variant", 0xF339},
    {"list.bullet", "format-list-bulleted", 0xF279},
    {"lock.fill", "lock", 0xF33E},
    {"message.fill", "message", 0xF361},
    {"message", "message-outline", 0xF365},
    {"flowchart", "sitemap", 0xF4AA},
    {"mic.fill", "microphone", 0xF36C},
    {"paperclip", "paperclip", 0xF3E2},
    {"paperplane", "send", 0xF48A},
    {"paperplane.fill", "send", 0xF48A},
    {"pause.circle.fill", "pause-circle", 0xF3E5},
    {"percent", "percent", 0xF3F0},
    {"minus", "minus", 0xF374},
    {"person", "account", 0xF004},
    {"person.fill", "account", 0xF004},
    {"person.crop.circle", "account-circle", 0xF009},
    {"person.crop.circle.badge.plus", "account-plus", 0xF014},
    {"person.text.rectangle", "account-card-details", 0xF5D2},
    {"phone", "phone", 0xF3F2},
    {"phone.fill", "phone", 0xF3F2},
    {"photo", "image", 0xF2E9},
    {"photo.on.rectangle", "image-multiple", 0xF2F9},
    {"images", "image-multiple", 0xF2F9},
    {"play.circle.fill", "play-circle", 0xF40C},
    {"play.rectangle.fill", "play-box-outline", 0xF40B},
    {"square.and.arrow.down", "download", 0xF1DA},
    {"tray.and.arrow.up", "outbox", 0xF3D1},
    {"video", "video", 0xF567},
    {"video.slash", "video-off", 0xF568},
    {"wand.and.stars", "auto-fix", 0xF068},
    {"sparkles", "auto-fix", 0xF068},
    {"wave.3.right", "volume-high", 0xF57E},
    {"speaker.wave.2.fill", "volume-high", 0xF57E},
    {"speaker.slash.fill", "volume-off", 0xF581},
    {"wifi.exclamationmark", "wifi-off", 0xF5AA},
    {"archivebox", "archive", 0xF03C},
    {"escape", "exit-to-app", 0xF206},
    {"return", "keyboard-return", 0xF311},
    {"file", "file", 0xF214},
    {"iphone", "cellphone-iphone", 0xF120},
    {"safari", "compass-outline", 0xF18C},
    {"tag", "tag", 0xF4F9},
    {"trash", "delete", 0xF1C0},
    {"hourglass", "timer-sand", 0xF51F},
    {"rublesign.circle", "currency-rub", 0xF1B1},
    {"app.lumera", "human-pregnant", 0xF5CF},
};

// Built once from kEntries on the first lookup. Several symbols may share a glyph, but a symbol
// should have one row: insert() replaces an earlier entry with the same key, so the last row would
// win here, while knownSymbols() would list the name twice.
const QHash<QString, Entry> &table()
{
    static const QHash<QString, Entry> t = [] {
        QHash<QString, Entry> h;
        for (const Entry &e : kEntries)
            h.insert(QString::fromLatin1(e.symbol), e);
        return h;
    }();
    return t;
}

// Tried in order; the first file that loads and offers a family wins.
constexpr const char *kFontFiles[] = {
    "/usr/share/fonts/truetype/materialdesignicons-webfont/materialdesignicons-webfont.ttf",
    "/usr/share/fonts-materialdesignicons-webfont/fonts/materialdesignicons-webfont.ttf",
};

// loaded and family are set together, so an empty family goes with loaded being false.
struct FontState {
    bool loaded = false;
    QString family;
};

FontState loadFont()
{
    FontState state;
    const QString wanted = QStringLiteral("Material Design Icons");
    for (const char *path : kFontFiles) {
        // addApplicationFont() returns -1 for a file that is missing or cannot be read as a font,
        // so the next path gets its turn.
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
        if (id < 0)
            continue;
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty()) {
            // Prefers the expected family name but accepts the first one the file reports, so a
            // build of the font under another name still works.
            state.family = families.contains(wanted) ? wanted : families.first();
            state.loaded = true;
            return state;
        }
    }
    // Installed somewhere else the system font list knows about.
    if (QFontDatabase::families().contains(wanted)) {
        state.family = wanted;
        state.loaded = true;
    }
    return state;
}

// Loaded on first use once the application exists (fonts need it).
FontState fontState()
{
    // Returning before the static below is reached matters: a call made too early gets an empty
    // state without fixing it for good, and a later call can still load the font.
    if (!QGuiApplication::instance())
        return FontState();
    // Made once, by whichever thread asks first (the start asks on a worker).
    static const FontState state = loadFont();
    return state;
}

// A soft rounded square: what an unknown or undrawable symbol shows.
void paintStandIn(QPainter &p, const QRectF &rect, const QColor &color)
{
    const qreal side = std::min(rect.width(), rect.height()) * 0.62;
    QRectF box(0, 0, side, side);
    box.moveCenter(rect.center());
    QPen pen(color, std::max<qreal>(1.0, side / 9.0));
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, side * 0.28, side * 0.28);
}

} // namespace

// The first call may do the loading, so it can take noticeably longer than later ones.
bool available()
{
    return fontState().loaded;
}

QString fontFamily()
{
    return fontState().family;
}

QFont font(double pixelSize)
{
    QFont f(fontState().family);
    // Qt rejects a pixel size of zero or less, so tiny and empty rects are raised to 1. Fractions
    // are rounded: 17.6 gives 18.
    f.setPixelSize(std::max(1, qRound(pixelSize)));
    f.setStyleStrategy(QFont::PreferAntialias);
    // Without hinting the outlines keep their drawn shape instead of being fitted to the pixel
    // grid.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// The match is exact and case-sensitive. The returned copy stays valid for the whole run, because
// its pointers lead to string literals.
std::optional<Entry> entry(const QString &symbol)
{
    const auto it = table().constFind(symbol);
    if (it == table().constEnd())
        return std::nullopt;
    return *it;
}

// Follows the order of kEntries, which the hash would not keep.
QStringList knownSymbols()
{
    QStringList out;
    for (const Entry &e : kEntries)
        out << QString::fromLatin1(e.symbol);
    return out;
}

QString glyph(const QString &symbol)
{
    const auto e = entry(symbol);
    if (!e)
        return QString();
    // fromUcs4() takes a pointer and a length, so the code point needs a variable of its own.
    // "creditcard" gives the one-character string U+F19B; a code point above U+FFFF would become a
    // surrogate pair.
    const char32_t cp = e->codepoint;
    return QString::fromUcs4(&cp, 1);
}

// Puts the painter back as it was on both ways out, so callers can go on drawing with their own
// pen, font and hints.
void paint(QPainter &painter, const QRectF &rect, const QString &symbol, const QColor &color)
{
    const QString text = glyph(symbol);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (text.isEmpty() || !available()) {
        paintStandIn(painter, rect, color);
        painter.restore();
        return;
    }
    // The font's pixel size is the smaller side: a rect of 24 by 18 gives an 18 pixel glyph,
    // centred across the spare width.
    const qreal side = std::min(rect.width(), rect.height());
    painter.setFont(font(side));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, text);
    painter.restore();
}

QPixmap pixmap(const QString &symbol, const QColor &color, int size, qreal devicePixelRatio)
{
    // size is in logical pixels and the bitmap in device pixels: 18 at a ratio of 1.5 makes 27 by
    // 27. The lower bound of 1 avoids a null pixmap, on which a painter could not start.
    const int px = std::max(1, qRound(size * devicePixelRatio));
    QPixmap pm(px, px);
    // A new QPixmap holds undefined pixels, so it has to be cleared before drawing.
    pm.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is changed and returned.
        QPainter p(&pm);
        paint(p, QRectF(0, 0, px, px), symbol, color);
    }
    // Set after drawing on purpose. With the ratio already in place the painter would work in
    // logical units, and a rect of px by px would reach beyond the bitmap.
    pm.setDevicePixelRatio(devicePixelRatio);
    return pm;
}

namespace {
// The icons made so far, by key. The map has no lock, so icon() belongs on the GUI thread, as
// QPixmap does.
QHash<QString, QIcon> &madeIcons()
{
    // The map is allocated and not deleted, so no destructor runs on it among the other statics at
    // exit. Only its contents are released, by the routine registered below, which
    // QCoreApplication runs while it shuts down.
    static QHash<QString, QIcon> *icons = [] {
        auto *made = new QHash<QString, QIcon>;
        // Let go with the application, while pixmaps may still be freed.
        qAddPostRoutine([] { madeIcons().clear(); });
        return made;
    }();
    return *icons;
}
} // namespace

QIcon icon(const QString &symbol, const QColor &color, int size)
{
    // The key joins the symbol, the full 64-bit colour in hex and the size, so colours that differ
    // only in opacity get separate icons. A new parameter that changes the picture must go into
    // the key too, or callers would receive an icon made for other values.
    const QString key = symbol + QLatin1Char(' ') + QString::number(color.rgba64(), 16) + QLatin1Char(' ')
                        + QString::number(size);
    if (const auto it = madeIcons().constFind(key); it != madeIcons().constEnd())
        return *it;
    QIcon out;
    out.addPixmap(pixmap(symbol, color, size), QIcon::Normal);
    // The second pixmap serves high-density screens: for size 18 it holds 36 by 36 pixels marked
    // with a ratio of 2, so it still counts as 18 logical pixels.
    out.addPixmap(pixmap(symbol, color, size, 2.0), QIcon::Normal);
    QColor faded = color;
    // Scales the colour's own opacity instead of replacing it: 1.0 becomes 0.35 and 0.5 becomes
    // 0.175.
    faded.setAlphaF(color.alphaF() * 0.35);
    out.addPixmap(pixmap(symbol, faded, size), QIcon::Disabled);
    madeIcons().insert(key, out);
    return out;
}

} // namespace Ui::Icons
