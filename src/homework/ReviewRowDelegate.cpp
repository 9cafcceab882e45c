/*
 * Draws a report row by hand in three lines, moving y down by each line's font height plus a gap
 * of 2. The record comes from the source callback by row number, not from the model's data roles.
 * On the first and last lines the right-hand text is measured first and the left-hand text is
 * elided to what remains, so the two do not overlap in a row of ordinary width.
 */
#include "homework/ReviewRowDelegate.h"

#include "api/Api.h"
#include "base/DateText.h"
#include "homework/ReviewLogic.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimeZone>

namespace Homework {

ReviewRowDelegate::ReviewRowDelegate(Source source, QObject *parent)
    : QStyledItemDelegate(parent), m_source(std::move(source))
{
}

QSize ReviewRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(1, 66); // the list stretches rows to its width
}

void ReviewRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Models::AssignmentReviewItem *item = m_source(index.row());
    // A row without a record is left blank; returning before save() keeps the painter's save and
    // restore calls paired.
    if (!item)
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_Selected) {
        QPainterPath sel;
        sel.addRoundedRect(option.rect.adjusted(2, 1, -2, -1), 8, 8);
        p->fillPath(sel, QColor(61, 0, 139, 28));
    }
    const QRect r = option.rect.adjusted(10, 5, -10, -5);
    int y = r.top();

    QFont status = option.font;
    status.setPointSize(9);
    status.setBold(true);
    const QString label = Models::AssignmentStatusText::label(item->status);
    // Measured with the bold status font it is drawn in. In a row 300 wide, r is 280; a label of
    // 60 then leaves 280 - 60 - 8 = 212 for the name.
    const int statusW = QFontMetrics(status).horizontalAdvance(label);

    QFont name = option.font;
    name.setPointSize(12);
    name.setWeight(QFont::DemiBold);
    QFontMetrics nm(name);
    p->setFont(name);
    p->setPen(option.palette.color(QPalette::Text));
    p->drawText(QRect(r.left(), y, r.width() - statusW - 8, nm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                nm.elidedText(studentName(*item), Qt::ElideRight, r.width() - statusW - 8));
    p->setFont(status);
    // A status without a colour of its own takes the palette's muted one.
    p->setPen(Models::AssignmentStatusText::color(item->status).value_or(option.palette.color(QPalette::PlaceholderText)));
    // Uses the name's line height, not the smaller font's, so both texts are centred on the same
    // line.
    p->drawText(QRect(r.right() - statusW, y, statusW, nm.height()), Qt::AlignRight | Qt::AlignVCenter, label);
    y += nm.height() + 2;

    QFont title = option.font;
    title.setPointSize(11);
    QFontMetrics tm(title);
    p->setFont(title);
    p->setPen(option.palette.color(QPalette::Text));
    p->drawText(QRect(r.left(), y, r.width(), tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                tm.elidedText(item->assignmentTitle, Qt::ElideRight, r.width()));
    y += tm.height() + 2;

    QFont small = option.font;
    small.setPointSize(9);
    QFontMetrics sm(small);
    p->setFont(small);
    QString when;
    // A time that cannot be parsed leaves the text empty: its width is then 0 and the subtitle
    // gets the whole line but 6.
    if (const auto at = Api::parseISO(item->submittedAt)) {
        using F = Lumera::DateField;
        when = Lumera::formatDate(*at, {F::day, F::monthShort, F::hour, F::minute}, QTimeZone::systemTimeZone());
    }
    const int whenW = sm.horizontalAdvance(when);
    p->setPen(option.palette.color(QPalette::PlaceholderText));
    p->drawText(QRect(r.left(), y, r.width() - whenW - 6, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                sm.elidedText(item->subtitle(), Qt::ElideRight, r.width() - whenW - 6));
    p->setPen(QColor(0x9a, 0x9a, 0xa0));
    p->drawText(QRect(r.right() - whenW, y, whenW, sm.height()), Qt::AlignRight | Qt::AlignVCenter, when);
    // Returns pen, font and render hints to their earlier state, as the same painter goes on to
    // other rows.
    p->restore();
}

} // namespace Homework
