/*
 * Builds the card that lists message sources by route, each source a row that opens to show its
 * rules. The card asks sourceGroups for the groups and makes a heading and the rows for each. A
 * click goes from a row's summary line to toggle(), which edits the set of expanded ids and shows
 * or hides the detail block to match. Rows keep a reference to that set, not a copy, so it must
 * outlive them. The data is read only during construction, so new figures need a new card.
 */
#include "comms/CommsSourcesCard.h"

#include "comms/CommsFormat.h"
#include "ui/CardParts.h"
#include "ui/NarrowLayout.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace Comms {

using Ui::Theme;

namespace {

// The summary line: the whole rectangle toggles the row.
class SummaryLine : public QWidget {
public:
    // The callback must not be empty: the release handler calls it without a check, and an empty
    // std::function throws.
    SummaryLine(std::function<void()> toggle, QWidget *parent) : QWidget(parent), m_toggle(std::move(toggle))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Qt keeps sending the mouse to the widget that was pressed, even outside it. Testing the
    // rectangle lets the user cancel a click by dragging off the line before letting go.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_toggle();
    }

private:
    std::function<void()> m_toggle;
};

} // namespace

// The id joins route and key, so the same key under two routes makes two rows that open
// independently.
CommsSourceRow::CommsSourceRow(const CommsSource &source, QSet<QString> &expanded, QWidget *parent)
    : QWidget(parent), m_expanded(expanded), m_id(source.route + QLatin1Char('|') + source.key)
{
    setObjectName(QStringLiteral("commsSourceRow"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 3, 0, 3);
    col->setSpacing(4);

    auto *summary = new SummaryLine([this] { toggle(); }, this);
    auto *line = new QHBoxLayout(summary);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new CommsDot(source.level, 8));
    line->addWidget(Ui::textLabel(source.label, Theme::systemFont(13, QFont::DemiBold), Theme::primaryText()));
    line->addWidget(Ui::textLabel(source.status, Theme::systemFont(10, QFont::DemiBold), commsColor(source.level)));
    line->addStretch(1);
    line->addWidget(Ui::textLabel(QString::number(source.sent), Ui::withDigits(Theme::systemFont(15, QFont::Bold)),
                                  Theme::primaryText()));
    // With the labels and the dot transparent to the mouse, a press on them lands on the summary
    // line itself. This runs after the last addWidget because findChildren sees only the children
    // already there.
    for (QWidget *child : summary->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    col->addWidget(summary);

    // The left inset of 16 is used again for the details box below, so both blocks share one edge.
    auto *state = commsLabel(stateLine(source), Theme::systemFont(10), Theme::secondaryText(), true);
    state->setContentsMargins(16, 0, 0, 0);
    col->addWidget(state);

    m_details = new Ui::CardSurface(8, commsPrimary(0.04), {}, 1, this);
    auto *details = new QVBoxLayout(m_details);
    details->setContentsMargins(9, 9, 9, 9);
    details->setSpacing(4);
    details->addWidget(commsLabel(source.what, Theme::systemFont(11), Theme::primaryText(), true));
    // The heading appears only with at least one limit, otherwise it would stand over nothing.
    if (!source.limits.isEmpty()) {
        details->addWidget(Ui::textLabel(QStringLiteral("Правила:"), Theme::systemFont(11, QFont::DemiBold),
                                         Theme::primaryText()));
        for (const QString &limit : source.limits)
            details->addWidget(commsLabel(QStringLiteral("• ") + limit, Theme::systemFont(11), Theme::primaryText(), true));
    }
    if (source.lastAt)
        details->addWidget(Ui::textLabel(QStringLiteral("Последнее ") + source.word + QStringLiteral(": ")
                                             + commsTime(source.lastAt),
                                         Theme::systemFont(10), Theme::secondaryText()));
    // A missing link and an empty one are treated alike: no settings line is shown.
    if (source.link && !source.link->isEmpty()) {
        // The lambda captures its own copy, because the click comes long after the constructor's
        // source reference may have gone.
        const QString link = *source.link;
        details->addWidget(commsLink(QStringLiteral("Открыть настройки"), Theme::systemFont(11),
                                     [link] { commsOpenWeb(link); }));
    }
    auto *detailsBox = new QHBoxLayout;
    detailsBox->setContentsMargins(16, 2, 0, 0);
    detailsBox->addWidget(m_details);
    col->addLayout(detailsBox);
    // The starting state comes from the set, so a row rebuilt after a reload opens again if its id
    // is still there.
    m_details->setVisible(isExpanded());
}

bool CommsSourceRow::isExpanded() const
{
    return m_expanded.contains(m_id);
}

void CommsSourceRow::toggle()
{
    // The set changes first and the visibility is then read back from it, so the two cannot
    // disagree. Other ids are left alone, so several rows can be open at once.
    if (isExpanded())
        m_expanded.remove(m_id);
    else
        m_expanded.insert(m_id);
    m_details->setVisible(isExpanded());
}

CommsSourcesCard::CommsSourcesCard(const CommsData &data, QSet<QString> &expanded, QWidget *parent)
    : CommsCard(14, 10, parent)
{
    setObjectName(QStringLiteral("commsSourcesCard"));
    QVBoxLayout *col = column();
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(Ui::textLabel(QStringLiteral("Откуда идут сообщения"), Theme::systemFont(16, QFont::Bold),
                                    Theme::primaryText()));
    titles->addWidget(commsLabel(QStringLiteral("Каждое сообщение в мессенджерах отнесено к одному источнику. Почта и "
                                                "пуши считаются отдельно в своих карточках и в этот итог не входят."),
                                 Theme::font(Ui::TextStyle::caption), Theme::secondaryText(), true));
    header->addLayout(titles, 1);
    auto *total = new QHBoxLayout;
    total->setSpacing(4);
    total->addWidget(Ui::textLabel(data.period.word + QStringLiteral(" всего"), Theme::font(Ui::TextStyle::caption),
                                   Theme::secondaryText()),
                     0, Qt::AlignBottom);
    // This figure is the answer's own sourcesTotal, not a sum of the rows below.
    auto *totalValue = Ui::textLabel(QString::number(data.sourcesTotal),
                                     Ui::withDigits(Theme::systemFont(24, QFont::Black)), Theme::primaryText());
    totalValue->setObjectName(QStringLiteral("sourcesTotal"));
    total->addWidget(totalValue, 0, Qt::AlignBottom);
    header->addLayout(total);
    header->setAlignment(total, Qt::AlignTop);
    col->addLayout(header);
    // The total goes under the titles where the card is too narrow for both
    // (a month's total and its words are the widest).
    Ui::stackBelowWidth(header, this);

    // Each group is a pair: the first part carries the title, the second its sources. Which groups
    // exist, and in what order, is decided in sourceGroups.
    for (const auto &group : sourceGroups(data.sources)) {
        auto *heading = Ui::textLabel(group.first.title.toUpper(), Theme::systemFont(10, QFont::Bold),
                                      Theme::secondaryText());
        heading->setContentsMargins(0, 2, 0, 0);
        col->addWidget(heading);
        for (const CommsSource &source : group.second) {
            // The row is created without a parent and gets one when the layout takes it. The same
            // set goes to each row, which touches only its own id.
            col->addWidget(new CommsSourceRow(source, expanded));
            col->addWidget(commsDivider());
        }
    }
    col->addWidget(Ui::textLabel(QStringLiteral("Нажмите на строку — откроются правила и лимиты источника."),
                                 Theme::systemFont(10), Theme::tertiaryText()));
}

} // namespace Comms
