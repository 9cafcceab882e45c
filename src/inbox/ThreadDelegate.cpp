/*
 * Paints the rows of the dialog list and keeps the costly results between repaints. paint()
 * gathers what a row shows into a RowState; if the picture kept for that dialog id has an equal
 * state it is copied, otherwise paintRow() draws a new one from the texts of rowTexts() and the
 * avatar of picture(). An avatar still loading is painted without its image; when it arrives, the
 * visible rows showing it are repainted, and their changed picture key makes them be drawn anew.
 */
#include "inbox/ThreadDelegate.h"

#include "base/DateText.h"
#include "inbox/AvatarCache.h"
#include "inbox/ThreadListModel.h"
#include "ui/Avatar.h"
#include "ui/ChipBadge.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QAbstractItemView>
#include <cmath>
#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QToolTip>

namespace Inbox {

using Models::AdminChatThread;

namespace {

// Rows and pictures kept for repaints: a few screens' worth.
constexpr qsizetype kKeptRows = 512;

// Laid out ahead for this font and an unscaled painter. The painter must have the same font set
// when the text is drawn, or Qt lays it out again. Plain format keeps markup in a client's name or
// message literal.
QStaticText plainText(const QString &text, const QFont &font)
{
    QStaticText out(text);
    out.setTextFormat(Qt::PlainText);
    out.setPerformanceHint(QStaticText::AggressiveCaching);
    out.prepare(QTransform(), font);
    return out;
}

QFont nameFont()
{
    return Ui::Theme::font(Ui::TextStyle::callout, QFont::Medium);
}

QFont dayFont()
{
    return Ui::Theme::font(Ui::TextStyle::caption2);
}

QFont snippetFont(bool empty)
{
    QFont f = Ui::Theme::font(Ui::TextStyle::caption);
    f.setItalic(empty);
    return f;
}

QFont badgeFont()
{
    return Ui::Theme::font(Ui::TextStyle::caption2, QFont::Bold);
}

// The unread badge's size for `text`, `padX` on each side.
QSizeF badgeSize(const QString &text, int padX)
{
    const QFontMetricsF fm(badgeFont());
    // Never narrower than high, so a short number gets a circle: with a text height of 15, an
    // advance of 6 and padX 5, the width is max(16, 17) = 17, the height 17. An advance of 12
    // gives 22 by 17.
    return QSizeF(std::max(fm.horizontalAdvance(text) + 2 * padX, fm.height() + 2), fm.height() + 2);
}

} // namespace

ThreadDelegate::ThreadDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), m_view(view)
{
    view->installEventFilter(this);
}

bool ThreadDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // The rows as drawn are a couple of screens of pixels: a hidden list (its
    // section left) keeps none, and draws its rows afresh when shown. (The
    // base filter is the editors' one: the view's keys are not for it.)
    if (watched != m_view)
        return QStyledItemDelegate::eventFilter(watched, event);
    if (event->type() == QEvent::Hide)
        m_rows.clear();
    // False lets the view handle the event itself, the hide included.
    return false;
}

QString ThreadDelegate::dayText(const QDateTime &moment)
{
    return Lumera::userDayMonth(moment);
}

QSize ThreadDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Both modes come to 58 px, so switching between them leaves the row height as it is.
    return m_compact ? QSize(option.rect.width(), 44 + 6 + 8) : QSize(option.rect.width(), 40 + 6 + 12);
}

