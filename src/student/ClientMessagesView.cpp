#include "student/ClientMessagesView.h"

#include "api/WriteCheck.h"
#include "base/Launch.h"
#include "shell/Session.h"
#include "student/Outbox.h"
#include "student/StudentWidgets.h"
#include "ui/EmptyState.h"
#include "ui/Buttons.h"
#include "ui/CardParts.h"
#include "ui/ElidedLabel.h"
#include "ui/IconRegistry.h"
#include "ui/Spinner.h"
#include "ui/Style.h"
#include "ui/Theme.h"
#include "ui/SmallParts.h"
#include "ui/Looks.h"
#include "ui/StyledLooks.h"
#include "ui/WrappedText.h"
#include "ui/UnconfirmedLine.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Student {

namespace {

class ChatInitials : public QWidget {
public:
    ChatInitials(const QString &name, QWidget *parent) : QWidget(parent), m_text(Ui::initials(name)) { setFixedSize(32, 32); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Ui::Theme::withAlpha(Ui::Style::brand(), 0.18));
        p.drawEllipse(rect());
        p.setPen(Ui::Style::brand());
        p.setFont(Ui::Theme::font(Ui::TextStyle::caption, QFont::DemiBold));
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// A row of the chat list; a narrow column shows the initials alone, with the
// name as the row's tooltip.
QLabel *unreadBadge(int unread, QWidget *parent)
{
    QLabel *badge = plainLabel(QString::number(unread), Ui::Theme::font(Ui::TextStyle::caption2, QFont::Bold), Qt::white,
                               parent);
    badge->setObjectName(QStringLiteral("unread"));
    badge->setFixedHeight(18);
    badge->setAlignment(Qt::AlignCenter);
    badge->setContentsMargins(6, 0, 6, 0);
    Ui::paintFill(badge, Ui::Style::brand(), 9);
    return badge;
}

QWidget *chatRow(const Api::ClientChat &chat, bool initialsOnly, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(10);
    auto *initials = new ChatInitials(chat.name, row);
    initials->setObjectName(QStringLiteral("initials"));
    if (initialsOnly) {
        // The circle sits high in the row and the count below it, on the
        // circle's lower rim and right edge: the letters stay clear.
        constexpr int kTop = 5;
        layout->setContentsMargins(8, kTop, 8, 0);
        layout->addWidget(initials, 0, Qt::AlignTop);
        row->setToolTip(chat.name);
        layout->addStretch(1);
        if (chat.unread >= 1) {
            QLabel *badge = unreadBadge(chat.unread, row);
            badge->adjustSize();
            badge->move(std::max(0, 8 + 32 + 6 - badge->width()), kTop + 32 - 4);
            badge->raise();
        }
        return row;
    }
    layout->addWidget(initials);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *name = new Ui::ElidedLabel(chat.name, row);
    name->setObjectName(QStringLiteral("chatName"));
    name->setFont(Ui::Theme::font(Ui::TextStyle::body));
    Ui::setLabelColor(name, Ui::Theme::primaryText());
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(name);
    if (!chat.lastMessage.isEmpty()) {
        auto *last = new Ui::ElidedLabel(chat.lastMessage.section(QLatin1Char('\n'), 0, 0), row);
        last->setFont(Ui::Theme::font(Ui::TextStyle::caption));
        Ui::setLabelColor(last, Ui::Theme::secondaryText());
        last->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(last);
    }
    layout->addLayout(texts, 1);
    if (chat.unread >= 1)
        layout->addWidget(unreadBadge(chat.unread, row), 0, Qt::AlignVCenter);
    return row;
}

// A message in its bubble: as wide as its text up to the bubble's limit,
// narrower when the chat is narrower; the text wraps between words and,
// where one word is wider than the line, inside it, so all of it shows.
QFrame *chatBubble(const QString &text, bool own, QWidget *parent)
{
    constexpr int kWidest = 420;
    const QMargins padding(12, 8, 12, 8);
    auto *bubble = new QFrame(parent);
    bubble->setObjectName(QStringLiteral("bubble"));
    const int border = own ? 0 : 1;
    Ui::paintFrame(bubble, own ? Ui::Style::brand() : Ui::Theme::surface(),
                   own ? QColor() : Ui::Theme::withAlpha(Ui::Theme::primaryText(), 0.08), border, 14, padding);
    bubble->setMaximumWidth(kWidest);
    auto *column = new QVBoxLayout(bubble);
    column->setContentsMargins(0, 0, 0, 0);
    auto *body = new Ui::WrappedText(text, Ui::Theme::font(Ui::TextStyle::body),
                                     own ? QColor(Qt::white) : Ui::Theme::primaryText(), 0, true, bubble);
    body->setWidest(kWidest - padding.left() - padding.right() - 2 * border);
    column->addWidget(body);
    return bubble;
}

QWidget *emptyPanel(const QString &text, int symbolSize, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    auto *col = new QVBoxLayout(panel);
    col->addStretch(1);
    col->addWidget(new SymbolLabel(QStringLiteral("bubble.left.and.bubble.right"), symbolSize, Ui::Theme::tertiaryText(), panel),
                   0, Qt::AlignHCenter);
    col->addWidget(plainLabel(text, Ui::Theme::font(Ui::TextStyle::body), Ui::Theme::secondaryText(), panel), 0,
                   Qt::AlignHCenter);
    col->addStretch(1);
    return panel;
}

} // namespace

ClientChatPane::ClientChatPane(const QString &chatId, const QString &token, const QString &userId, Outbox *outbox,
                               QWidget *parent)
    : QWidget(parent), m_model(new ChatPaneModel(chatId, token, userId, outbox, this))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_area = new QStackedWidget(this);
    auto *spinnerPage = new QWidget(m_area);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    auto *spinner = new Ui::Spinner(24, spinnerPage);
    spinner->setRunning(true);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_area->addWidget(spinnerPage);
    m_scroll = new QScrollArea(m_area);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    Ui::slimScrollBars(m_scroll);
    m_list = new QWidget(m_scroll);
    m_listLayout = new QVBoxLayout(m_list);
    // No margin below the marker: at the end it meets the view's lower edge.
    m_listLayout->setContentsMargins(16, 16, 16, 0);
    m_listLayout->setSpacing(8);
    m_bottom = new QWidget(m_list);
    m_bottom->setObjectName(QStringLiteral("bottom"));
    m_bottom->setFixedHeight(1);
    m_listLayout->addWidget(m_bottom);
    m_listLayout->addStretch(1);
    m_scroll->setWidget(m_list);
    // Bubbles wrap to their heights only once laid out at the view's width,
    // and the view gets its size only once shown: while the chat is to show
    // its end, every new extent of the list takes it there again.
    QScrollBar *bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        if (m_atEnd)
            jumpToEnd();
    });
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (value < bar->maximum())
            m_atEnd = false;   // she scrolled up
    });
    m_area->addWidget(m_scroll);
    col->addWidget(m_area, 1);
    col->addWidget(divider(this));

    m_error = plainLabel(QString(), Ui::Theme::font(Ui::TextStyle::caption), Ui::Theme::red(), this);
    m_error->setContentsMargins(12, 6, 12, 0);
    m_error->setWordWrap(true);
    m_error->hide();
    col->addWidget(m_error);
    m_unconfirmed = new Ui::UnconfirmedLine(this);
    m_unconfirmed->setContentsMargins(12, 6, 12, 0);
    col->addWidget(m_unconfirmed);
    m_retry = new QPushButton(QStringLiteral("Повторить"), this);
    Ui::setButtonRole(m_retry, Ui::ButtonRole::plain);
    m_retry->hide();
    connect(m_retry, &QPushButton::clicked, this, [this] { m_model->load(); });
    col->addWidget(m_retry, 0, Qt::AlignLeft);
    auto *composer = new QHBoxLayout;
    composer->setContentsMargins(12, 10, 12, 10);
    composer->setSpacing(8);
    m_draft = new QPlainTextEdit(this);
    m_draft->setPlaceholderText(QStringLiteral("Сообщение…"));
    m_draft->setTabChangesFocus(true);
    Ui::setFieldLook(m_draft, Ui::textBoxLook());
    // From one line to six as the text grows; past six it scrolls.
    growWithText(m_draft, 6);
    m_draft->installEventFilter(this);
    composer->addWidget(m_draft, 1, Qt::AlignBottom);
    m_spinner = new Ui::Spinner(16, this);
    m_send = new QPushButton(this);
    // Off while the field is empty: a grey button with a grey plane.
    QIcon plane = Ui::Icons::icon(QStringLiteral("paperplane.fill"), Qt::white, 16);
    plane.addPixmap(Ui::Icons::pixmap(QStringLiteral("paperplane.fill"), Ui::Theme::tertiaryText(), 16, devicePixelRatioF()),
                    QIcon::Disabled);
    m_send->setIcon(plane);
    m_send->setAccessibleName(QStringLiteral("Отправить"));
    m_send->setIconSize(QSize(16, 16));
    Ui::ButtonLook look = Ui::filledLook(Ui::Style::brand(), Qt::white, 6);
    look.disabledFill = QColor(229, 229, 234);
    Ui::setButtonLook(m_send, look);
    m_send->setFixedSize(36, 30);
    composer->addWidget(sendButtonPlace(m_send, m_spinner, this), 0, Qt::AlignBottom);
    col->addLayout(composer);

    connect(m_send, &QPushButton::clicked, this, &ClientChatPane::send);
    connect(m_draft, &QPlainTextEdit::textChanged, this, &ClientChatPane::renderComposer);
    connect(m_model, &ChatPaneModel::messagesChanged, this, &ClientChatPane::render);
    connect(m_model, &ChatPaneModel::sendingChanged, this, &ClientChatPane::renderComposer);
    connect(m_model, &ChatPaneModel::noteChanged, this, &ClientChatPane::renderNote);
    connect(m_model, &ChatPaneModel::textReturned, this, &ClientChatPane::takeBack);
    render();
    renderComposer();
    renderNote();
    m_model->load();
}

