#include "window/Overlays.h"

#include "ui/StyledLooks.h"
#include "ui/Buttons.h"
#include "ui/CardFrame.h"
#include "ui/IconRegistry.h"
#include "ui/Theme.h"
#include "ui/Looks.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace Window {

namespace {
QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

QPushButton *primaryButton(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(Ui::Theme::font(Ui::TextStyle::callout, QFont::DemiBold));
    QLinearGradient ramp(0, 0, 1, 1);
    ramp.setCoordinateMode(QGradient::ObjectBoundingMode);
    ramp.setColorAt(0, QColor(0x6D, 0x28, 0xD9));
    ramp.setColorAt(1, QColor(0x3D, 0x00, 0x8B));
    Ui::ButtonLook look = Ui::filledLook(QBrush(ramp), Qt::white, 14, {18, 6, 18, 6});
    look.hoverFill = QColor(0x4B, 0x0F, 0xA3);
    look.pressedFill = QColor(0x2E, 0x00, 0x69);
    Ui::setButtonLook(b, look);
    return b;
}
} // namespace

// --- OverlayPlaceholderPage ---

OverlayPlaceholderPage::OverlayPlaceholderPage(const QString &symbol, const QString &title, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_title(title)
{
    setObjectName(QStringLiteral("overlayPage"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(24, 18, 24, 24);
    v->setSpacing(16);
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *back = new Ui::IconButton(QStringLiteral("chevron.left"), this);
    back->setObjectName(QStringLiteral("backButton"));
    back->setText(QStringLiteral("Назад"));
    back->setIconSize(14);
    back->setTint(Ui::Theme::brand());
    back->setFont(Ui::Theme::font(Ui::TextStyle::callout, QFont::DemiBold));
    back->setHighlighted(true);
    connect(back, &QAbstractButton::clicked, this, &OverlayPlaceholderPage::back);
    header->addWidget(back);
    auto *titleLabel = plainLabel(title, Ui::Theme::font(Ui::TextStyle::title2), Ui::Theme::primaryText(), this);
    titleLabel->setObjectName(QStringLiteral("overlayTitle"));
    header->addWidget(titleLabel);
    header->addStretch(1);
    v->addLayout(header);
    v->addStretch(1);
}

void OverlayPlaceholderPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The page covers the section beneath it completely.
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(246, 243, 252));
    g.setColorAt(1, Ui::Theme::windowBackground());
    p.fillRect(rect(), g);
    // A wide card with the page's symbol and title.
    const QRectF card = QRectF(24, 72, width() - 48, std::max(160.0, height() - 96.0));
    Ui::Theme::paintCard(p, card, 18, true);
    const QPointF c(card.center().x(), card.top() + std::min(card.height() / 2, 150.0));
    QRectF badge(0, 0, 88, 88);
    badge.moveCenter(c - QPointF(0, 18));
    QLinearGradient bg(badge.topLeft(), badge.bottomRight());
    bg.setColorAt(0, Ui::Theme::withAlpha(Ui::Theme::brandBright(), 0.16));
    bg.setColorAt(1, Ui::Theme::withAlpha(Ui::Theme::brand(), 0.10));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawEllipse(badge);
    Ui::Icons::paint(p, badge.adjusted(24, 24, -24, -24), m_symbol, Ui::Theme::brand());
    p.setPen(Ui::Theme::secondaryText());
    p.setFont(Ui::Theme::font(Ui::TextStyle::title3));
    const QRectF textRect(card.left() + 24, badge.bottom() + 14, card.width() - 48, 28);
    p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop,
               QFontMetricsF(p.font()).elidedText(m_title, Qt::ElideRight, textRect.width()));
}

// --- ErrorBanner ---

