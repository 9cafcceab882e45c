#pragma once

// What inside a window does not take the kit's one look: a widget with a
// style sheet of its own, a control (button, field, text box, list or table,
// combo or check box) or a scroll bar that the platform's style draws.

#include "ui/StyledLooks.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

namespace TestSupport {

inline QString widgetPath(const QWidget *w, const QWidget *root)
{
    QStringList parts;
    for (const QWidget *p = w; p && p != root; p = p->parentWidget())
        parts.prepend(QString::fromLatin1(p->metaObject()->className())
                      + (p->objectName().isEmpty() ? QString() : QLatin1Char('#') + p->objectName()));
    return parts.join(QStringLiteral(" > "));
}

// The faults among the widgets `root` shows (itself included).
inline QStringList kitFaults(QWidget *root)
{
    QStringList faults;
    QList<QWidget *> widgets{root};
    for (QWidget *w : root->findChildren<QWidget *>())
        if (w->isVisibleTo(root))
            widgets << w;
    for (QWidget *w : widgets) {
        if (!w->styleSheet().isEmpty())
            faults << QStringLiteral("a style sheet of its own: ") + widgetPath(w, root);
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w)
            || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QAbstractItemView *>(w)
            || qobject_cast<QComboBox *>(w);
        if (control && !Ui::drawnByKit(w))
            faults << QStringLiteral("drawn by the platform's style: ") + widgetPath(w, root);
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
            const std::pair<QScrollBar *, Qt::ScrollBarPolicy> bars[] = {
                {area->verticalScrollBar(), area->verticalScrollBarPolicy()},
                {area->horizontalScrollBar(), area->horizontalScrollBarPolicy()}};
            for (const auto &[bar, policy] : bars)
                if (policy != Qt::ScrollBarAlwaysOff && !Ui::drawnByKit(bar))
                    faults << QStringLiteral("a scroll bar drawn by the platform's style: ") + widgetPath(area, root);
        }
    }
    faults.removeDuplicates();
    return faults;
}

} // namespace TestSupport
