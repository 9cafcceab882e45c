/*
 * Fills a centred brand card with a cap icon, the given heading, a line about the signed-in user
 * and a sign-out button. The name line is refreshed from the session at construction and after
 * each userNameChanged, while the button only calls the session's logout() and leaves the change
 * of screen to others.
 */
#include "root/RootPlaceholder.h"

#include "shell/Session.h"
#include "ui/BrandPage.h"
#include "ui/CardFrame.h"
#include "ui/IconRegistry.h"
#include "ui/StyledLooks.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

RootPlaceholder::RootPlaceholder(Session *session, const QString &heading, QWidget *parent)
    : QWidget(parent), m_session(session)
{
    using Ui::Theme;
    Ui::CardFrame *card = Ui::centredBrandCard(this);

    auto *stack = new QVBoxLayout(card);
    // The card widget is larger than its visible face by the shadow margins. Adding them makes the
    // 40 and 36 count from the face's edge.
    stack->setContentsMargins(card->shadowMargins() + QMargins(40, 36, 40, 36));
    stack->setSpacing(12);
    auto *cap = new QLabel(card);
    cap->setPixmap(Ui::Icons::pixmap(QStringLiteral("graduationcap.fill"), Theme::brand(), 40, devicePixelRatioF()));
    stack->addWidget(cap, 0, Qt::AlignHCenter);

    auto *title = new QLabel(heading, card);
    title->setObjectName(QStringLiteral("rootHeading"));
    // Plain text keeps a heading with markup characters from being read as rich text.
    title->setTextFormat(Qt::PlainText);
    title->setFont(Theme::systemFont(24, QFont::Bold));
    QPalette titlePal = title->palette();
    titlePal.setColor(QPalette::WindowText, Theme::brand());
    title->setPalette(titlePal);
    stack->addWidget(title, 0, Qt::AlignHCenter);

    m_name = new QLabel(card);
    m_name->setObjectName(QStringLiteral("signedInName"));
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(Theme::systemFont(15));
    QPalette namePal = m_name->palette();
    namePal.setColor(QPalette::WindowText, Theme::secondaryText());
    m_name->setPalette(namePal);
    stack->addWidget(m_name, 0, Qt::AlignHCenter);
    stack->addSpacing(8);

    auto *signOut = new QPushButton(QStringLiteral("Выйти"), card);
    signOut->setObjectName(QStringLiteral("signOutButton"));
    signOut->setCursor(Qt::PointingHandCursor);
    signOut->setFont(Theme::systemFont(14));
    Ui::setButtonLook(signOut, Ui::largeButtonLook(Ui::ButtonRole::bordered));
    signOut->setMinimumWidth(160);
    stack->addWidget(signOut, 0, Qt::AlignHCenter);

    connect(signOut, &QPushButton::clicked, this, [this] {
        if (m_session)
            m_session->logout();
    });
    connect(m_session, &Session::userNameChanged, this, &RootPlaceholder::refresh);
    refresh();
}

void RootPlaceholder::refresh()
{
    // An empty name gives just "Вы вошли"; otherwise the name follows "Вы вошли как ".
    const QString name = m_session->userName();
    m_name->setText(name.isEmpty() ? QStringLiteral("Вы вошли") : QStringLiteral("Вы вошли как ") + name);
}
