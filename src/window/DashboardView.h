#pragma once

// The staff main window: the sidebar of sections, the toolbar with the
// header buttons and the global search, the stack of visited sections (each
// kept alive once shown, as long as the window lives), one overlay page (deal
// over client card over education page), three sheets, the error banner and the command palette.
// Navigation is the window's own state (NavigationState); screens ask for it
// through the operations below.

#include "nav/SectionRegistry.h"
#include "window/NavNames.h"
#include "window/HeaderLayoutModel.h"
#include "window/LayoutPrefsModel.h"
#include "window/NavigationState.h"
#include "window/SidebarState.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

class QTimer;
#include <memory>

class QSplitter;
class Session;

namespace Ui {
class RefreshControl;
}

namespace Window {

class ErrorBanner;
class HeaderBar;
class HeaderLayoutEditor;
class PaletteSlot;
class SearchField;
class SheetHost;
class Sidebar;
class WindowNavigator;
class ContentArea;

struct DashboardOptions {
    // User defaults; the application's settings when null.
    UserDefaults *defaults = nullptr;
    // The server's copy of the layout preferences; the service client when null.
    std::shared_ptr<PreferencesBackend> backend;
};

class DashboardView : public QWidget {
    Q_OBJECT
public:
    using Section = Window::Section;
    using PaymentsTab = Window::PaymentsTab;
    static constexpr int kMinimumWidth = 480;
    static constexpr int kMinimumHeight = 360;
    // How long the banner says that an address did not open.
    static constexpr int kNoticeMs = 8000;

    // The app's window for the signed-in staff user.
    explicit DashboardView(Session &session, QWidget *parent = nullptr);
    explicit DashboardView(Session *session, QWidget *parent = nullptr) : DashboardView(*session, parent) {}
    DashboardView(Session &session, DashboardOptions options, QWidget *parent = nullptr);
    ~DashboardView() override;

    Session &session() const { return m_session; }
    // What the screens are handed to navigate with.
    Nav::Navigator &navigator() const;
    const NavigationState &navigation() const { return m_nav; }
    Section section() const { return m_nav.section; }
    ViewStates &state() { return *m_state; }
    const SidebarState &sidebarState() const { return m_sidebarState; }
    const HeaderBarState &headerState() const { return m_header; }
    LayoutPrefsStore &layoutPrefs() const { return *m_prefs; }

    // --- navigation asked for by screens, sheets and the palette ---
    void setSection(Section section);
    void openClient(const Models::AdminClient &client);
    void openDeal(const QString &dealId);
    void openEducation(const Models::LearningStudent &student);
    void openClientFromStudent(const Models::LearningStudent &student);
    // The clients table's selection (opens or closes that client's card).
    void setClientSelection(const std::optional<QString> &clientId);
    void showUnpaid(const Models::AdminUnpaidItem &item);
    void showPayment(const Models::AdminPayment &payment);
    void showNyufa(const NyufaDetailItem &info);
    void showSheet(const Nav::SheetRequest &request);
    void closeSheet();
    // A screen opened a client: sheets and a deal page on top close first.
    void openClientOnTop(const Models::AdminClient &client);
    // Closes the topmost overlay page.
    void back();
    void togglePalette();
    void closePalette();
    // The palette's choices (each closes the palette afterwards, as the palette does).
    void paletteChoseClient(const Models::AdminClient &client);
    void paletteChosePayment(const Models::AdminPayment &payment);
    void paletteChoseUnpaid(const Models::AdminUnpaidItem &item);
    void paletteChoseThread(const QString &threadId);
    void paletteChoseSection(Section section);
    // Overlay pages' own actions (the placeholder pages only call back()).
    void dealBack();
    void dealOpenClient(const Models::AdminClient &client);
    void clientBack();
    void clientOpenThread(const QString &threadId);
    void clientOpenDeal(const QString &dealId);
    void educationBack();
    void educationOpenClient();

    // --- sidebar and layout preferences ---
    void collapseSidebar(bool savePref);
    void expandSidebar(bool savePref);
    void applyCachedPrefs();
    QCoro::Task<void> loadPrefsFromServer();
    void saveMacPrefs();

