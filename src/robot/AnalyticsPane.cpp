/*
 * Shows the store's analytics: a fixed row of tiles on top and, below it, a part rebuilt from the
 * data on each change. The store's dataChanged signal drives rebuild, which reads the funnel and
 * byChannel objects and lays out the channel rows and the funnel line. The getters report what the
 * last rebuild put on screen, not what the store holds.
 */
#include "robot/KpiTile.h"
#include "robot/RobotPanes.h"
#include "robot/RobotParts.h"
#include "robot/RobotStore.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace Robot {

AnalyticsPane::AnalyticsPane(RobotStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    QVBoxLayout *column = nullptr;
    // paneCard hands the card's column back through its last argument.
    Surface *card = Surface::paneCard(this, 12, column);
    column->addWidget(new KpiRow(m_store, analyticsTiles(), card));
    // Only this inner layout is emptied by rebuild; the tiles sit outside it and stay.
    m_dynamic = new QVBoxLayout();
    m_dynamic->setSpacing(12);
    column->addLayout(m_dynamic);
    connect(&m_store, &RobotStore::dataChanged, this, &AnalyticsPane::rebuild);
    // The signal tells of later changes only, so the first content is laid out here.
    rebuild();
}

QStringList AnalyticsPane::channelKeys() const
{
    return m_keys;
}

QString AnalyticsPane::funnelText() const
{
    return m_funnel ? m_funnel->text() : QString();
}

bool AnalyticsPane::channelHeadingShown() const
{
    return m_heading != nullptr;
}

void AnalyticsPane::rebuild()
{
    clearLayout(m_dynamic);
    // The labels belonged to the content just cleared, so the pointers are reset before anything
    // can return early or skip making new ones.
    m_heading = nullptr;
    m_funnel = nullptr;
    m_keys.clear();
    // A nested layout has no widget of its own; parentWidget() climbs to the one its outer layout
    // is set on.
    QWidget *card = m_dynamic->parentWidget();
    const QJsonObject funnel = objectOf(m_store.analytics(), QStringLiteral("funnel"));
    const QJsonObject byChannel = objectOf(m_store.analytics(), QStringLiteral("byChannel"));
    const QColor secondary = Ui::Theme::secondaryText();
    if (!byChannel.isEmpty()) {
        m_heading = plainLabel(QStringLiteral("По каналам"), Ui::Theme::font(Ui::TextStyle::headline),
                               Ui::Theme::primaryText(), card);
        m_dynamic->addWidget(m_heading);
        for (const ChannelRow &c : channelRows(byChannel)) {
            auto *row = new QWidget(card);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            QLabel *key = plainLabel(c.key, Ui::Theme::systemFont(12, QFont::DemiBold), secondary, row);
            // A fixed width makes the counts start at the same place in every row.
            key->setFixedWidth(90);
            line->addWidget(key);
            const QFont small = Ui::Theme::systemFont(11);
            line->addWidget(plainLabel(QStringLiteral("отправлено %1").arg(c.sent), small, secondary, row));
            line->addWidget(plainLabel(QStringLiteral("ответили %1").arg(c.responded), small, secondary, row));
            line->addWidget(plainLabel(QStringLiteral("оплатили %1").arg(c.paid), small, secondary, row));
            line->addStretch(1);
            m_dynamic->addWidget(row);
            m_keys << c.key;
        }
    }
    // Without a funnel line no label is made, and funnelText() answers with an empty string.
    if (const auto text = funnelLine(funnel)) {
        m_funnel = plainLabel(*text, Ui::Theme::font(Ui::TextStyle::caption), secondary, card);
        m_dynamic->addWidget(m_funnel);
    }
}

} // namespace Robot
