#include "inbox/ThreadDelegate.h"

#include "base/DateText.h"
#include "inbox/AvatarCache.h"
#include "inbox/ThreadListModel.h"
#include "ui/Avatar.h"
#include "ui/ChipBadge.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QToolTip>

namespace Inbox {

using Models::AdminChatThread;

ThreadDelegate::ThreadDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), m_view(view) {}

QString ThreadDelegate::dayText(const QDateTime &moment)
{
    return Lumera::userDayMonth(moment);
}

QSize ThreadDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return m_compact ? QSize(option.rect.width(), 44 + 6 + 8) : QSize(option.rect.width(), 40 + 6 + 12);
}

QPixmap ThreadDelegate::picture(const std::optional<QString> &text) const
{
    const auto url = AvatarCache::url(text);
    if (!url)
        return QPixmap();
    AvatarCache &cache = AvatarCache::shared();
    const QImage image = cache.cached(*url);
    if (!image.isNull())
        return QPixmap::fromImage(image);
    const QString key = url->toString();
    if (!m_requested.contains(key)) {
        m_requested.insert(key);
        QPointer<QAbstractItemView> view(m_view);
        cache.load(*url, m_view, [view](const QImage &loaded) {
            if (view && !loaded.isNull())
                view->viewport()->update();
        });
    }
    return QPixmap();
}

void ThreadDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const ThreadListModel *>(index.model());
    if (!model)
        return;
    const AdminChatThread &t = model->threadAt(index.row());
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF row = QRectF(option.rect).adjusted(6, 2, -6, -2);
    const bool selected = option.state & QStyle::State_Selected;
    const bool hover = option.state & QStyle::State_MouseOver;
    if (selected || hover) {
        p->setPen(Qt::NoPen);
        p->setBrush(Ui::Theme::withAlpha(Ui::Style::brand(), selected ? Ui::Alpha::tint : 0.05));
        p->drawRoundedRect(row, 8, 8);
    }
    const QColor chipColor = Ui::ChipBadge::colorFor(t.chipKey());
    const QPixmap pic = picture(t.avatarUrl);

    auto badge = [&](QPointF center, int padX, bool outlined) {
        const QString text = QString::number(t.unread);
        QFont f = Ui::Theme::font(Ui::TextStyle::caption2, QFont::Bold);
        const QFontMetricsF fm(f);
        const QSizeF size(std::max(fm.horizontalAdvance(text) + 2 * padX, fm.height() + 2), fm.height() + 2);
        QRectF r(QPointF(), size);
        r.moveCenter(center);
        if (outlined) {
            p->setPen(QPen(Ui::Theme::surface(), 1.5));
            p->setBrush(chipColor);
            p->drawRoundedRect(r, r.height() / 2, r.height() / 2);
        } else {
            Ui::Theme::paintCapsule(*p, r, chipColor);
        }
        p->setFont(f);
        p->setPen(Qt::white);
        p->drawText(r, Qt::AlignCenter, text);
        return r;
    };

    if (m_compact) {
        QRectF avatar(0, 0, 44, 44);
        avatar.moveCenter(row.center());
        Ui::Avatar::paint(*p, avatar, t.clientName, t.channel, pic);
        if (t.unread >= 1)
            badge(avatar.topRight() + QPointF(-2, 4), 5, true);
        p->restore();
        return;
    }

    const QRectF avatar(row.left() + 8, row.center().y() - 20, 40, 40);
    Ui::Avatar::paint(*p, avatar, t.clientName, t.channel, pic);
    const qreal left = avatar.right() + 10;
    const qreal right = row.right() - 10;
    const qreal top = row.center().y() - 19;

    // Line one: name, chip, day.
    const QFont dayFont = Ui::Theme::font(Ui::TextStyle::caption2);
    const QString day = dayText(t.lastAt);
    const qreal dayWidth = QFontMetricsF(dayFont).horizontalAdvance(day);
    const QSize chip = Ui::ChipBadge::sizeFor(t.chipKey());
    const QFont nameFont = Ui::Theme::font(Ui::TextStyle::callout, QFont::Medium);
    const QFontMetricsF nameFm(nameFont);
    const qreal nameRoom = std::max<qreal>(20, right - left - dayWidth - chip.width() - 18);
    const QString name = nameFm.elidedText(t.clientName, Qt::ElideRight, nameRoom);
    const qreal lineOne = nameFm.height();
    p->setFont(nameFont);
    p->setPen(Ui::Theme::primaryText());
    p->drawText(QRectF(left, top, nameRoom, lineOne), Qt::AlignLeft | Qt::AlignVCenter, name);
    const qreal chipX = left + nameFm.horizontalAdvance(name) + 6;
    Ui::ChipBadge::paint(*p, QPointF(chipX, top + (lineOne - chip.height()) / 2), t.chipKey());
    p->setFont(dayFont);
    p->setPen(Ui::Theme::secondaryText());
    p->drawText(QRectF(right - dayWidth, top, dayWidth, lineOne), Qt::AlignRight | Qt::AlignVCenter, day);

    // Line two: snippet and unread badge.
    QFont snippetFont = Ui::Theme::font(Ui::TextStyle::caption);
    const bool empty = t.lastSnippet.isEmpty();
    snippetFont.setItalic(empty);
    const QFontMetricsF sfm(snippetFont);
    const qreal lineTwoTop = top + lineOne + 2;
    qreal snippetRoom = right - left;
    if (t.unread >= 1) {
        const QRectF b = badge(QPointF(right - 14, lineTwoTop + sfm.height() / 2), 6, false);
        snippetRoom = b.left() - 8 - left;
    }
    p->setFont(snippetFont);
    p->setPen(Ui::Theme::secondaryText());
    const QString snippet = empty ? QStringLiteral("(без текста)") : QString(t.lastSnippet).replace(QLatin1Char('\n'), QLatin1Char(' '));
    p->drawText(QRectF(left, lineTwoTop, snippetRoom, sfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                sfm.elidedText(snippet, Qt::ElideRight, snippetRoom));
    p->restore();
}

bool ThreadDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    if (m_compact && event->type() == QEvent::ToolTip && index.isValid()) {
        QToolTip::showText(event->globalPos(), index.data(Qt::ToolTipRole).toString(), view);
        return true;
    }
    if (!m_compact && event->type() == QEvent::ToolTip) {
        QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace Inbox
