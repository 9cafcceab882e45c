/*
 * Draws a searchable page of destinations with notification switches on top and a sign-out button
 * at the end. Each change of the search text tears down the whole list and builds it again from
 * the groups made once in the constructor. The switches hold no state of their own: a click
 * changes NotifSettings, and syncSwitches() copies the settings back into whichever switches
 * exist. Since rebuilding deletes the rows, code finds them again through object names and layout
 * order instead of keeping pointers to them.
 */
#include "window/MoreView.h"

#include "shell/NotifSettings.h"
#include "ui/StyledLooks.h"
#include "ui/Buttons.h"
#include "ui/IconRegistry.h"
#include "ui/Style.h"
#include "ui/Theme.h"
#include "window/SectionBar.h"
#include "window/WebLinks.h"
#include "shell/Session.h"
#include "ui/Looks.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtMath>

namespace Window {

namespace {

// A rounded white group of rows with hairlines between them.
class ListCard : public QWidget {
public:
    // The object name is a default; the notification and sign-out cards replace it with their own.
    explicit ListCard(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("moreListCard"));
        layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 4, 0, 4);
        layout->setSpacing(0);
    }

    // Puts a hairline before each row except the first, so the card has no line at its top or
    // bottom edge. Three rows give two lines.
    void addRow(QWidget *row)
    {
        if (layout->count() > 0) {
            auto *line = new QWidget(this);
            line->setFixedHeight(1);
            line->setObjectName(QStringLiteral("rowSeparator"));
            line->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto *wrap = new QHBoxLayout;
            // The left inset of 46 equals the text start in SwitchRow and MoreItemRow, so the line
            // begins under the text and leaves the symbol column free. Change these values
            // together.
            wrap->setContentsMargins(46, 0, 12, 0);
            wrap->addWidget(line);
            layout->addLayout(wrap);
            QPalette pal = line->palette();
            pal.setColor(QPalette::Window, Ui::Theme::separator());
            line->setPalette(pal);
            // A plain QWidget does not paint its palette's Window colour by itself, so without
            // this the line would be invisible.
            line->setAutoFillBackground(true);
        }
        layout->addWidget(row);
    }

    // Hides QWidget::layout() within this class: plain `layout` here is this pointer, not the
    // function.
    QVBoxLayout *layout;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        // The half-pixel inset centres the 1-pixel pen inside the widget. At a width of 100 the
        // outline runs from 0.5 to 99.5, so neither side is cut off.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(Ui::Theme::separator(), 1));
        p.setBrush(Ui::Theme::surface());
        p.drawRoundedRect(r, 10, 10);
    }
};

// These labels go straight into the list layout, which is how sectionHeaders() tells them from
// labels nested inside cards.
QLabel *headerLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("moreSectionHeader"));
    l->setTextFormat(Qt::PlainText);
    l->setFont(Ui::Theme::font(Ui::TextStyle::caption, QFont::DemiBold));
    l->setContentsMargins(12, 14, 0, 6);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Ui::Theme::secondaryText());
    l->setPalette(pal);
    return l;
}

// A row of the notification block: symbol, label, switch.
class SwitchRow : public QWidget {
public:
    SwitchRow(const QString &title, const QString &symbol, QWidget *parent) : QWidget(parent), m_symbol(symbol)
    {
        auto *h = new QHBoxLayout(this);
        // The left margin keeps the layout clear of the symbol, which is no child widget:
        // paintEvent() draws it at 14 to 32.
        h->setContentsMargins(46, 8, 12, 8);
        h->setSpacing(10);
        label = new QLabel(title, this);
        label->setTextFormat(Qt::PlainText);
        label->setFont(Ui::Theme::font(Ui::TextStyle::body));
        h->addWidget(label, 1);
        toggle = new ToggleSwitch(this);
        toggle->setAccessibleName(title);
        h->addWidget(toggle);
        // Must come last, since setActive() uses both the label and the toggle.
        setActive(true);
    }

