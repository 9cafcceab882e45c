/*
 * The main window's widget holds the navigation state m_nav and renders it into a sidebar, a
 * toolbar, a stack of sections, an overlay page, a sheet and the command palette. Signals and
 * public operations change m_nav inside navigate(), which runs sync() and then emits
 * navigationChanged. The sync steps compare the state with what is on screen and build, show or
 * hide what differs, so they can be called again at will. Writes back to the Session are collected
 * as SessionEffects and applied after the window has caught up. Sections are built in two stages,
 * started from paints that the application-wide event filter sees: first the shown one, then the
 * hidden ones.
 */
#include "window/DashboardView.h"

#include "base/RefreshCaption.h"
#include "platform/ExternalUrl.h"
#include "ui/Buttons.h"
#include "ui/RefreshControl.h"
#include "ui/Style.h"
#include "ui/Theme.h"
#include "window/ApiPreferencesBackend.h"
#include "clients/ClientsStore.h"
#include "inbox/InboxLogic.h"
#include "inbox/InboxView.h"
#include "shell/Session.h"
#include "shell/UpdateController.h"
#include "window/CommandPalette.h"
#include "base/Launch.h"
#include "window/HeaderBar.h"
#include "window/HeaderLayoutEditor.h"
#include "window/Overlays.h"
#include "window/PaletteSearch.h"
#include "window/SearchText.h"
#include "window/SearchField.h"
#include "window/SectionRouter.h"
#include "window/Sidebar.h"
#include "window/WindowNavigator.h"
#include "ui/Looks.h"

#include <QApplication>
#include <algorithm>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace Window {

// Holds a section's view in its frame. A frame that scrolls asks its page for
// the height it needs at a width, and a page whose panes flow (header chips,
// summary boxes) would answer with the height it prefers: the section then
// scrolls as a whole although it fits, and what its own lists scroll to (a
// table's bars) falls out of sight. The page answers with its least height.
class SectionPage : public QWidget {
public:
    SectionPage(QWidget *view, QWidget *parent) : QWidget(parent), m_view(view)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(view);
    }

    // With a layout that flows, the least height is worked out for this very width; otherwise the
    // view's minimum size hint is taken. An explicit minimum height wins when it is larger: 300
    // from the layout and 420 set on the view give 420. A view without a layout may hint -1, which
    // the default minimum of 0 lifts to 0.
    int heightForWidth(int width) const override
    {
        QLayout *inner = m_view->layout();
        const int least = inner && inner->hasHeightForWidth() ? inner->totalMinimumHeightForWidth(width)
                                                              : m_view->minimumSizeHint().height();
        return std::max(least, m_view->minimumHeight());
    }

private:
    QWidget *m_view;
};

// Holds one section in the stack. A section whose least height is more than
// the window gives it scrolls up and down; its panes never overlap.
class SectionFrame : public QScrollArea {
public:
    SectionFrame(QWidget *view, QWidget *parent) : QScrollArea(parent)
    {
        // frameOf() recognises the frame by this name, so the two must change together.
        setObjectName(QStringLiteral("sectionFrame"));
        setFocusPolicy(Qt::NoFocus); // the section's own fields keep the keyboard
        setFrameShape(QFrame::NoFrame);
        // The page grows with the viewport and is scrolled when its least height exceeds the
        // viewport's, instead of staying at its own preferred size.
        setWidgetResizable(true);
        Ui::slimScrollBars(this);
        viewport()->setAutoFillBackground(false);
        const bool fills = view->autoFillBackground();
        auto *page = new SectionPage(view, this);
        page->setAutoFillBackground(false);
        // setWidget() moves the page from the frame into the viewport. That makes the parent chain
        // view, page, viewport, frame which frameOf() climbs.
        setWidget(page);
        view->setAutoFillBackground(fills);
        // The view itself stays shown inside the page; syncSections() switches sections by showing
        // and hiding the frame around it.
        view->show();
    }
};

namespace {
// The frame a section's view is shown in (view, page, viewport, frame).
QWidget *frameOf(QWidget *view)
{
    QWidget *page = view->parentWidget();
    QWidget *viewport = page ? page->parentWidget() : nullptr;
    // SectionFrame has no Q_OBJECT, so the cast can only ask for a QScrollArea and the object name
    // tells this frame from another scroll area. A view that is not framed this way is returned
    // itself, so the caller still has a widget to show or hide.
    auto *frame = qobject_cast<QScrollArea *>(viewport ? viewport->parentWidget() : nullptr);
    return frame && frame->objectName() == QLatin1String("sectionFrame") ? frame : view;
}
} // namespace

// The detail column below the toolbar: the section stack and, above it, the
// overlay page, on a faint brand gradient.
class ContentArea : public QWidget {
public:
    explicit ContentArea(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("detailContent"));
        // The stack and the overlay are in no layout; place() gives them their geometry.
        stack = new QWidget(this);
        stack->setObjectName(QStringLiteral("sectionStack"));
    }

    QWidget *stack;
    // Becomes null by itself when the page is deleted, so place() does not touch a page that is
    // gone.
    QPointer<QWidget> overlay;

    // Gives the stack, the frames in it and the overlay page the full area, one over the other. It
    // runs on a resize, so whoever adds a child between two resizes has to set that child's first
    // geometry, as syncSections() and syncOverlay() do.
    void place()
    {
        stack->setGeometry(rect());
        // children() lists plain objects too, hence the cast before the geometry is set.
        for (QObject *child : stack->children()) {
            if (auto *w = qobject_cast<QWidget *>(child))
                w->setGeometry(stack->rect());
        }
        if (overlay)
            overlay->setGeometry(rect());
    }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Ui::Theme::windowBackground());
        QLinearGradient g(0, 0, 0, height());
        // Both stops use the brand colour and differ in alpha alone, so the tint fades out towards
        // the bottom without a shift in hue over the plain background.
        g.setColorAt(0, Ui::Theme::withAlpha(Ui::Style::brand(), Ui::Alpha::faint));
        g.setColorAt(1, Ui::Theme::withAlpha(Ui::Style::brand(), 0.0));
        p.fillRect(rect(), g);
    }
};

namespace {
// The modifiers must be exactly Ctrl once the keypad flag is taken off: Ctrl+K matches,
// Ctrl+Shift+K and Ctrl+Alt+K do not.
bool isPaletteKey(const QKeyEvent *e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    return e->key() == Qt::Key_K && mods == Qt::ControlModifier;
}
} // namespace

DashboardView::DashboardView(Session &session, QWidget *parent)
    : DashboardView(session, DashboardOptions(), parent)
{
}

