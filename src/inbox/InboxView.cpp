/*
 * Shows the inbox as a list panel on the left and the chosen dialog on the right, both following
 * the Session. New threads go through onThreads() to the model, which prepares them, and
 * onThreadsPrepared() then applies the rows and refreshes header, chips, selection and pane. The
 * chosen dialog is kept in the Session: clicks write its id there, and its change signal brings
 * syncSelection() and syncPane() up to date. m_syncing marks row changes made by the code, and
 * m_pointerDown holds back new rows while the mouse button is down. Below 640 the panel shrinks to
 * a narrow strip.
 */
#include "inbox/InboxView.h"

#include "base/Launch.h"
#include "inbox/AttachmentCache.h"
#include "inbox/ChipBar.h"
#include "inbox/InboxLogic.h"
#include "inbox/Outbox.h"
#include "inbox/ThreadDelegate.h"
#include "inbox/ThreadListModel.h"
#include "inbox/VoiceRecorder.h"
#include "api/Inbox.h"
#include "shell/Session.h"
#include "ui/Buttons.h"
#include "ui/IconRegistry.h"
#include "ui/RowMenu.h"
#include "ui/SmallParts.h"
#include "ui/Spinner.h"
#include "ui/Style.h"
#include "ui/Theme.h"
#include "ui/Looks.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QLabel>
#include "inbox/ThreadListView.h"
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <utility>

namespace Inbox {

using Ui::plainLabel;
using Ui::runningSpinner;

namespace {

constexpr int kFullPanel = 330;
constexpr int kCompactPanel = 76;

// Waits for the task and swallows whatever it throws, for actions whose failure the user is not
// told about. The task is taken by value, so it lives in this coroutine's frame until it finishes.
QCoro::Task<void> ignoreFailure(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

class LiveDot : public QWidget {
public:
    explicit LiveDot(QWidget *parent) : QWidget(parent) { setFixedSize(8, 8); }
    void setConnected(bool on)
    {
        // Set again on every list that arrives: the same state repaints nothing.
        if (on == m_on && m_set)
            return;
        m_set = true;
        m_on = on;
        setToolTip(on ? QStringLiteral("На связи (мгновенные обновления)")
                      : QStringLiteral("Нет потока — обновление по таймеру"));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_on ? Ui::Theme::green() : Ui::Theme::withAlpha(Ui::Theme::secondaryText(), 0.4));
        p.drawEllipse(QRectF(rect()));
    }

private:
    bool m_on = false;
    // Tells the first call from a repeated one: m_on starts as false, so without this flag an
    // initial setConnected(false) would return early and leave the dot without a tooltip.
    bool m_set = false;
};

class Panel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Ui::Theme::surface());
    }
};

// A separator one pixel thick. Only the thickness is fixed; the layout stretches it along the
// other direction.
QFrame *line(Qt::Orientation o, QWidget *parent)
{
    auto *f = new QFrame(parent);
    if (o == Qt::Horizontal)
        f->setFixedHeight(1);
    else
        f->setFixedWidth(1);
    Ui::paintFill(f, Ui::Theme::separator());
    return f;
}

} // namespace