    // Dims the row and blocks its switch without touching the checked state, so a disabled row
    // still shows its stored value.
    void setActive(bool active)
    {
        m_active = active;
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, active ? Ui::Theme::primaryText() : Ui::Theme::secondaryText());
        label->setPalette(pal);
        toggle->setEnabled(active);
        // The symbol's tint depends on m_active and is painted by hand, so the row itself needs a
        // repaint.
        update();
    }

    QLabel *label;
    ToggleSwitch *toggle;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        const QColor tint = m_active ? Ui::Style::brand() : Ui::Theme::secondaryText();
        Ui::Icons::paint(p, QRectF(14, height() / 2.0 - 9, 18, 18), m_symbol, tint);
    }

private:
    QString m_symbol;
    bool m_active = true;
};

} // namespace

// --- ToggleSwitch ---

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent)
{
    // As a checkable button it flips its own state on a click before clicked() is emitted; the
    // handler in notificationsCard() then sets it from the settings.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const
{
    return QSize(38, 22);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The geometry follows from the size. At 38 by 22 the track is 36 by 20 with radius 10, and
    // the knob is 16 across. Its left edge is at 3 when off and at 37 - 2 - 16 = 19 when on,
    // leaving a margin of 2 inside the track on either side.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor fill = isChecked() ? Ui::Style::brand() : Ui::Theme::secondaryFill();
    // A disabled switch stays readable as on or off: the checked fill is a faded brand colour, the
    // unchecked one a weaker grey.
    if (!isEnabled())
        fill = isChecked() ? Ui::Theme::withAlpha(Ui::Style::brand(), 0.35) : Ui::Theme::quaternaryFill();
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal d = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - d : track.left() + 2;
    const QRectF knob(x, track.top() + 2, d, d);
    Ui::Theme::paintShadow(p, knob, d / 2, 3, QPointF(0, 1), QColor(0, 0, 0, 40));
    p.setBrush(isEnabled() ? QColor(Qt::white) : QColor(250, 250, 252));
    p.drawEllipse(knob);
}

// --- MoreItemRow ---

MoreItemRow::MoreItemRow(const MoreItem &item, QWidget *parent) : Ui::HoverButton(parent), m_item(item)
{
    setObjectName(QStringLiteral("moreItem"));
    // paintEvent() draws from m_item and not from this text, which serves as the button's own
    // label.
    setText(item.title);
    setAccessibleName(item.title);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Uses the same fonts and 1-pixel gap as paintEvent(), so a font change must be made in both. The
// sum is rounded up to avoid clipping, and 16 leaves about 8 above and below: heights of 17.2 and
// 13.1 give 32 + 16 = 48.
QSize MoreItemRow::sizeHint() const
{
    const QFontMetricsF title(Ui::Theme::font(Ui::TextStyle::body));
    const QFontMetricsF path(Ui::Theme::font(Ui::TextStyle::caption2));
    return QSize(320, qCeil(title.height() + 1 + path.height()) + 16);
}

void MoreItemRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r(rect());
    if (isDown() || isHovered()) {
        p.setPen(Qt::NoPen);
        // Pressed takes precedence, since a pressed row is normally hovered as well.
        p.setBrush(isDown() ? Ui::Theme::tertiaryFill() : Ui::Theme::withAlpha(Ui::Style::brand(), 0.04));
        p.drawRoundedRect(r.adjusted(4, 1, -4, -1), 8, 8);
    }
    const bool native = m_item.native.has_value();
    // 1. the symbol, 22 wide
    Ui::Icons::paint(p, QRectF(14, r.center().y() - 9, 18, 18), m_item.icon,
                     native ? Ui::Style::brand() : Ui::Theme::secondaryText());
    // 2. title and path
    const QFont titleFont = Ui::Theme::font(Ui::TextStyle::body);
    const QFont pathFont = Ui::Theme::font(Ui::TextStyle::caption2);
    const QFontMetricsF tf(titleFont);
    const QFontMetricsF pf(pathFont);
    const qreal x = 46;
    // The 44 reserved on the right covers the trailing icon and a gap. At a width of 320 the text
    // gets 230 and ends at 276, while the icon starts at 288. The lower bound of 0 keeps the width
    // from going negative in a very narrow row.
    const qreal textW = std::max<qreal>(0, r.width() - x - 44);
    // Centres title, gap and path as one block, so spare height is split evenly above and below.
    const qreal top = r.center().y() - (tf.height() + 1 + pf.height()) / 2;
    p.setFont(titleFont);
    p.setPen(Ui::Theme::primaryText());
    p.drawText(QRectF(x, top, textW, tf.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tf.elidedText(m_item.title, Qt::ElideRight, textW));
    p.setFont(pathFont);
    p.setPen(Ui::Theme::tertiaryText());
    p.drawText(QRectF(x, top + tf.height() + 1, textW, pf.height()), Qt::AlignLeft | Qt::AlignVCenter,
               pf.elidedText(m_item.path, Qt::ElideRight, textW));
    // 4. the arrow for a section, the browser sign for a web page
    Ui::Icons::paint(p, QRectF(r.right() - 32, r.center().y() - 8, 16, 16),
                     native ? QStringLiteral("arrow.right.circle") : QStringLiteral("safari"),
                     Ui::Theme::tertiaryText());
}

// --- MoreView ---

MoreView::MoreView(Session &session, std::function<void(Section)> onSection, NotifSettings *notif,
                   QWidget *parent)
    : QWidget(parent), m_session(session), m_onSection(std::move(onSection)),
      m_notif(notif ? *notif : NotifSettings::shared()), m_groups(MoreDirectory::build())
{
    // A null `notif` selects the shared settings. Otherwise the passed object is held by reference
    // and must outlive this view. The groups are built once, so their ids stay the same through
    // all rebuilds.
    setObjectName(QStringLiteral("moreView"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    // Header: the title, a space, the search field.
    auto *header = new QWidget(this);
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(20, 16, 20, 10);
    h->setSpacing(10);
    auto *title = new QLabel(QStringLiteral("Ещё"), header);
    title->setObjectName(QStringLiteral("sectionTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(Ui::Theme::systemFont(28, QFont::Bold));
    QPalette tp = title->palette();
    tp.setColor(QPalette::WindowText, Ui::Style::brand());
    title->setPalette(tp);
    h->addWidget(title);
    h->addStretch(1);
    m_search = new QLineEdit(header);
    m_search->setObjectName(QStringLiteral("moreSearch"));
    m_search->setPlaceholderText(QStringLiteral("Поиск раздела…"));
    m_search->setFixedWidth(220);
    m_search->setClearButtonEnabled(false);
    m_search->setFont(Ui::Theme::font(Ui::TextStyle::callout));
    Ui::FieldLook searchLook;
    // Going through rgb() drops the alpha channel, which makes the field's fill opaque even if the
    // surface colour is translucent.
    searchLook.fill = QColor(Ui::Theme::surface().rgb());
    searchLook.border = Ui::Theme::secondaryFill();
    searchLook.focusBorder = Ui::Theme::withAlpha(Ui::Style::brand(), 0.5);
    searchLook.radius = 6;
    searchLook.padding = {8, 4, 8, 4};
    Ui::setFieldLook(m_search, searchLook);
    h->addWidget(m_search);
    v->addWidget(header);
    v->addWidget(makeDivider(this));

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("moreScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setObjectName(QStringLiteral("moreViewport"));
    scroll->viewport()->setAutoFillBackground(false);
    Ui::slimScrollBars(scroll);
    // Created without a parent because setWidget() below hands ownership to the scroll area.
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("moreList"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(20, 6, 20, 24);
    m_listLayout->setSpacing(0);
    scroll->setWidget(m_list);
    // Must follow setWidget(), which turns the background fill on for the widget it receives.
    m_list->setAutoFillBackground(false);
    v->addWidget(scroll, 1);

    connect(m_search, &QLineEdit::textChanged, this, &MoreView::rebuild);
    // Changes made outside this view reach the switches too, through these five signals.
    connect(&m_notif, &NotifSettings::masterChanged, this, &MoreView::syncSwitches);
    connect(&m_notif, &NotifSettings::salesChanged, this, &MoreView::syncSwitches);
    connect(&m_notif, &NotifSettings::leadsChanged, this, &MoreView::syncSwitches);
    connect(&m_notif, &NotifSettings::messengersChanged, this, &MoreView::syncSwitches);
    connect(&m_notif, &NotifSettings::commentsChanged, this, &MoreView::syncSwitches);
    // Fills the list for the first time. It reads the search field and the list layout, so both
    // must exist by now.
    rebuild();
}

QList<MoreGroup> MoreView::filtered() const
{
    return MoreDirectory::filtered(m_groups, m_search->text());
}

void MoreView::rebuild()
{
    // Take the old rows down; the new ones follow the query.
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        // takeAt() gives up only the layout item; the widget still belongs to m_list and needs its
        // own delete. For spacing and stretch items widget() is null, and deleting null does
        // nothing.
        delete item->widget(); // rows never rebuild from their own signals
        delete item;
    }
    // The button it pointed to has just been deleted. It is set again further down, once the new
    // one exists.
    m_signOut = nullptr;

    const QString query = m_search->text();
    // Tests the raw text, so even a single space hides the switches, whatever folding makes of
    // that query.
    if (MoreDirectory::showsNotifications(query)) {
        m_listLayout->addWidget(headerLabel(QStringLiteral("Уведомления"), m_list));
        m_listLayout->addWidget(notificationsCard());
    }
    for (const MoreGroup &g : MoreDirectory::filtered(m_groups, query)) {
        m_listLayout->addWidget(headerLabel(g.label, m_list));
        auto *card = new ListCard(m_list);
        for (const MoreItem &item : g.items) {
            auto *row = new MoreItemRow(item, card);
            // Captures the item by value, because the filtered groups are temporary and gone when
            // the click arrives.
            connect(row, &QAbstractButton::clicked, this, [this, item] { open(item); });
            card->addRow(row);
        }
        m_listLayout->addWidget(card);
    }

    // The last section, without a header: signing out.
    m_listLayout->addSpacing(20);
    // Added whatever the query is, so signing out remains reachable when the search finds nothing.
    auto *card = new ListCard(m_list);
    card->setObjectName(QStringLiteral("moreSignOutCard"));
    auto *out = new Ui::IconButton(QStringLiteral("rectangle.portrait.and.arrow.right"), card);
    out->setObjectName(QStringLiteral("moreSignOut"));
    out->setText(QStringLiteral("Выйти"));
    out->setTint(Ui::Theme::red());
    out->setFont(Ui::Theme::font(Ui::TextStyle::body));
    out->setIconSize(16);
    out->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    out->setMinimumHeight(38);
    out->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(out, &QAbstractButton::clicked, this, [this] { m_session.logout(); });
    card->addRow(out);
    m_signOut = out;
    m_listLayout->addWidget(card);
    // The scroll area stretches the list to at least the viewport's height; this takes up the
    // surplus so that short results stay at the top.
    m_listLayout->addStretch(1);
    // New switches start unchecked and enabled, so they need the current settings before they are
    // shown.
    syncSwitches();
}

QWidget *MoreView::notificationsCard()
{
    auto *card = new ListCard(m_list);
    card->setObjectName(QStringLiteral("moreNotifications"));
    struct Switch {
        const char *key;
        const char16_t *title;
        const char *symbol;
        void (NotifSettings::*set)(bool);
        bool (NotifSettings::*get)() const;
    };
    // Each entry pairs a setter with its getter, so one handler serves all the switches. The key
    // becomes the end of the object name, and syncSwitches() looks switches up by the same keys: a
    // new entry needs a line there and a changed signal connected in the constructor.
    static const Switch switches[] = {
        {"master", u"Все уведомления", "bell.badge", &NotifSettings::setMaster, &NotifSettings::master},
        {"sales", u"Продажи (оплаты)", "creditcard", &NotifSettings::setSales, &NotifSettings::sales},
        {"leads", u"Зацепки (новые заявки)", "person.crop.circle.badge.plus", &NotifSettings::setLeads,
         &NotifSettings::leads},
        {"messengers", u"Сообщения мессенджеров", "bubble.left.and.bubble.right", &NotifSettings::setMessengers,
         &NotifSettings::messengers},
        {"comments", u"Комментарии учениц", "text.bubble", &NotifSettings::setComments, &NotifSettings::comments},
    };
    for (const Switch &s : switches) {
        auto *row = new SwitchRow(QString::fromUtf16(s.title), QString::fromLatin1(s.symbol), card);
        row->setObjectName(QStringLiteral("notifRow.") + QLatin1String(s.key));
        row->toggle->setObjectName(QStringLiteral("notif.") + QLatin1String(s.key));
        auto set = s.set;
        auto get = s.get;
        // Called through a plain pointer: g++ 12's sanitizer instrumentation
        // of a member-pointer call on a reference member reached through the
        // captured `this` checks a temporary it never set (a false report).
        NotifSettings *notif = &m_notif;
        connect(row->toggle, &QAbstractButton::clicked, this, [this, notif, set, get] {
            // Inverts the stored setting, not the button's state, which the click has already
            // flipped. If the setting is off, it is set on, and the sync then shows whatever the
            // settings report.
            const bool on = (notif->*get)();
            (notif->*set)(!on);
            syncSwitches();
        });
        card->addRow(row);
    }
    return card;
}

// Copies settings to switches only. setChecked() does not emit clicked(), so this cannot call the
// click handler and loop.
void MoreView::syncSwitches()
{
    const bool master = m_notif.master();
    const std::pair<const char *, bool> values[] = {
        {"master", master},
        {"sales", m_notif.sales()},
        {"leads", m_notif.leads()},
        {"messengers", m_notif.messengers()},
        {"comments", m_notif.comments()},
    };
    for (const auto &[key, on] : values) {
        ToggleSwitch *toggle = notificationSwitch(QLatin1String(key));
        // Null while a query hides the notification card.
        if (!toggle)
            continue;
        toggle->setChecked(on);
        // The master switch is left enabled; were it dimmed with the others, turning it off could
        // not be undone here. The others keep their own values while the master is off.
        if (qstrcmp(key, "master") != 0) {
            // The row is the switch's parent, as SwitchRow creates it. SwitchRow has no Q_OBJECT,
            // so qobject_cast would not work here.
            if (auto *row = dynamic_cast<SwitchRow *>(toggle->parentWidget()))
                row->setActive(master);
        }
    }
}

ToggleSwitch *MoreView::notificationSwitch(const QString &key) const
{
    // Searches all descendants by name, as the switches sit two levels down, inside a row inside a
    // card.
    return m_list->findChild<ToggleSwitch *>(QStringLiteral("notif.") + key);
}

// Walks the layout from top to bottom, so rows come out in display order. The pointers are valid
// only until the next rebuild().
QList<MoreItemRow *> MoreView::itemRows() const
{
    QList<MoreItemRow *> out;
    for (int i = 0; i < m_listLayout->count(); ++i) {
        QWidget *w = m_listLayout->itemAt(i)->widget();
        // Spacing and stretch items have no widget.
        if (!w)
            continue;
        for (MoreItemRow *row : w->findChildren<MoreItemRow *>())
            out << row;
    }
    return out;
}

QStringList MoreView::sectionHeaders() const
{
    QStringList out;
    for (int i = 0; i < m_listLayout->count(); ++i) {
        // Looks only at widgets placed directly in the list, so the labels inside switch rows are
        // not reported. qobject_cast also accepts the null widget of a spacer.
        if (auto *l = qobject_cast<QLabel *>(m_listLayout->itemAt(i)->widget()))
            out << l->text();
    }
    return out;
}

void MoreView::open(const MoreItem &item)
{
    // The section takes precedence over the path. Without a callback the click does nothing; it
    // does not fall back to the web page.
    if (item.native) {
        if (m_onSection)
            m_onSection(*item.native);
        return;
    }
    openAdminPage(item.path);
}

} // namespace Window