    // --- toolbar editing ---
    void setHeaderEditMode(bool on);
    void setLayoutConfigOpen(bool open);

    // The refresh line (the payments section builds its own in its title row).
    Ui::RefreshControl *makeRefreshControl(QWidget *parent);
    // Installs the command palette in its slot (the slot owns it).
    void setPaletteContent(QWidget *palette);

    // Some unpaid item of this client says she has entered her cabinet (false without an id).
    bool clientEnteredApp(const std::optional<QString> &clientId) const;

    // Time of day "HH:mm" in Moscow.
    static QString mskTime(const QDateTime &date);

    // --- parts ---
    Sidebar *sidebar() const { return m_sidebar; }
    HeaderBar *headerBar() const { return m_headerBar; }
    SearchField *searchField() const;
    ErrorBanner *errorBanner() const { return m_banner; }
    SheetHost *sheetHost() const { return m_sheets; }
    PaletteSlot *paletteSlot() const { return m_palette; }
    HeaderLayoutEditor *layoutEditor() const;
    QSplitter *splitter() const { return m_split; }
    QWidget *sectionStack() const;
    // The kept view of a section; nullptr before its first visit.
    QWidget *sectionWidget(Section section) const;
    QWidget *overlayPageWidget() const;

signals:
    // Any navigation field changed.
    void navigationChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    template<typename F>
    void navigate(F &&change);
    void applyEffects(const SessionEffects &effects);
    // Clears the search text when it would hide the dialog from the inbox list.
    void revealThread(const QString &threadId);
    void sync();
    void syncSections();
    void syncOverlay();
    void syncSheets();
    void syncToolbar();
    void syncSidebar();
    void syncColumn();
    void syncPalette();
    // Before `w` hides: a focus inside it goes to the window itself, not to
    // the next field in the tab chain.
    void parkFocusOutOf(QWidget *w);
    void placeFloating();
    void sidebarWidthMeasured(double width);
    void applySidebarRange();
    void headerLayoutEdited(const QStringList &layout);
    QString tokenText() const;
    Nav::SectionContext sectionContext(QWidget *parent);
    QWidget *registeredSheet(const Nav::SheetRequest &request);

    Session &m_session;
    WindowNavigator *m_navigator = nullptr;
    std::unique_ptr<UserDefaults> m_ownDefaults;
    UserDefaults *m_defaults;
    std::unique_ptr<ViewStates> m_state;
    LayoutPrefsStore *m_prefs;
    NavigationState m_nav;
    SidebarState m_sidebarState;
    HeaderBarState m_header;

    QSplitter *m_split = nullptr;
    Sidebar *m_sidebar = nullptr;
    QWidget *m_detail = nullptr;
    HeaderBar *m_headerBar = nullptr;
    ContentArea *m_content = nullptr;
    QWidget *m_stack = nullptr;
    QHash<Section, QPointer<QWidget>> m_sectionViews;
    QPointer<QWidget> m_overlayPage;
    QString m_overlayKey;
    ErrorBanner *m_banner = nullptr;
    QTimer *m_noticeTimer = nullptr;
    SheetHost *m_sheets = nullptr;
    PaletteSlot *m_palette = nullptr;
    QPointer<HeaderLayoutEditor> m_editor;
    // Where the keyboard was when the palette opened.
    QPointer<QWidget> m_focusBeforePalette;
    Section m_sectionBeforePalette = Section::payments;
    // A Tab key is being handled (its focus move is the user's).
    bool m_tabbing = false;
    bool m_started = false;
    // The shown section is built right after the window's first paint (or
    // when something asks for it earlier); the frame paints without it.
    bool m_sectionsAfterPaint = true;
    void buildSectionsNow();
    // The other visited sections (a start's first section left before the
    // first frame) follow once the shown one has painted with the cached
    // lists landed: until then they would only hold up what the user waits for.
    bool m_hiddenSectionsLater = false;
    void buildHiddenSectionsNow();
    bool shownRowsPending() const;
    int m_lastSidebarWidth = static_cast<int>(SidebarState::kIdealWidth);
};

} // namespace Window
