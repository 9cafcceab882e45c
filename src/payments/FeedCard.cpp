#include "payments/FeedCard.h"

#include "payments/CardKit.h"
#include "payments/ChatPreview.h"
#include "payments/FeedRules.h"
#include "ui/CardParts.h"
#include "ui/FlagView.h"
#include "ui/StyledLooks.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QHash>
#include <QPainter>
#include <QVBoxLayout>

using Ui::Theme;

namespace Payments {

FeedCard::FeedCard(QWidget *parent) : QFrame(parent) {}

void FeedCard::build(QWidget *row, bool expanded, const std::optional<Models::AdminChatPreview> &chat,
                     const std::function<QWidget *()> &journey)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(row);
    if (expanded && chat && !chat->messages.isEmpty()) {
        auto *wrap = new QVBoxLayout;
        wrap->setContentsMargins(34, 0, 12, 8);
        wrap->addWidget(new ChatExcerpt(chat->total, chat->messages, this));
        col->addLayout(wrap);
    }
    if (expanded && journey) {
        auto *wrap = new QVBoxLayout;
        wrap->setContentsMargins(34, 0, 12, 10);
        wrap->addWidget(journey());
        col->addLayout(wrap);
    }
}

namespace {

constexpr qreal kCardRadius = 12;
// The corner pieces of the card's frame: the curve and the column and row
// after it, where the outline is already straight.
constexpr int kCorner = 14;

void drawCardShape(QPainter &p, const QRect &rect)
{
    paintRoundedFrame(p, rect, kCardRadius, Theme::surface(), Theme::quaternaryText());
}

// The card's frame drawn once (per device pixel ratio) and cut into its
// corners and edge strips. A large anti-aliased shape is handed to the raster
// engine's worker threads in pieces and waited for, for every card on every
// repaint; the same frame put together from these pieces is a few copies.
struct CardFramePieces {
    QRgb fill = 0, stroke = 0; // the theme's colours they were drawn in
    QPixmap corners[4]; // top-left, top-right, bottom-left, bottom-right
    QPixmap top, bottom, left, right; // kStrip long and kEdge thick, tiled along the edge
    QColor middle;
};
constexpr int kStrip = 64;
// What of a straight edge the outline reaches; inside it is the plain fill.
constexpr int kEdge = 2;

const CardFramePieces &cardFramePieces(int dpr)
{
    static QHash<int, CardFramePieces> all;
    auto it = all.find(dpr);
    if (it == all.end() || it->fill != Theme::surface().rgba() || it->stroke != Theme::quaternaryText().rgba()) {
        const int c = kCorner, side = 2 * c + kStrip;
        const QPixmap picture =
            Ui::paintedPicture(QSize(side, side), dpr, [side](QPainter &p) { drawCardShape(p, QRect(0, 0, side, side)); });
        const auto cut = [&](int x, int y, int w, int h) {
            QPixmap piece = picture.copy(x * dpr, y * dpr, w * dpr, h * dpr);
            piece.setDevicePixelRatio(dpr);
            return piece;
        };
        CardFramePieces pieces;
        pieces.fill = Theme::surface().rgba();
        pieces.stroke = Theme::quaternaryText().rgba();
        pieces.corners[0] = cut(0, 0, c, c);
        pieces.corners[1] = cut(side - c, 0, c, c);
        pieces.corners[2] = cut(0, side - c, c, c);
        pieces.corners[3] = cut(side - c, side - c, c, c);
        pieces.top = cut(c, 0, kStrip, kEdge);
        pieces.bottom = cut(c, side - kEdge, kStrip, kEdge);
        pieces.left = cut(0, c, kEdge, kStrip);
        pieces.right = cut(side - kEdge, c, kEdge, kStrip);
        pieces.middle = picture.toImage().pixelColor((c + kStrip / 2) * dpr, (c + kStrip / 2) * dpr);
        it = all.insert(dpr, pieces);
    }
    return *it;
}

} // namespace

void FeedCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const auto ratio = Ui::wholePixelRatio(*this);
    const int w = width(), h = height(), c = kCorner;
    if (!ratio || w < 2 * c + 1 || h < 2 * c + 1 || Theme::surface().alpha() != 255) {
        drawCardShape(p, rect());
        return;
    }
    const CardFramePieces &f = cardFramePieces(*ratio);
    const int mw = w - 2 * c, mh = h - 2 * c;
    p.drawPixmap(0, 0, f.corners[0]);
    p.drawPixmap(w - c, 0, f.corners[1]);
    p.drawPixmap(0, h - c, f.corners[2]);
    p.drawPixmap(w - c, h - c, f.corners[3]);
    p.drawTiledPixmap(QRect(c, 0, mw, kEdge), f.top);
    p.drawTiledPixmap(QRect(c, h - kEdge, mw, kEdge), f.bottom);
    p.drawTiledPixmap(QRect(0, c, kEdge, mh), f.left);
    p.drawTiledPixmap(QRect(w - kEdge, c, kEdge, mh), f.right);
    // The rest is one colour: plain fills, with nothing to blend.
    p.fillRect(QRect(c, kEdge, mw, h - 2 * kEdge), f.middle);
    p.fillRect(QRect(kEdge, c, c - kEdge, mh), f.middle);
    p.fillRect(QRect(w - c, c, c - kEdge, mh), f.middle);
}

