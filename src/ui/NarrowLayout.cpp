#include "ui/NarrowLayout.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPointer>
#include <QSplitter>
#include <QWidget>

namespace Ui {

namespace {

class SplitStacker : public QObject {
public:
    SplitStacker(QSplitter *split, int sideBySideFrom) : QObject(split), m_split(split), m_from(sideBySideFrom)
    {
        for (int i = 0; i < split->count(); ++i) {
            QWidget *pane = split->widget(i);
            m_widths.append({pane->minimumWidth(), pane->maximumWidth()});
        }
        split->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_split && event->type() == QEvent::Resize)
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void apply()
    {
        const Qt::Orientation wanted = m_split->width() >= m_from ? Qt::Horizontal : Qt::Vertical;
        if (wanted == m_split->orientation())
            return;
        for (int i = 0; i < m_split->count() && i < m_widths.size(); ++i) {
            QWidget *pane = m_split->widget(i);
            if (wanted == Qt::Vertical) {
                pane->setMinimumWidth(0);
                pane->setMaximumWidth(QWIDGETSIZE_MAX);
            } else {
                pane->setMinimumWidth(m_widths[i].first);
                pane->setMaximumWidth(m_widths[i].second);
            }
        }
        m_split->setOrientation(wanted);
        // Each pane starts with an equal share of the new direction.
        QList<int> sizes;
        for (int i = 0; i < m_split->count(); ++i)
            sizes << 1000;
        m_split->setSizes(sizes);
    }

    QSplitter *m_split;
    int m_from;
    QList<std::pair<int, int>> m_widths;
};

class RowStacker : public QObject {
public:
    RowStacker(QBoxLayout *row, QWidget *host, int sideBySideFrom)
        : QObject(host), m_row(row), m_host(host), m_from(sideBySideFrom)
    {
        host->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_host && event->type() == QEvent::Resize)
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void apply()
    {
        if (!m_row)
            return;
        const QBoxLayout::Direction wanted =
            m_host->width() >= m_from ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (m_row->direction() != wanted)
            m_row->setDirection(wanted);
    }

    QPointer<QBoxLayout> m_row;
    QWidget *m_host;
    int m_from;
};

} // namespace

void stackBelowWidth(QSplitter *split, int sideBySideFrom)
{
    new SplitStacker(split, sideBySideFrom);
}

void stackBelowWidth(QBoxLayout *row, QWidget *host, int sideBySideFrom)
{
    new RowStacker(row, host, sideBySideFrom);
}

} // namespace Ui
