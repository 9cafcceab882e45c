/*
 * Builds the client sheet: a header, a row of channels with the filter under it, and a stack that
 * shows a spinner, an error or the scrolled page. DetailModel loads the data and keeps the filter;
 * its changed signal makes the view render the courses count, the channel buttons and the page
 * anew. The page is built from scratch each time, but the advice block is carried over from one
 * page to the next. fitContent() then adapts the scroll area to the height of the window.
 */
#include "localai/ClientDetailView.h"

#include "base/Launch.h"
#include "localai/AdviceBlock.h"
#include "localai/AdviceRunner.h"
#include "localai/ChannelButton.h"
#include "localai/DetailLogic.h"
#include "localai/DetailModel.h"
#include "localai/EventRow.h"
#include "localai/TintedDisc.h"
#include "ui/StyledLooks.h"
#include "ui/CardParts.h"
#include "ui/ElidedLabel.h"
#include "ui/EmptyState.h"
#include "ui/FlowLayout.h"
#include "ui/SegmentedControl.h"
#include "ui/Spinner.h"
#include "ui/Style.h"
#include "ui/Theme.h"
#include "ui/Looks.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

using Ui::TextStyle;
using Ui::Theme;

namespace LocalAI {

namespace {
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    Ui::paintFill(line, Theme::separator());
    return line;
}

// The share is scaled to 1000 steps: 7 of 9 lessons gives 0.7778 and a value of 778. A total below
// 1 gives an empty bar instead of a division by zero, and 12 viewed of 10 is clamped to a full
// one.
QProgressBar *progressBar(int viewed, int total, const QColor &tint, QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setTextVisible(false);
    bar->setFixedHeight(5);
    bar->setRange(0, 1000);
    const double fraction = total < 1 ? 0.0 : std::clamp(double(viewed) / double(total), 0.0, 1.0);
    bar->setValue(int(std::lround(fraction * 1000)));
    // Going through rgb() drops the tint's alpha, so the filled part is opaque.
    Ui::roundedProgress(bar, Theme::quaternaryFill(), QColor(tint.rgb()), 2);
    return bar;
}
} // namespace

