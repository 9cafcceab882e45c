/*
 * Keeps a system tray icon and its menu in step with the session. Changes of token, role or
 * comments go to one updater, which calls rebuild(); that reads the session afresh, lets the
 * CommentsMenu functions turn it into a label and a list of entries, and touches the icon or the
 * menu only where these differ from what was last applied. Items act through the callback that
 * raises the main window or through a reload of the comments, whose result comes back as another
 * session change.
 */
#include "root/CommentsMenuBarView.h"

#include "base/Launch.h"
#include "shell/Session.h"
#include "ui/IconRegistry.h"
#include "ui/ShownUpdates.h"
#include "ui/Theme.h"

#include <QCursor>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSystemTrayIcon>

namespace {

// The symbol in white on the app icon's gradient tile: readable on light and
// dark panels alike.
QIcon symbolIcon(const QString &symbol)
{
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing, true);
        QLinearGradient g(0, 0, size, size);
        g.setColorAt(0, Ui::Theme::brandBright());
        g.setColorAt(1, Ui::Theme::brand());
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        // All measures scale with the size. At 64 px the corner radius is 15.36, and the symbol
        // starts at 10.24 and is 43.52 wide, leaving the same 10.24 on the far side.
        const qreal r = size * 0.24;
        p.drawRoundedRect(QRectF(0, 0, size, size), r, r);
        Ui::Icons::paint(p, QRectF(size * 0.16, size * 0.16, size * 0.68, size * 0.68), symbol, Qt::white);
        // Painting has to end before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

// A menu item's text shows "&" as typed (not as a mnemonic marker).
QString menuText(const QString &text)
{
    // "Q&A" becomes "Q&&A", which Qt draws as "Q&A"; a single "&" would vanish and underline the
    // next letter.
    QString out = text;
    out.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return out;
}

} // namespace

CommentsMenuBarView::CommentsMenuBarView(Session &session, std::function<void()> bringToFront, QObject *parent)
    : QObject(parent), m_session(&session), m_bringToFront(std::move(bringToFront)), m_menu(new QMenu()), m_tray(new QSystemTrayIcon(this)),
      m_updates(new Ui::ShownUpdates(this, [this] { rebuild(); }))
{
    m_updates->setNextTurn(true);
    m_menu->setObjectName(QStringLiteral("commentsMenu"));
    m_tray->setContextMenu(m_menu);
    // Trigger is the plain click. The tray opens its context menu by itself, so other reasons need
    // nothing here.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_menu->popup(QCursor::pos());
    });
    connect(&session, &Session::tokenChanged, m_updates, &Ui::ShownUpdates::changed);
    connect(&session, &Session::roleChanged, m_updates, &Ui::ShownUpdates::changed);
    connect(&session, &Session::ecItemsChanged, m_updates, &Ui::ShownUpdates::changed);
    // Fills the menu and icon at once, since the signals tell only of later changes.
    rebuild();
}

CommentsMenuBarView::~CommentsMenuBarView()
{
    delete m_menu; // a context menu is not owned by its tray icon
}

void CommentsMenuBarView::show()
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_tray->show();
}

void CommentsMenuBarView::rebuild()
{
    using Kind = CommentsMenu::Entry::Kind;
    // The pointer clears itself when the session is destroyed; the last menu then stays as it was.
    if (!m_session)
        return;
    const auto token = m_session->token();
    const QString role = m_session->role();
    const QList<Api::ECComment> comments = m_session->ecItems();

    const CommentsMenu::Label label = CommentsMenu::label(token, role, comments);
    // The null icon check makes the first run set an icon even if the label equals a default one.
    if (!(label == m_label) || m_tray->icon().isNull()) {
        m_label = label;
        m_tray->setIcon(symbolIcon(label.symbol));
        m_tray->setToolTip(label.title.isEmpty() ? QStringLiteral("Лумера") : label.title);
    }

    // Every live event of the inbox reloads the comments: the same entries
    // keep the menu as it is.
    QList<CommentsMenu::Entry> entries = CommentsMenu::entries(token, role, comments);
    // m_built does the same for the menu: an empty first list would otherwise match the empty
    // m_entries and count as already built.
    if (m_built && entries == m_entries)
        return;
    m_built = true;
    m_entries = std::move(entries);
    // Clearing deletes the actions the menu owns, and their connections go with them.
    m_menu->clear();
    for (const CommentsMenu::Entry &entry : std::as_const(m_entries)) {
        switch (entry.kind) {
        case Kind::Text:
            m_menu->addAction(menuText(entry.text))->setEnabled(false);
            break;
        case Kind::Divider:
            m_menu->addSeparator();
            break;
        // Both kinds raise the main window; a comment's item also carries its id as action data.
        case Kind::Comment:
        case Kind::OpenApp: {
            QAction *action = m_menu->addAction(menuText(entry.text));
            if (entry.kind == Kind::Comment)
                action->setData(entry.commentId);
            connect(action, &QAction::triggered, this, [this] {
                if (m_bringToFront)
                    m_bringToFront();
            });
            break;
        }
        case Kind::Reload: {
            QAction *action = m_menu->addAction(menuText(entry.text));
            // The session is checked at click time, as the item can outlive it.
            connect(action, &QAction::triggered, this, [this] {
                if (m_session)
                    Lumera::launch(m_session->loadECComments(), "reloading the lesson comments");
            });
            break;
        }
        }
    }
}