// Builds the widgets first, then connects the signals, then fills the view from what the Session
// already holds. Without a `cache` argument the shared one is used; a passed cache is held by
// reference and must outlive this view.
InboxView::InboxView(Session &session, ChatPane::OpenClient openClient, QWidget *parent, AttachmentCache *cache)
    : QWidget(parent),
      m_session(session),
      m_openClient(std::move(openClient)),
      m_cache(cache ? *cache : AttachmentCache::shared()),
      m_model(new ThreadListModel(this))
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // --- left panel ---
    m_panel = new Panel(this);
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_fullHeader = new QWidget(m_panel);
    auto *header = new QHBoxLayout(m_fullHeader);
    header->setContentsMargins(14, 14, 14, 8);
    header->setSpacing(8);
    QFont titleFont = Ui::Theme::systemFont(20, QFont::Bold);
    m_title = plainLabel(QString(), titleFont, Ui::Style::brand(), m_fullHeader);
    header->addWidget(m_title);
    header->addStretch();
    m_hiddenButton = new Ui::IconButton(QStringLiteral("archivebox"), m_fullHeader);
    m_hiddenButton->setIconSize(17);
    m_hiddenButton->setFixedSize(28, 28);
    header->addWidget(m_hiddenButton);
    m_refreshButton = new Ui::IconButton(QStringLiteral("arrow.clockwise"), m_fullHeader);
    m_refreshButton->setIconSize(17);
    m_refreshButton->setFixedSize(28, 28);
    m_refreshButton->setToolTip(QStringLiteral("Обновить чаты"));
    header->addWidget(m_refreshButton);
    m_dot = new LiveDot(m_fullHeader);
    header->addWidget(m_dot);
    m_count = plainLabel(QString(), Ui::Theme::font(Ui::TextStyle::caption, QFont::Bold), Ui::Theme::secondaryText(), m_fullHeader);
    header->addWidget(m_count);
    column->addWidget(m_fullHeader);

    m_compactCount = plainLabel(QString(), Ui::Theme::font(Ui::TextStyle::caption, QFont::Bold), Ui::Theme::secondaryText(), m_panel);
    m_compactCount->setAlignment(Qt::AlignCenter);
    m_compactCount->setContentsMargins(0, 12, 0, 8);
    column->addWidget(m_compactCount);

    m_chips = new ChipBar(m_panel);
    column->addWidget(m_chips);
    column->addWidget(line(Qt::Horizontal, m_panel));

    m_listStack = new QStackedWidget(m_panel);
    auto *spinnerBox = new QWidget(m_listStack);
    auto *spinnerLayout = new QVBoxLayout(spinnerBox);
    m_spinner = runningSpinner(24, spinnerBox);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    // The spinner page is added before the list and so has index 0, the list index 1;
    // refreshListState() switches by these numbers.
    m_listStack->addWidget(spinnerBox);
    m_list = new ThreadListView(m_listStack);
    m_list->setModel(m_model);
    m_delegate = new ThreadDelegate(m_list);
    m_list->setItemDelegate(m_delegate);
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setMouseTracking(true);
    Ui::slimScrollBars(m_list);
    Ui::seeThrough(m_list);
    // The list lies on the panel's plain surface: filling its viewport with
    // the same colour makes it opaque, so a live update repaints the rows
    // alone and not the window beneath them.
    QPalette listPalette = m_list->viewport()->palette();
    listPalette.setColor(QPalette::Base, Ui::Theme::surface());
    m_list->viewport()->setPalette(listPalette);
    m_list->viewport()->setAutoFillBackground(true);
    // Each row paints its whole place (the list the rest): the viewport is
    // not filled first under the rows on every repaint.
    m_list->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Mouse events of an item view arrive at its viewport, not at the view, so the filter has to
    // sit there.
    m_list->viewport()->installEventFilter(this);
    m_listStack->addWidget(m_list);
    column->addWidget(m_listStack, 1);
    outer->addWidget(m_panel);
    outer->addWidget(line(Qt::Vertical, this));

    // --- right pane ---
    m_right = new QStackedWidget(this);
    m_placeholder = new QWidget(m_right);
    auto *ph = new QVBoxLayout(m_placeholder);
    ph->addStretch();
    auto *icon = new QLabel(m_placeholder);
    icon->setPixmap(Ui::Icons::pixmap(QStringLiteral("bubble.left.and.bubble.right"), Ui::Theme::tertiaryText(), 42,
                                      devicePixelRatioF()));
    ph->addWidget(icon, 0, Qt::AlignHCenter);
    ph->addSpacing(10);
    ph->addWidget(plainLabel(QStringLiteral("Выберите диалог"), Ui::Theme::font(Ui::TextStyle::body), Ui::Theme::secondaryText(),
                         m_placeholder),
                  0, Qt::AlignHCenter);
    ph->addStretch();
    m_right->addWidget(m_placeholder);
    outer->addWidget(m_right, 1);

    // --- behaviour ---
    connect(m_hiddenButton, &QAbstractButton::clicked, this, [this] {
        // The flag is flipped before the load starts, so the load runs with the new mode already
        // set.
        m_session.setShowHidden(!m_session.showHidden());
        Lumera::launch(m_session.loadThreads(), "loading dialogs");
    });
    connect(m_refreshButton, &QAbstractButton::clicked, this,
            [this] { Lumera::launch(m_session.loadThreads(), "loading dialogs"); });
    connect(m_chips, &ChipBar::chipPressed, this, &InboxView::setChipFilter);
    // Connected after setModel(), which gives the view a new selection model; an earlier
    // connection would listen to the old one. Keyboard moves arrive here too. Changes made under
    // m_syncing are skipped, or a filter that drops the current row would choose another dialog
    // for the user.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (m_syncing || !current.isValid())
            return;
        m_session.setSelectedThreadId(current.data(ThreadListModel::IdRole).toString());
    });
    Ui::giveRowsAMenu(m_list, [this](const QModelIndex &row) {
        return contextMenuFor(row.data(ThreadListModel::IdRole).toString());
    });

    connect(&m_session, &Session::threadsChanged, this, &InboxView::onThreads);
    connect(m_model, &ThreadListModel::threadsPrepared, this, &InboxView::onThreadsPrepared);
    connect(&m_session, &Session::loadingChanged, this, &InboxView::refreshListState);
    connect(&m_session, &Session::showHiddenChanged, this, &InboxView::refreshHeader);
    connect(&m_session, &Session::sseConnectedChanged, this, &InboxView::refreshHeader);
    connect(&m_session, &Session::selectedThreadIdChanged, this, [this] {
        syncSelection();
        syncPane();
    });
    connect(&m_session, &Session::clientQueryChanged, this, [this] { setQuery(m_session.clientQuery()); });

    // The Session may have had a query and threads before this view existed, and no signal will
    // repeat them. applyCompact(false) sets the starting widths; after that resizeEvent() acts
    // only on a change of mode.
    setQuery(m_session.clientQuery());
    onThreads();
    applyCompact(false);
}

