/*
 * Builds three cards from the session's payments and bonuses and keeps them current. Each
 * constructor lays out its widgets, connects the session's change signals to refresh() and calls
 * it once at the end, so refresh() can count on the widgets being there. Two of the cards keep
 * their labels and only get new texts; the products card throws its rows away and builds them
 * again. The helpers at the top give the common frame and the placeholders for figures whose list
 * has not arrived.
 */
#include "sales/MoneyCards.h"

#include "base/Clock.h"
#include "ui/CardParts.h"
#include "ui/ElidedLabel.h"
#include "sales/SalesLogic.h"
#include "shell/Session.h"
#include "ui/ShownUpdates.h"
#include "ui/Theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace Sales {

using Ui::CardSurface;
using Ui::headingLabel;
using Ui::setLabelColor;
using Ui::symbolLabel;
using Ui::textLabel;
using Ui::withDigits;

namespace {

QColor cellColor(CellTone tone)
{
    switch (tone) {
    case CellTone::brand: return Ui::Theme::brand();
    case CellTone::secondary: return Ui::Theme::secondaryText();
    case CellTone::netBlue: return QColor::fromRgbF(0.16f, 0.46f, 0.92f);
    case CellTone::primary: break;
    }
    return Ui::Theme::primaryText();
}

// The card frame of the money cards; returns the content column.
QVBoxLayout *cardColumn(QWidget *host, qreal radius, bool outlined, QMargins margins, int spacing)
{
    auto *outer = new QVBoxLayout(host);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *surface = new CardSurface(radius, Ui::Theme::surface(), outlined ? Ui::Theme::quaternaryText() : QColor(), 1,
                                    host);
    outer->addWidget(surface);
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    // Maximum makes the size hint the greatest height, so a layout does not stretch the card
    // downwards into spare room.
    host->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    return column;
}

QHBoxLayout *titleRow(const QString &title, QWidget *trailing)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(headingLabel(title));
    row->addStretch(1);
    row->addWidget(trailing);
    return row;
}

QLabel *quietNote(const QString &text)
{
    return textLabel(text, Ui::Theme::systemFont(10), Ui::Theme::tertiaryText());
}

// Before the list a figure is made from arrived for this account, the figure
// is not 0: "…" while it loads, "—" once its load ended without it.
std::optional<QString> figureNotLoaded(bool loaded, bool failed)
{
    // With both flags set the figures stay on show, since loaded is tested first.
    if (loaded)
        return std::nullopt;
    return failed ? QStringLiteral("—") : QStringLiteral("…");
}

std::optional<QString> statsNotLoaded(const Session &session)
{
    return figureNotLoaded(session.statsLoaded(), session.statsFailed());
}

} // namespace

// ---------------------------------------------------------------------------

