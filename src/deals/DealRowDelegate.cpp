/*
 * Paints a deal row directly with QPainter, as two text lines split into a left and a right
 * column. paint() measures the right column first and gives the left one what remains, cutting its
 * texts to fit. sizeHint() reserves the height for those two lines, so its fonts, padding and gaps
 * must be changed together with those in paint().
 */
#include "deals/DealRowDelegate.h"

#include "base/Money.h"
#include "deals/DealsListModel.h"
#include "deals/DealsLogic.h"
#include "deals/StatusBadge.h"
#include "ui/Theme.h"

#include <QPainter>

namespace Deals {

namespace {
constexpr int kPadX = 16;
constexpr int kPadY = 6;
constexpr int kGap = 6;
} // namespace

// The first 2 is the gap between the lines, the second is spare room under the lower one. With a
// callout height of 16 and a caption height of 13 the row is 12 + 16 + 2 + 13 + 2 = 45 pixels
// high.
QSize DealRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const QFontMetrics callout(Ui::Theme::font(Ui::TextStyle::callout, QFont::DemiBold));
    const QFontMetrics caption(Ui::Theme::font(Ui::TextStyle::caption));
    return QSize(option.rect.width(), kPadY * 2 + callout.height() + 2 + caption.height() + 2);
}

void DealRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view must use a DealsListModel directly: with a proxy model in between the cast gives
    // null and nothing is painted. Returning before save() keeps the painter's save and restore
    // calls paired.
    const auto *model = qobject_cast<const DealsListModel *>(index.model());
    if (!model)
        return;
    const Api::DealListItem &row = model->rowAt(index.row());
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    // The hover tint covers the whole row, while the contents stay inside the padded rectangle.
    if (option.state & QStyle::State_MouseOver)
        p->fillRect(option.rect, Ui::Theme::withAlpha(Ui::Theme::brand(), Ui::Alpha::faint));
    // A pen of width 0 is one device pixel wide at any scale; with antialiasing off the line stays
    // sharp.
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(QPen(Ui::Theme::separator(), 0));
    p->drawLine(option.rect.bottomLeft() + QPoint(kPadX, 0), option.rect.bottomRight() - QPoint(kPadX, 0));
    p->setRenderHint(QPainter::Antialiasing, true);

    const QFont nameFont = Ui::Theme::font(Ui::TextStyle::callout, QFont::DemiBold);
    const QFont amountFont = Ui::Theme::monospacedDigits(Ui::Theme::font(Ui::TextStyle::callout, QFont::Bold));
    const QFont caption = Ui::Theme::font(Ui::TextStyle::caption);
    const QFont caption2 = Ui::Theme::font(Ui::TextStyle::caption2);
    // Measured for the painter's own device, so the widths match the text as it is drawn there.
    const QFontMetrics nameFm(nameFont, p->device()), amountFm(amountFont, p->device()), captionFm(caption, p->device()),
        caption2Fm(caption2, p->device());
    const int line1 = nameFm.height();
    const int y2 = r.top() + line1 + 2;

    // right column, measured first so the left column can be cut to fit
    const QString amount = Lumera::rub(row.amount);
    const int amountW = amountFm.horizontalAdvance(amount) + 1;
    const QSize badge = StatusBadge::sizeFor(row.status);
    const int rightTop = amountW + kGap + badge.width();
    QString paidText, dateText;
    paidText = paidPartText(row).value_or(QString());
    if (row.createdAt)
        dateText = shortDateTime(*row.createdAt);
    const int paidW = paidText.isEmpty() ? 0 : caption2Fm.horizontalAdvance(paidText);
    const int dateW = dateText.isEmpty() ? 0 : caption2Fm.horizontalAdvance(dateText);
    // The gap counts only when both texts exist: widths 60 and 80 give 146, a date alone gives 80.
    const int rightBottom = paidW + dateW + (paidW && dateW ? kGap : 0);
    const int rightW = std::max(rightTop, rightBottom);

    p->setFont(amountFont);
    p->setPen(Ui::Theme::primaryText());
    p->drawText(QRect(r.right() - amountW, r.top(), amountW, line1), Qt::AlignRight | Qt::AlignVCenter, amount);
    StatusBadge::paint(*p, QPointF(r.right() - amountW - kGap - badge.width(), r.top() + (line1 - badge.height()) / 2.0), row.status);
    // x is the right edge for the next text and moves left. With x at 400 and a date 80 wide, the
    // paid part ends at 400 - 86 = 314; without a date it ends at 400.
    int x = r.right();
    p->setFont(caption2);
    if (!dateText.isEmpty()) {
        p->setPen(Ui::Theme::tertiaryText());
        p->drawText(QRect(x - dateW, y2, dateW, caption2Fm.height()), Qt::AlignRight | Qt::AlignVCenter, dateText);
        x -= dateW + kGap;
    }
    if (!paidText.isEmpty()) {
        p->setPen(Ui::Theme::orange());
        p->drawText(QRect(x - paidW, y2, paidW, caption2Fm.height()), Qt::AlignRight | Qt::AlignVCenter, paidText);
    }

    // left column
    const int leftW = std::max(40, r.width() - rightW - 10);
    int lx = r.left();
    p->setFont(nameFont);
    p->setPen(Ui::Theme::primaryText());
    const QString name = nameFm.elidedText(row.clientName, Qt::ElideRight, leftW);
    p->drawText(QRect(lx, r.top(), leftW, line1), Qt::AlignLeft | Qt::AlignVCenter, name);
    // The deal number follows the name as actually drawn, after cutting. If the name takes 100 of
    // 144 pixels, the number starts at 106 and has 38; with no room left it is skipped.
    lx += nameFm.horizontalAdvance(name) + kGap;
    if (row.dealNumber && lx < r.left() + leftW) {
        p->setFont(caption2);
        p->setPen(Ui::Theme::secondaryText());
        p->drawText(QRect(lx, r.top(), r.left() + leftW - lx, line1), Qt::AlignLeft | Qt::AlignVCenter,
                    caption2Fm.elidedText(*row.dealNumber, Qt::ElideRight, r.left() + leftW - lx));
    }
    if (!row.product.isEmpty()) {
        p->setFont(caption);
        p->setPen(Ui::Theme::secondaryText());
        p->drawText(QRect(r.left(), y2, leftW, captionFm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    captionFm.elidedText(row.product, Qt::ElideRight, leftW));
    }
    p->restore();
}

} // namespace Deals