// Gives a null pixmap when there is no address, when it yields no URL, or while the image is still
// loading; the avatar is then painted with that null pixmap.
QPixmap ThreadDelegate::picture(const std::optional<QString> &text) const
{
    if (!text)
        return QPixmap();
    // Kept by the address as the dialog gives it: a repaint reads no address.
    const QString &key = *text;
    if (const auto kept = m_pictures.constFind(key); kept != m_pictures.constEnd())
        return kept.value();
    const auto url = AvatarCache::url(text);
    if (!url)
        return QPixmap();
    AvatarCache &cache = AvatarCache::shared();
    const QImage image = cache.cached(*url);
    if (!image.isNull()) {
        // Emptied as a whole when full. A pixmap made again from the same image has a new cache
        // key, so rows showing it are drawn once more.
        if (m_pictures.size() >= kKeptRows)
            m_pictures.clear();
        return m_pictures.insert(key, QPixmap::fromImage(image)).value();
    }
    // Repaints keep coming here until the image is there; the set makes them share one load.
    if (!m_requested.contains(key)) {
        m_requested.insert(key);
        // The load may end after the view is gone, so the callback holds a guarded pointer and
        // does not touch the delegate.
        QPointer<QAbstractItemView> view(m_view);
        cache.load(*url, m_view, [view, key](const QImage &loaded) {
            if (!view || loaded.isNull())
                return;
            // Only the rows on screen that show this picture are drawn again.
            const auto *rows = qobject_cast<const ThreadListModel *>(view->model());
            // Without the list's own model the rows showing this picture can't be told apart, so
            // the whole viewport is repainted.
            if (!rows) {
                view->viewport()->update();
                return;
            }
            const QRect shown = view->viewport()->rect();
            const QModelIndex first = view->indexAt(shown.topLeft());
            if (!first.isValid()) {
                view->viewport()->update();
                return;
            }
            // Walks down from the top visible row and ends below the viewport or after the last
            // row, where siblingAtRow() gives an invalid index.
            for (QModelIndex at = first; at.isValid(); at = at.siblingAtRow(at.row() + 1)) {
                const QRect place = view->visualRect(at);
                if (place.top() > shown.bottom())
                    break;
                // A row without an address compares unequal here. The repaint runs picture()
                // again, which takes the image from the cache.
                if (rows->threadAt(at.row()).avatarUrl == key)
                    view->viewport()->update(place);
            }
        });
    }
    return QPixmap();
}

// Whatever paintRow() draws from the dialog or the option must be compared here and filled in by
// paint(); a value left out would leave the old picture on screen after it changed.
bool ThreadDelegate::RowState::operator==(const RowState &o) const
{
    return size == o.size && ratio == o.ratio && background == o.background && selected == o.selected
        && hover == o.hover && compact == o.compact && pictureKey == o.pictureKey && unread == o.unread
        && channel == o.channel && lastAt == o.lastAt && name == o.name && snippet == o.snippet && chip == o.chip;
}

void ThreadDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The index must come straight from a ThreadListModel: with a proxy in between the cast gives
    // null and nothing is drawn.
    const auto *model = qobject_cast<const ThreadListModel *>(index.model());
    if (!model)
        return;
    const AdminChatThread &t = model->threadAt(index.row());
    const QString &chip = model->chipAt(index.row());
    const QPixmap pic = picture(t.avatarUrl);
    // Each row is drawn into a picture of its own, kept while what it shows
    // stays: a live event moves most rows, and moving them is a copy.
    const QWidget *viewport = m_view->viewport();
    const QColor background = viewport->palette().color(viewport->backgroundRole());
    const QRect rect = option.rect;
    // A kept picture is filled with the background colour, so it can stand in for the row only
    // where that colour is opaque and the viewport fills itself with it. Otherwise the row is
    // drawn directly.
    if (!viewport->autoFillBackground() || background.alpha() != 255 || rect.isEmpty() || !p->device()) {
        // An opaque viewport leaves each row to fill its own place.
        if (viewport->testAttribute(Qt::WA_OpaquePaintEvent))
            p->fillRect(rect, viewport->palette().brush(viewport->backgroundRole()));
        paintRow(p, option, t, chip, pic);
        return;
    }
    RowState state;
    state.size = rect.size();
    state.ratio = p->device()->devicePixelRatioF();
    state.background = background.rgba();
    state.selected = option.state & QStyle::State_Selected;
    state.hover = option.state & QStyle::State_MouseOver;
    state.compact = m_compact;
    // Differs between the null pixmap and the loaded one, which is how a row notices that its
    // avatar has arrived.
    state.pictureKey = pic.cacheKey();
    state.unread = t.unread;
    state.channel = int(t.channel);
    state.lastAt = t.lastAt;
    state.name = t.clientName;
    state.snippet = t.lastSnippet;
    state.chip = chip;

    // A couple of screens of rows.
    const QSize shown = viewport->size() * state.ratio;
    // Costs are in KiB at 4 bytes a pixel. A 300 by 800 viewport at ratio 2 allows 2 * 600 * 1600
    // * 4 / 1024 = 7500; a row of 300 by 58 costs 271, so 27 rows fit. Set at each paint to follow
    // a resize, and before the lookup, since lowering it may delete kept rows.
    m_rows.setMaxCost(std::max<qint64>(1, 2LL * shown.width() * shown.height() * 4 / 1024));
    if (const RowPicture *kept = m_rows.object(t.id); kept && kept->state == state) {
        p->drawPixmap(rect.topLeft(), kept->pixmap);
        return;
    }
    // Rounded up so that a fractional scale loses no edge: 58 px at 1.25 is 72.5, and 73 are
    // taken.
    QPixmap drawn(QSize(int(std::ceil(rect.width() * state.ratio)), int(std::ceil(rect.height() * state.ratio))));
    drawn.setDevicePixelRatio(state.ratio);
    drawn.fill(background);
    {
        // The inner block ends this painter before the pixmap is drawn and moved.
        QPainter rowPainter(&drawn);
        // paintRow() works in viewport coordinates; the shift brings a row lying at y = 580 to the
        // top of its own picture.
        rowPainter.translate(-rect.topLeft());
        paintRow(&rowPainter, option, t, chip, pic);
    }
    p->drawPixmap(rect.topLeft(), drawn);
    const qint64 cost = std::max<qint64>(1, qint64(drawn.width()) * drawn.height() * 4 / 1024);
    // The cache takes ownership and replaces the dialog's earlier picture. It may also delete an
    // entry costing more than the limit at once, so the row is put on screen before this.
    m_rows.insert(t.id, new RowPicture{std::move(state), std::move(drawn)}, cost);
}

void ThreadDelegate::paintRow(QPainter *p, const QStyleOptionViewItem &option, const AdminChatThread &t,
                              const QString &chipKey, const QPixmap &pic) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The inset leaves 4 px between the highlights of neighbouring rows.
    const QRectF row = QRectF(option.rect).adjusted(6, 2, -6, -2);
    const bool selected = option.state & QStyle::State_Selected;
    const bool hover = option.state & QStyle::State_MouseOver;
    if (selected || hover) {
        p->setPen(Qt::NoPen);
        p->setBrush(Ui::Theme::withAlpha(Ui::Style::brand(), selected ? Ui::Alpha::tint : 0.05));
        p->drawRoundedRect(row, 8, 8);
    }
    const QColor chipColor = Ui::ChipBadge::colorFor(chipKey);

    auto badge = [&](QPointF center, int padX, bool outlined) {
        const QString text = QString::number(t.unread);
        QRectF r(QPointF(), badgeSize(text, padX));
        r.moveCenter(center);
        // On the avatar a ring in the surface colour sets the badge apart from the picture beneath
        // it.
        if (outlined) {
            p->setPen(QPen(Ui::Theme::surface(), 1.5));
            p->setBrush(chipColor);
            p->drawRoundedRect(r, r.height() / 2, r.height() / 2);
        } else {
            Ui::Theme::paintCapsule(*p, r, chipColor);
        }
        p->setFont(badgeFont());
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
    // The width is what remains beside the avatar: for a 300 px row, left is 64 and right 284, so
    // 220. The reference points into the hash and holds until rowTexts() next inserts or clears.
    const RowTexts &texts = rowTexts(t, chipKey, right - left);

    // Line one: name, chip, day.
    const QFont name = nameFont();
    const QFont day = dayFont();
    const qreal lineOne = QFontMetricsF(name).height();
    const QSize chip = Ui::ChipBadge::sizeFor(chipKey);
    p->setFont(name);
    p->setPen(Ui::Theme::primaryText());
    // Static text is placed by its top left corner, not by its baseline.
    p->drawStaticText(QPointF(left, top), texts.nameText);
    const qreal chipX = left + texts.nameWidth + 6;
    Ui::ChipBadge::paint(*p, QPointF(chipX, top + (lineOne - chip.height()) / 2), chipKey);
    p->setFont(day);
    p->setPen(Ui::Theme::secondaryText());
    p->drawStaticText(QPointF(right - texts.dayWidth, top + (lineOne - QFontMetricsF(day).height()) / 2), texts.dayText);

    // Line two: snippet and unread badge.
    const QFont snippet = snippetFont(t.lastSnippet.isEmpty());
    const QFontMetricsF sfm(snippet);
    const qreal lineTwoTop = top + lineOne + 2;
    if (t.unread >= 1)
        badge(QPointF(right - 14, lineTwoTop + sfm.height() / 2), 6, false);
    p->setFont(snippet);
    p->setPen(Ui::Theme::secondaryText());
    p->drawStaticText(QPointF(left, lineTwoTop), texts.snippetText);
    p->restore();
}

