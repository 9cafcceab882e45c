#pragma once

// The one look of the client: palette roles, text styles, semantic colours
// with their alpha levels, and the painting of capsules, cards and soft
// shadows that every screen shares.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QApplication;
class QPainter;
class QWidget;

namespace Ui {

enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption,
    caption2,
};

// Opacity levels used across the screens.
namespace Alpha {
inline constexpr double faint = 0.05;    // background washes (the detail gradient)
inline constexpr double subtle = 0.08;   // hover, quiet fills
inline constexpr double tint = 0.12;     // selected rows
inline constexpr double chip = 0.15;     // capsule chips on their own colour
inline constexpr double strong = 0.25;   // pressed states, borders on colour
} // namespace Alpha

class Theme {
public:
    // Loads the fonts (Noto Sans for text, the icon font) once.
    static void ensureLoaded();
    // Starts reading the system's font list and the icon font on a worker,
    // so that the window's first fonts do not wait for them on the GUI
    // thread (ensureLoaded() then finds them read, or waits for the worker).
    static void loadInBackground();
    // Application-wide font and palette.
    static void apply(QApplication &app);
    // Font and palette for one window root (also usable without apply()).
    static void applyTo(QWidget *root);

    static QString textFamily();
    static QFont font(TextStyle style);
    static QFont font(TextStyle style, QFont::Weight weight);
    static QFont systemFont(double pixelSize, QFont::Weight weight = QFont::Normal);
    static QFont monospacedDigits(QFont font);

    // --- colours ---
    static QColor brand();          // sRGB 61, 0, 139
    static QColor brandBright();    // the light end of brand gradients
    static QColor windowBackground();
    static QColor sidebarBackground();
    static QColor surface();        // cards, sheets
    static QColor toolbarBackground();
    static QColor primaryText();
    static QColor secondaryText();
    static QColor tertiaryText();
    static QColor quaternaryText();
    static QColor separator();
    static QColor quaternaryFill(); // the quiet fill of capsules and pills
    static QColor tertiaryFill();
    static QColor secondaryFill();
    static QColor standardGray();
    static QColor orange();
    static QColor green();
    static QColor red();
    static QColor blue();
    static QColor withAlpha(QColor color, double alpha);

    static QPalette palette();

    // --- painting ---
    // A capsule (fully rounded ends) filled with `fill`.
    static void paintCapsule(QPainter &p, const QRectF &rect, const QColor &fill,
                             const QColor &border = QColor());
    // A soft drop shadow under a rounded rectangle.
    static void paintShadow(QPainter &p, const QRectF &rect, qreal radius, qreal blur, QPointF offset,
                            const QColor &color);
    // A card: soft shadow, then a rounded rectangle on the surface colour with a hairline.
    static void paintCard(QPainter &p, const QRectF &rect, qreal radius = 14, bool shadow = true);
    // Slim, quiet scroll bars for a scroll area's style sheet.
    static QString scrollBarStyleSheet();
    // The vertical gradient of the app's own icon, with its glyph.
    static QPixmap appIcon(int size, qreal devicePixelRatio = 1.0);
};

} // namespace Ui
