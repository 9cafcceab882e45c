#include "root/RootPlaceholder.h"

#include "shell/Session.h"
#include "root/ShellWidgets.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

RootPlaceholder::RootPlaceholder(Session *session, const QString &heading, QWidget *parent)
    : QWidget(parent), m_session(session)
{
    CardFrame *card = centredBrandCard(this);

    auto *stack = new QVBoxLayout(card);
    stack->setContentsMargins(40, 36, 40, 36);
    stack->setSpacing(12);
    stack->addWidget(new SymbolView(ShellSymbol::GraduationCap, 40, ShellStyle::brand(), card), 0, Qt::AlignHCenter);

    auto *title = new QLabel(heading, card);
    title->setObjectName(QStringLiteral("rootHeading"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(ShellStyle::font(24, QFont::Bold));
    QPalette titlePal = title->palette();
    titlePal.setColor(QPalette::WindowText, ShellStyle::brand());
    title->setPalette(titlePal);
    stack->addWidget(title, 0, Qt::AlignHCenter);

    m_name = new QLabel(card);
    m_name->setObjectName(QStringLiteral("signedInName"));
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(ShellStyle::font(15));
    QPalette namePal = m_name->palette();
    namePal.setColor(QPalette::WindowText, ShellStyle::textSecondary());
    m_name->setPalette(namePal);
    stack->addWidget(m_name, 0, Qt::AlignHCenter);
    stack->addSpacing(8);

    auto *signOut = new QPushButton(QStringLiteral("Выйти"), card);
    signOut->setObjectName(QStringLiteral("signOutButton"));
    signOut->setCursor(Qt::PointingHandCursor);
    ShellStyle::styleSecondaryButton(signOut);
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
    const QString name = m_session->userName();
    m_name->setText(name.isEmpty() ? QStringLiteral("Вы вошли") : QStringLiteral("Вы вошли как ") + name);
}
