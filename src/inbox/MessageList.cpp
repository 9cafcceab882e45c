/*
 * Shows a dialog as a scrolling column of day separators and bubbles, building the newest rows
 * first and older ones as the reader nears the top. setMessages flattens the messages into keyed
 * items, reuses the rows that still match and has arrange refill the column. m_firstBuilt is the
 * first item that has a row; buildMore moves it towards zero. m_keepFromBottom holds the distance
 * from the end to restore whenever the scroll range changes, and is empty while the position is
 * left alone.
 */
#include "inbox/MessageList.h"

#include "base/Clock.h"
#include "inbox/InboxLogic.h"
#include "inbox/MessageBubble.h"
#include "ui/Style.h"
#include "ui/Theme.h"
#include "ui/Looks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

namespace Inbox {

namespace {

// The list's backdrop: the window colour washed with a little brand.
class Backdrop : public QWidget {
public:
    using QWidget::QWidget;

    // Its height follows its width (wrapped texts); the minimum of every text at its narrowest
    // would leave empty space under the newest message.
    QSize minimumSizeHint() const override
    {
        return {layout() ? layout()->minimumSize().width() : 0, 0};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Ui::Theme::windowBackground());
        p.fillRect(rect(), Ui::Theme::withAlpha(Ui::Style::brand(), 0.04));
    }
};

class DaySeparator : public QLabel {
public:
    DaySeparator(const QString &text, QWidget *parent) : QLabel(text, parent)
    {
        setObjectName(QStringLiteral("daySeparator"));
        setTextFormat(Qt::PlainText);
        setFont(Ui::Theme::font(Ui::TextStyle::caption2, QFont::Medium));
        setContentsMargins(10, 3, 10, 3);
        setAlignment(Qt::AlignCenter);
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, Ui::Theme::secondaryText());
        setPalette(pal);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The capsule goes down first and the label's own painting puts the text over it.
        Ui::Theme::paintCapsule(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                                Ui::Theme::withAlpha(Ui::Theme::surface(), 0.85),
                                Ui::Theme::withAlpha(Ui::Theme::primaryText(), 0.06));
        // The base class opens its own painter on this widget, so this one has to be finished
        // first.
        p.end();
        QLabel::paintEvent(event);
    }
};

} // namespace

namespace {
constexpr int kInitialRows = 30;
constexpr int kMoreRows = 20;

// Decides whether a bubble can be reused. A field that the bubble shows but that is not compared
// here would keep its old look after a change.
bool sameMessage(const Models::ThreadMessage &a, const Models::ThreadMessage &b)
{
    return a.id == b.id && a.direction == b.direction && a.text == b.text && a.messageType == b.messageType
        && a.createdAt == b.createdAt && a.instanceLabel == b.instanceLabel && a.attachments == b.attachments
        && a.status == b.status;
}

void discard(QWidget *w)
{
    // Gone from the list at once (and from its children), deleted once back in the event loop:
    // the row may be the sender of the very signal that led here.
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
}
} // namespace

MessageList::MessageList(AttachmentCache &cache, QWidget *parent) : QScrollArea(parent), m_cache(cache)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new Backdrop;
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(10);
    m_column->addStretch(1);
    setWidget(m_content);
    Ui::slimScrollBars(this);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &MessageList::onRangeChanged);
    // Scroll moves made by this class are marked with m_adjusting, or they would be taken for the
    // reader's. With a maximum of 1000, a value of 996 still counts as the end and 995 stops the
    // following.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_adjusting)
            return;
        // The reader moved: follow the end only while there.
        if (value >= verticalScrollBar()->maximum() - 4)
            m_keepFromBottom = 0;
        else
            m_keepFromBottom.reset();
        queueBuildIfNeeded();
    });
}