ClientDetailView::ClientDetailView(const Models::AdminClient &client, const QString &token, Callbacks callbacks,
                                   AdviceRunner &runner, QWidget *parent)
    : QWidget(parent), m_client(client), m_token(token), m_callbacks(std::move(callbacks)), m_runner(runner),
      m_model(new DetailModel(client.id, token, this))
{
    setObjectName(QStringLiteral("clientDetail"));
    setMinimumSize(520, 520);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Theme::windowBackground());
    setPalette(pal);
    // A sheet opened afresh starts without the advice of an earlier one
    // (a run still going on is shown).
    m_runner.forget(client.id);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    header->setSpacing(12);
    const QString name = client.displayName();
    header->addWidget(new TintedDisc(TintedDisc::Shows::text, Ui::initials(name), accent(), 48, this), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(8);
    QFont nameFont = Theme::systemFont(20, QFont::Bold);
    QLabel *nameLabel = Ui::textLabel(name, nameFont, accent(), this);
    nameLabel->setObjectName(QStringLiteral("clientName"));
    // A long name takes a second line in a narrow sheet.
    nameLabel->setWordWrap(true);
    nameLine->addWidget(nameLabel);
    if (const auto aside = nameAside(client)) {
        QFont f = Theme::systemFont(20);
        f.setItalic(true);
        // A nickname or an e-mail's name is one long word: shortened with "…"
        // where the sheet is too narrow for it.
        auto *l = new Ui::ElidedLabel(*aside, this);
        l->setFont(f);
        Ui::setLabelColor(l, Theme::secondaryText());
        l->setObjectName(QStringLiteral("nameAside"));
        nameLine->addWidget(l, 1);
    }
    nameLine->addStretch(1);
    texts->addLayout(nameLine);
    if (const auto nick = nickLine(client)) {
        QFont f = Theme::font(TextStyle::caption);
        f.setItalic(true);
        QLabel *l = Ui::textLabel(*nick, f, Theme::secondaryText(), this);
        l->setObjectName(QStringLiteral("nickLine"));
        l->setWordWrap(true);
        texts->addWidget(l);
    }
    // The courses count and the LTV wrap onto two lines in a narrow sheet.
    auto *infoHost = new QWidget(this);
    auto *info = new Ui::FlowLayout(infoHost, 10, 2);
    info->setContentsMargins(0, 0, 0, 0);
    // Empty until renderHeaderInfo() sets the text and decides whether the label is visible.
    m_coursesInfo = Ui::textLabel(QString(), Theme::font(TextStyle::caption), Theme::secondaryText(), infoHost);
    m_coursesInfo->setObjectName(QStringLiteral("coursesInfo"));
    info->addWidget(m_coursesInfo);
    if (const auto ltv = client.ltvFormatted())
        info->addWidget(Ui::textLabel(QStringLiteral("LTV ") + *ltv, Theme::font(TextStyle::callout, QFont::DemiBold),
                                      QColor(61, 37, 137), infoHost));
    texts->addWidget(infoHost);
    if (const QString subtitle = client.subtitle(); !subtitle.isEmpty()) {
        QLabel *l = Ui::textLabel(subtitle, Theme::font(TextStyle::callout), Theme::secondaryText(), this);
        l->setWordWrap(true); // phone and e-mail on two lines in a narrow sheet
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        texts->addWidget(l);
    }
    header->addLayout(texts, 1);
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("closeSheet"));
    Ui::setButtonRole(close, Ui::ButtonRole::bordered);
    connect(close, &QPushButton::clicked, this, [this] {
        // The callback is optional; without it the button does nothing.
        if (m_callbacks.dismiss)
            m_callbacks.dismiss();
    });
    header->addWidget(close, 0, Qt::AlignTop);
    root->addLayout(header);
    root->addWidget(divider(this));

    // Controls.
    auto *controls = new QVBoxLayout;
    controls->setContentsMargins(0, 10, 0, 10);
    controls->setSpacing(10);
    auto *channelScroll = new QScrollArea(this);
    channelScroll->setFrameShape(QFrame::NoFrame);
    channelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    channelScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The host grows with the scroll area when there is room, and keeps the width its buttons need
    // when there is not, which is what makes the row scroll.
    channelScroll->setWidgetResizable(true);
    channelScroll->setFixedHeight(32);
    // The channel buttons are a row that scrolls sideways by design.
    channelScroll->setProperty("scrollsSideways", true);
    // Kept so that renderChannels() can hide the whole strip, its fixed height included, when
    // there are no channels.
    m_channelRow = channelScroll;
    auto *channelHost = new QWidget(channelScroll);
    m_channelLayout = new QHBoxLayout(channelHost);
    m_channelLayout->setContentsMargins(16, 0, 16, 0);
    m_channelLayout->setSpacing(8);
    channelScroll->setWidget(channelHost);
    Ui::seeThrough(channelScroll);
    Ui::seeThrough(channelHost);
    controls->addWidget(channelScroll);
    // The titles follow kFilters, so a segment's index is also the index of its filter; the
    // handler of currentChanged below relies on that.
    QStringList titles;
    for (Filter f : kFilters)
        titles << filterTitle(f);
    m_picker = new Ui::SegmentedControl(titles, this);
    m_picker->setCurrentIndex(0);
    auto *pickerRow = new QHBoxLayout;
    pickerRow->setContentsMargins(16, 0, 16, 0);
    pickerRow->addWidget(m_picker);
    controls->addLayout(pickerRow);
    root->addLayout(controls);
    root->addWidget(divider(this));

    // Content.
    auto *contentHost = new QWidget(this);
    m_content = new QStackedLayout(contentHost);
    m_spinnerPage = new QWidget(contentHost);
    auto *spinnerLayout = new QVBoxLayout(m_spinnerPage);
    auto *spinner = new Ui::Spinner(24, m_spinnerPage);
    // This spinner is never stopped; the stack hides it by switching to another page.
    spinner->setRunning(true);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_errorPage = new Ui::EmptyState(QStringLiteral("wifi.exclamationmark"), QStringLiteral("Не загрузилось"), contentHost);
    m_errorPage->setObjectName(QStringLiteral("loadError"));
    m_scroll = new QScrollArea(contentHost);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    Ui::slimScrollBars(m_scroll);
    m_content->addWidget(m_spinnerPage);
    m_content->addWidget(m_errorPage);
    m_content->addWidget(m_scroll);
    root->addWidget(contentHost, 1);

    connect(m_picker, &Ui::SegmentedControl::currentChanged, this, [this](int index) {
        // Keeps an index that stands for no segment from reading outside the array.
        if (index >= 0 && index < int(std::size(kFilters)))
            m_model->setFilter(kFilters[index]);
    });
    connect(m_model, &DetailModel::changed, this, [this] {
        renderHeaderInfo();
        renderChannels();
        renderContent();
    });
    // A first pass over the model as it stands, so the sheet has a defined look before any signal
    // comes.
    renderHeaderInfo();
    renderChannels();
    renderContent();
    // Launched last: the widgets and the connection must exist by the time the model reports a
    // change.
    Lumera::launch(this, m_model->loadAll(), std::function<void()>(), "client detail load");
}