// The order of the steps matters. The defaults come first because the view states and the
// preferences store refer to them, the widgets come before the connections that use them, and
// sync() comes last because it reads nearly all of these parts.
DashboardView::DashboardView(Session &session, DashboardOptions options, QWidget *parent)
    : QWidget(parent), m_session(session)
{
    m_navigator = new WindowNavigator(*this);
    setObjectName(QStringLiteral("dashboardView"));
    Ui::Theme::applyTo(this);
    // Every scroll area of the window, sheets and overlays too, scrolls with
    // the slim bars.
    Ui::slimScrollBarsWithin(this);
    setAutoFillBackground(true);
    setWindowTitle(QString());
    // A click on a part that takes no focus itself can move the keyboard to the window and so out
    // of a text field, while Tab does not stop here.
    setFocusPolicy(Qt::ClickFocus);
    // The icon strip, the toolbar with a narrowed search field and a usable
    // section beside them, as small as the window's content may get.
    setMinimumSize(kMinimumWidth, kMinimumHeight);

    // Defaults handed in stay with the caller and have to outlive the window, because m_defaults,
    // the view states and the preferences store keep using them. Without any, the window creates
    // and owns its own.
    if (options.defaults) {
        m_defaults = options.defaults;
    } else {
        m_ownDefaults = std::make_unique<SettingsDefaults>();
        m_defaults = m_ownDefaults.get();
    }
    m_state = std::make_unique<ViewStates>(*m_defaults);
    std::shared_ptr<PreferencesBackend> backend =
        options.backend ? options.backend : std::make_shared<ApiPreferencesBackend>();
    // The store asks for the token through this callback each time it needs one, so a login or
    // logout in between is seen. The guarded pointer turns a Session that is already gone into "no
    // token".
    QPointer<Session> sessionPtr(&m_session);
    m_prefs = new LayoutPrefsStore(*m_defaults, std::move(backend),
                                   [sessionPtr]() -> std::optional<QString> {
                                       return sessionPtr ? sessionPtr->token() : std::nullopt;
                                   },
                                   this);

    // --- the split view ---
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    m_split = new QSplitter(Qt::Horizontal, this);
    m_split->setObjectName(QStringLiteral("splitView"));
    m_split->setHandleWidth(3);
    m_split->setOpaqueResize(true);
    Ui::useStandardPalette(m_split);
    root->addWidget(m_split);

    m_sidebar = new Sidebar(m_split);
    m_split->addWidget(m_sidebar);
    m_detail = new QWidget(m_split);
    m_detail->setObjectName(QStringLiteral("detailColumn"));
    // A narrowing window takes its width from the sidebar first, down to the
    // icon strip, so the section keeps room for its panes.
    m_detail->setMinimumWidth(kMinimumWidth - int(SidebarState::kStripWidth) - m_split->handleWidth());
    auto *detail = new QVBoxLayout(m_detail);
    detail->setContentsMargins(0, 0, 0, 0);
    detail->setSpacing(0);
    m_headerBar = new HeaderBar(m_detail);
    detail->addWidget(m_headerBar);
    // The error banner takes its own row under the toolbar: it never covers
    // a tab or a chat header.
    m_banner = new ErrorBanner(m_detail);
    detail->addWidget(m_banner, 0, Qt::AlignHCenter);
    m_content = new ContentArea(m_detail);
    m_stack = m_content->stack;
    detail->addWidget(m_content, 1);
    m_split->addWidget(m_detail);
    for (int i = 0; i < m_split->count(); ++i)
        Ui::paintNothing(m_split->handle(i)); // the handle only takes the mouse
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    // The user can drag the sidebar shut, down to a size of 0. That is a different state from the
    // narrow icon strip, and the splitterMoved handler below tells them apart by the 0.
    m_split->setCollapsible(0, true);
    m_split->setCollapsible(1, false);
    // The splitter fits its sizes to the limits of its children, so the sidebar's range has to be
    // in place before the first sizes are set.
    applySidebarRange();
    // The 1000 is a share and not a promise: the splitter spreads its real width over the two
    // columns, within their limits.
    m_split->setSizes({int(SidebarState::kIdealWidth), 1000});

    // --- floating layers over the whole window ---
    m_sheets = new SheetHost(this);
    m_palette = new PaletteSlot(this);

    // --- sidebar ---
    connect(m_sidebar, &Sidebar::sectionChosen, this, &DashboardView::setSection);
    // The order goes into the store before the save, because saveMacPrefs() takes no argument and
    // works from what the store holds.
    connect(m_sidebar, &Sidebar::orderEdited, this, [this](const QList<Section> &order) {
        m_prefs->setSectionOrder(order);
        saveMacPrefs();
    });
    connect(m_sidebar, &Sidebar::collapseRequested, this, [this] { collapseSidebar(true); });
    connect(m_sidebar, &Sidebar::expandRequested, this, [this] { expandSidebar(true); });
    connect(m_sidebar, &Sidebar::checkUpdatesRequested, this, [] { UpdateController::shared().checkForUpdates(); });
    connect(m_sidebar, &Sidebar::logoutRequested, this, [this] { m_session.logout(); });
    connect(m_sidebar, &Sidebar::widthMeasured, this, &DashboardView::sidebarWidthMeasured);
    // Reads a drag of the handle back into the state. Sizes such as {0, 900} mean the sidebar is
    // shut (detailOnly), while {60, 900} still counts as all columns. A drag reports many
    // positions, so navigate() runs just when the result changes. Setting sizes from code does not
    // emit this signal, so syncColumn() cannot loop back here.
    connect(m_split, &QSplitter::splitterMoved, this, [this] {
        const QList<int> sizes = m_split->sizes();
        const bool hidden = !sizes.isEmpty() && sizes.first() == 0;
        const ColumnVisibility v = hidden ? ColumnVisibility::detailOnly : ColumnVisibility::all;
        if (v != m_nav.columnVisibility)
            navigate([&] { m_nav.columnVisibility = v; });
    });

    // --- toolbar ---
    connect(m_headerBar, &HeaderBar::tokenClicked, this, [this](qsizetype index) {
        const QStringList &layout = m_prefs->headerLayout();
        // The index is checked against the stored layout as it is now, and m_header can refuse the
        // switch.
        if (index < 0 || index >= layout.size() || !m_header.buttonSwitchesSection())
            return;
        // A token that names no section gives no value, and the click does nothing.
        if (const auto s = sectionFromTitle(layout.at(index)))
            setSection(*s);
    });
    connect(m_headerBar, &HeaderBar::tokenLongPressed, this, [this] { setHeaderEditMode(true); });
    // The index is kept in m_header until a drop asks for it, and the toolbar is drawn again to
    // match.
    connect(m_headerBar, &HeaderBar::tokenDragStarted, this, [this](qsizetype index) {
        m_header.dragStarted(index);
        syncToolbar();
    });
    // The drop is tried on a copy of the layout, which is stored only when m_header accepts it.
    // The answer goes back through the pointer while the signal is being delivered, so this
    // connection must stay direct; queued, the sender would read the flag too early.
    connect(m_headerBar, &HeaderBar::tokenDropped, this, [this](qsizetype index, bool *accepted) {
        QStringList layout = m_prefs->headerLayout();
        *accepted = m_header.dropOnToken(layout, index);
        if (*accepted)
            headerLayoutEdited(layout);
    });
    // The search field is a drop target of its own and follows the same pattern: change a copy,
    // report the answer, store the layout if the drop was accepted.
    connect(m_headerBar->searchField(), &SearchField::tokenDropped, this, [this](bool *accepted) {
        QStringList layout = m_prefs->headerLayout();
        *accepted = m_header.dropOnSearch(layout);
        if (*accepted)
            headerLayoutEdited(layout);
    });
    connect(m_headerBar, &HeaderBar::configureClicked, this,
            [this] { setLayoutConfigOpen(!m_header.layoutConfigOpen); });
    // Besides ending the edit mode, the button saves the preferences, which
    // setHeaderEditMode(false) does not do.
    connect(m_headerBar, &HeaderBar::doneClicked, this, [this] {
        m_header.done();
        saveMacPrefs();
        syncToolbar();
    });

    // --- search field ---
    // One search text for the whole window, the Session's: the inbox filters
    // its dialogs by it, Return elsewhere searches the clients with it.
    SearchField *search = m_headerBar->searchField();
    // The Session may already hold a search text when the window is built.
    search->setText(m_session.clientQuery());
    // Typing goes to the Session, and its clientQueryChanged signal writes the text back into the
    // field. A text changed elsewhere reaches the field by that same signal.
    connect(search, &SearchField::textEdited, this, [this](const QString &text) { m_session.setClientQuery(text); });
    connect(search, &SearchField::cleared, this, [this] { m_session.setClientQuery(QString()); });
    // Return starts a client search just in the sections that SearchText names. The callback lets
    // the search switch to the clients section without knowing this window.
    connect(search, &SearchField::submitted, this, [this] {
        if (SearchText::submitSearchesClients(m_nav.section))
            Clients::WindowSearch::submitted(m_session, m_state->clients, [this] { setSection(Section::clients); });
    });

    // --- layout preferences ---
    connect(m_prefs, &LayoutPrefsStore::sectionOrderChanged, this, [this] {
        m_sidebar->setSectionOrder(m_prefs->sectionOrder());
        m_sidebar->setCurrentSection(m_nav.section);
        syncSidebar();
        // The editor does not exist until the layout is configured for the first time.
        if (m_editor)
            m_editor->setLayoutTokens(m_prefs->headerLayout(), m_prefs->sectionOrder());
    });
    connect(m_prefs, &LayoutPrefsStore::headerLayoutChanged, this, [this] {
        syncToolbar();
        if (m_editor)
            m_editor->setLayoutTokens(m_prefs->headerLayout(), m_prefs->sectionOrder());
    });

    // --- sheets and palette ---
    connect(m_sheets, &SheetHost::closeRequested, this, [this] {
        // The key that syncSheets() gave the sheet tells by its prefix which selection to clear:
        // "payment:17" clears the payment. The sync that follows then finds no selection and
        // dismisses the sheet. A new kind of key needs a branch here as well as in syncSheets(),
        // or its sheet could not be closed this way.
        const QString key = m_sheets->currentKey();
        navigate([&] {
            if (key.startsWith(QLatin1String("unpaid:")))
                m_nav.closeUnpaid();
            else if (key.startsWith(QLatin1String("payment:")))
                m_nav.closePayment();
            else if (key.startsWith(QLatin1String("nyufa:")))
                m_nav.closeNyufa();
            else if (key.startsWith(QLatin1String("other:")))
                m_nav.otherSheet.reset();
        });
    });
    connect(m_palette, &PaletteSlot::closeRequested, this, &DashboardView::closePalette);
    auto *palette = new CommandPalette(m_session);
    connect(palette, &CommandPalette::clientChosen, this, &DashboardView::paletteChoseClient);
    connect(palette, &CommandPalette::paymentChosen, this, &DashboardView::paletteChosePayment);
    connect(palette, &CommandPalette::unpaidChosen, this, &DashboardView::paletteChoseUnpaid);
    connect(palette, &CommandPalette::threadChosen, this, &DashboardView::paletteChoseThread);
    connect(palette, &CommandPalette::sectionChosen, this, &DashboardView::paletteChoseSection);
    // The slot and the palette can both ask to close. The second request finds paletteOpen already
    // false and closePalette() ignores it.
    connect(palette, &CommandPalette::closeRequested, this, &DashboardView::closePalette);
    setPaletteContent(palette);

    // --- the Session ---
    connect(&m_session, &Session::errorChanged, this, [this] {
        // A change of the session's error replaces a notice at once, and nothing is left for the
        // timer to put back.
        m_noticeTimer->stop();
        m_banner->setMessage(m_session.error());
        placeFloating();
    });
    // An address the desktop could not open is said on the banner for a
    // while, then the banner shows the session's own error again.
    m_noticeTimer = new QTimer(this);
    m_noticeTimer->setSingleShot(true);
    m_noticeTimer->setInterval(kNoticeMs);
    connect(m_noticeTimer, &QTimer::timeout, this, [this] {
        m_banner->setMessage(m_session.error());
        placeFloating();
    });
    // The listener is registered under this window's address and removed in the destructor. The
    // guarded pointer covers a call that still arrives when the window is gone.
    Platform::setOpenFailedListener(this, [self = QPointer<DashboardView>(this)](const QUrl &) {
        if (!self)
            return;
        self->m_banner->setMessage(Platform::kOpenFailedText);
        self->placeFloating();
        // Starting a running timer begins its interval anew, so after a second failure the notice
        // stays for the full kNoticeMs again.
        self->m_noticeTimer->start();
    });
    // The text alone starts nothing; the clients label follows the lists
    // that arrive.
    connect(&m_session, &Session::clientQueryChanged, this,
            [this] { m_headerBar->searchField()->setText(m_session.clientQuery()); });
    connect(&m_session, &Session::clientsSearched, this,
            [this](const QString &search) { Clients::WindowSearch::listLoaded(m_state->clients, search); });
    connect(&m_session, &Session::ecItemsChanged, this, &DashboardView::syncSidebar);
    // The new state is rendered first and the Session is written to afterwards. Clearing the
    // pending id in applyEffects() may raise this same signal again, then with nothing pending.
    // The lambda can fill effects by reference because navigate() runs it before returning.
    connect(&m_session, &Session::pendingOpenThreadIdChanged, this, [this] {
        SessionEffects effects;
        navigate([&] { effects = m_nav.pendingThreadChanged(m_session.pendingOpenThreadId()); });
        applyEffects(effects);
    });
    connect(&m_session, &Session::openClientChanged, this, [this] {
        SessionEffects effects;
        navigate([&] { effects = m_nav.openClientChanged(m_session.openClient()); });
        applyEffects(effects);
    });

    // Requests already waiting in the Session are not acted on until they change.
    const std::optional<Models::AdminClient> waitingClient = m_session.openClient();
    m_nav.windowShown(m_session.pendingOpenThreadId(),
                      waitingClient ? std::optional<QString>(waitingClient->id) : std::nullopt);
    // The current section is in the stack from the first frame.
    m_nav.stackShown();

    m_banner->setMessage(m_session.error());
    // On the application the filter sees an event before the widget it is meant for does, in other
    // windows too. That is why eventFilter() checks whose event it has.
    qApp->installEventFilter(this);
    sync();
}