InboxView::~InboxView() = default;

// Filtering may move or remove the list's current row, so the model is changed under m_syncing.
// The flag is lowered before syncSelection(), which raises and lowers it itself, then marks the
// chosen dialog again if it still has a row. The pane is left alone: an open dialog stays open
// when the search hides it.
void InboxView::setQuery(const QString &query)
{
    m_syncing = true;
    m_model->setQuery(query);
    m_syncing = false;
    syncSelection();
}

QString InboxView::title() const
{
    return m_title->text();
}

int InboxView::listPanelWidth() const
{
    return m_panel->width();
}

// Works like setQuery(), and also passes the bar its new active chip.
void InboxView::setChipFilter(const QString &key)
{
    m_chipFilter = key;
    m_syncing = true;
    m_model->setChipFilter(key);
    m_syncing = false;
    refreshChips();
    syncSelection();
}

// Builds a new menu on each call, and showHidden() at that moment decides between hiding and
// returning. The actions capture the id by value, not the row, so they still reach the right
// dialog if the list changes while the menu is open.
QMenu *InboxView::contextMenuFor(const QString &threadId)
{
    auto *menu = new QMenu(this);
    QAction *unread = menu->addAction(Ui::Icons::icon(QStringLiteral("eye.slash"), Ui::Theme::primaryText()),
                                      QStringLiteral("Пометить непрочитанным"));
    connect(unread, &QAction::triggered, this, [this, threadId] {
        // The row changes only with the next load of the list; a failure is dropped.
        Lumera::launch(ignoreFailure(Api::markUnread(threadId, m_session.token().value_or(QString()))),
                       "marking a dialog unread");
    });
    menu->addSeparator();
    if (m_session.showHidden()) {
        QAction *back = menu->addAction(Ui::Icons::icon(QStringLiteral("tray.and.arrow.up"), Ui::Theme::primaryText()),
                                        QStringLiteral("Вернуть из скрытых"));
        connect(back, &QAction::triggered, this,
                [this, threadId] { Lumera::launch(m_session.unhideThread(threadId), "unhiding a dialog"); });
    } else {
        QAction *hide = menu->addAction(Ui::Icons::icon(QStringLiteral("archivebox"), Ui::Theme::red()),
                                        QStringLiteral("Скрыть диалог"));
        connect(hide, &QAction::triggered, this,
                [this, threadId] { Lumera::launch(m_session.hideThread(threadId), "hiding a dialog"); });
    }
    return menu;
}

