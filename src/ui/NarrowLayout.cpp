#include "ui/NarrowLayout.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QSplitter>
#include <QWidget>

#include <algorithm>

namespace Ui {

namespace {

// The room a widget really has: its width less what a page scrolling
// around it has to scroll sideways to show. Side by side, panes keep their
// host at least as wide as they are, so the host alone never narrows below
// them; the page's viewport tells the room there is.
class Room {
public:
    explicit Room(QObject *filter) : m_filter(filter) {}

    void watch(QWidget *host)
    {
        QWidget *viewport = nullptr;
        for (QWidget *p = host->parentWidget(); p && !viewport; p = p->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(p); area && area->widget()
                && (area->widget() == host || area->widget()->isAncestorOf(host)))
                viewport = area->viewport();
        if (viewport == m_viewport)
            return;
        if (m_viewport)
            m_viewport->removeEventFilter(m_filter);
        m_viewport = viewport;
        if (viewport)
            viewport->installEventFilter(m_filter);
    }

    bool isViewport(const QObject *o) const { return o && o == m_viewport; }

    int of(const QWidget *host) const
    {
        int width = host->width();
        if (m_viewport)
            if (const auto *area = qobject_cast<const QScrollArea *>(m_viewport->parentWidget()); area && area->widget())
                width -= std::max(0, area->widget()->width() - m_viewport->width());
        return width;
    }

private:
    QObject *m_filter;
    QPointer<QWidget> m_viewport;
};

class SplitStacker : public QObject {
public:
    SplitStacker(QSplitter *split, int sideBySideFrom, int stackedPaneHeight)
        : QObject(split), m_split(split), m_from(sideBySideFrom), m_paneHeight(stackedPaneHeight)
    {
        for (int i = 0; i < split->count(); ++i) {
            QWidget *pane = split->widget(i);
            m_widths.append({pane->minimumWidth(), pane->maximumWidth()});
        }
        split->installEventFilter(this);
        m_room.watch(split);
        if (m_paneHeight > 0)
            for (int i = 0; i < split->count(); ++i)
                split->widget(i)->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_split && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
            if (event->type() == QEvent::Show)
                m_room.watch(m_split);
            apply();
        } else if (m_room.isViewport(watched) && event->type() == QEvent::Resize) {
            apply();
        } else if (watched != m_split && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
            keepPaneHeights();
        return QObject::eventFilter(watched, event);
    }

private:
    void apply()
    {
        const Qt::Orientation wanted = m_room.of(m_split) >= m_from ? Qt::Horizontal : Qt::Vertical;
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
        keepPaneHeights();
        // Each pane starts with an equal share of the new direction.
        QList<int> sizes;
        for (int i = 0; i < m_split->count(); ++i)
            sizes << 1000;
        m_split->setSizes(sizes);
    }

    // Stacked, the splitter is as tall as its shown panes at their least
    // height; side by side it asks for nothing.
    void keepPaneHeights()
    {
        if (m_paneHeight <= 0)
            return;
        // A pane whose own content needs more than that keeps what it needs.
        int panes = 0;
        int height = 0;
        for (int i = 0; i < m_split->count(); ++i) {
            QWidget *pane = m_split->widget(i);
            if (pane->isHidden())
                continue;
            ++panes;
            height += std::max(m_paneHeight, pane->minimumSizeHint().height());
        }
        m_split->setMinimumHeight(m_split->orientation() == Qt::Vertical && panes > 0
                                      ? height + (panes - 1) * m_split->handleWidth()
                                      : 0);
    }

    QSplitter *m_split;
    Room m_room{this};
    int m_from;
    int m_paneHeight;
    QList<std::pair<int, int>> m_widths;
};

class RowStacker : public QObject {
public:
    RowStacker(QBoxLayout *row, QWidget *host, int sideBySideFrom)
        : QObject(host), m_row(row), m_host(host), m_from(sideBySideFrom)
    {
        host->installEventFilter(this);
        m_room.watch(host);
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_host && (event->type() == QEvent::Resize || event->type() == QEvent::ParentChange
                                  || event->type() == QEvent::Show)) {
            if (event->type() != QEvent::Resize)
                m_room.watch(m_host);
            apply();
        } else if (watched == m_host && event->type() == QEvent::LayoutRequest) {
            // An item's least width changed (a text came or went): the row
            // goes back side by side as soon as its items fit again.
            apply();
        } else if (m_room.isViewport(watched) && event->type() == QEvent::Resize) {
            apply();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void apply()
    {
        if (!m_row)
            return;
        // Never side by side where the row's items do not fit.
        const int from = std::max(m_from, leastRowWidth());
        const QBoxLayout::Direction wanted = m_room.of(m_host) >= from ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (m_row->direction() != wanted)
            m_row->setDirection(wanted);
    }

    // What the row needs side by side: its items' least widths, the spacing
    // between them, its margins and the host's space around it.
    int leastRowWidth() const
    {
        int sum = 0;
        int items = 0;
        for (int i = 0; i < m_row->count(); ++i) {
            QLayoutItem *item = m_row->itemAt(i);
            if (item->isEmpty())
                continue;
            int least = item->minimumSize().width();
            if (QLayout *inner = item->layout()) {
                // A nested row counts with its own items side by side.
                least = 0;
                for (int j = 0; j < inner->count(); ++j)
                    if (!inner->itemAt(j)->isEmpty())
                        least += inner->itemAt(j)->minimumSize().width() + std::max(0, inner->spacing());
            }
            sum += least;
            ++items;
        }
        const QMargins m = m_row->contentsMargins();
        const QRect outer = m_row->geometry();
        const int around = outer.isValid() ? m_host->width() - outer.width() : 0;
        return sum + std::max(0, m_row->spacing()) * std::max(0, items - 1) + m.left() + m.right() + std::max(0, around);
    }

    QPointer<QBoxLayout> m_row;
    QWidget *m_host;
    Room m_room{this};
    int m_from;
};

} // namespace

void stackBelowWidth(QSplitter *split, int sideBySideFrom, int stackedPaneHeight)
{
    new SplitStacker(split, sideBySideFrom, stackedPaneHeight);
}

void stackBelowWidth(QBoxLayout *row, QWidget *host, int sideBySideFrom)
{
    new RowStacker(row, host, sideBySideFrom);
}

} // namespace Ui
