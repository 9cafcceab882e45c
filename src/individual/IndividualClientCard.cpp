/*
 * Measures and paints a client card. sizeHint() adds up the heights of the lines that paint()
 * later draws from top to bottom, so both must use the same paddings, font sizes and gaps, or the
 * content is cut off or leaves a hole. On the name and dialog lines the right-hand item is placed
 * first and the text gets the width that remains. Both methods need an IndividualListModel behind
 * the index and do nothing useful with another model.
 */
#include "individual/IndividualClientCard.h"

#include "base/Clock.h"
#include "base/TextFold.h"
#include "individual/IndividualListModel.h"
#include "ui/IconRegistry.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QTextLayout>

namespace Individual {

namespace {
// The margins lie outside the card's border and kPad inside it. sizeHint(), snippetWidth() and
// paint() all build on these values, so a change here moves the measured and the painted card
// together.
constexpr int kMarginX = 16;
constexpr int kMarginY = 5;
constexpr int kPad = 12;
constexpr int kAvatar = 42;
constexpr int kChevron = 10;

QFont font(double px, QFont::Weight weight = QFont::Normal)
{
    return Ui::Theme::systemFont(px, weight);
}

struct Chip {
    QString text;
    QColor color;
    bool filled = false;
};

// The text gets 7 pixels on either side and 2 above and below. Pass the paint device when drawing,
// because font metrics depend on its resolution; sizeHint() has none to pass.
QSize chipSize(const QString &text, const QPaintDevice *device = nullptr)
{
    const QFontMetrics fm(font(10, QFont::DemiBold), device);
    return QSize(fm.horizontalAdvance(text) + 14, fm.height() + 4);
}

// Draws a chip with its left edge at x, vertically centred on cy; returns its width.
int drawChip(QPainter &p, int x, int cy, const Chip &chip)
{
    const QSize s = chipSize(chip.text, p.device());
    const QRectF r(x, cy - s.height() / 2.0, s.width(), s.height());
    Ui::Theme::paintCapsule(p, r, chip.filled ? chip.color : Ui::Theme::withAlpha(chip.color, 0.12));
    p.setFont(font(10, QFont::DemiBold));
    p.setPen(chip.filled ? QColor(Qt::white) : chip.color);
    p.drawText(r, Qt::AlignCenter, chip.text);
    return s.width();
}

// A snippet of nothing but spaces and tabs counts as none. Measuring and painting both ask here,
// so they agree on whether the placeholder line is shown.
bool hasSnippet(const IndividualClientRow &row)
{
    return row.lastSnippet && !Lumera::trimSpacesAndTabs(*row.lastSnippet).isEmpty();
}

int snippetHeight(const IndividualClientRow &row, int width)
{
    const QFontMetrics fm(font(12));
    if (!hasSnippet(row))
        return QFontMetrics(font(11)).height();
    // The text is wrapped at the given width, at least 40 so that a very narrow card still gives a
    // usable rectangle, and then capped at two lines: five lines of 15 pixels measure 75 but yield
    // 30.
    const QRect r = fm.boundingRect(QRect(0, 0, std::max(width, 40), 1000), Qt::TextWordWrap, *row.lastSnippet);
    return std::min(r.height(), fm.lineSpacing() * 2);
}

// Repeats the arithmetic of `left`, `right` and `textRight` in paint(), and has to follow any
// change there. A 400-pixel card leaves 400 - 24 - 42 - 12 - 10 - 12 = 300 for the text, less the
// time's width and a gap of 6 when there is a time.
int snippetWidth(int cardWidth, const IndividualClientRow &row)
{
    int w = cardWidth - 2 * kPad - kAvatar - 12 - kChevron - 12;
    if (row.lastAt)
        w -= QFontMetrics(font(10)).horizontalAdvance(individualTime(*row.lastAt)) + 6;
    return w;
}

// A size may be asked for before the item has a rectangle, and the widget's width serves then. A
// 500-pixel item gives a card of 468; a 300-pixel one would give 268 and is raised to 320.
int cardWidthOf(const QStyleOptionViewItem &option)
{
    const int viewWidth = option.widget ? option.widget->width() : option.rect.width();
    return std::max(320, (option.rect.width() > 0 ? option.rect.width() : viewWidth) - 2 * kMarginX);
}
} // namespace

QColor IndividualClientCard::commsBrandGreen()
{
    return QColor(22, 163, 74);
}

QSize IndividualClientCard::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const IndividualListModel *>(index.model());
    if (!model)
        return {};
    const IndividualClientRow &row = model->rowAt(index.row());
    const int width = cardWidthOf(option);
    // Top padding, name line, info line and dialog line, with the same gaps of 5 by which paint()
    // advances y.
    int h = kPad + QFontMetrics(font(15, QFont::DemiBold)).height() + 5 + QFontMetrics(font(11)).height() + 5
        + snippetHeight(row, snippetWidth(width, row));
    // Any text will do for the measure, as a chip's height depends only on its font. One line is
    // enough, since paint() never wraps the tags.
    if (!row.tags.isEmpty())
        h += 5 + chipSize(QStringLiteral("#")).height();
    // The avatar sets the lower bound: 12 * 2 + 42 = 66, which makes the item at least 76 high
    // with its margins.
    h = std::max(h + kPad, kPad * 2 + kAvatar);
    return QSize(option.rect.width(), h + 2 * kMarginY);
}