QWidget *MessageList::buildRow(const Item &item)
{
    auto *row = new QWidget(m_content);
    auto *line = new QHBoxLayout(row);
    line->setSpacing(0);
    // A negative index marks a day separator, which has a label and no message.
    if (item.message < 0) {
        line->setContentsMargins(0, 2, 0, 2);
        line->addStretch();
        line->addWidget(new DaySeparator(item.label, row));
        line->addStretch();
        return row;
    }
    const Models::ThreadMessage &m = m_messages.at(item.message);
    line->setContentsMargins(0, 0, 0, 0);
    auto *bubble = new MessageBubble(m, m_cache, row);
    connect(bubble, &MessageBubble::retryRequested, this, &MessageList::retryRequested);
    if (m.isOutbound()) {
        // The fixed gap keeps even the widest bubble off the far edge, so its side still shows who
        // wrote it.
        line->addSpacing(48);
        line->addStretch();
        line->addWidget(bubble);
    } else {
        line->addWidget(bubble);
        line->addStretch();
        line->addSpacing(48);
    }
    m_bubbleOf.insert(item.key, bubble);
    return row;
}

void MessageList::setMessages(const QList<Models::ThreadMessage> &messages, bool countChanged)
{
    m_messages = messages;
    const qsizetype oldCount = m_items.size();
    // How many items at the end had rows; it must be read before m_items is cleared.
    const qsizetype builtTail = oldCount - m_firstBuilt;

    // The flat list: each day's separator, then its messages.
    m_items.clear();
    m_separatorCount = 0;
    QHash<QString, QList<int>> positions;
    for (int i = 0; i < m_messages.size(); ++i)
        positions[m_messages.at(i).id].append(i);
    QSet<QString> keys;
    // Repeated keys get a number: the second "m:7" becomes "m:7#2", the third "m:7#3". The old
    // suffix is cut before a new one is added.
    const auto uniqueKey = [&keys](QString key) {
        for (int n = 2; keys.contains(key); ++n)
            key = key.section(QLatin1Char('#'), 0, 0) + QLatin1Char('#') + QString::number(n);
        keys.insert(key);
        return key;
    };
    QHash<QString, int> seen;
    for (const DayGroup &group : dayGroups(m_messages, Lumera::now())) {
        m_items.append(Item{uniqueKey(QStringLiteral("d:") + group.label), -1, group.label});
        ++m_separatorCount;
        for (const Models::ThreadMessage &m : group.messages) {
            // The n-th message of an id (ids should be unique; the list never breaks when they are not).
            const QList<int> &at = positions[m.id];
            // The groups hand back messages without their index, so it is looked up by id: the
            // second message with an id takes the second position noted for it, and any surplus
            // takes the last.
            const int index = at.value(std::min<int>(seen[m.id]++, int(at.size()) - 1), -1);
            m_items.append(Item{uniqueKey(QStringLiteral("m:") + m.id), index, QString()});
        }
    }

    // The built tail grows with the list, so rows already built above stay built. With 100 items,
    // 30 of them built, and 2 new ones, the tail is 32 and m_firstBuilt stays at 102 - 32 = 70.
    const qsizetype tail = m_first ? kInitialRows
                                   : std::max<qsizetype>(builtTail + std::max<qsizetype>(0, m_items.size() - oldCount),
                                                         kInitialRows);
    m_firstBuilt = std::max<qsizetype>(0, m_items.size() - tail);

    // Keep every row whose message is unchanged; build the rest.
    QHash<QString, QPointer<QWidget>> rows;
    QHash<QString, MessageBubble *> bubbleOf;
    // Starting from an empty map means only bubbles kept or built below get back in, and no
    // pointer to a discarded one remains.
    std::swap(bubbleOf, m_bubbleOf);
    for (qsizetype i = m_firstBuilt; i < m_items.size(); ++i) {
        const Item &item = m_items.at(i);
        QPointer<QWidget> row = m_rows.take(item.key);
        MessageBubble *bubble = bubbleOf.take(item.key);
        // Separators carry their label in the key, so a matching key is enough for them; a bubble
        // must also show the same content.
        if (row && item.message >= 0 && !(bubble && sameMessage(bubble->message(), m_messages.at(item.message)))) {
            discard(row);
            row = nullptr;
        }
        if (!row)
            row = buildRow(item);
        else if (bubble)
            m_bubbleOf.insert(item.key, bubble);
        rows.insert(item.key, row);
    }
    // Whatever was not taken above has no place in the new list.
    for (const QPointer<QWidget> &gone : std::as_const(m_rows))
        if (gone)
            discard(gone);
    m_rows = std::move(rows);
    arrange();

    // With an unchanged count, such as a new delivery status, the reader's place is kept.
    // Otherwise the scroll waits for the event loop, when the new rows can be laid out.
    if (countChanged || m_first) {
        m_first = false;
        m_keepFromBottom = 0;
        QTimer::singleShot(0, this, &MessageList::scrollToBottom);
    }
}