DashboardView::~DashboardView()
{
    Platform::removeOpenFailedListener(this);
    // The other children are deleted by the base class, after this class's members are gone. The
    // editor's closed signal writes to m_header, so the editor has to go while m_header still
    // exists.
    if (m_editor)
        delete m_editor.data();
}

// Changes the state, renders it, then tells the listeners, so whoever hears navigationChanged
// finds the window already matching the state. The change runs at once and may capture local
// variables by reference. Steps that belong together go into one call, so that no half-made state
// is rendered.
template<typename F>
void DashboardView::navigate(F &&change)
{
    change();
    sync();
    emit navigationChanged();
}

// A dialog asked for by name is shown whatever the search text is: a text
// that would hide it from the inbox list is cleared, any other stays.
void DashboardView::revealThread(const QString &threadId)
{
    if (Inbox::searchHidesThread(m_session.threads(), threadId, m_session.clientQuery()))
        m_session.setClientQuery(QString());
}

// Each effect is optional and independent of the others. Call this after navigate() has returned,
// because the setters may signal back into this window and start another round of navigation.
void DashboardView::applyEffects(const SessionEffects &effects)
{
    if (effects.selectThreadId) {
        // The search text has to make room first, so that the dialog is in the inbox list by the
        // time it is selected.
        revealThread(*effects.selectThreadId);
        m_session.setSelectedThreadId(effects.selectThreadId);
    }
    if (effects.clearPendingThread)
        m_session.setPendingOpenThreadId(std::nullopt);
    if (effects.clearOpenClient)
        m_session.setOpenClient(std::nullopt);
    // Launched and not awaited, so the navigation does not wait for the server.
    if (effects.reloadThreads)
        Lumera::launch(m_session.loadThreads(), "reloading the dialogs");
}

