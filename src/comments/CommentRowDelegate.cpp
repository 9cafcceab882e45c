/*
 * Paints a comment row by hand from the comment that m_source returns for the row number; the
 * index's own data is not used. Inside paint, y moves down line by line and x moves along the last
 * line by the width each piece took. needsAttention decides the bar's colour and the bold name,
 * while the chips look at triageFlags themselves.
 */
#include "comments/CommentRowDelegate.h"

#include "base/DateText.h"
#include "comments/CommentsLogic.h"
#include "ui/Style.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimeZone>

namespace Comments {

namespace {

QColor statusColor(const Api::ECComment &c)
{
    // The order is the priority: a comment that needs attention is red even when it has a reply,
    // and yellow is left for those with neither.
    if (needsAttention(c))
        return QColor::fromRgbF(0.86f, 0.15f, 0.15f);
    if (c.hasReply)
        return QColor::fromRgbF(0.02f, 0.59f, 0.41f);
    return QColor(0xFF, 0xCC, 0x00);
}

// A capsule chip at x on the baseline box; returns its width.
int chip(QPainter *p, int x, int y, int h, const QString &text, const QColor &fg, const QColor &bg, bool bold)
{
    // Changes the painter's font and pen and leaves them so; a caller that draws more text must
    // set its own again.
    QFont f = p->font();
    f.setPointSize(9);
    f.setBold(bold);
    p->setFont(f);
    // Measured with the font just set, bold included, plus 5 pixels on each side: a text of 40
    // gives a chip of 50.
    const int w = QFontMetrics(f).horizontalAdvance(text) + 10;
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), h / 2.0, h / 2.0);
    p->fillPath(path, bg);
    p->setPen(fg);
    p->drawText(QRect(x, y, w, h), Qt::AlignCenter, text);
    return w;
}

} // namespace

CommentRowDelegate::CommentRowDelegate(Source source, QObject *parent)
    : QStyledItemDelegate(parent), m_source(std::move(source))
{
}

QSize CommentRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(1, 96); // the list stretches rows to its width
}

void CommentRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Asked anew at each paint, and the pointer is not kept afterwards. Null leaves the row blank.
    const Api::ECComment *c = m_source(index.row());
    if (!c)
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The 96-pixel row loses 3 pixels above and below, so the four lines share 90.
    const QRect r = option.rect.adjusted(6, 3, -6, -3);
    if (option.state & QStyle::State_Selected) {
        QPainterPath sel;
        sel.addRoundedRect(option.rect.adjusted(2, 1, -2, -1), 8, 8);
        p->fillPath(sel, QColor(61, 0, 139, 28));
    }
    QPainterPath bar;
    bar.addRoundedRect(QRectF(r.left(), r.top(), 3, r.height()), 1.5, 1.5);
    p->fillPath(bar, statusColor(*c));

    const QColor brand = Ui::Style::brand();
    const int x0 = r.left() + 11;
    const int right = r.right();
    int y = r.top();

    // Line 1: name, "внимание", date.
    QFont nameFont = option.font;
    nameFont.setPointSize(12);
    nameFont.setBold(needsAttention(*c));
    p->setFont(nameFont);
    QFontMetrics nm(nameFont);
    using F = Lumera::DateField;
    const QString date = Lumera::formatDate(c->createdAt, {F::day, F::monthShort}, QTimeZone::systemTimeZone());
    QFont small = option.font;
    small.setPointSize(9);
    const int dateW = QFontMetrics(small).horizontalAdvance(date);
    const bool attention = c->triageFlags.contains(QStringLiteral("attention"));
    // Room set aside for the chip before the name is cut. With 300 pixels from x0 to right and a
    // date of 40, the name gets 300 - 40 - 80 - 10 = 170, or 250 without the chip; in a narrow
    // list it still gets 20.
    const int chipRoom = attention ? 80 : 0;
    const QString name = nm.elidedText(c->studentName, Qt::ElideRight, std::max(20, right - x0 - dateW - chipRoom - 10));
    p->setPen(option.palette.color(QPalette::Text));
    p->drawText(QRect(x0, y, nm.horizontalAdvance(name), nm.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    int x = x0 + nm.horizontalAdvance(name) + 5;
    if (attention)
        chip(p, x, y + 2, nm.height() - 4, QStringLiteral("⚠ внимание"), Qt::white, QColor::fromRgbF(0.73f, 0.11f, 0.11f),
             true);
    // Needed again after chip, which may have left its bold font on the painter.
    p->setFont(small);
    p->setPen(QColor(0x9a, 0x9a, 0xa0));
    p->drawText(QRect(right - dateW, y, dateW, nm.height()), Qt::AlignRight | Qt::AlignVCenter, date);
    y += nm.height() + 3;

    // Lines 2-3: the body, two lines at most.
    QFont bodyFont = option.font;
    bodyFont.setPointSize(11);
    p->setFont(bodyFont);
    QFontMetrics bm(bodyFont);
    // Line breaks become spaces, so that short paragraphs do not use up the two lines. The
    // replacement works on a copy because the comment is const.
    const QString oneLine = QString(c->body).replace(QLatin1Char('\n'), QLatin1Char(' '));
    p->setPen(option.palette.color(QPalette::PlaceholderText));
    const QRect bodyRect(x0, y, right - x0, bm.lineSpacing() * 2);
    // Cut to the length of two lines less 20 pixels, since wrapped lines seldom fill up to the
    // edge: a width of 300 allows 580.
    const QString body = bm.elidedText(oneLine, Qt::ElideRight, (right - x0) * 2 - 20);
    p->drawText(bodyRect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, body);
    y += bm.lineSpacing() * 2 + 3;

    // Line 4: lesson and chips.
    x = x0;
    const int h = QFontMetrics(small).height() + 2;
    if (!c->lessonTitle.isEmpty()) {
        p->setFont(small);
        p->setPen(brand);
        const QFontMetrics sm(small);
        // The lesson takes at most half the line, but not less than 40, to leave room for the
        // chips.
        const QString lesson = sm.elidedText(c->lessonTitle, Qt::ElideRight, std::max(40, (right - x0) / 2));
        p->drawText(QRect(x, y, sm.horizontalAdvance(lesson), h), Qt::AlignLeft | Qt::AlignVCenter, lesson);
        x += sm.horizontalAdvance(lesson) + 5;
    }
    // A reply removes the question chip; the waiting chip below depends on its flag alone.
    if (c->triageFlags.contains(QStringLiteral("question")) && !c->hasReply) {
        QColor bg = brand;
        bg.setAlphaF(0.12f);
        x += chip(p, x, y, h, QStringLiteral("вопрос"), brand, bg, false) + 5;
    }
    if (c->triageFlags.contains(QStringLiteral("waiting"))) {
        const QColor orange(0xFF, 0x95, 0x00);
        QColor bg = orange;
        bg.setAlphaF(0.15f);
        chip(p, x, y, h, QStringLiteral("ждёт >24ч"), orange, bg, false);
    }
    p->restore();
}

} // namespace Comments
