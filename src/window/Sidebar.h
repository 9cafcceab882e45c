#pragma once

// The first column of the staff main window: the app's header, the sixteen
// sections in the user's order (drag to reorder), and the bottom bar with
// the build caption, the update check and signing out. Compact, it shows a
// strip of icons.

#include "window/NavNames.h"

#include <QList>
#include <QListWidget>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace Ui {
class IconButton;
}

namespace Window {

class SectionList;

class Sidebar : public QWidget {
    Q_OBJECT
public:
    static inline const QString kBuildLabel = QStringLiteral("linux 1.0.88");

    explicit Sidebar(QWidget *parent = nullptr);

    void setSectionOrder(const QList<Section> &order);
    QList<Section> sectionOrder() const;
    void setCurrentSection(Section section);
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }
    // The unread count of the comments row (shown only when the column is wide
    // enough). The row is touched, and so repainted, only when its badge changes.
    void setCommentsBadge(long long count, bool visible);

    QListWidget *list() const;
    // The row of a section (for tests and drag sources).
    QRect rowRect(Section section) const;

signals:
    void sectionChosen(Section section);
    // The user dragged rows to a new place.
    void orderEdited(const QList<Section> &order);
    void collapseRequested();
    void expandRequested();
    void checkUpdatesRequested();
    void logoutRequested();
    void widthMeasured(double width);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildChrome();
    void applyCompact();

    SectionList *m_list;
    QWidget *m_header;
    QWidget *m_bottom;
    QWidget *m_topStretch = nullptr;
    QHBoxLayout *m_headerTop = nullptr;
    QList<QWidget *> m_compactOnly;
    QList<QWidget *> m_expandedOnly;
    bool m_compact = false;
    bool m_updating = false;
};

} // namespace Window