// --- navigation ---

void DashboardView::setSection(Section section)
{
    navigate([&] { m_nav.setSection(section); });
}

void DashboardView::openClient(const Models::AdminClient &client)
{
    navigate([&] { m_nav.openClient(client); });
}

void DashboardView::openDeal(const QString &dealId)
{
    navigate([&] { m_nav.openDeal(dealId); });
}

void DashboardView::openEducation(const Models::LearningStudent &student)
{
    navigate([&] { m_nav.openEducation(student); });
}

void DashboardView::openClientFromStudent(const Models::LearningStudent &student)
{
    navigate([&] { m_nav.openClientFromStudent(student); });
}

void DashboardView::setClientSelection(const std::optional<QString> &clientId)
{
    navigate([&] { m_nav.setClientSelection(clientId, m_session.clients()); });
}

// One sheet at a time: a sheet opened from another replaces it.
void DashboardView::showUnpaid(const Models::AdminUnpaidItem &item)
{
    // Both steps share one navigate(), so syncSheets() sees the old selection already replaced and
    // does not dismiss one sheet before presenting the next.
    navigate([&] {
        m_nav.closeSheets();
        m_nav.showUnpaid(item);
    });
}

void DashboardView::showPayment(const Models::AdminPayment &payment)
{
    navigate([&] {
        // Needed for more than tidiness: syncSheets() looks at the unpaid item before the payment,
        // so a payment opened from an unpaid item's sheet would otherwise not appear.
        m_nav.closeSheets();
        m_nav.showPayment(payment);
    });
}

void DashboardView::showNyufa(const NyufaDetailItem &info)
{
    navigate([&] {
        m_nav.closeSheets();
        m_nav.showNyufa(info);
    });
}

// Kinds with a selection of their own in m_nav go through their own methods, which keeps one path
// and one key per kind. A request that lacks its payload is ignored and leaves the current sheet
// as it is.
void DashboardView::showSheet(const Nav::SheetRequest &request)
{
    switch (request.kind) {
    case Nav::Sheet::payment:
        if (request.payment)
            showPayment(*request.payment);
        return;
    case Nav::Sheet::unpaid:
        if (request.unpaid)
            showUnpaid(*request.unpaid);
        return;
    case Nav::Sheet::robotStatus:
        if (request.robot)
            showNyufa(*request.robot);
        return;
    // The remaining kinds, including a sheet that the caller makes itself, are kept whole as a
    // request, and syncSheets() builds the widget from it.
    default:
        navigate([&] {
            m_nav.closeSheets();
            m_nav.otherSheet = request;
        });
    }
}

void DashboardView::closeSheet()
{
    navigate([&] { m_nav.closeSheets(); });
}

void DashboardView::openClientOnTop(const Models::AdminClient &client)
{
    navigate([&] { m_nav.openClientOnTop(client); });
}

void DashboardView::back()
{
    navigate([&] { m_nav.back(); });
}

void DashboardView::togglePalette()
{
    navigate([&] { m_nav.togglePalette(); });
}

void DashboardView::closePalette()
{
    // Without the check, a repeated request would run a full sync and emit navigationChanged for
    // nothing.
    if (m_nav.paletteOpen)
        navigate([&] { m_nav.closePalette(); });
}

// Target and closing go into one step. By the time syncPalette() hides the palette, the new
// section is already current and shown, and it can be given the keyboard.
void DashboardView::paletteChoseClient(const Models::AdminClient &client)
{
    navigate([&] {
        m_nav.paletteClient(client);
        m_nav.closePalette();
    });
}

void DashboardView::paletteChosePayment(const Models::AdminPayment &payment)
{
    navigate([&] {
        m_nav.palettePayment(payment);
        m_nav.closePalette();
    });
}

void DashboardView::paletteChoseUnpaid(const Models::AdminUnpaidItem &item)
{
    navigate([&] {
        m_nav.paletteUnpaid(item);
        m_nav.closePalette();
    });
}

void DashboardView::paletteChoseThread(const QString &threadId)
{
    // Filled inside navigate() and applied after it, so the dialog is selected when the palette is
    // closed and the section is in place.
    SessionEffects effects;
    navigate([&] {
        effects = m_nav.paletteThread(threadId);
        m_nav.closePalette();
    });
    applyEffects(effects);
}

void DashboardView::paletteChoseSection(Section section)
{
    navigate([&] {
        m_nav.paletteSection(section);
        m_nav.closePalette();
    });
}

void DashboardView::dealBack()
{
    navigate([&] { m_nav.dealBack(); });
}

void DashboardView::dealOpenClient(const Models::AdminClient &client)
{
    navigate([&] { m_nav.dealOpenClient(client); });
}

void DashboardView::clientBack()
{
    navigate([&] { m_nav.clientBack(); });
}

void DashboardView::clientOpenThread(const QString &threadId)
{
    SessionEffects effects;
    navigate([&] { effects = m_nav.clientOpenThread(threadId); });
    applyEffects(effects);
}