ClientChatPane::~ClientChatPane()
{
    // Going with a sign-out, her text that came back unsent stays hers.
    if (m_holdsUnsent)
        m_model->keepUnsent(m_draft->toPlainText());
}

void ClientChatPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A message of this chat that came back while no pane showed it.
    takeBack();
}

void ClientChatPane::takeBack()
{
    // Only a pane in sight takes it: one that has gone (hidden, not yet
    // deleted) leaves it for the next.
    if (!isVisible())
        return;
    if (const std::optional<ChatPaneModel::Returned> returned = m_model->takeReturned())
        giveBack(returned->text, returned->note);
}

void ClientChatPane::renderNote()
{
    // A note that is not the check's keeps the failure line as it was (a
    // send given back says so there).
    if (m_unconfirmed->follow(m_model->note())) {
        m_error->hide();
    } else if (m_model->note()) {
        m_error->setText(*m_model->note());
        m_error->show();
    }
}

void ClientChatPane::giveBack(const QString &text, const QString &note)
{
    const QString typed = m_draft->toPlainText();
    m_draft->setPlainText(typed.isEmpty() ? text : text + QLatin1Char('\n') + typed);
    m_holdsUnsent = true;
    m_error->setText(note);
    m_error->show();
}

bool ClientChatPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_draft && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            send();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QStringList ClientChatPane::bubbles() const
{
    QStringList out;
    for (const Api::ClientMessage &m : m_model->messages())
        out.append((isOwnMessage(m, m_model->userId()) ? QStringLiteral("» ") : QString()) + m.content);
    return out;
}

