/*
 * Shows one open channel, or one chosen number of it. The screen keeps no figures of its own: it
 * reads the channel model on each rebuild and replaces all content below the header. Actions go
 * two ways: back, the period and the choice of a number go to the centre's model, while refresh
 * and the history tab go to the channel's model. Both models are held by reference and must
 * outlive the screen.
 */
#include "comms/CommsChannelScreen.h"

#include "comms/CommsChartCard.h"
#include "comms/CommsFormat.h"
#include "comms/CommsHistoryCard.h"
#include "comms/CommsKit.h"
#include "comms/CommsModels.h"
#include "comms/CommsNumberCard.h"
#include "ui/CardParts.h"
#include "ui/ShownUpdates.h"
#include "ui/Spinner.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace Comms {

using Ui::Theme;

// Defined in CommsCenterView.cpp; if its parameters change there, this declaration has to change
// too, or the program no longer links.
QWidget *commsErrorLine(const QString &text);

// The back action captures the parameter `center`, because the base class is built before m_center
// is initialised. It refers to the model itself, so it stays valid after the constructor returns.
CommsChannelScreen::CommsChannelScreen(CommsCenterModel &center, CommsChannelModel &model, QWidget *parent)
    : CommsPage(new CommsHeader(24, 14, [&center] { center.back(); }), parent), m_center(center), m_model(model),
      m_updates(new Ui::ShownUpdates(this, [this] { rebuild(); }))
{
    m_updates->setNextTurn(true);
    setObjectName(QStringLiteral("commsChannelScreen"));
    // The period is set on the centre's model and not on this channel's, so the choice is not
    // confined to this screen.
    connect(header(), &CommsHeader::periodPicked, &center, &CommsCenterModel::setPeriod);
    connect(header(), &CommsHeader::refreshClicked, &model, &CommsPoll::refresh);
    connect(&model, &CommsPoll::changed, m_updates, &Ui::ShownUpdates::changed);
    rebuild();
}

void CommsChannelScreen::rebuild()
{
    const std::optional<CommsDetailData> &data = m_model.data();
    // Set on every rebuild, since the titles depend on the data: before the first answer they have
    // only the channel record to go by.
    header()->setTexts(screenTitle(m_model.channel(), data), screenSubtitle(m_model.channel(), data));
    header()->setPeriod(m_model.period());
    header()->setLoading(m_model.loading());

    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(14);
    if (m_model.errorText())
        col->addWidget(commsErrorLine(*m_model.errorText()));
    if (data) {
        const QString word = screenWord(data);
        // Number cards are left out for email and for a channel whose list is empty, even if a
        // single number came with the reply. Chart, senders and history follow in either case.
        if (m_model.channel().key != QLatin1String("email") && !data->channel.numbers.isEmpty()) {
            auto *grid = new CommsGrid(300, 12);
            const bool single = data->number.has_value();
            // A reply with a chosen number gives one card for it; otherwise each number of the
            // channel gets its own. With three numbers and none chosen there are three cards, and
            // choosing one leaves a single card.
            const QList<CommsNumber> items = single ? QList<CommsNumber>{*data->number} : data->channel.numbers;
            for (const CommsNumber &number : items) {
                auto *card = new CommsNumberCard(data->channel.key, number, single, word);
                // Only cards of the full list lead on to a number; the single card already shows
                // the chosen one and gets no click action.
                if (!single) {
                    // The id is copied because the loop's record will be gone from reach, and
                    // perhaps replaced in the model, by the time of the click.
                    const QString id = number.id;
                    CommsCenterModel *center = &m_center;
                    card->setOnClick([center, id] { center->selectNumber(id); });
                }
                grid->addCard(card);
            }
            col->addWidget(grid);
        }
        col->addWidget(new CommsChartCard(*data));
        col->addWidget(new CommsSendersCard(*data));
        CommsChannelModel *model = &m_model;
        // The chosen tab is kept in the model, so the new card made by the next rebuild opens on
        // the same tab.
        col->addWidget(new CommsHistoryCard(*data, data->channel.key, m_model.tab(),
                                            [model](int tab) { model->setTab(tab); }));
        col->addWidget(commsLabel(
            QStringLiteral("График и цифры считаются по журналу отправок за выбранный период (по Москве). Почта — по "
                           "журналу писем, пуши — по журналу пушей; входящие для них не считаются. История — последние "
                           "150 отправок, сбои — последние 50."),
            Theme::systemFont(10), Theme::tertiaryText(), true));
    } else if (m_model.loading()) {
        auto *spinner = new Ui::Spinner(32);
        spinner->setRunning(true);
        spinner->setObjectName(QStringLiteral("commsSpinner"));
        auto *box = new QHBoxLayout;
        box->setContentsMargins(40, 40, 40, 40);
        box->addWidget(spinner, 0, Qt::AlignCenter);
        col->addLayout(box);
    }
    col->addStretch(1);
    setContent(content);
}

} // namespace Comms
