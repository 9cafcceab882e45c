/*
 * Draws the learning list's rows and tells which part of a card a point falls on. The small
 * geometry functions derive every position from the row's rectangle, and paint() and hit() share
 * them, so the clickable areas stay where the avatar and name are drawn; change a position there
 * and not in one of the callers. Painting and tooltips read the row straight from a
 * LearningListModel, so with another model, a proxy included, nothing is painted.
 */
#include "learning/LearningRowDelegate.h"

#include "ui/Avatar.h"
#include "ui/IconRegistry.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace Learning {

namespace {
constexpr int kGap = 6;
constexpr int kPad = 12;
constexpr int kAvatar = 38;

QColor green()
{
    return QColor::fromRgbF(0.2, 0.62, 0.36);
}
QColor gold()
{
    return QColor::fromRgbF(212 / 255.0, 160 / 255.0, 24 / 255.0);
}

// The gap belongs to the row but not to the card: a row 72 high has a card 66 high.
QRect cardRect(const QRect &row)
{
    return row.adjusted(0, 0, 0, -kGap);
}
// Centred on the card's height. For a row at 0, 0 the card's centre is y 32, so the avatar starts
// at 32 - 19 = 13 and at x 12.
QRect avatarRect(const QRect &row)
{
    const QRect card = cardRect(row);
    return QRect(card.left() + kPad, card.center().y() - kAvatar / 2, kAvatar, kAvatar);
}
QFont nameFont()
{
    return Ui::Theme::font(Ui::TextStyle::callout, QFont::DemiBold);
}
// The right column's width (count and word).
constexpr int kCountWidth = 56;

// QRect::right() is the last pixel inside, hence the + 1 before the spacing of 10. For a row
// starting at x 0 this is 49 + 1 + 10 = 60.
int textLeft(const QRect &row)
{
    return avatarRect(row).right() + 1 + 10;
}
// Leaves the count column and a space of 8 free. A row 400 wide from x 0 gives 399 - 12 - 56 - 8 =
// 323.
int textRight(const QRect &row)
{
    return cardRect(row).right() - kPad - kCountWidth - 8;
}
// Line tops of the text column, centred on the card as a block.
struct Lines {
    int name, courses, email;
};
// Only the lines that exist count towards the height, so a lone name sits in the middle. With
// heights 16, 13 and 12 the total is 16 + 14 + 13 = 43, and around a centre of 32 the tops are 11,
// 28 and 42. Without courses the e-mail moves up into their place. The courses and e-mail tops are
// filled in even for absent lines, so a caller must test for the text itself.
Lines linesFor(const QRect &row, const Models::LearningStudent &s)
{
    const QFontMetrics nm(nameFont());
    const QFontMetrics cm(Ui::Theme::font(Ui::TextStyle::caption));
    const QFontMetrics em(Ui::Theme::font(Ui::TextStyle::caption2));
    const bool courses = !s.courses.isEmpty();
    const bool email = s.email && !s.email->isEmpty();
    const int total = nm.height() + (courses ? cm.height() + 1 : 0) + (email ? em.height() + 1 : 0);
    const QRect card = cardRect(row);
    Lines l{};
    l.name = card.center().y() - total / 2;
    l.courses = l.name + nm.height() + 1;
    l.email = l.courses + (courses ? cm.height() + 1 : 0);
    return l;
}
// The name's box, which is also its click target. It follows the text's width but leaves 90 for
// the started mark and the LTV: in a row 400 wide a name measuring 100 gets 114, and a long one
// stops at 323 - 60 - 90 = 173.
QRect nameRect(const QRect &row, const Models::LearningStudent &s)
{
    const QFontMetrics nm(nameFont());
    const int left = textLeft(row);
    // A little slack: the painter's metrics may differ slightly from these.
    const int width = qMin(nm.horizontalAdvance(s.name) * 11 / 10 + 4, textRight(row) - left - 90);
    // In a very narrow row the limit goes below zero; a width of 0 makes an empty rectangle that
    // contains no point.
    return QRect(left, linesFor(row, s).name, qMax(0, width), nm.height());
}
} // namespace

QSize LearningRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The height depends only on the kind of row, not on its text. The width comes from the view
    // only when the view is this delegate's parent; otherwise the option's rectangle is used.
    const bool heading = index.data(LearningListModel::HeadingRole).toBool();
    // Rows span the viewport: the list never scrolls sideways.
    const auto *view = qobject_cast<const QAbstractItemView *>(parent());
    const int width = view ? view->viewport()->width() : option.rect.width();
    return QSize(width, heading ? kHeadingHeight : kRowHeight);
}

LearningRowDelegate::Target LearningRowDelegate::hit(const QRect &row, const LearningRow &data, const QPoint &pos)
{
    // A heading row carries a default-made student, so its geometry would mean nothing.
    if (data.isHeading())
        return Target::none;
    if (avatarRect(row).contains(pos))
        return Target::avatar;
    if (nameRect(row, data.student).contains(pos))
        return Target::name;
    return Target::none;
}

void LearningRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const LearningListModel *>(index.model());
    if (!model)
        return;
    const LearningRow &row = model->rowAt(index.row());
    // The view uses the same painter for other rows, so both ways out from here on must restore
    // it.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    if (row.isHeading()) {
        p->setFont(Ui::Theme::font(Ui::TextStyle::caption, QFont::DemiBold));
        p->setPen(Ui::Theme::secondaryText());
        p->drawText(r.adjusted(4, 0, 0, -4), Qt::AlignLeft | Qt::AlignBottom, row.heading);
        p->restore();
        return;
    }
    const Models::LearningStudent &s = row.student;
    const QRect card = cardRect(r);
    QPainterPath path;
    // The inset is half of the 0.5 pen, which keeps the whole outline within the card's rectangle.
    path.addRoundedRect(QRectF(card).adjusted(0.25, 0.25, -0.25, -0.25), 12, 12);
    p->fillPath(path, option.palette.color(QPalette::Base));
    p->setPen(QPen(Ui::Theme::quaternaryText(), 0.5));
    p->drawPath(path);

    Ui::Avatar::paint(*p, avatarRect(r), s.name, Models::AdminChatChannel::app);

    const Lines lines = linesFor(r, s);
    const int left = textLeft(r);
    const int right = textRight(r);
    // Name, then the started mark and the LTV on the same line.
    const QFont nf = nameFont();
    const QFontMetrics nm(nf);
    const QRect nr = nameRect(r, s);
    p->setFont(nf);
    p->setPen(Ui::Theme::primaryText());
    p->drawText(QRect(nr.left(), nr.top(), nr.width(), nm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                nm.elidedText(s.name, Qt::ElideRight, nr.width()));
    // Starts 6 after the name's box, slack included. The mark moves x on by 16, so without it the
    // LTV takes the mark's place.
    int x = nr.right() + 1 + 6;
    if (s.started) {
        Ui::Icons::paint(*p, QRectF(x, nr.center().y() - 5, 10, 10), QStringLiteral("graduationcap.fill"), green());
        x += 10 + 6;
    }
    if (row.ltv) {
        const QFont lf = Ui::Theme::font(Ui::TextStyle::caption2);
        p->setFont(lf);
        p->setPen(gold());
        // At the name's widest in a row 400 wide, x is 60 + 173 + 6 + 16 = 255, which leaves 323 -
        // 255 = 68 for the LTV. The width is kept from going negative in narrower rows.
        p->drawText(QRect(x, nr.top(), qMax(0, right - x), nm.height()), Qt::AlignLeft | Qt::AlignVCenter, *row.ltv);
    }
    // The same test as in linesFor(), and likewise for the e-mail below; if they differed, the
    // lines would no longer be centred.
    if (!s.courses.isEmpty()) {
        const QFont cf = Ui::Theme::font(Ui::TextStyle::caption);
        const QFontMetrics cm(cf);
        p->setFont(cf);
        p->setPen(Ui::Theme::secondaryText());
        p->drawText(QRect(left, lines.courses, right - left, cm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    cm.elidedText(coursesLine(s.courses), Qt::ElideRight, right - left));
    }
    if (s.email && !s.email->isEmpty()) {
        const QFont ef = Ui::Theme::font(Ui::TextStyle::caption2);
        const QFontMetrics em(ef);
        p->setFont(ef);
        p->setPen(Ui::Theme::tertiaryText());
        p->drawText(QRect(left, lines.email, right - left, em.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    em.elidedText(*s.email, Qt::ElideRight, right - left));
    }
    // The course count, right-aligned.
    const QRect countBox(card.right() - kPad - kCountWidth, card.top(), kCountWidth, card.height());
    // Digits of equal width keep the right-aligned numbers lined up from card to card.
    const QFont countFont = Ui::Theme::monospacedDigits(Ui::Theme::systemFont(17, QFont::Bold));
    const QFont wordFont = Ui::Theme::font(Ui::TextStyle::caption2);
    const int ch = QFontMetrics(countFont).height();
    const int wh = QFontMetrics(wordFont).height();
    // Number and word are centred as one block: heights 22 and 14 around a centre of 32 put the
    // number at 14 and the word at 36.
    const int top = countBox.center().y() - (ch + wh) / 2;
    p->setFont(countFont);
    p->setPen(Ui::Style::brand());
    p->drawText(QRect(countBox.left(), top, kCountWidth, ch), Qt::AlignRight | Qt::AlignVCenter,
                QString::number(s.coursesCount));
    p->setFont(wordFont);
    p->setPen(Ui::Theme::secondaryText());
    p->drawText(QRect(countBox.left(), top + ch, kCountWidth, wh), Qt::AlignRight | Qt::AlignVCenter,
                coursesWord(s.coursesCount));
    p->restore();
}

bool LearningRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    const auto *model = qobject_cast<const LearningListModel *>(index.model());
    // Other help events, and rows of another model, keep the default handling.
    if (!model || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    switch (hit(option.rect, model->rowAt(index.row()), event->pos())) {
    case Target::avatar:
        QToolTip::showText(event->globalPos(), QStringLiteral("Обучение клиента"), view);
        return true;
    case Target::name:
        QToolTip::showText(event->globalPos(), QStringLiteral("Карточка клиента"), view);
        return true;
    case Target::none:
        // Between the targets an earlier tooltip is taken away, and returning true marks the event
        // as handled.
        QToolTip::hideText();
        return true;
    }
    return false;
}

} // namespace Learning