bool ClientChatPane::showsSpinner() const
{
    return m_area->currentIndex() == 0;
}

void ClientChatPane::send()
{
    const QString text = m_draft->toPlainText();
    if (text.trimmed().isEmpty())
        return;
    if (m_model->sending()) {
        // The last message is still on its way: nothing goes, the text stays,
        // and a check of an unknown outcome runs now.
        Api::recheckWrites();
        return;
    }
    m_draft->clear();
    m_holdsUnsent = false;
    m_error->hide();
    // Not sent, the text comes back through the model (textReturned), to
    // whichever pane shows the chat by then.
    Lumera::launch<bool>(this, m_model->send(text), {}, "student chat message");
}

void ClientChatPane::renderComposer()
{
    const bool sending = m_model->sending();
    m_send->setVisible(!sending);
    m_spinner->setVisible(sending);
    m_spinner->setRunning(sending);
    m_send->setEnabled(!m_draft->toPlainText().trimmed().isEmpty() && !sending);
}

void ClientChatPane::render()
{
    const QList<Api::ClientMessage> &messages = m_model->messages();
    const bool failed = m_model->failed() && !m_model->loading() && m_model->loadedMessages().isEmpty();
    m_retry->setVisible(failed);
    if (failed) {
        m_error->setText(QStringLiteral("Сообщения не загрузились."));
        m_error->show();
    } else if (m_error->text() == QStringLiteral("Сообщения не загрузились.")) {
        m_error->hide();
    }
    // Her messages on their way show at once, while the chat loads.
    if (m_model->loading() && messages.isEmpty()) {
        m_area->setCurrentIndex(0);
        return;
    }
    m_area->setCurrentIndex(1);
    while (m_listLayout->count() > 2) {
        QLayoutItem *item = m_listLayout->takeAt(0);
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    int at = 0;
    for (const Api::ClientMessage &m : messages) {
        const bool own = isOwnMessage(m, m_model->userId());
        auto *row = new QWidget(m_list);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        QFrame *bubble = chatBubble(m.content, own, row);
        if (own) {
            rowLayout->addSpacing(48);
            rowLayout->addStretch(1);
            if (m_model->isUnconfirmed(m.id)) {
                // Neither sent nor failed: the service is being asked.
                auto *mark = new QLabel(row);
                mark->setObjectName(QStringLiteral("unconfirmed"));
                mark->setPixmap(Ui::Icons::pixmap(QStringLiteral("arrow.clockwise"), Ui::Theme::secondaryText(), 13,
                                                  devicePixelRatioF()));
                mark->setToolTip(Api::kUnconfirmedText);
                rowLayout->addWidget(mark, 0, Qt::AlignBottom);
            }
            rowLayout->addWidget(bubble);
        } else {
            rowLayout->addWidget(bubble);
            rowLayout->addStretch(1);
            rowLayout->addSpacing(48);
        }
        m_listLayout->insertWidget(at++, row);
        // Shown now, not later by the layout: laid out without the new rows,
        // the list would shrink for a moment and lose where she scrolled.
        row->show();
    }
    // A new count of messages shows the end; the same count (a reload)
    // leaves the view where it is.
    if (int(messages.size()) != m_shownCount) {
        m_shownCount = int(messages.size());
        m_atEnd = true;
        jumpToEnd();
    }
}

void ClientChatPane::jumpToEnd()
{
    QScrollBar *bar = m_scroll->verticalScrollBar();
    bar->setValue(bar->maximum());
}

ClientMessagesView::ClientMessagesView(Session &session, Outbox *outbox, QWidget *parent)
    : QWidget(parent), m_session(session), m_outbox(outbox ? outbox : new Outbox(this)),
      m_model(new ChatListModel(session, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *column = new QWidget(this);
    m_columnBox = column;
    // Narrow until the first layout says there is room: the wide column
    // never makes the window grow.
    column->setFixedWidth(kNarrowColumnWidth);
    column->setAutoFillBackground(true);
    QPalette pal = column->palette();
    pal.setColor(QPalette::Window, Ui::Theme::surface());
    column->setPalette(pal);
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    QLabel *heading = pageTitle(QStringLiteral("Чаты"), 20, column);
    m_heading = heading;
    heading->hide();
    heading->setContentsMargins(16, 14, 16, 10);
    col->addWidget(heading);
    col->addWidget(divider(column));
    m_column = new QStackedWidget(column);
    auto *spinnerPage = new QWidget(m_column);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    auto *spinner = new Ui::Spinner(24, spinnerPage);
    spinner->setRunning(true);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_column->addWidget(spinnerPage);
    m_column->addWidget(emptyPanel(QStringLiteral("Пока нет чатов"), 28, m_column));
    m_list = new QListWidget(m_column);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Ui::ListLook rows = Ui::listLook();
    rows.rowRadius = 0;
    Ui::setListLook(m_list, rows);
    m_column->addWidget(m_list);
    m_failed = new Ui::EmptyState(QStringLiteral("exclamationmark.triangle"), QStringLiteral("Чаты не загрузились"), m_column);
    m_failed->setAction(QStringLiteral("Повторить"), [this] { m_model->load(); });
    m_column->addWidget(m_failed);
    // The narrow column has room for a retry button alone; the failure's
    // sentence goes beside it, where the chat would be.
    m_narrowFailed = new QWidget(m_column);
    auto *narrowFailed = new QVBoxLayout(m_narrowFailed);
    narrowFailed->setContentsMargins(0, 12, 0, 0);
    m_narrowRetry = new Ui::IconButton(QStringLiteral("arrow.clockwise"), m_narrowFailed);
    m_narrowRetry->setObjectName(QStringLiteral("narrowRetry"));
    m_narrowRetry->setTint(Ui::Style::brand());
    m_narrowRetry->setIconSize(18);
    m_narrowRetry->setFixedSize(36, 36);
    m_narrowRetry->setToolTip(QStringLiteral("Повторить"));
    m_narrowRetry->setAccessibleName(QStringLiteral("Повторить"));
    connect(m_narrowRetry, &QAbstractButton::clicked, this, [this] { m_model->load(); });
    narrowFailed->addWidget(m_narrowRetry, 0, Qt::AlignHCenter);
    narrowFailed->addStretch(1);
    m_column->addWidget(m_narrowFailed);
    col->addWidget(m_column, 1);
    row->addWidget(column);
    row->addWidget(Ui::paneRule(this));
    m_detail = new QStackedWidget(this);
    m_placeholder = emptyPanel(QStringLiteral("Выберите диалог"), 42, m_detail);
    m_detail->addWidget(m_placeholder);
    m_failedBeside = new Ui::EmptyState(QStringLiteral("exclamationmark.triangle"), QStringLiteral("Чаты не загрузились"),
                                        m_detail);
    m_failedBeside->setAction(QStringLiteral("Повторить"), [this] { m_model->load(); });
    m_detail->addWidget(m_failedBeside);
    row->addWidget(m_detail, 1);

    connect(m_model, &ChatListModel::changed, this, &ClientMessagesView::renderList);
    connect(m_model, &ChatListModel::selectionChanged, this, &ClientMessagesView::renderDetail);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int r) {
        if (r >= 0 && r < m_model->chats().size())
            m_model->select(m_model->chats().at(r).id);
    });
    renderList();
    // Her message still on its way stays in sight: its chat opens at once,
    // named as last listed, before (and whether or not) the list loads.
    if (const std::optional<QString> chat = m_outbox->latestPendingChat()) {
        if (const std::optional<Api::ClientChat> known = m_outbox->knownChat(*chat))
            m_model->showBeforeLoad(*known);
        m_model->select(*chat);
    }
}

