/*
 * Puts together one dialog: header, message area, composer and a highlight for dragged files. The
 * state lives in ChatPaneModel; the pane passes user actions to it and, on its signals, hands
 * messages to the list and picks which page of the stack to show. Showing and hiding the pane is
 * passed on to the model as well. Dropped local files go to the model one by one, provided the
 * dialog can be answered.
 */
#include "inbox/ChatPane.h"

#include "inbox/ChatHeader.h"
#include "inbox/ChatPaneModel.h"
#include "inbox/Composer.h"
#include "inbox/DropOverlay.h"
#include "inbox/MessageList.h"
#include "ui/IconRegistry.h"
#include "ui/SmallParts.h"
#include "ui/Spinner.h"
#include "ui/Theme.h"
#include "ui/Looks.h"

#include <QDragEnterEvent>
#include <QFrame>
#include <QLabel>
#include <QMimeData>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Inbox {

using Ui::runningSpinner;

namespace {
bool carriesFiles(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return false;
    // One local file among the addresses is enough; dropEvent later skips the others. A drag of
    // web links alone is not taken.
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            return true;
    return false;
}
} // namespace

ChatPane::ChatPane(Session &session, const Models::AdminChatThread &thread, const QString &token,
                   OpenClient openClient, AttachmentCache &cache, Outbox *outbox, std::unique_ptr<VoiceBackend> voice,
                   QWidget *parent)
    : QWidget(parent), m_model(std::make_unique<ChatPaneModel>(session, thread, token, std::move(voice), outbox))
{
    // Without this Qt delivers none of the drag and drop events below.
    setAcceptDrops(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new ChatHeader(thread, this);
    column->addWidget(m_header);

    m_content = new QStackedWidget(this);
    m_loading = new QWidget(m_content);
    auto *center = new QVBoxLayout(m_loading);
    center->addWidget(runningSpinner(26, m_loading), 0, Qt::AlignCenter);
    m_content->addWidget(m_loading);

    m_errorPanel = new QWidget(m_content);
    auto *error = new QVBoxLayout(m_errorPanel);
    error->addStretch();
    auto *icon = new QLabel(m_errorPanel);
    icon->setPixmap(Ui::Icons::pixmap(QStringLiteral("wifi.exclamationmark"), Ui::Theme::secondaryText(), 40,
                                      devicePixelRatioF()));
    error->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = new QLabel(QStringLiteral("Не загрузилось"), m_errorPanel);
    title->setFont(Ui::Theme::font(Ui::TextStyle::title3, QFont::DemiBold));
    error->addWidget(title, 0, Qt::AlignHCenter);
    m_errorText = new QLabel(m_errorPanel);
    // Plain text, so that markup characters in an error message are shown as they are.
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setWordWrap(true);
    m_errorText->setAlignment(Qt::AlignCenter);
    QPalette pal = m_errorText->palette();
    pal.setColor(QPalette::WindowText, Ui::Theme::secondaryText());
    m_errorText->setPalette(pal);
    error->addWidget(m_errorText);
    error->addStretch();
    m_content->addWidget(m_errorPanel);

    m_list = new MessageList(cache, m_content);
    m_content->addWidget(m_list);
    column->addWidget(m_content, 1);

    auto *divider = new QFrame(this);
    divider->setFixedHeight(1);
    Ui::paintFill(divider, Ui::Theme::separator());
    column->addWidget(divider);
    m_composer = new Composer(*m_model, this);
    column->addWidget(m_composer);

    // Not part of the layout: it lies over the whole pane, so resizeEvent and dragEnterEvent set
    // its geometry by hand.
    m_overlay = new DropOverlay(this);

    connect(m_header, &ChatHeader::markUnreadRequested, m_model.get(), &ChatPaneModel::markUnread);
    // The lambda keeps its own copy of the thread, so it does not depend on the caller's object
    // after the constructor returns.
    connect(m_header, &ChatHeader::openClientRequested, this, [this, openClient = std::move(openClient), thread] {
        if (!thread.clientId || thread.clientId->isEmpty() || !openClient)
            return;
        // Only the id, the name and a zero ltv are filled in from the thread; the other fields
        // keep their defaults.
        Models::AdminClient client;
        client.id = *thread.clientId;
        client.firstName = thread.clientName;
        client.ltv = 0;
        openClient(client);
    });
    connect(m_model.get(), &ChatPaneModel::loadingChanged, this, &ChatPane::refreshContent);
    connect(m_model.get(), &ChatPaneModel::errorChanged, this, &ChatPane::refreshContent);
    connect(m_model.get(), &ChatPaneModel::messagesChanged, this,
            [this](bool countChanged) {
                // The list gets its messages before refreshContent may bring it to the front, so
                // it does not appear with old content.
                m_list->setMessages(m_model->messages(), countChanged);
                refreshContent();
            });
    connect(m_list, &MessageList::retryRequested, m_model.get(), &ChatPaneModel::retry);
    // The dialog's replies still on their way (or failed) are there at once.
    if (!m_model->messages().isEmpty())
        m_list->setMessages(m_model->messages(), true);
    refreshContent();
    // Started last, once the signals are connected and the first page is chosen, so that nothing
    // the model reports from here on is missed.
    m_model->start();
}

ChatPane::~ChatPane() = default;

const QString &ChatPane::threadId() const
{
    return m_model->thread().id;
}

QString ChatPane::contentState() const
{
    // Read from the page in front rather than from the model, so it tells what the user sees.
    if (m_content->currentWidget() == m_loading)
        return QStringLiteral("loading");
    if (m_content->currentWidget() == m_errorPanel)
        return QStringLiteral("error");
    return QStringLiteral("messages");
}

void ChatPane::refreshContent()
{
    // While the dialog is first read, the replies it has on their way (being
    // checked, failed) show at once rather than behind the spinner.
    if (m_model->loading() && !m_model->messages().isEmpty()) {
        m_content->setCurrentWidget(m_list);
    } else if (m_model->loading()) {
        m_content->setCurrentWidget(m_loading);
    } else if (m_model->error()) {
        m_errorText->setText(*m_model->error());
        m_content->setCurrentWidget(m_errorPanel);
    } else {
        m_content->setCurrentWidget(m_list);
    }
}

void ChatPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Kept at full size even while hidden, and raised above the other children so that they do not
    // cover it.
    m_overlay->setGeometry(rect());
    m_overlay->raise();
}

void ChatPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Pairs with hideEvent, so the model knows whether the dialog is in view.
    m_model->setShown(true);
}

void ChatPane::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Also when the pane gave way to another dialog's (it goes later).
    m_model->setShown(false);
}

void ChatPane::dragEnterEvent(QDragEnterEvent *event)
{
    // The highlight shows for every channel; only answerable ones take the drop.
    if (!carriesFiles(event->mimeData()))
        return;
    event->acceptProposedAction();
    m_overlay->setGeometry(rect());
    m_overlay->raise();
    m_overlay->show();
}

void ChatPane::dragMoveEvent(QDragMoveEvent *event)
{
    // Applies the same test as on entry, so the answer does not change while the drag moves over
    // the pane.
    if (carriesFiles(event->mimeData()))
        event->acceptProposedAction();
}

void ChatPane::dragLeaveEvent(QDragLeaveEvent *event)
{
    QWidget::dragLeaveEvent(event);
    // A drag ends here either by leaving or by a drop, so both handlers hide the highlight.
    m_overlay->hide();
}

void ChatPane::dropEvent(QDropEvent *event)
{
    m_overlay->hide();
    // The highlight is already hidden at this point, so a refused drop does not leave it on
    // screen.
    if (!m_model->canAnswer()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Each local file is a separate call to the model, in the order of the addresses; folders are
    // not told apart from files here.
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            m_model->sendDropped(url.toLocalFile());
}

} // namespace Inbox