// Returns the dialog's laid-out texts, made anew when a value they depend on, the width included,
// has changed. A stale entry is overwritten in place, so only a new dialog can set off the
// clearing.
const ThreadDelegate::RowTexts &ThreadDelegate::rowTexts(const AdminChatThread &t, const QString &chip, qreal width) const
{
    auto it = m_texts.find(t.id);
    if (it != m_texts.end() && it->width == width && it->unread == t.unread && it->lastAt == t.lastAt
        && it->name == t.clientName && it->snippet == t.lastSnippet && it->chip == chip)
        return *it;
    if (it == m_texts.end()) {
        if (m_texts.size() >= kKeptRows)
            m_texts.clear();
        it = m_texts.insert(t.id, RowTexts());
    }
    RowTexts &r = *it;
    r.name = t.clientName;
    r.snippet = t.lastSnippet;
    r.lastAt = t.lastAt;
    r.unread = t.unread;
    r.chip = chip;
    r.width = width;

    const QString day = dayText(t.lastAt);
    r.dayWidth = QFontMetricsF(dayFont()).horizontalAdvance(day);
    r.dayText = plainText(day, dayFont());
    const QSize chipSize = Ui::ChipBadge::sizeFor(r.chip);
    const QFontMetricsF nameFm(nameFont());
    // The 18 px are the 6 before the chip and 12 between chip and day. With width 220, a day of 40
    // and a chip of 50, the name gets 112; the chip then ends at 168 and the day starts at 180.
    // The floor of 20 keeps a narrow list from giving a negative width.
    const qreal nameRoom = std::max<qreal>(20, width - r.dayWidth - chipSize.width() - 18);
    const QString name = nameFm.elidedText(t.clientName, Qt::ElideRight, nameRoom);
    r.nameWidth = nameFm.horizontalAdvance(name);
    r.nameText = plainText(name, nameFont());

    const bool empty = t.lastSnippet.isEmpty();
    const QFont font = snippetFont(empty);
    qreal snippetRoom = width;
    if (t.unread >= 1) {
        // The badge is centred 14 px in from the right edge, 8 px clear of the text.
        snippetRoom = width - 14 - badgeSize(QString::number(t.unread), 6).width() / 2 - 8;
    }
    // Line breaks become spaces, since the row has a single line for the snippet; the replacement
    // is made on a copy, leaving the dialog's text alone.
    const QString snippet =
        empty ? QStringLiteral("(без текста)") : QString(t.lastSnippet).replace(QLatin1Char('\n'), QLatin1Char(' '));
    r.snippetText = plainText(QFontMetricsF(font).elidedText(snippet, Qt::ElideRight, snippetRoom), font);
    return r;
}

bool ThreadDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    // Compact rows draw no name or snippet, so the model's tooltip is shown for them. Full rows
    // take the event and hide any tooltip still open, so the base class shows none.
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