// Freezes the rows from a left press to its release, so a list arriving in between cannot slide
// another dialog under the pointer. Example: dialog A is pressed, new threads arrive and only set
// m_threadsWaiting, the release chooses A, and then the rows are updated. The events are passed
// on, so the list still handles them as usual.
bool InboxView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport()) {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton) {
                m_pointerDown = true;
                // The id is kept, not the row number. A press on the empty area below the rows
                // gives an invalid index and so an empty id, which chooses nothing on release.
                m_pressedId = m_list->indexAt(mouse->position().toPoint()).data(ThreadListModel::IdRole).toString();
            }
        } else if (type == QEvent::MouseButtonRelease || type == QEvent::Hide) {
            // A list hidden during a press may never get the release, so Hide ends the press too,
            // without choosing a dialog. Otherwise m_pointerDown would stay set and block later
            // updates.
            if (m_pointerDown) {
                m_pointerDown = false;
                const QString pressed = std::exchange(m_pressedId, QString());
                // A press usually moves the current row and has then set the dialog already. This
                // covers the press that does not, such as one on the row that is current in the
                // list but not chosen in the Session.
                if (!pressed.isEmpty() && type == QEvent::MouseButtonRelease
                    && m_session.selectedThreadId() != pressed)
                    m_session.setSelectedThreadId(pressed);
                // Queued, so the list finishes handling this release with its present rows before
                // they are replaced.
                if (std::exchange(m_threadsWaiting, false))
                    QMetaObject::invokeMethod(this, &InboxView::onThreads, Qt::QueuedConnection);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// However many updates come during a press, one flag is enough: the call after the release reads
// the Session's newest list.
void InboxView::onThreads()
{
    if (m_pointerDown) {
        m_threadsWaiting = true;
        return;
    }
    // A long list is prepared off the GUI thread; onThreadsPrepared applies it.
    m_model->prepareThreads(m_session.threads());
}

// True while the rows on screen lag behind the Session, either held back by a press or still being
// prepared.
bool InboxView::rowsPending() const
{
    return m_threadsWaiting || m_model->preparing();
}

void InboxView::onThreadsPrepared()
{
    // Checked again because the button may have gone down since onThreads() started the
    // preparation. The prepared rows are not applied now; the release starts again from
    // onThreads().
    if (m_pointerDown) {
        m_threadsWaiting = true;
        return;
    }
    // Rows leaving the list move the list's current row: that is not the
    // user choosing a dialog.
    m_syncing = true;
    m_model->applyPrepared();
    m_syncing = false;
    // The window waits for a paint of the rows (see DashboardView).
    if (!m_model->preparing())
        m_list->viewport()->update();
    // These steps come after applyPrepared(), because the chips and the row lookup read the model
    // and would otherwise show the previous list.
    refreshHeader();
    refreshChips();
    refreshListState();
    syncSelection();
    syncPane();
}

void InboxView::refreshHeader()
{
    const bool hidden = m_session.showHidden();
    m_title->setText(hidden ? QStringLiteral("Скрытые") : QStringLiteral("Все диалоги"));
    m_hiddenButton->setSymbol(hidden ? QStringLiteral("tray.and.arrow.up") : QStringLiteral("archivebox"));
    m_hiddenButton->setToolTip(hidden ? QStringLiteral("Показать активные") : QStringLiteral("Показать скрытые"));
    static_cast<LiveDot *>(m_dot)->setConnected(m_session.sseConnected());
    // The number of dialogs loaded in the Session, not of the rows left by the chip and the
    // search.
    const QString count = QString::number(m_session.threads().size());
    m_count->setText(count);
    m_compactCount->setText(count);
}

void InboxView::refreshChips()
{
    m_chips->setChips(m_model->chipKeys(), m_model->chipCounts(), m_chipFilter);
}

void InboxView::refreshListState()
{
    // The spinner stands in only for a first load with nothing to show. A reload keeps the old
    // rows visible, and an empty result shows the empty list.
    const bool spinning = m_session.threads().isEmpty() && m_session.loading();
    m_listStack->setCurrentIndex(spinning ? 0 : 1);
}

// Carries the Session's choice to the list, never back: m_syncing silences the currentChanged
// handler meanwhile. When the chosen dialog has no row, the highlight is cleared but the Session
// keeps its choice, so the row is marked again once it returns.
void InboxView::syncSelection()
{
    m_syncing = true;
    const auto selected = m_session.selectedThreadId();
    const int row = selected ? m_model->rowOf(*selected) : -1;
    if (row >= 0) {
        const QModelIndex index = m_model->index(row);
        if (m_list->currentIndex() != index)
            m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    } else {
        m_list->selectionModel()->clear();
    }
    m_syncing = false;
}

// Makes the right side match the chosen dialog: keeps the pane, replaces it, or shows the
// placeholder when nothing is chosen or the id is not among the loaded threads.
void InboxView::syncPane()
{
    // The model's lookup by id when it holds the session's very list (a long
    // list is not walked on every event); else the list itself.
    std::optional<Models::AdminChatThread> cur;
    const auto &selected = m_session.selectedThreadId();
    const QList<Models::AdminChatThread> &threads = m_session.threads();
    // Equal data pointers and sizes mean that both lists share one buffer, so the model's lookup
    // speaks for the Session's list. While new threads are still being prepared they differ, and
    // the Session's own list is searched.
    if (selected && m_model->threads().constData() == threads.constData()
        && m_model->threads().size() == threads.size()) {
        if (const Models::AdminChatThread *found = m_model->threadWithId(*selected))
            cur = *found;
    } else {
        cur = current(threads, selected);
    }
    // A list update for the same dialog must not rebuild the pane: the message field and whatever
    // is typed in it belong to it.
    if (cur && m_pane && m_pane->threadId() == cur->id)
        return;
    if (m_pane) {
        m_right->removeWidget(m_pane);
        // removeWidget() only takes the pane out of the stack. Deletion waits for the event loop,
        // since this call may have started from a handler of the pane itself.
        m_pane->deleteLater();
        m_pane = nullptr;
    }
    if (!cur) {
        m_right->setCurrentWidget(m_placeholder);
        return;
    }
    // The sends of every dialog live as long as the section, not the pane.
    if (!m_outbox)
        m_outbox = new Outbox(m_session, this);
    m_pane = new ChatPane(m_session, *cur, m_session.token().value_or(QString()), m_openClient, m_cache, m_outbox,
                          m_voiceFactory ? m_voiceFactory() : nullptr, m_right);
    m_right->addWidget(m_pane);
    m_right->setCurrentWidget(m_pane);
}

// Switches all parts of the panel together; the delegate gets the new mode before the list is laid
// out again, so that the rows are measured with it.
void InboxView::applyCompact(bool compact)
{
    m_compact = compact;
    m_panel->setFixedWidth(compact ? kCompactPanel : kFullPanel);
    m_fullHeader->setVisible(!compact);
    m_chips->setVisible(!compact);
    m_compactCount->setVisible(compact);
    m_delegate->setCompact(compact);
    m_list->setUniformItemSizes(false); // let the view take the new row height
    m_list->setUniformItemSizes(true);
    m_list->relayoutFully();
}

// In full mode the layout's minimum includes the fixed 330 panel, which would stop the window from
// ever getting narrow enough to switch. Taking off 330 - 76 = 254 reports the compact minimum
// instead: with a right side of 400 and the separator, 731 becomes 477, the same as in compact
// mode.
QSize InboxView::minimumSizeHint() const
{
    QSize least = QWidget::minimumSizeHint();
    if (!m_compact)
        least.rwidth() -= kFullPanel - kCompactPanel;
    return least;
}

void InboxView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A width of 640 is still full, 639 is compact. Relayout happens only when the mode changes,
    // not on each step of a resize.
    const bool compact = Inbox::isCompact(width());
    if (compact != m_compact)
        applyCompact(compact);
}

void InboxView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first load waits until the section is shown, so building the view alone loads nothing.
    // Later shows rely on the Session's signals and the refresh button.
    if (!m_loadedOnce) {
        m_loadedOnce = true;
        Lumera::launch(m_session.loadThreads(), "loading dialogs");
    }
}

} // namespace Inbox
