/*
 * Lays out the student window and swaps the page beside its sidebar. A click on a sidebar row and
 * a call from outside both end in setSection(), which keeps the list's row and m_section in step
 * and then has buildPage() replace the page. The session, the outbox and the picture lender belong
 * to the window's level, not to a page, so they are handed to each page that needs them and
 * outlive it. Signing out takes another path: the button only asks the session to log out, and the
 * change of token does the clearing.
 */
#include "student/ClientView.h"

#include "base/Launch.h"
#include "shell/Session.h"
#include "student/ClientCoursesView.h"
#include "student/ClientHomeView.h"
#include "student/ClientMessagesView.h"
#include "student/NavStack.h"
#include "student/Outbox.h"
#include "student/SitePages.h"
#include "student/StudentAccount.h"
#include "student/StudentWidgets.h"
#include "student/VideoPane.h"
#include "ui/Buttons.h"
#include "ui/EmptyState.h"
#include "ui/IconRegistry.h"
#include "ui/Looks.h"
#include "ui/SmallParts.h"
#include "ui/StyledLooks.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QShowEvent>
#include <QVBoxLayout>

namespace Student {

// `session` must not be null: it is dereferenced in the initializer list and kept as a reference,
// so it also has to outlive this window.
ClientView::ClientView(Session *session, QWidget *parent)
    : QWidget(parent), m_session(*session), m_outbox(Outbox::of(*session)), m_pictures(new PictureLender(this))
{
    if (!m_outbox) {
        // Nobody to keep her sends for: they go with this window.
        m_outbox = new Outbox(this);
        // Only an outbox made here gets its author name from this window, once now and again on
        // each change of the user name.
        m_outbox->setAuthorName(m_session.userName());
        // The outbox is the connection's context, so the connection ends with it; the lambda holds
        // plain pointers and does not need the window.
        connect(&m_session, &Session::userNameChanged, m_outbox,
                [outbox = m_outbox, session = &m_session] { outbox->setAuthorName(session->userName()); });
    }
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *sidebar = new QWidget(this);
    sidebar->setAutoFillBackground(true);
    QPalette sidePal = sidebar->palette();
    sidePal.setColor(QPalette::Window, Ui::Theme::sidebarBackground());
    sidebar->setPalette(sidePal);
    sidebar->setMinimumWidth(175);
    sidebar->setMaximumWidth(195);
    auto *side = new QVBoxLayout(sidebar);
    side->setContentsMargins(0, 10, 0, 0);
    side->setSpacing(0);
    m_sidebar = new QListWidget(sidebar);
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setIconSize(QSize(18, 18));
    m_sidebar->setSpacing(2);
    m_sidebar->setAttribute(Qt::WA_MacShowFocusRect, false);
    {
        Ui::ListLook rows = Ui::listLook();
        rows.rowPadding = {8, 5, 8, 5};
        Ui::setTextColor(m_sidebar, Ui::Theme::primaryText());
        Ui::setListLook(m_sidebar, rows);
    }
    // Rows are added in the order of allSections(), so a row number is an index into that list.
    // The row handler below and setSection() both convert by that rule; a heading or separator
    // item here would shift them.
    for (CSection s : allSections()) {
        auto *item = new QListWidgetItem(Ui::Icons::icon(sectionSymbol(s), Ui::Theme::brand(), 18), sectionTitle(s));
        item->setFont(Ui::Theme::font(Ui::TextStyle::body));
        m_sidebar->addItem(item);
    }
    side->addWidget(m_sidebar, 1);
    auto *bottom = new QVBoxLayout;
    bottom->setContentsMargins(10, 10, 10, 10);
    bottom->setSpacing(4);
    bottom->addWidget(plainLabel(QStringLiteral("сборка linux 1.0.88"), Ui::Theme::systemFont(9),
                                 Ui::Theme::tertiaryText(), sidebar));
    auto *signOut = new Ui::IconButton(QStringLiteral("rectangle.portrait.and.arrow.right"), sidebar);
    signOut->setText(QStringLiteral("Выйти"));
    signOut->setAccessibleName(QStringLiteral("Выйти"));
    signOut->setTint(Ui::Theme::red());
    signOut->setTextColor(Ui::Theme::red());
    signOut->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    signOut->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    signOut->setObjectName(QStringLiteral("signOutButton"));
    m_signOut = signOut;
    bottom->addWidget(signOut);
    side->addLayout(bottom);
    root->addWidget(sidebar);

    root->addWidget(Ui::paneRule(this));

    m_detail = new GradientPage(this);
    m_detailLayout = new QVBoxLayout(m_detail);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_detail, 1);