// With no courses, as before the load, the label is hidden so that a count of 0 is not shown.
void ClientDetailView::renderHeaderInfo()
{
    const auto &courses = m_model->courses();
    m_coursesInfo->setVisible(!courses.isEmpty());
    m_coursesInfo->setText(QString::number(courses.size()) + QStringLiteral(" курс(а/ов)"));
}

void ClientDetailView::renderChannels()
{
    // takeAt() hands over the item but does not delete its widget, so both are deleted here. For
    // the closing stretch widget() is null and that delete does nothing; the stretch goes too,
    // which is why it is added again after the buttons.
    while (QLayoutItem *item = m_channelLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const Api::ClientChannel &channel : m_model->channels()) {
        auto *button = new ChannelButton(channel, m_channelLayout->parentWidget());
        // The channel is captured by value: the loop's reference does not last until a click.
        connect(button, &QAbstractButton::clicked, this, [this, channel] {
            // A dialog opens only with both a thread id and an existing thread; otherwise the
            // click has no effect and the sheet stays open.
            if (!channel.threadId || !channel.existingThread)
                return;
            // The id and the callback are copied to locals first, because dismissing may delete
            // the view and with it m_callbacks and this lambda's captures. After that call only
            // the locals are used, and the dialog opens once the sheet has been dismissed.
            const QString threadId = *channel.threadId;
            auto open = m_callbacks.openThread;
            if (m_callbacks.dismiss)
                m_callbacks.dismiss();
            if (open)
                open(threadId);
        });
        m_channelLayout->addWidget(button);
    }
    m_channelLayout->addStretch(1);
    m_channelRow->setVisible(!m_model->channels().isEmpty());
}

// Loading comes before an error, and an error before the content. The two early returns leave the
// last page, with the advice block in it, untouched inside the scroll area.
void ClientDetailView::renderContent()
{
    if (m_model->loading()) {
        m_content->setCurrentWidget(m_spinnerPage);
        return;
    }
    if (m_model->error()) {
        // The constructor puts an EmptyState into m_errorPage, which is what the cast rests on.
        static_cast<Ui::EmptyState *>(m_errorPage)->setMessage(*m_model->error());
        m_content->setCurrentWidget(m_errorPage);
        return;
    }
    // The advice block keeps its place (and its widgets) across rebuilds.
    if (m_adviceBlock)
        m_adviceBlock->setParent(nullptr);
    // Made without a parent, since setWidget() below takes ownership. By now the advice block has
    // been detached from the old page, so it survives that page's deletion.
    auto *page = new QWidget;
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(14);
    // The advice and the courses belong to the unfiltered view only; under another filter the page
    // holds just the timeline. The block is created the first time it is needed and reused from
    // then on.
    if (m_model->filter() == Filter::all) {
        if (!m_adviceBlock)
            m_adviceBlock = new AdviceBlock(m_runner, m_client.id, m_token, accent());
        col->addWidget(m_adviceBlock);
        // Changing a widget's parent hides it, so a block that was carried over has to be shown
        // again.
        m_adviceBlock->show();
        if (!m_model->courses().isEmpty())
            col->addWidget(buildCoursesBlock(page));
    }
    col->addWidget(buildTimelineBlock(page));
    col->addStretch(1);
    // takeWidget() gives the old page back instead of letting setWidget() delete it on the spot;
    // it is deleted after the new one is in place. On the first pass it is null, which delete
    // accepts.
    QWidget *old = m_scroll->takeWidget();
    m_scroll->setWidget(page);
    // Under another filter the block was not put into the page and still has no parent. It is
    // parked under the view, hidden, so that it keeps its state for the next unfiltered page, has
    // an owner, and does not become a window of its own.
    if (m_adviceBlock && m_adviceBlock->parent() == nullptr)
        m_adviceBlock->setParent(this), m_adviceBlock->hide();
    delete old;
    m_content->setCurrentWidget(m_scroll);
    // Lets eventFilter() notice when the page's contents change size, as when advice arrives. Each
    // page needs its own call, since the filter goes with the page it was installed on.
    page->installEventFilter(this);
    fitContent();
}

// A new width wraps the texts differently and so changes the height that the page needs.
void ClientDetailView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitContent();
}

bool ClientDetailView::eventFilter(QObject *watched, QEvent *event)
{
    // Only the page now in the scroll area counts. The event is watched and not consumed: the page
    // still has to lay itself out.
    if (event->type() == QEvent::LayoutRequest && watched == m_scroll->widget())
        fitContent();
    return QWidget::eventFilter(watched, event);
}