void MessageList::arrange()
{
    m_content->setUpdatesEnabled(false);
    // Deleting a layout item leaves its widget alone; the rows stay children of m_content and are
    // added again below.
    while (m_column->count() > 0)
        delete m_column->takeAt(0);
    for (qsizetype i = m_firstBuilt; i < m_items.size(); ++i)
        if (QWidget *row = m_rows.value(m_items.at(i).key))
            m_column->addWidget(row);
    m_column->addStretch(1); // a short dialog keeps its rows at their own height, at the top
    m_content->setUpdatesEnabled(true);
}

void MessageList::queueBuildIfNeeded()
{
    // Older rows are wanted once less than one viewport height remains above: at a height of 600,
    // a value of 599 asks for them and 600 does not. The flag folds repeated requests into one
    // build.
    if (m_buildQueued || m_firstBuilt <= 0 || verticalScrollBar()->value() >= viewport()->height())
        return;
    m_buildQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_buildQueued = false;
        buildMore();
    });
}

void MessageList::buildMore()
{
    // Checked again because the reader may have scrolled away since the build was queued.
    if (m_firstBuilt <= 0 || verticalScrollBar()->value() >= viewport()->height())
        return;
    // Older messages go in above: what the reader sees stays where it is (measured from the
    // end, which does not move; a build while the last one settles keeps the same distance).
    if (!m_keepFromBottom)
        m_keepFromBottom = verticalScrollBar()->maximum() - verticalScrollBar()->value();
    const qsizetype from = std::max<qsizetype>(0, m_firstBuilt - kMoreRows);
    for (qsizetype i = from; i < m_firstBuilt; ++i) {
        const Item &item = m_items.at(i);
        if (!m_rows.value(item.key))
            m_rows.insert(item.key, buildRow(item));
    }
    m_firstBuilt = from;
    arrange();
}

void MessageList::onRangeChanged(int, int max)
{
    if (m_keepFromBottom) {
        m_adjusting = true;
        // With 900 kept, a maximum growing from 1000 to 1800 moves the value from 100 to 900, so
        // the same messages stay in view.
        verticalScrollBar()->setValue(max - *m_keepFromBottom);
        m_adjusting = false;
    }
    // One batch may still leave too little above, so this repeats until there is enough or every
    // item has its row.
    queueBuildIfNeeded();
}

void MessageList::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // A taller viewport needs more rows above it even when nobody scrolls.
    queueBuildIfNeeded();
}

void MessageList::scrollToBottom()
{
    m_keepFromBottom = 0;
    // Sizes the content now, so the maximum read next takes in rows just added.
    m_content->adjustSize();
    m_adjusting = true;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    m_adjusting = false;
}

// Covers built rows only, oldest first; messages further up are missing until they are scrolled
// near.
QList<MessageBubble *> MessageList::bubbles() const
{
    QList<MessageBubble *> out;
    for (qsizetype i = m_firstBuilt; i < m_items.size(); ++i)
        if (MessageBubble *b = m_bubbleOf.value(m_items.at(i).key))
            out.append(b);
    return out;
}

QStringList MessageList::separators() const
{
    QStringList out;
    for (qsizetype i = m_firstBuilt; i < m_items.size(); ++i)
        if (m_items.at(i).message < 0 && m_rows.value(m_items.at(i).key))
            out << m_items.at(i).label;
    return out;
}

} // namespace Inbox
