#pragma once

// The section "Атлас": a tile for every other section of the window, which
// switches to it, and six groups of tiles for the pages of the school's web
// administration, which open in the default browser.

#include "ui/HoverButton.h"
#include "window/AtlasModel.h"

#include <QColor>
#include <QLayout>
#include <QList>
#include <QWidget>
#include <functional>

class QScrollArea;

namespace Window {

// As many columns of at least 190 points, 10 apart, as the width allows;
// rows 10 apart; every item stretched to its cell.
class AdaptiveGridLayout : public QLayout {
public:
    explicit AdaptiveGridLayout(QWidget *parent = nullptr);
    ~AdaptiveGridLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;
    int columnsForWidth(int width) const;

private:
    int doLayout(const QRect &rect, bool apply) const;
    QList<QLayoutItem *> m_items;
};

// One tile: symbol in the accent colour, title, subtitle; one line each.
class AtlasTile : public Ui::HoverButton {
    Q_OBJECT
public:
    AtlasTile(const QString &title, const QString &subtitle, const QString &icon, const QColor &accent,
              QWidget *parent = nullptr);
    QString subtitle() const { return m_subtitle; }
    QString icon() const { return m_icon; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_subtitle;
    QString m_icon;
    QColor m_accent;
};

class AtlasView : public QWidget {
    Q_OBJECT
public:
    explicit AtlasView(std::function<void(Section)> onSection, QWidget *parent = nullptr);

    const QList<AtlasGroup> &webGroups() const { return m_webGroups; }
    QList<AtlasTile *> sectionTiles() const { return m_sectionTiles; }
    QList<AtlasTile *> linkTiles() const { return m_linkTiles; }
    // The group captions in order ("РАЗДЕЛЫ ПРИЛОЖЕНИЯ" first).
    QStringList captions() const;
    QScrollArea *scrollArea() const { return m_scroll; }
    // The grids, the sections' first.
    QList<QWidget *> grids() const { return m_grids; }

private:
    std::function<void(Section)> m_onSection;
    QList<AtlasGroup> m_webGroups;
    QList<AtlasTile *> m_sectionTiles;
    QList<AtlasTile *> m_linkTiles;
    QList<QWidget *> m_grids;
    QScrollArea *m_scroll;
};

} // namespace Window