void DashboardView::clientOpenDeal(const QString &dealId)
{
    navigate([&] { m_nav.clientOpenDeal(dealId); });
}

void DashboardView::educationBack()
{
    navigate([&] { m_nav.educationBack(); });
}

void DashboardView::educationOpenClient()
{
    navigate([&] { m_nav.educationOpenClient(); });
}

// --- sidebar and preferences ---

void DashboardView::collapseSidebar(bool savePref)
{
    // collapse() returns a value when there is something to store; with none, the saved preference
    // stays untouched.
    if (const auto pref = m_sidebarState.collapse(savePref, m_nav.section == Section::inbox))
        m_defaults->setValue(LayoutPrefs::kSidebarCompactPrefKey, *pref);
    applySidebarRange();
    // The two sizes add up to the window's width: with a strip of 60 and a window of 1200 the
    // detail column asks for 1140. The lower bound of 1 keeps the second size positive when the
    // window is narrower than the strip.
    m_split->setSizes({int(SidebarState::kStripWidth), std::max(1, width() - int(SidebarState::kStripWidth))});
    // The range set for the collapse is held for kForcedWidthMs and then released, and the widget
    // gets the new limits. With the window as context the timer does nothing once the window is
    // destroyed.
    QTimer::singleShot(SidebarState::kForcedWidthMs, this, [this] {
        m_sidebarState.releaseCollapse();
        applySidebarRange();
    });
}

void DashboardView::expandSidebar(bool savePref)
{
    if (const auto pref = m_sidebarState.expand(savePref, m_nav.section == Section::inbox))
        m_defaults->setValue(LayoutPrefs::kSidebarCompactPrefKey, *pref);
    applySidebarRange();
    // A sidebar that is already wider than the ideal keeps its width. If the ideal were 220, a
    // strip of 60 would grow to 220 and a sidebar of 300 would stay at 300.
    const int w = std::max(m_sidebar->width(), int(SidebarState::kIdealWidth));
    m_split->setSizes({w, std::max(1, width() - w)});
    QTimer::singleShot(SidebarState::kForcedWidthMs, this, [this] {
        m_sidebarState.releaseExpand();
        applySidebarRange();
    });
}

// Copies the state's limits to the widget, where the splitter obeys them. Call it after each
// change of the range and before setSizes(), or the sizes are fitted to the old limits.
void DashboardView::applySidebarRange()
{
    m_sidebar->setMinimumWidth(int(m_sidebarState.sbMin));
    m_sidebar->setMaximumWidth(int(m_sidebarState.sbMax));
}

void DashboardView::sidebarWidthMeasured(double width)
{
    if (width <= 0)
        return; // hidden, not narrowed
    // Zero widths do not get this far, so this remains the last visible width, which syncColumn()
    // restores.
    m_lastSidebarWidth = int(width);
    const bool wasCompact = m_sidebarState.compact;
    m_sidebarState.measured(width);
    // The second test catches a sidebar that shows the other form although the state did not
    // change, so the widget cannot stay out of step with the state.
    if (wasCompact != m_sidebarState.compact || !m_sidebar->isCompact() != !m_sidebarState.compact)
        m_sidebar->setCompact(m_sidebarState.compact);
    // m_sidebarState decides whether the comments badge shows, and it has just taken in the new
    // width.
    syncSidebar();
}

void DashboardView::applyCachedPrefs()
{
    m_prefs->applyCachedPrefs();
}

// This is no coroutine itself but passes on the store's task, so the caller has to await or launch
// it.
QCoro::Task<void> DashboardView::loadPrefsFromServer()
{
    return m_prefs->loadPrefsFromServer();
}

void DashboardView::saveMacPrefs()
{
    m_prefs->saveMacPrefs();
}

// --- toolbar ---

void DashboardView::setHeaderEditMode(bool on)
{
    // Changes the mode and the toolbar, and saves nothing; the done button's handler does the
    // saving.
    if (on)
        m_header.longPressed();
    else
        m_header.done();
    syncToolbar();
}

void DashboardView::setLayoutConfigOpen(bool open)
{
    if (open && m_header.headerEditMode)
        return; // the done button stands in the configure button's place
    // The flag is set before the early return for closing, so a toggle from the configure button
    // reads the right value next time.
    m_header.layoutConfigOpen = open;
    if (!open) {
        if (m_editor && m_editor->isVisible())
            m_editor->hide();
        return;
    }
    // Built on first use and then kept, so its connections are made once.
    if (!m_editor) {
        m_editor = new HeaderLayoutEditor(this);
        // The press that closes the popup is not passed on to the widget below. Otherwise a click
        // on the configure button would close the editor and, arriving at the button as well, open
        // it again.
        m_editor->setAttribute(Qt::WA_NoMouseReplay);
        connect(m_editor, &HeaderLayoutEditor::closed, this, [this] { m_header.layoutConfigOpen = false; });
        // As with the drops, the edit is tried on a copy, and the store, the save and the toolbar
        // follow only when HeaderEditor reports a change.
        connect(m_editor, &HeaderLayoutEditor::removeRequested, this, [this](qsizetype index) {
            QStringList layout = m_prefs->headerLayout();
            if (HeaderEditor::removeAt(layout, index))
                headerLayoutEdited(layout);
        });
        connect(m_editor, &HeaderLayoutEditor::rowsMoved, this,
                [this](const QList<qsizetype> &offsets, qsizetype to) {
                    QStringList layout = m_prefs->headerLayout();
                    // A move that is refused sets the editor's rows back to the stored layout,
                    // which undoes whatever the drag left on screen.
                    if (HeaderEditor::move(layout, offsets, to))
                        headerLayoutEdited(layout);
                    else
                        m_editor->setLayoutTokens(m_prefs->headerLayout(), m_prefs->sectionOrder());
                });
        connect(m_editor, &HeaderLayoutEditor::sectionAdded, this, [this](Section s) {
            QStringList layout = m_prefs->headerLayout();
            if (HeaderEditor::addSection(layout, s))
                headerLayoutEdited(layout);
        });
        connect(m_editor, &HeaderLayoutEditor::gapAdded, this, [this] {
            QStringList layout = m_prefs->headerLayout();
            if (HeaderEditor::addGap(layout))
                headerLayoutEdited(layout);
        });
    }
    // The tokens may have changed since the last opening. They also go in before adjustSize(),
    // because the size depends on them and the position depends on the size.
    m_editor->setLayoutTokens(m_prefs->headerLayout(), m_prefs->sectionOrder());
    m_editor->adjustSize();
    QWidget *anchor = m_headerBar->modeButton();
    const QPoint below = anchor->mapToGlobal(QPoint(anchor->width(), anchor->height()));
    // Lines up the editor's right edge 6 pixels beyond the button's and its top 2 pixels above the
    // button's bottom. For a button whose lower right corner is at (1000, 60) and an editor 280
    // wide this gives (726, 58), so the right edge lies at 1006.
    m_editor->move(below.x() - m_editor->width() + 6, below.y() - 2);
    m_editor->show();
}