void ClientMessagesView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Too narrow for the list and a readable chat: the list keeps the
    // initials alone and the chat takes the rest.
    const bool narrow = width() < kColumnWidth + kLeastChatWidth;
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    m_columnBox->setFixedWidth(narrow ? kNarrowColumnWidth : kColumnWidth);
    m_heading->setVisible(!narrow);
    m_rowsStale = true;
    renderList();
    if (!m_pane)
        showNoChat();
}

bool ClientMessagesView::showsEmptyList() const
{
    return m_column->currentIndex() == 1;
}

bool ClientMessagesView::showsFailure() const
{
    return m_column->currentWidget() == m_failed || m_column->currentWidget() == m_narrowFailed;
}

QAbstractButton *ClientMessagesView::narrowRetryButton() const
{
    return m_narrowRetry;
}

QWidget *ClientMessagesView::failureBeside() const
{
    return m_failedBeside;
}

bool ClientMessagesView::showsPlaceholder() const
{
    return m_detail->currentWidget() == m_placeholder;
}

void ClientMessagesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        m_model->load();
}

void ClientMessagesView::renderList()
{
    const QList<Api::ClientChat> &chats = m_model->chats();
    if (chats.isEmpty()) {
        if (m_model->loading())
            m_column->setCurrentIndex(0);
        else if (m_model->failed()) {
            // The failure's own words ("Ошибка сервера (500)", "Сервер недоступен: …").
            m_failed->setMessage(m_model->failure().value_or(QString()));
            m_failedBeside->setMessage(m_model->failure().value_or(QString()));
            m_column->setCurrentWidget(m_narrow ? m_narrowFailed : m_failed);
        }
        else
            m_column->setCurrentIndex(1);
        if (!m_pane)
            showNoChat();
        return;
    }
    if (m_model->loading() && m_column->currentWidget() == m_list && !m_rowsStale)
        return;   // a reload keeps the list shown
    m_rowsStale = false;
    if (!m_model->loading() && !m_model->failed())
        m_outbox->rememberChats(chats);
    const QSignalBlocker block(m_list);
    m_list->clear();
    for (const Api::ClientChat &chat : chats) {
        auto *item = new QListWidgetItem(m_list);
        QWidget *w = chatRow(chat, m_narrow, m_list);
        item->setSizeHint(QSize(1, 52));
        m_list->setItemWidget(item, w);
        if (m_model->selected() == chat.id)
            m_list->setCurrentItem(item);
    }
    m_column->setCurrentIndex(2);
    if (!m_pane)
        showNoChat();
}

void ClientMessagesView::showNoChat()
{
    const bool failedBeside = m_narrow && m_column->currentWidget() == m_narrowFailed;
    m_detail->setCurrentWidget(failedBeside ? static_cast<QWidget *>(m_failedBeside) : m_placeholder);
}

void ClientMessagesView::renderDetail()
{
    if (m_pane) {
        m_detail->removeWidget(m_pane);
        m_pane->hide();
        m_pane->deleteLater();
    }
    const std::optional<QString> &selected = m_model->selected();
    if (!selected) {
        showNoChat();
        return;
    }
    m_pane = new ClientChatPane(*selected, m_session.token().value_or(QString()), m_session.userId(), m_outbox, m_detail);
    m_detail->addWidget(m_pane);
    m_detail->setCurrentWidget(m_pane);
    for (int i = 0; i < m_model->chats().size(); ++i)
        if (m_model->chats().at(i).id == *selected && m_list->currentRow() != i) {
            const QSignalBlocker block(m_list);
            m_list->setCurrentRow(i);
        }
}

} // namespace Student