Models::AdminClient feedClient(const QString &id, const QString &name, const std::optional<QString> &phone,
                               const std::optional<QString> &email, double ltv)
{
    Models::AdminClient c;
    c.id = id;
    c.firstName = name;
    c.phone = phone;
    c.email = email;
    c.ltv = ltv;
    return c;
}

void addKeyBadgeOrPlace(QBoxLayout *line, bool entered, QWidget *parent)
{
    if (entered)
        line->addWidget(enteredKeyBadge(parent), 0, Qt::AlignTop);
    else // the badge's place and the spacing before it (a layout adds none beside an empty item), with no widget
        line->addSpacerItem(new QSpacerItem(kKeyBadgeSize + std::max(0, line->spacing()), kKeyBadgeSize,
                                            QSizePolicy::Fixed, QSizePolicy::Fixed));
}

QWidget *clientNamePart(const QString &title, const std::optional<QString> &hint, std::function<void()> open,
                        QWidget *parent)
{
    const QFont nameFont = Theme::font(Ui::TextStyle::callout, QFont::DemiBold);
    // A name alone is its own part: one widget fewer to show and paint per card.
    QWidget *namePart = nullptr;
    if (hint) {
        namePart = new QWidget(parent);
        auto *nameRow = new QHBoxLayout(namePart);
        nameRow->setContentsMargins(0, 0, 0, 0);
        nameRow->setSpacing(6);
        nameRow->addWidget(textLabel(title, nameFont, Theme::primaryText(), namePart));
        nameRow->addWidget(textLabel(*hint, nameFont, Theme::primaryText(), namePart));
    } else {
        namePart = textLabel(title, nameFont, Theme::primaryText(), parent);
    }
    namePart->setToolTip(QStringLiteral("Карточка клиента"));
    onClick(namePart, std::move(open));
    return namePart;
}

void addCurrencyMarks(QBoxLayout *line, const QString &currency, const std::optional<QString> &phone, QWidget *parent)
{
    if (auto flag = paymentFlag(currency.isEmpty() ? std::nullopt : std::optional(currency), phone))
        line->addWidget(new Ui::FlagView(*flag, 11, parent));
    if (currency.toUpper() != QLatin1String("RUB"))
        line->addWidget(textLabel(currency.toUpper(), Theme::systemFont(8, QFont::DemiBold), Theme::secondaryText(), parent));
}

QLabel *amountLabel(const QString &text, int pointSize, const QColor &color, const QString &tip,
                    std::function<void()> show, QWidget *parent)
{
    auto *amount = textLabel(text, Theme::monospacedDigits(Theme::systemFont(pointSize, QFont::Bold)), color, parent);
    amount->setMinimumWidth(kAmountWidth);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amount->setToolTip(tip);
    onClick(amount, std::move(show));
    return amount;
}

std::optional<QString> contactText(const std::optional<QString> &phone, const std::optional<QString> &email)
{
    std::optional<QString> contact = prettyPhone(phone);
    if (!contact)
        contact = email;
    return contact;
}

QWidget *expandToggle(bool expanded, int journeyCount, const QString &key, FeedActions &actions, QWidget *parent)
{
    auto *toggle = new QWidget(parent);
    auto *t = new QHBoxLayout(toggle);
    t->setContentsMargins(6, 0, 0, 0);
    t->setSpacing(3);
    t->addWidget(symbolLabel(expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                             Theme::secondaryText(), 9, toggle));
    t->addWidget(textLabel(expandToggleText(expanded, journeyCount), Theme::font(Ui::TextStyle::caption2),
                           Theme::secondaryText(), toggle));
    toggle->setObjectName(QStringLiteral("expandToggle"));
    onClick(toggle, [&actions, key] { actions.toggleExpanded(key); });
    return toggle;
}

void addReturningMarks(QBoxLayout *line, double ltv, QWidget *parent)
{
    if (ltv > 0)
        line->addWidget(textLabel(ltvText(ltv), Theme::font(Ui::TextStyle::caption2, QFont::DemiBold), Theme::brand(), parent));
    // At the right of a column as wide as the amount's above it; the empty
    // part of the column is a spacer, which takes no spacing beside it.
    QWidget *badge = returningBadge(parent);
    line->addSpacing(std::max(0, kAmountWidth - badge->sizeHint().width()));
    line->addWidget(badge);
}

void onRowTap(QWidget *row, int journeyCount, const QString &key, FeedActions &actions, std::function<void()> show)
{
    onClick(row, [&actions, show = std::move(show), key, journeyCount] {
        if (journeyCount == 0)
            show();
        else
            actions.toggleExpanded(key);
    });
    row->setCursor(Qt::ArrowCursor);
    // Tab reaches the row; Space or Return taps it.
    row->setFocusPolicy(Qt::TabFocus);
    Ui::markKeyboardFocus(row, 10);
}

} // namespace Payments
