/*
 * Draws statistic tiles and lays them out in as many equal columns as their content allows. The
 * row creates one tile per spec, and each data change writes the new numbers into the tiles and
 * then arranges them again. The arrangement asks every tile for its least width, so values, fonts
 * and the row's width together decide the column count.
 */
#include "robot/KpiTile.h"

#include "robot/RobotParts.h"
#include "robot/RobotStore.h"
#include "ui/CardParts.h"
#include "ui/ElidedLabel.h"
#include "ui/Theme.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace Robot {

KpiTile::KpiTile(const QString &title, const QString &symbol, Tone tone, QWidget *parent)
    : QWidget(parent), m_title(title)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);
    auto *top = new QHBoxLayout();
    top->setSpacing(5);
    m_symbol = Ui::symbolLabel(symbol, 11, toneColor(tone), this);
    top->addWidget(m_symbol);
    auto *titleLabel = new Ui::ElidedLabel(title, this); // "…" when the tile is narrow
    titleLabel->setFont(Ui::Theme::systemFont(11));
    Ui::setLabelColor(titleLabel, Ui::Theme::secondaryText());
    // Lets the layout squeeze the title almost to nothing; the readable minimum is kept by
    // leastWidth() and the column choice instead.
    titleLabel->setMinimumTextWidth(1);
    top->addWidget(titleLabel, 1);
    m_titleLabel = titleLabel;
    column->addLayout(top);
    m_value = plainLabel(QStringLiteral("0"), Ui::Theme::monospacedDigits(Ui::Theme::systemFont(22, QFont::Bold)),
                         Ui::Theme::primaryText(), this);
    column->addWidget(m_value);
}

void KpiTile::setValue(int64_t value)
{
    m_value->setText(QString::number(value));
}

QString KpiTile::valueText() const
{
    return m_value->text();
}

// The wider of the two lines plus the margins. With a symbol of 14, a cut title of 30 and a value
// of 60, the top line needs 14 + 5 + 30 = 49, the value wins, and the result is 12 + 12 + 60 = 84.
int KpiTile::leastWidth() const
{
    constexpr int kTitleLetters = 4;
    const QFontMetrics fm(m_titleLabel->font());
    // The smaller of the two: a title of four letters or fewer needs no room for "…". The extra
    // pixel keeps the text from being cut at its exact width.
    const int title = std::min(fm.horizontalAdvance(m_title) + 1,
                               fm.horizontalAdvance(m_title.left(kTitleLetters) + QChar(0x2026)) + 1);
    const QMargins m = layout()->contentsMargins();
    // The 5 is the top line's spacing set in the constructor; the two must change together.
    const int top = m_symbol->width() + 5 + title;
    return m.left() + m.right() + std::max(top, m_value->sizeHint().width());
}

void KpiTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Ui::Theme::surface());
    p.drawRoundedRect(QRectF(rect()), 10, 10);
}

KpiRow::KpiRow(RobotStore &store, const QList<KpiSpec> &tiles, QWidget *parent) : QWidget(parent), m_store(store)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    for (const KpiSpec &t : tiles) {
        m_tiles << new KpiTile(t.title, t.symbol, t.tone, this);
        // Parallel to m_tiles: sync() pairs a tile with its key by index.
        m_keys << t.statKey;
    }
    // Puts the tiles into the grid for the first time: m_columns is 0, so any column count differs
    // from it.
    arrange();
    connect(&m_store, &RobotStore::dataChanged, this, &KpiRow::sync);
    sync();
}

void KpiRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void KpiRow::arrange()
{
    const int count = int(m_tiles.size());
    // Without tiles the column count below would be 0 and a divisor.
    if (count == 0)
        return;
    constexpr int kSpacing = 10;
    int least = 0;
    for (const KpiTile *tile : std::as_const(m_tiles))
        least = std::max(least, tile->leastWidth());
    const auto fits = [&](int columns) { return (width() - kSpacing * (columns - 1)) / columns >= least; };
    // One row where every tile's content fits its share; else rows of equal
    // length: 6 tiles go 6, 3 × 2 or 2 × 3.
    int columns = count;
    // Example: 6 tiles of least width 100 in a width of 500. Six columns give (500 - 50) / 6 = 75
    // and five give 92, both too narrow; four give 117 but leave rows of 4 and 2, so they are
    // passed over; three give 160 and divide evenly. An uneven split is taken only when the
    // columns are at most half the count: 5 tiles can go 2, 2, 1. One column is the floor, even if
    // it does not fit.
    while (columns > 1 && (!fits(columns) || (count % columns != 0 && columns * 2 > count)))
        --columns;
    // Most resizes keep the column count, and the grid then stays untouched.
    if (columns == m_columns)
        return;
    m_columns = columns;
    auto *grid = static_cast<QGridLayout *>(layout());
    for (KpiTile *tile : std::as_const(m_tiles))
        grid->removeWidget(tile);
    // A grid never lowers its columnCount(), so a column left from a wider arrangement would keep
    // its stretch and take an empty share of the width.
    for (int c = 0; c < grid->columnCount(); ++c)
        grid->setColumnStretch(c, 0);
    for (int i = 0; i < count; ++i)
        grid->addWidget(m_tiles[i], i / columns, i % columns);
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c, 1);
}

void KpiRow::sync()
{
    for (int i = 0; i < m_tiles.size(); ++i)
        m_tiles[i]->setValue(intVal(m_store.stats(), m_keys[i]));
    arrange(); // a longer value may need more room
}

} // namespace Robot