AvgCheckCard::AvgCheckCard(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    QVBoxLayout *column = cardColumn(this, 12, true, QMargins(14, 11, 14, 11), 7);
    column->addLayout(titleRow(QStringLiteral("СРЕДНИЙ ЧЕК И ТЕМП"),
                               symbolLabel(QStringLiteral("percent"), 11, Ui::Theme::quaternaryText())));
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(kWidestGap);
    m_grid->setVerticalSpacing(5);
    const QFont caption = Ui::Theme::font(Ui::TextStyle::caption);
    const QFont value = withDigits(Ui::Theme::systemFont(15, QFont::DemiBold));
    // The row labels keep the width they need; the figures give way: first
    // the gaps between the columns narrow, then the figures end in "…".
    const auto figure = [](const QFont &font, const QColor &color) {
        auto *label = new Ui::ElidedLabel;
        label->setFont(font);
        setLabelColor(label, color);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    m_grid->addWidget(textLabel(QString(), caption, Ui::Theme::secondaryText()), 0, 0);
    for (int c = 0; c < 6; ++c) {
        m_headers[size_t(c)] = figure(caption, Ui::Theme::secondaryText());
        m_grid->addWidget(m_headers[size_t(c)], 0, c + 1, Qt::AlignRight);
    }
    // An empty payment list is enough here, as only the row labels are taken from this grid. They
    // are set once; refresh() rewrites the headers and cells but not these labels.
    const AvgCheckGrid labels = avgCheckGrid({}, Lumera::now());
    for (int r = 0; r < 6; ++r) {
        QLabel *label = textLabel(labels.rowLabels[size_t(r)], caption, Ui::Theme::secondaryText());
        label->setObjectName(QStringLiteral("rowLabel"));
        m_rowLabels[size_t(r)] = label;
        m_grid->addWidget(label, r + 1, 0, Qt::AlignLeft);
        for (int c = 0; c < 6; ++c) {
            Ui::ElidedLabel *cell = figure(value, Ui::Theme::primaryText());
            m_cells[size_t(r)][size_t(c)] = cell;
            m_grid->addWidget(cell, r + 1, c + 1, Qt::AlignRight);
        }
    }
    auto *gridRow = new QHBoxLayout;
    gridRow->addLayout(m_grid);
    gridRow->addStretch(1);
    column->addLayout(gridRow);
    // Left and right margins, 14 + 14 = 28, which fitGaps() takes off the card's width.
    m_sides = column->contentsMargins().left() + column->contentsMargins().right();

    connect(&m_session, &Session::statsPaymentsChanged, this, &AvgCheckCard::refresh);
    connect(&m_session, &Session::loadStatesChanged, this, &AvgCheckCard::refresh);
    refresh();
}

// The grid is computed even before the statistics have loaded: the headers come from it in either
// case, while the cells get the placeholder.
void AvgCheckCard::refresh()
{
    const AvgCheckGrid g = avgCheckGrid(m_session.statsPayments(), Lumera::now());
    const std::optional<QString> notLoaded = statsNotLoaded(m_session);
    for (size_t c = 0; c < 6; ++c)
        m_headers[c]->setFullText(g.headers[c]);
    for (size_t r = 0; r < 6; ++r)
        for (size_t c = 0; c < 6; ++c) {
            m_cells[r][c]->setFullText(notLoaded ? *notLoaded : g.cells[r][c].text);
            setLabelColor(m_cells[r][c], notLoaded ? Ui::Theme::secondaryText() : cellColor(g.cells[r][c].tone));
        }
    // A resize need not follow a change of text, so the gaps are fitted here too.
    fitGaps();
}

void AvgCheckCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitGaps();
}

// The gaps between the columns as wide as the card leaves them, between the
// least and the widest.
void AvgCheckCard::fitGaps()
{
    // The widest row label and the widest entry of each figure column, header included, add up to
    // the width the grid needs without its gaps.
    int needed = 0;
    for (const QLabel *label : m_rowLabels)
        needed = std::max(needed, label->sizeHint().width());
    for (size_t c = 0; c < 6; ++c) {
        int widest = m_headers[c]->sizeHint().width();
        for (size_t r = 0; r < 6; ++r)
            widest = std::max(widest, m_cells[r][c]->sizeHint().width());
        needed += widest;
    }
    // Seven columns have six gaps. With a width of 500, sides of 28 and 360 needed, 112 / 6 gives
    // 18. With 300 needed, 172 / 6 gives 28, cut to 26; with 460 needed, 12 / 6 gives 2, raised to
    // 8, and the figures then have to give way.
    const int gap = std::clamp((width() - m_sides - needed) / 6, kLeastGap, kWidestGap);
    // setHorizontalSpacing() invalidates the layout, so an unchanged gap is left alone.
    if (gap != m_grid->horizontalSpacing())
        m_grid->setHorizontalSpacing(gap);
}

// Row and column run from 0 to 5 and count figures only: the label column and the header row are
// not part of m_cells. The index is not checked.
QString AvgCheckCard::cellText(int row, int column) const
{
    return m_cells[size_t(row)][size_t(column)]->fullText();
}

