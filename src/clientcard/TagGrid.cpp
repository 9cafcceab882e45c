/*
 * Lays tag chips out in a grid whose column count follows the width. The chips are made once, in
 * tag order, and a resize only moves them to other cells. The tag list is fixed at construction: a
 * remove button just reports its tag through the callback, and the grid itself drops nothing.
 */
#include "clientcard/TagGrid.h"

#include "clientcard/CardWidgets.h"
#include "ui/Buttons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>

namespace ClientCard {

namespace {

class Chip : public QWidget {
public:
    Chip(const QString &tag, const QColor &accent, std::function<void(QString)> onDelete, QWidget *parent)
        : QWidget(parent), m_accent(accent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 3, 8, 3);
        row->setSpacing(4);
        row->addWidget(elidedLabel(QStringLiteral("#") + tag, Ui::TextStyle::caption, accent, this), 1);
        auto *remove = new Ui::IconButton(QStringLiteral("xmark.circle.fill"), this);
        remove->setIconSize(10);
        remove->setToolTip(QStringLiteral("Убрать тег"));
        remove->setAccessibleName(QStringLiteral("Убрать тег ") + tag);
        // Callback and tag are captured by value, so the handler does not depend on the
        // constructor's arguments.
        connect(remove, &QAbstractButton::clicked, this, [onDelete, tag] {
            if (onDelete)
                onDelete(tag);
        });
        row->addWidget(remove);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Ui::Theme::paintCapsule(p, QRectF(rect()), Ui::Theme::withAlpha(m_accent, 0.1));
    }

private:
    QColor m_accent;
};

} // namespace

TagGrid::TagGrid(QStringList tags, QColor accent, std::function<void(QString)> onDelete, QWidget *parent)
    : QWidget(parent), m_tags(std::move(tags)), m_accent(accent), m_onDelete(std::move(onDelete))
{
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(kSpacing);
    m_grid->setVerticalSpacing(kSpacing);
    for (const QString &tag : std::as_const(m_tags))
        m_chips << new Chip(tag, m_accent, m_onDelete, this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // The width is not settled before the first layout, so at least 300 is assumed, which gives
    // three columns; resizeEvent() corrects it.
    arrange(columnsFor(std::max(width(), 300)));
}

int TagGrid::columnsFor(int width)
{
    // n columns need n * 96 - 6 pixels, as the last has no gap after it. So 186 fits two, 185 only
    // one, and anything narrower still gets one.
    return std::max(1, (width + kSpacing) / (kMinColumnWidth + kSpacing));
}

void TagGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int columns = columnsFor(event->size().width());
    if (columns != m_columns)
        arrange(columns);
}

void TagGrid::arrange(int columns)
{
    // This only takes the chip out of the layout; the widget lives on as a child of the grid.
    for (QWidget *chip : std::as_const(m_chips))
        m_grid->removeWidget(chip);
    // Columns left empty would keep their stretch: going from four to two, the unused pair would
    // still claim half the width.
    for (int c = 0; c < m_columns; ++c)
        m_grid->setColumnStretch(c, 0);
    m_columns = columns;
    // Fills row by row: with three columns, chip 4 lands in row 1, column 1.
    for (int i = 0; i < m_chips.size(); ++i)
        m_grid->addWidget(m_chips[i], i / columns, i % columns, Qt::AlignLeft | Qt::AlignVCenter);
    for (int c = 0; c < columns; ++c) {
        m_grid->setColumnStretch(c, 1);
        m_grid->setColumnMinimumWidth(c, 0);
    }
}

} // namespace ClientCard
