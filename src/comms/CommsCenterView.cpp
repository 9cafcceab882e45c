/*
 * Draws the communications centre as a stack that holds the main page and, while a channel is
 * open, that channel's screen. User actions go to the model, which answers with signals: a change
 * rebuilds the main page's content through m_updates, and a screen change swaps the pages. The
 * header is kept and updated in place, while everything below it is built anew from the model's
 * current data each time. State that must outlive a rebuild therefore sits in the model or in this
 * view, not in the cards.
 */
#include "comms/CommsCenterView.h"

#include "comms/CommsChannelCard.h"
#include "comms/CommsChannelScreen.h"
#include "comms/CommsFormat.h"
#include "comms/CommsHeader.h"
#include "comms/CommsKit.h"
#include "comms/CommsModels.h"
#include "comms/CommsSourcesCard.h"
#include "ui/CardParts.h"
#include "ui/ShownUpdates.h"
#include "ui/Spinner.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace Comms {

using Ui::Theme;

// The orange error line above a screen's content.
QWidget *commsErrorLine(const QString &text)
{
    // Kept outside the unnamed namespace because CommsChannelScreen.cpp declares this function
    // itself and links to it.
    auto *line = new QWidget;
    line->setObjectName(QStringLiteral("commsError"));
    auto *h = new QHBoxLayout(line);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    const QFont font = Theme::font(Ui::TextStyle::callout);
    h->addWidget(Ui::symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 14, Theme::orange()));
    auto *label = commsLabel(text, font, Theme::orange(), true);
    label->setObjectName(QStringLiteral("commsErrorText"));
    h->addWidget(label, 1);
    return line;
}

namespace {

// Shows `page` of `stack`, and makes the stack as wide and tall as that page
// needs alone: a hidden page keeps the layout it was left with (the centre's
// page left in a wide window keeps its header in one row until it shows
// again), and its least width would hold the shown page open and make the
// section scroll sideways.
void showPage(QStackedLayout *stack, QWidget *page)
{
    // QStackedLayout counts a page with the Ignored policy as needing no size, so only the shown
    // page decides the stack's hint and least size.
    for (int i = 0; i < stack->count(); ++i)
        if (QWidget *w = stack->widget(i); w && w != page)
            w->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // The page was set to Ignored if another one was shown before it, so its policy has to be
    // restored each time it comes to the front.
    page->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    stack->setCurrentWidget(page);
}

// Upper-cases the text here, so callers pass headings in normal case.
QLabel *sectionHeading(const QString &text)
{
    return Ui::textLabel(text.toUpper(), Theme::systemFont(11, QFont::DemiBold), Theme::secondaryText());
}

} // namespace