// The common end of each layout edit. The store gets the layout first, because both the save and
// the toolbar read it from there.
void DashboardView::headerLayoutEdited(const QStringList &layout)
{
    m_prefs->setHeaderLayout(layout);
    saveMacPrefs();
    syncToolbar();
}

Ui::RefreshControl *DashboardView::makeRefreshControl(QWidget *parent)
{
    return new Ui::RefreshControl(m_session, parent);
}

void DashboardView::setPaletteContent(QWidget *palette)
{
    m_palette->setContent(palette);
}

bool DashboardView::clientEnteredApp(const std::optional<QString> &clientId) const
{
    return Clients::ClientsTable::clientEnteredApp(clientId, m_session.unpaid());
}

QString DashboardView::mskTime(const QDateTime &date)
{
    return Lumera::mskTime(date);
}

// --- parts ---

SearchField *DashboardView::searchField() const
{
    return m_headerBar->searchField();
}

HeaderLayoutEditor *DashboardView::layoutEditor() const
{
    return m_editor;
}

QWidget *DashboardView::overlayPageWidget() const
{
    return m_overlayPage;
}

QWidget *DashboardView::sectionStack() const
{
    return m_stack;
}

// A getter that may build: it finishes both stages of the delayed building so that a caller need
// not wait for a paint, hence the const_cast. The order counts, since buildHiddenSectionsNow()
// does nothing while the first stage is pending. A section without a view gives null.
QWidget *DashboardView::sectionWidget(Section section) const
{
    auto *self = const_cast<DashboardView *>(this);
    self->buildSectionsNow();
    self->buildHiddenSectionsNow();
    return m_sectionViews.value(section);
}

QString DashboardView::tokenText() const
{
    return m_session.token().value_or(QString());
}

Nav::Navigator &DashboardView::navigator() const
{
    return *m_navigator;
}

Nav::SectionContext DashboardView::sectionContext(QWidget *parent)
{
    return Nav::SectionContext{m_session, *m_navigator, *m_defaults, *m_state, parent};
}

// --- rendering the state ---

void DashboardView::sync()
{
    // The order is deliberate. Sections and overlay come before the palette, because closing the
    // palette may hand the keyboard to a section that has to be built and visible. placeFloating()
    // comes last, when it is settled which layers are visible, since it raises only those.
    syncSections();
    syncOverlay();
    syncSheets();
    syncToolbar();
    m_sidebar->setCurrentSection(m_nav.section);
    syncSidebar();
    syncColumn();
    syncPalette();
    placeFloating();
}

// Moves the keyboard to the window when w or something inside it has it. It must run before w is
// hidden: a hidden widget does not pass the test, and Qt would by then have passed the focus to
// another field. A null w is accepted and does nothing.
void DashboardView::parkFocusOutOf(QWidget *w)
{
    QWidget *focus = QApplication::focusWidget();
    if (w && focus && w->isVisible() && (focus == w || w->isAncestorOf(focus)))
        setFocus(Qt::OtherFocusReason);
}