ErrorBanner::ErrorBanner(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("errorBanner"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void ErrorBanner::setMessage(const std::optional<QString> &message)
{
    // The session says its error again after every load: the same words
    // neither measure nor repaint the banner.
    if (message == m_message)
        return;
    m_message = message;
    setToolTip(message.value_or(QString()));
    setVisible(message.has_value());
    updateGeometry();
    resize(sizeHint());
    update();
}

namespace {
constexpr qreal kShadowPad = 10;
constexpr qreal kIcon = 15;
} // namespace

QSize ErrorBanner::sizeHint() const
{
    const QString text = m_message.value_or(QString());
    const QFontMetricsF fm(Ui::Theme::font(Ui::TextStyle::callout));
    qreal textW = 0;
    qreal textH = fm.height();
    if (!text.isEmpty()) {
        const QRectF br = fm.boundingRect(QRectF(0, 0, kMaxTextWidth, 10000), Qt::TextWordWrap, text);
        textW = std::min<qreal>(br.width() + 1, kMaxTextWidth);
        textH = std::max(textH, br.height());
    }
    // 14 points of padding left and right, 8 above and below.
    const qreal w = 14 + kIcon + (textW > 0 ? 6 + textW : 0) + 14;
    const qreal h = std::max<qreal>(kIcon, textH) + 16;
    return QSizeF(w + 2 * kShadowPad, h + 2 * kShadowPad).toSize();
}

QRectF ErrorBanner::textRect(const QSize &size) const
{
    const QRectF face = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(kShadowPad, kShadowPad, -kShadowPad, -kShadowPad);
    return face.adjusted(14 + kIcon + 6, 8, -14, -8);
}

void ErrorBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF face = QRectF(rect()).adjusted(kShadowPad, kShadowPad, -kShadowPad, -kShadowPad);
    const qreal radius = std::min<qreal>(face.height() / 2, 18);
    Ui::Theme::paintShadow(p, face, radius, 6, QPointF(0, 2), QColor(0, 0, 0, 84));
    p.setPen(QPen(QColor(0, 0, 0, 14), 1));
    p.setBrush(QColor(252, 251, 255, 240));
    p.drawRoundedRect(face, radius, radius);
    const QColor orange = Ui::Theme::orange();
    const QRectF icon(face.left() + 14, face.center().y() - kIcon / 2, kIcon, kIcon);
    Ui::Icons::paint(p, icon, QStringLiteral("exclamationmark.triangle.fill"), orange);
    const QString text = m_message.value_or(QString());
    if (!text.isEmpty()) {
        p.setPen(orange);
        p.setFont(Ui::Theme::font(Ui::TextStyle::callout));
        p.drawText(textRect(size()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, text);
    }
}

// --- SheetHost ---

SheetHost::SheetHost(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sheetHost"));
    setFocusPolicy(Qt::StrongFocus);
    m_card = new Ui::CardFrame(this);
    m_card->setRadius(16);
    auto *v = new QVBoxLayout(m_card); // margins: place()
    // A sheet taller than the window scrolls inside its card.
    m_scroll = new QScrollArea(m_card);
    m_scroll->setObjectName(QStringLiteral("sheetScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    Ui::slimScrollBars(m_scroll, false); // a sheet takes the window's font
    m_scroll->viewport()->setAutoFillBackground(false);
    v->addWidget(m_scroll);
    hide();
    // A sheet is modal: the keyboard stays inside it, so Escape reaches it
    // even after the focused control inside was hidden or disabled (a run
    // that starts hides its button) and Qt moved the focus elsewhere.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && m_content && m_content->isAncestorOf(now))
            m_inside = now;
        if (isVisible() && !holdsFocus(now))
            QMetaObject::invokeMethod(this, &SheetHost::takeBackFocus, Qt::QueuedConnection);
    });
}

bool SheetHost::holdsFocus(const QWidget *focused) const
{
    // Another window (a menu, a picker, a dialog) has the keyboard for itself.
    return focused && (focused == this || isAncestorOf(focused) || focused->window() != window());
}

void SheetHost::takeBackFocus()
{
    if (isVisible() && !holdsFocus(QApplication::focusWidget()))
        focusSheet();
}

// The keyboard goes back to the control of the sheet that last had it (the
// field she was typing in) while it can still take it, else to the host.
void SheetHost::focusSheet()
{
    QWidget *inside = m_inside.data();
    if (inside && m_content && m_content->isAncestorOf(inside) && inside->isVisible() && inside->isEnabled()
        && inside->focusPolicy() != Qt::NoFocus)
        inside->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

void SheetHost::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // A press beside the sheet, or on its card between its controls (the
    // second press of a double click that opened it), leaves the keyboard
    // where it was inside the sheet.
    if (event->reason() == Qt::MouseFocusReason && m_inside)
        focusSheet();
}

void SheetHost::present(const QString &key, QWidget *content)
{
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    m_key = key;
    m_content = content;
    m_inside = nullptr;
    // A sheet's own least size is the size it prefers; the card is then
    // min(preferred, window) and the sheet's scroll areas take the rest.
    m_preferred = content->minimumSize();
    content->setMinimumSize(0, 0);
    const bool fills = content->autoFillBackground();
    m_scroll->setWidget(content);
    content->setAutoFillBackground(fills);
    // A line that appears in the sheet later (a failure, a write being
    // checked) grows the card with it, so its buttons stay in view.
    content->installEventFilter(this);
    content->show();
    place();
    show();
    raise();
    // A sheet that asks for the keyboard (a field to type in) gets it.
    if (QWidget *first = content->focusProxy())
        first->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

void SheetHost::dismissSheet()
{
    if (m_content) {
        m_content->hide();
        if (m_scroll->widget() == m_content)
            m_scroll->takeWidget();
        m_content->deleteLater();
        m_content = nullptr;
    }
    m_key.clear();
    hide();
}

bool SheetHost::ownWidth() const
{
    return m_content && m_preferred.width() > 0 && m_content->maximumWidth() == m_preferred.width();
}

void SheetHost::place()
{
    // A sheet with a width of its own (fixed by the sheet) is exactly that
    // wide and as tall as it asks, its face the sheet itself; any other
    // sheet gets a card of at least 480 × 240 with a little room inside.
    const bool own = ownWidth();
    const int k = Ui::CardFrame::kShadowMargin;
    const QMargins m = own ? QMargins() : QMargins(k + 4, k, k + 4, k + 8);
    m_card->layout()->setContentsMargins(m);
    QSize content = m_content ? m_content->sizeHint().expandedTo(m_content->minimumSizeHint()) : QSize();
    // At its own width a sheet needs the height its wrapped lines take there.
    if (own && m_content->hasHeightForWidth())
        content.setHeight(std::max(content.height(), m_content->heightForWidth(m_preferred.width())));
    QSize hint =
        own ? QSize(m_preferred.width(), std::clamp(content.height(), m_preferred.height(), m_content->maximumHeight()))
                  .grownBy(m_card->contentsMargins()) // the card's face is the sheet
            : content.expandedTo(m_preferred).grownBy(m).expandedTo(QSize(480, 240));
    // In a window smaller than the sheet the sheet fits the window: its card
    // 20 px inside each edge (a sheet of its own width counts its face, its
    // shadow may reach into those 20 px).
    const QMargins shadow = own ? m_card->contentsMargins() : QMargins();
    const int widest = width() - 40 + shadow.left() + shadow.right();
    const int tall = std::min(hint.height(), height() - 40);
    // A sheet of its own width that scrolls up and down keeps that width
    // beside the scroll bar, where the window has the room.
    if (own && tall < hint.height())
        hint.rwidth() += m_scroll->verticalScrollBar()->sizeHint().width();
    const QSize s(std::min(hint.width(), widest), tall);
    m_card->setGeometry(QRect(QPoint((width() - s.width()) / 2, std::max(20, (height() - s.height()) / 3)), s));
}

bool SheetHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        place();
    return QWidget::eventFilter(watched, event);
}

void SheetHost::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(20, 10, 40, 64));
}

