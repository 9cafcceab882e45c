/*
 * Lays out the head of a dialog from its thread once, in the constructor, and reports clicks as
 * signals. The name button holds no text of its own: a NameLine lies inside it, lets the mouse
 * through, and shares out the width again on every resize. The NameLine also sets the button's
 * tooltip, as the button is what the pointer meets. Whether the thread has a client id decides the
 * chevron, the cursor and whether the button can be clicked.
 */
#include "inbox/ChatHeader.h"

#include "inbox/CachedAvatar.h"
#include "ui/StyledLooks.h"
#include "ui/Avatar.h"
#include "ui/Buttons.h"
#include "ui/CardParts.h"
#include "ui/ElidedLabel.h"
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

// The name line: the client's name, then "|" and the messenger name, then
// the chevron of a known client. Where the line is narrower than all of it,
// the messenger name gives way first (to a couple of letters and "…", then
// altogether), and then the client's name ends in "…". Whatever is cut shows
// whole as the tooltip of `tipHolder` (the button under the line).
class NameLine : public QWidget {
public:
    NameLine(const QString &name, const std::optional<QString> &messenger, bool chevron, QWidget *tipHolder)
        : QWidget(tipHolder), m_tipHolder(tipHolder)
    {
        setObjectName(QStringLiteral("nameLine"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Expanding lets the line take whatever width the button has, and place then decides what
        // fits into it.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const QFont headline = Ui::Theme::font(Ui::TextStyle::headline, QFont::DemiBold);
        m_name = elided(name, headline, Ui::Theme::primaryText(), QStringLiteral("clientName"));
        // The uncut text for the tooltip, since the labels may show only part of it.
        m_whole = name;
        // m_bar and m_messenger are made together or not at all, so a check of m_messenger covers
        // both.
        if (messenger) {
            m_bar = text(QStringLiteral("|"), headline, Ui::Theme::tertiaryText(), this);
            QFont regular = headline;
            regular.setWeight(QFont::Normal);
            m_messenger = elided(*messenger, regular, Ui::Theme::secondaryText(), QStringLiteral("messengerName"));
            m_whole += QStringLiteral(" | ") + *messenger;
        }
        if (chevron) {
            m_chevron = new QLabel(this);
            m_chevron->setPixmap(Ui::Icons::pixmap(QStringLiteral("chevron.right"), Ui::Theme::tertiaryText(), 11,
                                                   devicePixelRatioF()));
            m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
    }

    QSize sizeHint() const override
    {
        // The width at which nothing is cut. place starts to shorten only below it.
        int width = m_name->sizeHint().width() + fixedWidth();
        if (m_messenger)
            width += m_messenger->sizeHint().width();
        return {width, lineHeight()};
    }

    QSize minimumSizeHint() const override
    {
        // The chevron and the first letters of the name.
        return {std::min(sizeHint().width(), (m_chevron ? m_chevron->sizeHint().width() + kSpacing : 0) + 40),
                lineHeight()};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    static constexpr int kSpacing = 6;

    Ui::ElidedLabel *elided(const QString &value, const QFont &font, const QColor &color, const QString &name)
    {
        auto *label = new Ui::ElidedLabel(value, this);
        label->setObjectName(name);
        label->setFont(font);
        Ui::setLabelColor(label, color);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        return label;
    }

    // The bar, the chevron and the spaces around them.
    int fixedWidth() const
    {
        // Counts the bar whenever there is a messenger name, even if place then hides it; place
        // works out the room without the bar separately.
        int width = 0;
        if (m_messenger)
            width += kSpacing + m_bar->sizeHint().width() + kSpacing;
        if (m_chevron)
            width += kSpacing + m_chevron->sizeHint().width();
        return width;
    }

    int lineHeight() const
    {
        int height = m_name->sizeHint().height();
        if (m_messenger)
            height = std::max(height, m_messenger->sizeHint().height());
        return height;
    }

    // Shares the width between the two names. Say the width is 200, the name needs 120, the
    // messenger name 80, the bar 4 and the chevron 8. The fixed parts take 6 + 4 + 6 + 6 + 8 = 30,
    // which leaves 170, so the name stays whole and the messenger name is cut to 50. With a name
    // of 150 only 20 would be left; if that is below the least width, the bar and the messenger
    // name go and the name has 200 - 14 = 186.
    void place()
    {
        const int nameWidth = m_name->sizeHint().width();
        const int messengerWidth = m_messenger ? m_messenger->sizeHint().width() : 0;
        int nameShown = nameWidth;
        int messengerShown = messengerWidth;
        bool withMessenger = m_messenger != nullptr;
        const int room = width() - fixedWidth();
        if (withMessenger && nameWidth + messengerWidth > room) {
            // A couple of letters and "…" is the least of the messenger name
            // worth showing; below that it goes and the name takes the room.
            const QFontMetrics fm(m_messenger->font());
            // A messenger name shorter than this minimum needs only its own width.
            const int least = std::min(messengerWidth, fm.horizontalAdvance(QStringLiteral("…"))
                                                           + 2 * fm.averageCharWidth() + 1);
            if (nameWidth + least <= room) {
                messengerShown = room - nameWidth;
            } else {
                withMessenger = false;
            }
        }
        if (!withMessenger) {
            // The bar and its spaces are free again here, so only the chevron is taken off.
            const int roomAlone = width() - (m_chevron ? kSpacing + m_chevron->sizeHint().width() : 0);
            // The lower bound of 0 keeps the width from going negative in a very narrow line.
            nameShown = std::clamp(roomAlone, 0, nameWidth);
        }
        const int height = this->height();
        int x = 0;
        // Places a widget at x, centred vertically, and moves x past it and one space. The calls
        // must therefore come in order from left to right.
        auto put = [&](QWidget *w, int wide) {
            const int tall = w->sizeHint().height();
            w->setGeometry(x, (height - tall) / 2, wide, tall);
            x += wide + kSpacing;
        };
        put(m_name, nameShown);
        if (m_messenger) {
            m_bar->setVisible(withMessenger);
            m_messenger->setVisible(withMessenger);
            if (withMessenger) {
                put(m_bar, m_bar->sizeHint().width());
                put(m_messenger, messengerShown);
            }
        }
        // Follows whatever was placed last, so the chevron stays next to the text rather than at
        // the right edge.
        if (m_chevron)
            put(m_chevron, m_chevron->sizeHint().width());
        // Counts as cut when the name is shortened, or the messenger name is shortened or hidden.
        // An empty tooltip clears one left from a narrower width.
        const bool cut = nameShown < nameWidth || (m_messenger && (!withMessenger || messengerShown < messengerWidth));
        m_tipHolder->setToolTip(cut ? m_whole : QString());
    }

    QWidget *m_tipHolder;
    QString m_whole;
    Ui::ElidedLabel *m_name = nullptr;
    QLabel *m_bar = nullptr;
    Ui::ElidedLabel *m_messenger = nullptr;
    QLabel *m_chevron = nullptr;
};
} // namespace

ChatHeader::ChatHeader(const Models::AdminChatThread &thread, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);
    // The built avatar is the fallback until the picture comes. The side of 40 stays within the 44
    // the cache holds pictures for.
    row->addWidget(new CachedAvatar(thread.avatarUrl, 40, new Ui::Avatar(thread.clientName, thread.channel, 40), this));

    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    m_name = new QPushButton(this);
    m_name->setFlat(true);
    Ui::setButtonLook(m_name, Ui::flatTextLook(QColor(), Qt::AlignLeft));
    // A disabled button emits no clicked, so openClientRequested comes only from threads with a
    // client id.
    m_name->setEnabled(thread.clientId.has_value());
    m_name->setCursor(thread.clientId ? Qt::PointingHandCursor : Qt::ArrowCursor);
    auto *nameRow = new QHBoxLayout(m_name);
    nameRow->setContentsMargins(0, 0, 0, 0);
    std::optional<QString> messenger;
    // An empty messenger name, or one equal to the client's name, is left out so that the line
    // does not say the same thing twice.
    if (thread.messengerName && !thread.messengerName->isEmpty() && *thread.messengerName != thread.clientName)
        messenger = *thread.messengerName;
    nameRow->addWidget(new NameLine(thread.clientName, messenger, thread.clientId.has_value(), m_name));
    const QFont headline = Ui::Theme::font(Ui::TextStyle::headline, QFont::DemiBold);
    // A push button takes its size hint from its own text and icon, not from the layout inside it,
    // so the height is set by hand.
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
    // The stretch gives this column all spare width, which keeps the unread button at the right
    // edge.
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
    // The opaque background comes first because the brand tint over it has an alpha of only 0.08.
    // The separator is drawn last, on the bottom row of pixels.
    p.fillRect(rect(), Ui::Theme::windowBackground());
    p.fillRect(rect(), Ui::Theme::withAlpha(Ui::Style::brand(), 0.08));
    p.fillRect(QRect(0, height() - 1, width(), 1), Ui::Theme::separator());
}

} // namespace Inbox