// The signals are connected before the model is told that it is shown, so whatever it reports from
// then on finds its receivers. The model is a child of this view and is deleted with it.
CommsCenterView::CommsCenterView(Session &session, PollTimerFactory timers, QWidget *parent)
    : QWidget(parent), m_model(new CommsCenterModel(session, std::move(timers), this))
{
    setObjectName(QStringLiteral("commsCenterView"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_main = new CommsPage(new CommsHeader(28, 16, {}), this);
    m_main->setObjectName(QStringLiteral("commsMainScreen"));
    m_main->header()->setTexts(QStringLiteral("Центр связи"),
                               QStringLiteral("Все каналы школы на одном экране. Обновляется сам раз в 15 секунд."));
    m_stack->addWidget(m_main);
    // Bound to m_main and not to the whole view: an answer that comes while a channel screen
    // covers the main page has to wait as well, although the section itself is visible.
    m_updates = new Ui::ShownUpdates(m_main, [this] { rebuild(); });
    m_updates->setNextTurn(true);
    connect(m_main->header(), &CommsHeader::periodPicked, m_model, &CommsCenterModel::setPeriod);
    connect(m_main->header(), &CommsHeader::refreshClicked, m_model, &CommsPoll::refresh);
    connect(m_model, &CommsPoll::changed, m_updates, &Ui::ShownUpdates::changed);
    connect(m_model, &CommsCenterModel::screenChanged, this, &CommsCenterView::onScreenChanged);
    // Called directly and not through m_updates, so the page has its header state and content
    // before any answer has arrived.
    rebuild();
    // The window keeps a visited section alive: it polls also while hidden.
    m_model->setShown(true);
}

CommsCenterView::~CommsCenterView() = default;

// The model decides which screen is due: a channel model means the channel screen, null means the
// main page. The view only follows, so opening and going back must go through the model.
void CommsCenterView::onScreenChanged()
{
    if (CommsChannelModel *channel = m_model->channelModel()) {
        // A screen that already exists is reused and stays bound to the channel model it was built
        // with; a new one is made only after a return to the main page has cleared the pointer.
        if (!m_channelScreen) {
            m_channelScreen = new CommsChannelScreen(*m_model, *channel, this);
            m_stack->addWidget(m_channelScreen);
        }
        showPage(m_stack, m_channelScreen);
        return;
    }
    // The main screen comes back anew, made once as it shows.
    m_expandedSources.clear();
    // Reported before showPage, while the page is still covered, so the rebuild is held until the
    // page appears. The expanded sources are cleared first because that rebuild reads them.
    m_updates->changed();
    showPage(m_stack, m_main);
    if (m_channelScreen) {
        m_stack->removeWidget(m_channelScreen);
        // Going back is started from a button in this screen's own header, so its code may still
        // be on the call stack; deleteLater puts the deletion off until control is back in the
        // event loop. The pointer is cleared at once, so the next opened channel gets a new
        // screen.
        m_channelScreen->deleteLater();
        m_channelScreen = nullptr;
    }
}

// Builds a complete new content widget and hands it over at the end. The error is tested apart
// from the data, so an error line can stand above figures the model still holds. The spinner needs
// both no data and a running load, so a refresh over existing data does not blank the page. With
// neither data nor a load, the page has at most the error line.
void CommsCenterView::rebuild()
{
    m_main->header()->setPeriod(m_model->period());
    m_main->header()->setLoading(m_model->loading());
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(16);
    if (m_model->errorText())
        col->addWidget(commsErrorLine(*m_model->errorText()));
    if (const auto &data = m_model->data()) {
        col->addWidget(statusBanner(*data));
        // The set of expanded sources belongs to the view because the card is replaced on every
        // rebuild and could not remember it.
        col->addWidget(new CommsSourcesCard(*data, m_expandedSources));
        col->addWidget(channelsSection(*data));
        col->addWidget(robotsSection(*data));
        col->addWidget(commsLabel(QStringLiteral("Блок «Откуда идут сообщения» считает только мессенджеры (WhatsApp, "
                                                 "MAX, Telegram): почта и пуши живут в своих журналах. Instagram и чат "
                                                 "с сайта пока не показаны."),
                                  Theme::systemFont(10), Theme::tertiaryText(), true));
    } else if (m_model->loading()) {
        auto *spinner = new Ui::Spinner(32);
        spinner->setObjectName(QStringLiteral("commsSpinner"));
        spinner->setRunning(true);
        auto *box = new QHBoxLayout;
        box->setContentsMargins(40, 40, 40, 40);
        box->addWidget(spinner, 0, Qt::AlignCenter);
        col->addLayout(box);
    }
    // Takes up the spare height, so short content stays at the top instead of being spread over
    // the page.
    col->addStretch(1);
    m_main->setContent(content);
}

// One level sets the whole look: the dot takes it directly, and its colour is used in full for the
// headline, at 0.08 alpha for the fill and at 0.5 for the border.
QWidget *CommsCenterView::statusBanner(const CommsData &data)
{
    const QColor color = commsColor(data.status.level);
    auto *banner = new Ui::CardSurface(12, Theme::withAlpha(color, 0.08), Theme::withAlpha(color, 0.5), 1);
    banner->setObjectName(QStringLiteral("commsStatusBanner"));
    auto *h = new QHBoxLayout(banner);
    h->setContentsMargins(12, 12, 12, 12);
    h->setSpacing(10);
    h->addWidget(new CommsDot(data.status.level, 12));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(commsLabel(data.status.headline, Theme::systemFont(15, QFont::Bold), color, true));
    texts->addWidget(commsLabel(QStringLiteral("Обновлено в ") + commsTime(data.generatedAt) + QStringLiteral(" · счёт ")
                                    + data.period.word
                                    + QStringLiteral(" (по Москве) · само обновляется каждые 15 секунд"),
                                Theme::font(Ui::TextStyle::caption), Theme::secondaryText()));
    h->addLayout(texts, 1);
    return banner;
}

QWidget *CommsCenterView::channelsSection(const CommsData &data)
{
    auto *section = new QWidget;
    auto *col = new QVBoxLayout(section);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(sectionHeading(QStringLiteral("Каналы и номера")));
    auto *grid = new CommsGrid(360, 12);
    for (const CommsChannel &channel : data.channels) {
        auto *card = new CommsChannelCard(channel, data.period.word);
        CommsCenterModel *model = m_model;
        // The channel is captured by value, since `data` belongs to the model and may be replaced
        // by a later answer while this card is still on screen. The same action serves the card
        // and its chevron, so both open the same channel.
        const auto open = [model, channel] { model->openChannel(channel); };
        card->setOnClick(open);
        // The chevron over the top-trailing corner opens it too.
        auto *chevron = commsIconButton(QStringLiteral("chevron.right"), 12, Theme::tertiaryText(), QString(), open, card);
        chevron->setObjectName(QStringLiteral("commsChannelChevron"));
        card->setCornerWidget(chevron, 10);
        grid->addCard(card);
    }
    col->addWidget(grid);
    return section;
}

QWidget *CommsCenterView::robotsSection(const CommsData &data)
{
    auto *section = new QWidget;
    auto *col = new QVBoxLayout(section);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(sectionHeading(QStringLiteral("Роботы")));
    // An empty robot list still gives the heading and an empty card.
    auto *card = new CommsCard(10, 0);
    card->setObjectName(QStringLiteral("commsRobots"));
    for (const CommsRobot &robot : data.robots) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 7, 0, 7);
        row->setSpacing(8);
        auto *dotBox = new QVBoxLayout;
        // The top margin lowers the dot to the middle of the first text line, and the stretch
        // below keeps it there when the detail makes the row taller.
        dotBox->setContentsMargins(0, 5, 0, 0);
        dotBox->addWidget(new CommsDot(robot.level, 8));
        dotBox->addStretch(1);
        row->addLayout(dotBox);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *top = new QHBoxLayout;
        top->setSpacing(6);
        top->addWidget(Ui::textLabel(robot.name, Theme::systemFont(13, QFont::DemiBold), Theme::primaryText()));
        top->addWidget(commsLabel(robot.what, Theme::systemFont(11), Theme::secondaryText()), 1);
        texts->addLayout(top);
        // Both an absent and an empty detail are left out, so no blank line opens under the name.
        if (robot.detail && !robot.detail->isEmpty())
            texts->addWidget(commsLabel(*robot.detail, Theme::systemFont(11), Theme::secondaryText(), true));
        row->addLayout(texts, 1);
        row->addWidget(Ui::textLabel(robot.status, Theme::systemFont(11, QFont::DemiBold), commsColor(robot.level)),
                       0, Qt::AlignTop);
        // Copied for the click handler, which runs long after this loop and must not refer to the
        // robot record.
        const QString link = robot.link;
        row->addWidget(commsIconButton(QStringLiteral("arrow.up.right.square"), 14, Theme::secondaryText(),
                                       QStringLiteral("Открыть в браузере"), [link] { commsOpenWeb(link); }),
                       0, Qt::AlignTop);
        card->column()->addLayout(row);
        // Added after every row, the last one included.
        card->column()->addWidget(commsDivider());
    }
    col->addWidget(card);
    return section;
}

} // namespace Comms