// In a low window the scroll area is made as tall as its page and loses its own scroll bar, so the
// sheet becomes one long page. With a window 560 high and a page that needs 900, the minimum
// height becomes 900; at 600 or more it goes back to 0 and the area scrolls by itself.
void ClientDetailView::fitContent()
{
    // The window's height below which the sheet cannot show its header,
    // its controls and a useful part of the content at once.
    constexpr int kTallEnough = 600;
    QWidget *page = m_scroll->widget();
    // Applies only to a view embedded in another window; when the view is itself the window, the
    // scroll area keeps its own bar.
    const bool onePage = page && window() != this && window()->height() < kTallEnough;
    const int width = m_scroll->viewport()->width();
    // Wrapped labels make the height depend on the width, so the viewport's width is used where
    // the page supports that, and the plain size hint otherwise.
    const int tall = !onePage ? 0 : page->hasHeightForWidth() ? page->heightForWidth(width) : page->sizeHint().height();
    m_scroll->setVerticalScrollBarPolicy(onePage ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // An unchanged height is not set again, since this runs from resize and layout events that a
    // new height itself sets off.
    if (m_scroll->minimumHeight() != tall)
        m_scroll->setMinimumHeight(tall);
}

QWidget *ClientDetailView::buildCoursesBlock(QWidget *parent)
{
    auto *block = new QWidget(parent);
    block->setObjectName(QStringLiteral("coursesBlock"));
    auto *col = new QVBoxLayout(block);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(Ui::textLabel(QStringLiteral("КУРСЫ · ") + QString::number(m_model->courses().size()),
                                 Theme::font(TextStyle::caption, QFont::DemiBold), Theme::secondaryText(), block));
    for (const Models::ClientCourseSummary &course : m_model->courses()) {
        auto *card = new Ui::CardSurface(10, Theme::surface(), Theme::separator(), 0.5, block);
        auto *c = new QVBoxLayout(card);
        c->setContentsMargins(10, 10, 10, 10);
        c->setSpacing(4);
        auto *top = new QHBoxLayout;
        top->addWidget(Ui::symbolLabel(QStringLiteral("graduationcap.fill"), 14, accent(), card));
        QLabel *title = Ui::textLabel(course.courseTitle.value_or(QStringLiteral("Курс")),
                                      Theme::font(TextStyle::callout, QFont::Medium), Theme::primaryText(), card);
        title->setWordWrap(true);
        // The title takes the spare width, which keeps the lesson count at the right edge of the
        // card.
        top->addWidget(title, 1);
        top->addWidget(Ui::textLabel(QStringLiteral("%1/%2").arg(course.lessonsViewed).arg(course.lessonsTotal),
                                     Theme::monospacedDigits(Theme::font(TextStyle::caption)), Theme::secondaryText(), card));
        c->addLayout(top);
        if (course.streamName && !course.streamName->isEmpty())
            c->addWidget(Ui::textLabel(QStringLiteral("Поток: ") + *course.streamName, Theme::font(TextStyle::caption2),
                                       Theme::secondaryText(), card));
        // A course without lessons still shows its count, such as 0/0, but gets no bar.
        if (course.lessonsTotal >= 1)
            c->addWidget(progressBar(int(course.lessonsViewed), int(course.lessonsTotal), accent(), card));
        col->addWidget(card);
    }
    return block;
}

// The heading and the events both follow the model's current filter, so they match. The rows are
// added in the order in which the model returns them.
QWidget *ClientDetailView::buildTimelineBlock(QWidget *parent)
{
    auto *block = new QWidget(parent);
    block->setObjectName(QStringLiteral("timelineBlock"));
    auto *col = new QVBoxLayout(block);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    QLabel *heading = Ui::textLabel(timelineHeading(m_model->filter()), Theme::font(TextStyle::caption, QFont::DemiBold),
                                    Theme::secondaryText(), block);
    heading->setObjectName(QStringLiteral("timelineHeading"));
    col->addWidget(heading);
    const QList<Models::ClientEvent> events = m_model->filteredEvents();
    // An empty list gets a line saying so in place of rows; the loop below then adds nothing.
    if (events.isEmpty()) {
        QLabel *none = Ui::textLabel(QStringLiteral("Нет событий"), Theme::font(TextStyle::body), Theme::secondaryText(), block);
        none->setObjectName(QStringLiteral("noEvents"));
        none->setContentsMargins(0, 12, 0, 12);
        col->addWidget(none);
    }
    for (const Models::ClientEvent &event : events)
        col->addWidget(new EventRow(event, accent(), block));
    return block;
}

} // namespace LocalAI