void SheetHost::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        emit closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SheetHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void SheetHost::mousePressEvent(QMouseEvent *event)
{
    // A sheet is modal: clicks beside it go nowhere.
    event->accept();
}

QWidget *makePlaceholderSheet(const QString &symbol, const QString &title, const QString &detail,
                              std::function<void()> onDone)
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("placeholderSheet"));
    auto *v = new QVBoxLayout(body);
    v->setContentsMargins(8, 8, 8, 4);
    v->setSpacing(10);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    auto *icon = new QLabel(body);
    icon->setPixmap(Ui::Icons::pixmap(symbol, Ui::Theme::brand(), 28, 2.0));
    icon->setFixedSize(32, 32);
    top->addWidget(icon);
    auto *titleLabel = plainLabel(title, Ui::Theme::font(Ui::TextStyle::title3), Ui::Theme::primaryText(), body);
    titleLabel->setObjectName(QStringLiteral("sheetTitle"));
    top->addWidget(titleLabel, 1);
    v->addLayout(top);
    if (!detail.isEmpty()) {
        auto *d = plainLabel(detail, Ui::Theme::font(Ui::TextStyle::callout), Ui::Theme::secondaryText(), body);
        d->setWordWrap(true);
        v->addWidget(d);
    }
    v->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *done = primaryButton(QStringLiteral("Готово"), body);
    done->setObjectName(QStringLiteral("sheetDone"));
    QObject::connect(done, &QPushButton::clicked, body, [onDone = std::move(onDone)] { onDone(); },
                     Qt::QueuedConnection);
    row->addWidget(done);
    v->addLayout(row);
    return body;
}

