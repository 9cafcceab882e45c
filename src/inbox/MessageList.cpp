#include "inbox/MessageList.h"

#include "base/Clock.h"
#include "inbox/InboxLogic.h"
#include "inbox/MessageBubble.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace Inbox {

namespace {

// The list's backdrop: the window colour washed with a little brand.
class Backdrop : public QWidget {
public:
    using QWidget::QWidget;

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
        Ui::Theme::paintCapsule(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                                Ui::Theme::withAlpha(Ui::Theme::surface(), 0.85),
                                Ui::Theme::withAlpha(Ui::Theme::primaryText(), 0.06));
        p.end();
        QLabel::paintEvent(event);
    }
};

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
    m_column->addStretch();
    setWidget(m_content);
    setStyleSheet(Ui::Theme::scrollBarStyleSheet());
}

void MessageList::setMessages(const QList<Models::ThreadMessage> &messages, bool countChanged)
{
    const int keep = verticalScrollBar()->value();
    m_content->setUpdatesEnabled(false);
    while (m_column->count() > 1) {
        QLayoutItem *item = m_column->takeAt(0);
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    m_bubbles.clear();
    int at = 0;
    for (const DayGroup &group : dayGroups(messages, Lumera::now())) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 2, 0, 2);
        row->addStretch();
        row->addWidget(new DaySeparator(group.label, m_content));
        row->addStretch();
        m_column->insertLayout(at++, row);
        for (const Models::ThreadMessage &m : group.messages) {
            auto *bubble = new MessageBubble(m, m_cache, m_content);
            m_bubbles.append(bubble);
            connect(bubble, &MessageBubble::retryRequested, this, &MessageList::retryRequested);
            auto *line = new QHBoxLayout;
            line->setSpacing(0);
            line->setContentsMargins(0, 0, 0, 0);
            if (m.isOutbound()) {
                line->addSpacing(48);
                line->addStretch();
                line->addWidget(bubble);
            } else {
                line->addWidget(bubble);
                line->addStretch();
                line->addSpacing(48);
            }
            m_column->insertLayout(at++, line);
        }
    }
    m_content->setUpdatesEnabled(true);
    if (countChanged || m_first) {
        m_first = false;
        QTimer::singleShot(0, this, &MessageList::scrollToBottom);
    } else {
        QTimer::singleShot(0, this, [this, keep] { verticalScrollBar()->setValue(keep); });
    }
}

void MessageList::scrollToBottom()
{
    m_content->adjustSize();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

QList<MessageBubble *> MessageList::bubbles() const
{
    return m_bubbles;
}

QStringList MessageList::separators() const
{
    QStringList out;
    for (int i = 0; i < m_column->count(); ++i) {
        QLayout *row = m_column->itemAt(i)->layout();
        if (!row)
            continue;
        for (int k = 0; k < row->count(); ++k)
            if (auto *l = qobject_cast<QLabel *>(row->itemAt(k)->widget()); l && l->objectName() == "daySeparator")
                out << l->text();
    }
    return out;
}

} // namespace Inbox
