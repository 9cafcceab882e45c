#include "inbox/ChatHeader.h"

#include "inbox/CachedAvatar.h"
#include "ui/StyledLooks.h"
#include "ui/Avatar.h"
#include "ui/Buttons.h"
#include "ui/ChipBadge.h"
#include "ui/IconRegistry.h"
#include "ui/SmallParts.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace Inbox {

namespace {
// The header's texts let clicks through to the name button under them.
QLabel *text(const QString &value, const QFont &font, const QColor &color, QWidget *parent)
{
    QLabel *l = Ui::plainLabel(value, font, color, parent);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}
} // namespace

ChatHeader::ChatHeader(const Models::AdminChatThread &thread, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);
    row->addWidget(new CachedAvatar(thread.avatarUrl, 40, new Ui::Avatar(thread.clientName, thread.channel, 40), this));

    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    m_name = new QPushButton(this);
    m_name->setFlat(true);
    Ui::setButtonLook(m_name, Ui::flatTextLook(QColor(), Qt::AlignLeft));
    m_name->setEnabled(thread.clientId.has_value());
    m_name->setCursor(thread.clientId ? Qt::PointingHandCursor : Qt::ArrowCursor);
    auto *nameRow = new QHBoxLayout(m_name);
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(6);
    const QFont headline = Ui::Theme::font(Ui::TextStyle::headline, QFont::DemiBold);
    nameRow->addWidget(text(thread.clientName, headline, Ui::Theme::primaryText(), m_name));
    if (thread.messengerName && !thread.messengerName->isEmpty() && *thread.messengerName != thread.clientName) {
        nameRow->addWidget(text(QStringLiteral("|"), headline, Ui::Theme::tertiaryText(), m_name));
        QFont regular = headline;
        regular.setWeight(QFont::Normal);
        nameRow->addWidget(text(*thread.messengerName, regular, Ui::Theme::secondaryText(), m_name));
    }
    if (thread.clientId) {
        auto *chevron = new QLabel(m_name);
        chevron->setPixmap(Ui::Icons::pixmap(QStringLiteral("chevron.right"), Ui::Theme::tertiaryText(), 11,
                                             devicePixelRatioF()));
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        nameRow->addWidget(chevron);
    }
    nameRow->addStretch();
    m_name->setMinimumHeight(QFontMetrics(headline).height() + 2);
    connect(m_name, &QPushButton::clicked, this, &ChatHeader::openClientRequested);
    column->addWidget(m_name);

    auto *chipRow = new QHBoxLayout;
    chipRow->setSpacing(5);
    chipRow->addWidget(new Ui::ChipBadge(thread.chipKey(), this));
    chipRow->addWidget(text(QStringLiteral("Отвечаю с: ") + thread.chipTitle(), Ui::Theme::font(Ui::TextStyle::caption),
                            Ui::Theme::secondaryText(), this));
    chipRow->addStretch();
    column->addLayout(chipRow);
    row->addLayout(column, 1);

    m_unread = new Ui::IconButton(QStringLiteral("eye.slash"), this);
    m_unread->setToolTip(QStringLiteral("Пометить непрочитанным"));
    m_unread->setIconSize(18);
    m_unread->setFixedSize(30, 30);
    connect(m_unread, &QAbstractButton::clicked, this, &ChatHeader::markUnreadRequested);
    row->addWidget(m_unread);
}

void ChatHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Ui::Theme::windowBackground());
    p.fillRect(rect(), Ui::Theme::withAlpha(Ui::Style::brand(), 0.08));
    p.fillRect(QRect(0, height() - 1, width(), 1), Ui::Theme::separator());
}

} // namespace Inbox