// --- PaletteSlot ---

PaletteSlot::PaletteSlot(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("paletteSlot"));
    setFocusPolicy(Qt::StrongFocus);
    // Until the palette itself is installed: an empty card with the shortcut.
    auto *placeholder = new Ui::CardFrame(this);
    placeholder->setObjectName(QStringLiteral("palettePlaceholder"));
    placeholder->setRadius(16);
    auto *h = new QHBoxLayout(placeholder);
    h->setContentsMargins(Ui::CardFrame::kShadowMargin + 16, Ui::CardFrame::kShadowMargin + 6,
                          Ui::CardFrame::kShadowMargin + 16, Ui::CardFrame::kShadowMargin + 10);
    h->setSpacing(12);
    auto *icon = new QLabel(placeholder);
    icon->setPixmap(Ui::Icons::pixmap(QStringLiteral("magnifyingglass"), Ui::Theme::secondaryText(), 20, 2.0));
    h->addWidget(icon);
    h->addStretch(1);
    auto *shortcut = plainLabel(QStringLiteral("Ctrl+K"), Ui::Theme::font(Ui::TextStyle::caption, QFont::DemiBold),
                                Ui::Theme::tertiaryText(), placeholder);
    h->addWidget(shortcut);
    m_palette = placeholder;
    hide();
}

void PaletteSlot::setContent(QWidget *palette)
{
    if (m_palette)
        m_palette->deleteLater();
    m_palette = palette;
    palette->setParent(this);
    setFocusProxy(palette);
    palette->show();
    place();
}

void PaletteSlot::place()
{
    if (!m_palette)
        return;
    if (m_palette->property("lumeraFillsSlot").toBool()) {
        m_palette->setGeometry(rect()); // it draws its own backdrop
        return;
    }
    const int w = std::min(600, width() - 40);
    const int h = std::min(m_palette->sizeHint().height(), height() - 40);
    m_palette->setGeometry((width() - w) / 2, std::max(20, height() / 5), w, std::max(h, 72));
}

void PaletteSlot::paintEvent(QPaintEvent *)
{
    if (m_palette && m_palette->property("lumeraFillsSlot").toBool())
        return;
    QPainter p(this);
    p.fillRect(rect(), QColor(20, 10, 40, 28));
}

void PaletteSlot::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void PaletteSlot::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        emit closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PaletteSlot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    place();
    setFocus(Qt::OtherFocusReason);
}

} // namespace Window