void IndividualClientCard::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const IndividualListModel *>(index.model());
    if (!model)
        return;
    const IndividualClientRow &row = model->rowAt(index.row());
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Applies to everything drawn until restore(), so an expired card fades as a whole.
    p->setOpacity(row.expired ? 0.75 : 1.0);
    // The extra half pixel puts the 1-pixel border on pixel centres; on whole coordinates
    // antialiasing would smear it over two pixels.
    const QRectF card = QRectF(option.rect).adjusted(kMarginX + 0.5, kMarginY + 0.5, -kMarginX - 0.5, -kMarginY - 0.5);
    p->setPen(QPen(Ui::Theme::withAlpha(Ui::Theme::primaryText(), 0.08), 1));
    QColor face = Ui::Theme::surface();
    if (option.state & QStyle::State_MouseOver)
        face = face.darker(103);
    p->setBrush(face);
    p->drawRoundedRect(card, 12, 12);

    const QRect inner = card.toRect().adjusted(kPad, kPad, -kPad, -kPad);
    const QColor brand = Ui::Style::brand();

    // avatar
    QColor fill = Ui::Theme::withAlpha(brand, 0.15), ink = brand;
    // Expired wins over waiting for the avatar's colours, but not on the name line, where the
    // waiting chip is drawn for an expired client too.
    if (row.expired) {
        fill = Ui::Theme::withAlpha(Ui::Theme::standardGray(), 0.6 * 0.25);
        ink = Ui::Theme::secondaryText();
    } else if (row.waiting) {
        fill = Ui::Theme::withAlpha(Ui::Theme::orange(), 0.15);
        ink = Ui::Theme::orange();
    }
    const QRectF avatar(inner.left(), inner.top(), kAvatar, kAvatar);
    p->setPen(Qt::NoPen);
    p->setBrush(fill);
    p->drawEllipse(avatar);
    p->setPen(ink);
    p->setFont(font(15, QFont::Bold));
    p->drawText(avatar, Qt::AlignCenter, cardInitials(row.name));

    // chevron
    Ui::Icons::paint(*p, QRectF(inner.right() - kChevron, inner.top() + 4, kChevron, kChevron),
                     QStringLiteral("chevron.right"), Ui::Theme::tertiaryText());

    // The column for all text lines, between the avatar and the chevron.
    const int left = inner.left() + kAvatar + 12;
    const int right = inner.right() - kChevron - 12;
    int y = inner.top();

    // name line
    const QFont nameFont = font(15, QFont::DemiBold);
    const QFontMetrics nameFm(nameFont, p->device());
    const int nameH = nameFm.height();
    const int cy = y + nameH / 2;
    int rightEdge = right;
    // One chip at most stands at the right, and waiting hides the unread count. rightEdge moves
    // left by the chip and then by a gap, so it ends up as the limit for the name and the other
    // chips.
    if (row.waiting) {
        const Chip chip{QString::number(row.waitingHours) + QStringLiteral(" ч без ответа"), Ui::Theme::orange(), true};
        rightEdge -= chipSize(chip.text, p->device()).width();
        drawChip(*p, rightEdge, cy, chip);
        rightEdge -= 7;
    } else if (row.unread >= 1) {
        const Chip chip{QString::number(row.unread) + QStringLiteral(" непрочит."), commsBrandGreen(), false};
        rightEdge -= chipSize(chip.text, p->device()).width();
        drawChip(*p, rightEdge, cy, chip);
        rightEdge -= 7;
    }
    QList<Chip> chips;
    if (row.vip)
        chips.append({QStringLiteral("VIP"), QColor(175, 82, 222)});
    chips.append({row.product, brand});
    if (row.expired)
        chips.append({QStringLiteral("срок истёк"), Ui::Theme::secondaryText()});
    int chipsW = 0;
    for (const Chip &c : chips)
        chipsW += chipSize(c.text, p->device()).width() + 7;
    // The chips' width is reserved before the name gets its share. With 300 pixels between the
    // edges, chips of 120 and a name of 250, the name is cut to 180. With chips of 260 it would
    // get 40, so the floor of 60 applies and the loop below drops what no longer fits.
    const int nameW = std::max(60, std::min(nameFm.horizontalAdvance(row.name) + 2, rightEdge - left - chipsW));
    p->setFont(nameFont);
    p->setPen(row.expired ? Ui::Theme::secondaryText() : Ui::Theme::primaryText());
    p->drawText(QRect(left, y, nameW, nameH), Qt::AlignLeft | Qt::AlignVCenter, nameFm.elidedText(row.name, Qt::ElideRight, nameW));
    int x = left + nameW + 7;
    for (const Chip &c : chips) {
        // The first chip that does not fit ends the row, even if a later one is shorter, so the
        // order of appending is also the order of importance.
        if (x + chipSize(c.text, p->device()).width() > rightEdge)
            break;
        x += drawChip(*p, x, cy, c) + 7;
    }
    y += nameH + 5;

    // info line
    const QFont infoFont = font(11);
    const QFontMetrics infoFm(infoFont, p->device());
    p->setFont(infoFont);
    x = left;
    // Draws one item at x and moves x past it, through the captured reference. Text that is too
    // long is elided at `right`; once x has passed that edge the width becomes 0, not negative,
    // and later items show no text.
    auto infoItem = [&](const QString &symbol, const QString &text) {
        if (!symbol.isEmpty()) {
            Ui::Icons::paint(*p, QRectF(x, y + (infoFm.height() - 11) / 2.0, 11, 11), symbol, Ui::Theme::secondaryText());
            x += 14;
        }
        p->setPen(Ui::Theme::secondaryText());
        const int w = std::min(infoFm.horizontalAdvance(text) + 2, std::max(0, right - x));
        p->drawText(QRect(x, y, w, infoFm.height()), Qt::AlignLeft | Qt::AlignVCenter, infoFm.elidedText(text, Qt::ElideRight, w));
        x += w + 10;
    };
    if (row.phone && !row.phone->isEmpty())
        infoItem(QStringLiteral("phone"), *row.phone);
    if (const auto channel = channelLabel(row.channel))
        infoItem(QStringLiteral("bubble.left"), *channel);
    // The clock is read at painting time, so the label is as fresh as the last repaint.
    infoItem(QString(), row.daysLabel(Lumera::now()));
    y += infoFm.height() + 5;

    // dialog line
    if (hasSnippet(row)) {
        int textRight = right;
        if (row.lastAt) {
            const QString when = individualTime(*row.lastAt);
            const QFontMetrics fm(font(10), p->device());
            const int w = fm.horizontalAdvance(when);
            p->setFont(font(10));
            p->setPen(Ui::Theme::tertiaryText());
            p->drawText(QRect(right - w, y, w, fm.height()), Qt::AlignRight | Qt::AlignTop, when);
            textRight = right - w - 6;
        }
        const QFont snippetFont = font(12);
        const int h = snippetHeight(row, textRight - left);
        p->setFont(snippetFont);
        p->setPen(Ui::Theme::secondaryText());
        // two lines at most: the second is cut with an ellipsis
        const QFontMetrics fm(snippetFont, p->device());
        // The layout only finds where the lines break; the text itself is drawn by the painter.
        QTextLayout layout(*row.lastSnippet, snippetFont);
        layout.beginLayout();
        int lineY = 0;
        for (int i = 0; i < 2; ++i) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(textRight - left);
            // True when the second line leaves text over. If it starts at 40 and holds 40 of 100
            // characters, 80 < 100, so everything from 40 on is drawn as one elided line.
            // simplified() turns line breaks in that rest into spaces, which keeps it on one line.
            const bool last = i == 1 && line.textStart() + line.textLength() < row.lastSnippet->size();
            if (last) {
                const QString rest = row.lastSnippet->mid(line.textStart()).simplified();
                p->drawText(QRect(left, y + lineY, textRight - left, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                            fm.elidedText(rest, Qt::ElideRight, textRight - left));
            } else {
                p->drawText(QRect(left, y + lineY, textRight - left, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                            row.lastSnippet->mid(line.textStart(), line.textLength()).trimmed());
            }
            lineY += fm.lineSpacing();
        }
        layout.endLayout();
        // Advances by the measured height, not by the lines drawn, so the tags start where
        // sizeHint() made room for them.
        y += h;
    } else {
        const QFontMetrics fm(font(11), p->device());
        p->setFont(font(11));
        p->setPen(Ui::Theme::tertiaryText());
        p->drawText(QRect(left, y, right - left, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("переписки ещё нет"));
        y += fm.height();
    }

    // tags
    if (!row.tags.isEmpty()) {
        y += 5;
        x = left;
        const int tagCy = y + chipSize(QStringLiteral("#"), p->device()).height() / 2;
        // Up to four tags on one line; the first that would cross `right` ends it.
        for (qsizetype i = 0; i < row.tags.size() && i < 4; ++i) {
            const Chip chip{QStringLiteral("#") + row.tags[i], Ui::Theme::secondaryText()};
            if (x + chipSize(chip.text, p->device()).width() > right)
                break;
            x += drawChip(*p, x, tagCy, chip) + 5;
        }
    }
    p->restore();
}

} // namespace Individual