// Acts on the change between open and closed, not on the state alone, because sync() comes here
// after each navigation and must not move the focus while nothing changes.
void DashboardView::syncPalette()
{
    const bool shown = m_palette->isVisible();
    if (m_nav.paletteOpen && !shown) {
        QWidget *focus = QApplication::focusWidget();
        // A focus outside this window is not remembered, so closing the palette does not pull the
        // keyboard into another window.
        m_focusBeforePalette = focus && (focus == this || isAncestorOf(focus)) ? focus : nullptr;
        m_sectionBeforePalette = m_nav.section;
        m_palette->show();
        return;
    }
    // The state and the widget agree, so the focus stays where it is.
    if (m_nav.paletteOpen || !shown)
        return;
    // Closing: the keyboard goes back where it was, with its text and caret as
    // they were; when that place is gone or hidden, to the window itself.
    QWidget *focus = QApplication::focusWidget();
    const bool paletteHasFocus = focus && m_palette->isAncestorOf(focus);
    // Hiding a widget that has the focus makes Qt pass it along the tab chain. Giving it up first
    // leaves the choice of the next place to the code below.
    if (paletteHasFocus)
        focus->clearFocus();
    m_palette->hide();
    QWidget *back = m_focusBeforePalette;
    m_focusBeforePalette = nullptr;
    if (!paletteHasFocus && QApplication::focusWidget())
        return; // the user has put the focus somewhere meanwhile
    // The palette opened another section: the keyboard goes where that
    // section's own keys work, when it names such a place (its focus proxy).
    if (QWidget *shown = m_nav.sectionStackInteractive() ? m_sectionViews.value(m_nav.section) : nullptr;
        m_nav.section != m_sectionBeforePalette && shown && shown->isVisible() && shown->focusProxy()
        && shown->focusProxy()->isVisible() && shown->focusProxy()->isEnabled()) {
        // On a widget with a focus proxy this focuses the proxy, whose visibility and enabled
        // state were tested above.
        shown->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (back && back->isVisible() && back->isEnabled() && !m_palette->isAncestorOf(back))
        back->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

// First stage of the delayed building: the current section alone. Several paints may have queued
// this call, and all but the first find the flag cleared and return.
void DashboardView::buildSectionsNow()
{
    if (!m_sectionsAfterPaint)
        return;
    // Both flags have to change before syncSections() reads them: the first lets it build, the
    // second restricts it to the current section.
    m_sectionsAfterPaint = false;
    m_hiddenSectionsLater = true;
    syncSections();
    placeFloating();
}

bool DashboardView::shownRowsPending() const
{
    // The cached dialogs are painted before the sections behind are built.
    QWidget *shown = m_sectionViews.value(m_nav.section);
    // The inbox may be the section's view itself or sit somewhere inside it. A section without an
    // inbox has no rows to wait for, and the answer is false.
    auto *inbox = qobject_cast<Inbox::InboxView *>(shown);
    if (!inbox && shown)
        inbox = shown->findChild<Inbox::InboxView *>();
    return inbox && inbox->rowsPending();
}

// Second stage: the sections behind the shown one. It refuses to run before the first stage, and
// extra queued calls find the flag cleared.
void DashboardView::buildHiddenSectionsNow()
{
    if (m_sectionsAfterPaint || !m_hiddenSectionsLater)
        return;
    m_hiddenSectionsLater = false;
    syncSections();
    placeFloating();
}

void DashboardView::syncSections()
{
    // A section's page, once built, lives as long as the window: hidden, it
    // keeps its state and whatever work it started.
    for (Section s : m_nav.stackSections()) {
        if (m_sectionsAfterPaint)
            break;
        // The first stage skips the hidden sections. A switch of section in the meantime still
        // builds the new one, because it is then the current one.
        if (m_hiddenSectionsLater && s != m_nav.section)
            continue;
        if (!m_sectionViews.value(s)) {
            QWidget *view = sectionView(s, sectionContext(m_stack));
            // A view that brought its own object name keeps it; the others are named after their
            // section.
            view->setObjectName(view->objectName().isEmpty() ? sectionId(s) : view->objectName());
            view->setProperty("lumeraSection", sectionId(s));
            auto *frame = new SectionFrame(view, m_stack);
            // The stack has no layout and places its children when it is resized, so a frame added
            // now needs its size here.
            frame->setGeometry(m_stack->rect());
            // The map holds the view and not the frame; frameOf() finds the frame when it has to
            // be shown or hidden.
            m_sectionViews.insert(s, view);
        }
    }
    // The focus leaves the sections that are about to be hidden in a pass of its own, before the
    // visibility of a frame changes.
    for (auto it = m_sectionViews.cbegin(); it != m_sectionViews.cend(); ++it) {
        if (it.value() && it.key() != m_nav.section)
            parkFocusOutOf(it.value());
    }
    if (!m_nav.sectionStackInteractive())
        parkFocusOutOf(m_stack);
    for (auto it = m_sectionViews.cbegin(); it != m_sectionViews.cend(); ++it) {
        if (it.value())
            frameOf(it.value())->setVisible(it.key() == m_nav.section);
    }
    // With an overlay page open the stack keeps its state but is not shown.
    m_stack->setVisible(m_nav.sectionStackInteractive());
}

void DashboardView::syncOverlay()
{
    QString key;
    QString symbol;
    QString title;
    // The branches read the optional fields without a test, so overlayPage() may name a kind only
    // while that kind's field is set.
    switch (m_nav.overlayPage()) {
    case OverlayPage::none:
        break;
    case OverlayPage::deal:
        key = QStringLiteral("deal:") + *m_nav.detailDealId;
        symbol = QStringLiteral("briefcase");
        title = *m_nav.detailDealId;
        break;
    case OverlayPage::client:
        key = QStringLiteral("client:") + m_nav.detailClient->id;
        symbol = QStringLiteral("person.crop.circle");
        title = m_nav.detailClient->displayName();
        break;
    case OverlayPage::education:
        key = QStringLiteral("education:") + m_nav.educationStudent->id;
        symbol = QStringLiteral("graduationcap");
        title = m_nav.educationStudent->name;
        break;
    }
    // The key names the page. Opening "client:42" while it is already shown keeps the page and
    // what the user did in it, and "client:43" replaces it. A key whose page is missing builds the
    // page again.
    if (key == m_overlayKey && (key.isEmpty() || m_overlayPage))
        return;
    if (m_overlayPage) {
        parkFocusOutOf(m_overlayPage);
        m_overlayPage->hide();
        // The change may have come from a signal of this very page, such as its back button, so
        // the page is hidden now and deleted once control is back in the event loop.
        m_overlayPage->deleteLater();
        m_overlayPage = nullptr;
    }
    m_overlayKey = key;
    // Cleared together with the key, so a resize before the deletion does not place the old page.
    m_content->overlay = nullptr;
    if (key.isEmpty())
        return;
    const OverlayPage kind = m_nav.overlayPage();
    Nav::OverlayRequest request;
    switch (kind) {
    case OverlayPage::deal:
        request.kind = Nav::Overlay::deal;
        request.dealId = *m_nav.detailDealId;
        break;
    case OverlayPage::client:
        request.kind = Nav::Overlay::client;
        request.client = m_nav.detailClient;
        break;
    case OverlayPage::education:
        request.kind = Nav::Overlay::education;
        request.student = m_nav.educationStudent;
        break;
    case OverlayPage::none:
        break;
    }
    // The registry may return no page for the request, and a placeholder with the symbol and title
    // then stands in.
    QWidget *page = Nav::SectionRegistry::shared().createOverlay(request, sectionContext(m_content));
    if (page) {
        // Changing the parent hides a widget, which is one reason for the show() below.
        page->setParent(m_content);
    } else {
        auto *placeholder = new OverlayPlaceholderPage(symbol, title, m_content);
        // Queued, so the placeholder has finished its own signal before the navigation takes it
        // down. The kind is captured by value because it is a local variable.
        connect(placeholder, &OverlayPlaceholderPage::back, this, [this, kind] {
            switch (kind) {
            case OverlayPage::deal: dealBack(); break;
            case OverlayPage::client: clientBack(); break;
            case OverlayPage::education: educationBack(); break;
            case OverlayPage::none: break;
            }
        }, Qt::QueuedConnection);
        page = placeholder;
    }
    page->setProperty("lumeraOverlay", key);
    m_overlayPage = page;
    m_content->overlay = page;
    page->setGeometry(m_content->rect());
    page->show();
    page->raise();
}

QWidget *DashboardView::registeredSheet(const Nav::SheetRequest &request)
{
    return Nav::SectionRegistry::shared().createSheet(request, sectionContext(nullptr));
}

// Picks one selection in a fixed order (unpaid item, payment, nyufa, other) and turns it into a
// key. Content is built only when the key differs from the sheet on screen. With the same key the
// open sheet stays as it is, even if the fields of the selected item have changed.
void DashboardView::syncSheets()
{
    QString key;
    QWidget *content = nullptr;
    // A placeholder closes through the host's own signal and so takes the same way through m_nav
    // as any other request to close.
    auto done = [this] { emit m_sheets->closeRequested(); };
    if (m_nav.unpaidSelection) {
        const Models::AdminUnpaidItem &item = *m_nav.unpaidSelection;
        key = QStringLiteral("unpaid:") + item.id;
        if (key != m_sheets->currentKey())
            content = registeredSheet(Nav::SheetRequest{Nav::Sheet::unpaid, std::nullopt, item, std::nullopt, std::nullopt, {}, {}});
        if (key != m_sheets->currentKey() && !content) {
            // Missing parts are left out before joining, so an item with just an amount shows no
            // stray separator.
            QStringList detail;
            if (item.product)
                detail << *item.product;
            if (item.amount)
                detail << Ui::Style::money(*item.amount, item.currency.isEmpty() ? std::nullopt
                                                                                 : std::optional(item.currency));
            content = makePlaceholderSheet(QStringLiteral("creditcard.trianglebadge.exclamationmark"),
                                           item.clientName, detail.join(QStringLiteral(" · ")), done);
        }
    } else if (m_nav.paymentDetail) {
        const Models::AdminPayment &payment = *m_nav.paymentDetail;
        key = QStringLiteral("payment:") + payment.id;
        if (key != m_sheets->currentKey())
            content = registeredSheet(Nav::SheetRequest{Nav::Sheet::payment, payment, std::nullopt, std::nullopt, std::nullopt, {}, {}});
        if (key != m_sheets->currentKey() && !content) {
            QStringList detail{payment.amountFormatted()};
            if (payment.courseTitle)
                detail << *payment.courseTitle;
            content = makePlaceholderSheet(QStringLiteral("creditcard"), payment.clientName,
                                           detail.join(QStringLiteral(" · ")), done);
        }
    } else if (m_nav.nyufaDetail) {
        key = QStringLiteral("nyufa:") + m_nav.nyufaDetail->id;
        if (key != m_sheets->currentKey())
            content = registeredSheet(
                Nav::SheetRequest{Nav::Sheet::robotStatus, std::nullopt, std::nullopt, m_nav.nyufaDetail, std::nullopt, {}, {}});
        if (key != m_sheets->currentKey() && !content)
            content = makePlaceholderSheet(QStringLiteral("gearshape.2"), m_nav.nyufaDetail->title, QString(), done);
    } else if (m_nav.otherSheet) {
        const Nav::SheetRequest &request = *m_nav.otherSheet;
        // The kind is part of the key, so two kinds with the same id stay apart: kind 4 with id
        // "17" gives "other:4:17". The id is appended after arg(), which therefore cannot mistake
        // a percent sign in it for a placeholder.
        key = QStringLiteral("other:%1:").arg(int(request.kind)) + request.id;
        if (key != m_sheets->currentKey() && request.kind == Nav::Sheet::own) {
            content = request.make ? request.make() : nullptr;
            if (!content) {
                // The maker gave no widget, so the request is dropped and the empty key leads to
                // the dismissal below. The state is changed directly because a sync is already
                // running. The reference request points into otherSheet and must not be read after
                // the reset.
                m_nav.otherSheet.reset();
                key.clear();
            }
        } else if (key != m_sheets->currentKey()) {
            content = registeredSheet(request);
            if (!content)
                content = makePlaceholderSheet(QStringLiteral("doc.text"),
                                               request.client ? request.client->displayName() : QString(), QString(),
                                               done);
        }
    }
    // No selection is left. The host is asked to dismiss only if it has a sheet.
    if (key.isEmpty()) {
        if (!m_sheets->currentKey().isEmpty())
            m_sheets->dismissSheet();
        return;
    }
    // No content at this point means that the sheet with this key is already up.
    if (content)
        m_sheets->present(key, content);
}

// Reads its values from the store, m_nav, m_header and the Session. The handlers that change the
// edit mode or start a drag in m_header have to call it themselves.
void DashboardView::syncToolbar()
{
    m_headerBar->setTokens(m_prefs->headerLayout(), m_nav.section, m_header.headerEditMode);
    m_headerBar->searchField()->setPlaceholder(SearchText::placeholder(m_nav.section));
    m_headerBar->searchField()->setText(m_session.clientQuery());
}

void DashboardView::syncSidebar()
{
    // Only a changed badge repaints its row: every live event comes here.
    m_sidebar->setCommentsBadge(m_session.ecUnreadCount(),
                                m_sidebarState.showsCommentsBadge(m_session.ecUnreadCount()));
}

void DashboardView::syncColumn()
{
    // Nothing is enforced for a hidden sidebar: when the user drags it shut, the splitter is
    // already at 0 and the state follows.
    if (m_nav.columnVisibility != ColumnVisibility::all)
        return;
    const QList<int> sizes = m_split->sizes();
    if (!sizes.isEmpty() && sizes.first() == 0) {
        // The last visible width is fitted to the present range, so a remembered 300 with a range
        // of 60 to 260 comes back as 260. std::clamp requires that the minimum does not exceed the
        // maximum.
        const int w = std::clamp(m_lastSidebarWidth, int(m_sidebarState.sbMin), int(m_sidebarState.sbMax));
        m_split->setSizes({w, std::max(1, m_split->width() - w)});
    }
}

// The sheets and the palette are in no layout, so they get the window's size here after each
// resize. The palette is raised after the sheets and therefore lies on top when both are open.
void DashboardView::placeFloating()
{
    m_sheets->setGeometry(rect());
    m_palette->setGeometry(rect());
    if (m_sheets->isVisible())
        m_sheets->raise();
    if (m_palette->isVisible())
        m_palette->raise();
}

// --- events ---

bool DashboardView::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+K anywhere in this window toggles the palette, also while a text
    // field has the focus (a line edit would take the key for itself).
    const QEvent::Type type = event->type();
    // The window's first paint has begun: the shown section follows it.
    if (m_sectionsAfterPaint && type == QEvent::Paint) {
        // Paints of other windows do not count. The building is queued because adding and showing
        // widgets has to wait until the paint is over.
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && (w == this || isAncestorOf(w)))
            QMetaObject::invokeMethod(this, &DashboardView::buildSectionsNow, Qt::QueuedConnection);
    } else if (m_hiddenSectionsLater && type == QEvent::Paint && !m_session.restoringCaches()
               && !shownRowsPending()) {
        // The second stage also waits until the caches are restored and the inbox has its rows.
        // The conditions are tested again at each later paint, so no signal is needed to start it.
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && (w == this || isAncestorOf(w)))
            QMetaObject::invokeMethod(this, &DashboardView::buildHiddenSectionsNow, Qt::QueuedConnection);
    }
    if (type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            // Stays set while this key press is handled, which is when a real Tab moves the focus.
            // The queued reset runs once the event loop is reached again.
            m_tabbing = true;
            QMetaObject::invokeMethod(this, [this] { m_tabbing = false; }, Qt::QueuedConnection);
        }
    }
    // A focused button hidden or disabled by its own action (or a closing
    // sheet) hands the focus down the tab chain, which wraps to the search
    // field. Only the user's Tab, click or shortcut puts the focus there.
    if (type == QEvent::FocusIn && watched == m_headerBar->searchField()->lineEdit() && !m_tabbing) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // The focus may have moved on before this queued call runs, and then it is
                    // left alone.
                    if (m_headerBar->searchField()->lineEdit()->hasFocus())
                        setFocus(Qt::OtherFocusReason);
                },
                Qt::QueuedConnection);
        }
    }
    if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) && isVisible()) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isPaletteKey(key)) {
            auto *w = qobject_cast<QWidget *>(watched);
            // The last test also accepts keys from widgets beside this view when it is embedded in
            // a larger window. Key events that pass through objects other than widgets fail the
            // cast and go on, to be handled when they reach the widget.
            if (w && (w == this || isAncestorOf(w) || w->window() == window())) {
                if (type == QEvent::ShortcutOverride) {
                    key->accept(); // deliver it as a key press, which comes here
                    return true;
                }
                // The repeats of a held key are swallowed without toggling, or the palette would
                // flicker open and shut.
                if (!key->isAutoRepeat())
                    togglePalette();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DashboardView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // When the view is embedded, the title belongs to the surrounding window and is cleared there.
    if (window() != this)
        window()->setWindowTitle(QString());
    // A window can be shown many times; the preferences are loaded and the focus is placed on the
    // first showing alone.
    if (!m_started) {
        m_started = true;
        // The sidebar's start task: the stored lists at once, the server's when they arrive.
        applyCachedPrefs();
        Lumera::launch(loadPrefsFromServer(), "loading the layout preferences");
        // No field takes the keyboard until the user clicks one.
        setFocus(Qt::OtherFocusReason);
    }
    placeFloating();
}

void DashboardView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFloating();
}

} // namespace Window