QString AvgCheckCard::headerText(int column) const
{
    return m_headers[size_t(column)]->fullText();
}

// ---------------------------------------------------------------------------

ProductsCard::ProductsCard(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_shown(new Ui::ShownUpdates(this, [this] { refresh(); }))
{
    // The update callback and the release callback both run refresh(), which asks isHidden()
    // itself and then builds the rows or clears them.
    m_shown->setHiddenRule(Ui::ShownUpdates::Hidden::byOwner);
    m_shown->setRelease([this] { refresh(); });
    QVBoxLayout *column = cardColumn(this, 12, false, QMargins(14, 14, 14, 14), 8);
    column->addLayout(titleRow(QStringLiteral("ПРОДУКТЫ · СЕГОДНЯ И ЗА МЕСЯЦ"), quietNote(QStringLiteral("только деньги"))));
    m_empty = textLabel(QStringLiteral("Оплат пока не было"), Ui::Theme::font(Ui::TextStyle::caption),
                        Ui::Theme::secondaryText());
    column->addWidget(m_empty);
    m_table = new QWidget;
    m_grid = new QGridLayout(m_table);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(8);
    // Only the name column stretches; the figure columns keep at least 150 and 170 pixels, so
    // short amounts do not pull them together.
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnMinimumWidth(1, 150);
    m_grid->setColumnMinimumWidth(2, 170);
    column->addWidget(m_table);

    connect(&m_session, &Session::statsPaymentsChanged, this, &ProductsCard::refresh);
    connect(&m_session, &Session::loadStatesChanged, this, &ProductsCard::refresh);
    refresh();
}

void ProductsCard::refresh()
{
    const bool hidden = m_shown->isHidden();
    // Hidden, the card skips the computation and takes the empty path below, which drops the rows
    // it had.
    const QList<ProductStat> stats =
        hidden ? QList<ProductStat>() : productStatsTodayMonth(m_session.statsPayments(), Lumera::now());
    const std::optional<QString> notLoaded = statsNotLoaded(m_session);
    // The placeholder doubles as the state: a dash means the load failed, other text that it is
    // still running. The dash must match the one in figureNotLoaded(), or a failure would read as
    // loading.
    m_empty->setText(!notLoaded ? QStringLiteral("Оплат пока не было")
                     : *notLoaded == QStringLiteral("—") ? QStringLiteral("Не загрузилось")
                                                         : QStringLiteral("Загрузка…"));
    m_empty->setVisible(stats.isEmpty());
    m_table->setVisible(!stats.isEmpty());
    // takeAt() hands over the item but leaves its widget alive under m_table, so both are deleted.
    // The headings are in the grid too and go with the rows; they are added again below when there
    // is something to list.
    while (QLayoutItem *item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_rowTexts.clear();
    if (stats.isEmpty())
        return;
    const QFont head = Ui::Theme::systemFont(10, QFont::Medium);
    m_grid->addWidget(textLabel(QStringLiteral("Продукт"), head, Ui::Theme::secondaryText()), 0, 0, Qt::AlignLeft);
    m_grid->addWidget(textLabel(QStringLiteral("Сегодня"), head, Ui::Theme::secondaryText()), 0, 1, Qt::AlignRight);
    m_grid->addWidget(textLabel(QStringLiteral("За месяц"), head, Ui::Theme::secondaryText()), 0, 2, Qt::AlignRight);
    const QFont name = Ui::Theme::systemFont(12);
    const QFont digits = withDigits(Ui::Theme::systemFont(12));
    int row = 1;
    for (const ProductStat &s : stats) {
        // A long name ends in "…", the whole of it in the tooltip.
        auto *nameLabel = Ui::elidedLabel(s.name, name, Ui::Theme::primaryText());
        nameLabel->setMinimumTextWidth(40);
        // Ignored keeps the length of a name out of the layout, so the name column gets what the
        // figure columns leave and a long name cannot widen the card.
        nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        const QString today = productTodayText(s);
        const QString month = productMonthText(s);
        m_grid->addWidget(nameLabel, row, 0);
        m_grid->addWidget(textLabel(today, digits, Ui::Theme::primaryText()), row, 1, Qt::AlignRight);
        m_grid->addWidget(textLabel(month, digits, Ui::Theme::primaryText()), row, 2, Qt::AlignRight);
        // Recorded beside the labels so that rowTexts() gives whole names even where a label is
        // cut.
        m_rowTexts << s.name + " | " + today + " | " + month;
        ++row;
    }
}

QStringList ProductsCard::rowTexts() const
{
    return m_rowTexts;
}

// isHidden() reads the label's own flag, so the answer holds even while the card or a parent is
// off screen; isVisible() would then be false.
bool ProductsCard::emptyShown() const
{
    return !m_empty->isHidden();
}

// ---------------------------------------------------------------------------

BonusCard::BonusCard(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    QVBoxLayout *column = cardColumn(this, 12, false, QMargins(14, 14, 14, 14), 8);
    column->addLayout(titleRow(QStringLiteral("БОНУСЫ · СЕГОДНЯ И ЗА МЕСЯЦ"),
                               quietNote(QStringLiteral("не деньги — отдельно от выручки"))));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(0, 1);
    grid->setColumnMinimumWidth(1, 170);
    grid->setColumnMinimumWidth(2, 190);
    const QFont head = Ui::Theme::systemFont(10, QFont::Medium);
    grid->addWidget(textLabel(QString(), head, Ui::Theme::secondaryText()), 0, 0);
    grid->addWidget(textLabel(QStringLiteral("Сегодня"), head, Ui::Theme::secondaryText()), 0, 1, Qt::AlignRight);
    grid->addWidget(textLabel(QStringLiteral("За месяц"), head, Ui::Theme::secondaryText()), 0, 2, Qt::AlignRight);
    // Called with no bonuses just to get the two row labels; the cells stay blank until refresh()
    // at the end fills them.
    const auto rows = bonusRows({}, {});
    for (int r = 0; r < 2; ++r) {
        grid->addWidget(textLabel(rows[size_t(r)].label, Ui::Theme::systemFont(12), Ui::Theme::primaryText()), r + 1, 0);
        for (int c = 0; c < 2; ++c) {
            QLabel *cell = textLabel(QString(), withDigits(Ui::Theme::systemFont(12)), Ui::Theme::primaryText());
            m_cells[size_t(r)][size_t(c)] = cell;
            grid->addWidget(cell, r + 1, c + 1, Qt::AlignRight);
        }
    }
    column->addLayout(grid);
    connect(&m_session, &Session::bonusTodayChanged, this, &BonusCard::refresh);
    connect(&m_session, &Session::bonusMonthChanged, this, &BonusCard::refresh);
    connect(&m_session, &Session::loadStatesChanged, this, &BonusCard::refresh);
    refresh();
}

void BonusCard::refresh()
{
    const auto rows = bonusRows(m_session.bonusToday(), m_session.bonusMonth());
    // Each column follows its own request.
    const std::optional<QString> today = figureNotLoaded(m_session.bonusTodayLoaded(), m_session.bonusTodayFailed());
    const std::optional<QString> month = figureNotLoaded(m_session.bonusMonthLoaded(), m_session.bonusMonthFailed());
    for (size_t r = 0; r < 2; ++r) {
        // With today loaded and the month failed, the left column shows its figures and the right
        // one a dash in both rows.
        m_cells[r][0]->setText(today ? *today : rows[r].today);
        m_cells[r][1]->setText(month ? *month : rows[r].month);
    }
}

QString BonusCard::cellText(int row, int column) const
{
    return m_cells[size_t(row)][size_t(column)]->text();
}

} // namespace Sales
