#pragma once

// The popover "Кнопки шапки": the header tokens as rows that can be dragged
// into a new order or removed, a menu to add a section that is not in the
// list yet, and a button to add a gap.

#include "window/NavNames.h"

#include <QFrame>
#include <QList>
#include <QStringList>

class QListWidget;
class QPushButton;
class QMenu;

namespace Window {

class HeaderLayoutEditor : public QFrame {
    Q_OBJECT
public:
    explicit HeaderLayoutEditor(QWidget *parent = nullptr);

    void setLayoutTokens(const QStringList &layout, const QList<Section> &sectionOrder);
    QListWidget *list() const { return m_list; }
    QMenu *addSectionMenu() const { return m_addMenu; }
    QPushButton *addGapButton() const { return m_addGap; }

signals:
    void removeRequested(qsizetype index);
    void rowsMoved(const QList<qsizetype> &offsets, qsizetype toOffset);
    void sectionAdded(Section section);
    void gapAdded();
    void closed();

protected:
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QListWidget *m_list;
    QPushButton *m_addSection;
    QMenu *m_addMenu;
    QPushButton *m_addGap;
    QStringList m_layout;
    QList<Section> m_sectionOrder;
};

} // namespace Window