    // The row is selected before the signal is connected, so this selection builds nothing. The
    // first page comes from the single buildPage() call at the end.
    m_sidebar->setCurrentRow(0);
    connect(m_sidebar, &QListWidget::currentRowChanged, this, [this](int row) {
        // The list reports row -1 when it has no current item, hence the lower bound as well as
        // the upper one.
        if (row >= 0 && row < allSections().size())
            setSection(allSections().at(row));
    });
    connect(m_signOut, &QAbstractButton::clicked, this, [this] { m_session.logout(); });
    // Whoever signs out (the button, or a rejected token), the next person on
    // this machine sees nothing of her courses or her picture.
    connect(&m_session, &Session::tokenChanged, this, [this] {
        // A new token also raises this signal; only a missing one leads to clearing.
        if (!m_session.token())
            forgetStudent(m_session);
    });
    buildPage();
}

void ClientView::setSection(CSection section)
{
    // Without a page the same section is still built. With one, this test also stops the nested
    // call described below.
    if (section == m_section && m_page)
        return;
    // Must be set before the row is moved. Called from code with `shop` while `home` is shown,
    // setCurrentRow() raises currentRowChanged, which calls setSection(shop) again; that inner
    // call finds the section already set and returns, so the page is built once.
    m_section = section;
    const int row = int(allSections().indexOf(section));
    if (m_sidebar->currentRow() != row)
        m_sidebar->setCurrentRow(row);
    buildPage();
}

void ClientView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as a restored window, and load
    // nothing. The dashboard is requested only while the session has none.
    if (!event->spontaneous() && !m_session.clientDashboard())
        Lumera::launch(m_session.loadClientDashboard(), "student dashboard");
}

void ClientView::buildPage()
{
    // The old page is only marked for deletion, since its own code may still be running further up
    // the stack. It is hidden and taken out of the layout at once so that it does not share the
    // area with the new page until then.
    if (m_page) {
        m_detailLayout->removeWidget(m_page);
        m_page->hide();
        m_page->deleteLater();
    }
    // The old stack lives until the deferred deletion, so the QPointer would not be null yet.
    // Sections without a stack rely on this reset for stack() to return null.
    m_stack = nullptr;
    QWidget *page = nullptr;
    switch (m_section) {
    case CSection::home: {
        auto *home = new ClientHomeView(m_session);
        m_stack = new NavStack(m_session, home, m_outbox, m_detail, m_pictures);
        connect(home, &ClientHomeView::courseChosen, m_stack.data(), &NavStack::openCourse);
        page = m_stack;
        break;
    }
    case CSection::courses: {
        auto *courses = new ClientCoursesView(m_session);
        m_stack = new NavStack(m_session, courses, m_outbox, m_detail, m_pictures);
        connect(courses, &ClientCoursesView::courseChosen, m_stack.data(), &NavStack::openCourse);
        page = m_stack;
        break;
    }
    case CSection::shop:
        page = new BrowserFallback(sectionTitle(CSection::shop), kShopPath, m_detail);
        break;
    case CSection::messages:
        page = new ClientMessagesView(m_session, m_outbox, m_detail);
        break;
    case CSection::more:
        page = new ClientMoreView(m_detail);
        break;
    }
    m_page = page;
    m_detailLayout->addWidget(page);
    page->show();
}

} // namespace Student
