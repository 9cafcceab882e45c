/*
 * Shows a strip of channel chips with an inline chat under it. rebuildChips() redraws the strip
 * when channelsChanged fires, and a click on a chip with an existing thread asks the store to open
 * that chat. The chat panel is not shown by the click itself: chatChanged leads to syncChat(),
 * which shows it while the store has a chat thread id.
 */
#include "clientcard/DialogsCard.h"
#include "clientcard/FactCards.h"

#include "base/Launch.h"
#include "clientcard/CardWidgets.h"
#include "clientcard/ChannelChip.h"
#include "clientcard/ClientCardLogic.h"
#include "clientcard/ClientCardStore.h"
#include "clientcard/InlineChat.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ClientCard {

DialogsCard::DialogsCard(ClientCardStore &store, std::function<void(QString)> onOpenThread, QWidget *parent)
    : CollapsibleCard(store, QStringLiteral("Диалоги"), QStringLiteral("bubble.left.and.bubble.right"), parent)
    , m_store(store)
{
    m_chipsHost = new QWidget(this);
    m_chipsHostLayout = new QHBoxLayout(m_chipsHost);
    m_chipsHostLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout()->addWidget(m_chipsHost);
    m_chat = new InlineChat(store, std::move(onOpenThread), this);
    contentLayout()->addWidget(m_chat);

    connect(&m_store, &ClientCardStore::channelsChanged, this, &DialogsCard::rebuildChips);
    connect(&m_store, &ClientCardStore::chatChanged, this, &DialogsCard::syncChat);
    rebuildChips();
    syncChat();
}

void DialogsCard::rebuildChips()
{
    const auto &channels = m_store.channels();
    // The summary takes its number from existingDialogs(), not from the number of chips, as a
    // channel may have no dialog yet.
    setSummary(QString::number(existingDialogs(channels)) + QStringLiteral(" диалогов"));
    clearLayout(m_chipsHostLayout);
    if (channels.isEmpty()) {
        if (m_store.failed(ClientCardStore::Part::channels))
            m_chipsHostLayout->addWidget(reloadLine(m_store));
        else
            m_chipsHostLayout->addWidget(stubText(QStringLiteral("Каналов пока нет"), m_chipsHost));
        return;
    }
    auto *scroll = new QScrollArea(m_chipsHost);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The channel chips are a row that scrolls sideways by design.
    scroll->setProperty("scrollsSideways", true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Both scroll bars are off and the area has a fixed height, so it must fit the tallest chip:
    // hints of 40 and 52 give 52.
    int height = 0;
    for (const auto &channel : channels) {
        auto *chip = new ChannelChip(channel, strip);
        height = std::max(height, chip->sizeHint().height());
        // The channel is captured by value because the click comes long after the loop reference
        // is gone. A chip without a thread id or an existing thread does nothing.
        connect(chip, &QAbstractButton::clicked, this, [this, channel] {
            if (channel.threadId && channel.existingThread)
                Lumera::launch(m_store.openChat(*channel.threadId, channelName(channel)), "client card open chat");
        });
        row->addWidget(chip);
    }
    row->addStretch(1);
    scroll->setWidget(strip);
    scroll->viewport()->setAutoFillBackground(false);
    strip->setAutoFillBackground(false);
    scroll->setFixedHeight(height);
    m_chipsHostLayout->addWidget(scroll);
}

void DialogsCard::syncChat()
{
    m_chat->setVisible(m_store.chatThreadId().has_value());
}

} // namespace ClientCard
