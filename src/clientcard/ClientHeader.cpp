/*
 * Builds the band on top of the client card and keeps it in step with the store. The constructor
 * creates the widgets once and leaves those that depend on loaded data blank; sync() then fills
 * them, at the end of construction and again whenever the store announces a change of record,
 * error or loading state. Data flows one way: a press launches a store operation and alters
 * nothing here, and the new look arrives through sync(). The header holds the store by reference,
 * so the store has to exist before it and stay alive while it is used.
 */
#include "clientcard/ClientHeader.h"

#include "base/Launch.h"
#include "base/Money.h"
#include "base/PhoneCountry.h"
#include "clientcard/CardWidgets.h"
#include "clientcard/ClientCardLogic.h"
#include "clientcard/ClientCardStore.h"
#include "ui/Looks.h"
#include "ui/Buttons.h"
#include "ui/FlagView.h"
#include "ui/UnconfirmedLine.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace ClientCard {

namespace {

// The button shows only a symbol, so the help text doubles as its accessible name; without it a
// screen reader would have no words for the button.
Ui::IconButton *roundButton(const QString &symbol, const QString &help, QWidget *parent)
{
    auto *button = new Ui::IconButton(symbol, parent);
    button->setToolTip(help);
    button->setAccessibleName(help);
    button->setIconSize(15);
    button->setFixedSize(28, 28);
    return button;
}

} // namespace

// The rows are laid out once and never rebuilt; sync() only changes texts, icons and visibility.
// `onBack` may be empty, in which case the back button does nothing.
ClientHeader::ClientHeader(ClientCardStore &store, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent), m_store(store)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Ui::Theme::windowBackground());
    setPalette(pal);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 14, 20, 14);
    stack->setSpacing(10);

    // First row: back, refresh, title, failure text.
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    auto *back = roundButton(QStringLiteral("arrow.left"), QStringLiteral("Назад"), this);
    back->setObjectName(QStringLiteral("backButton")); // the names every overlay page's back and title carry
    // The lambda keeps its own copy of `onBack`, so the caller's function object need not outlive
    // this constructor.
    connect(back, &QAbstractButton::clicked, this, [onBack] {
        if (onBack)
            onBack();
    });
    m_refresh = roundButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Обновить"), this);
    connect(m_refresh, &QAbstractButton::clicked, this, [this] {
        // Checked at the press as well as through the disabled state set in sync(), so no second
        // load is launched from here while one runs.
        if (!m_store.isLoading())
            Lumera::launch(m_store.load(), "client card reload");
    });
    first->addWidget(back);
    first->addWidget(m_refresh);
    first->addWidget(textLabel(QStringLiteral("Клиент"), Ui::TextStyle::title2, Ui::Theme::primaryText(), this, QFont::Bold));
    first->addStretch(1);
    m_error = textLabel(QString(), Ui::TextStyle::caption, Ui::Theme::orange(), this);
    first->addWidget(m_error);
    // Sits beside the error label and takes its place for some texts; sync() decides which of the
    // two shows.
    m_unconfirmed = new Ui::UnconfirmedLine(this);
    first->addWidget(m_unconfirmed);
    stack->addLayout(first);

    // Second row: the name block.
    auto *nameBlock = new QVBoxLayout;
    nameBlock->setSpacing(2);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(10);
    m_name = new Ui::ElidedLabel(QString(), this);
    m_name->setObjectName(QStringLiteral("overlayTitle"));
    m_name->setFont(Ui::Theme::systemFont(26, QFont::Bold));
    m_name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Name and inline nick share a baseline so that they read as one line; the flag and the icons
    // have no text baseline to match.
    nameLine->addWidget(m_name, 0, Qt::AlignBaseline);
    m_nickInline = new QLabel(this);
    m_nickInline->setTextFormat(Qt::PlainText);
    QFont nickFont = Ui::Theme::systemFont(26);
    nickFont.setItalic(true);
    m_nickInline->setFont(nickFont);
    // Kept in a local because the short id in the fourth row uses the same palette.
    QPalette secondary = m_nickInline->palette();
    secondary.setColor(QPalette::WindowText, Ui::Theme::secondaryText());
    m_nickInline->setPalette(secondary);
    nameLine->addWidget(m_nickInline, 0, Qt::AlignBaseline);
    // Starts with no country code and hidden; sync() shows it once a country is found for the
    // phone.
    m_flag = new Ui::FlagView(QString(), 14, this);
    m_flag->setObjectName(QStringLiteral("phoneFlag"));
    m_flag->hide();
    nameLine->addWidget(m_flag, 0, Qt::AlignVCenter);
    m_deferred = new Ui::IconButton(QStringLiteral("bookmark"), this);
    m_deferred->setIconSize(16);
    // The result of the launched task is not looked at here: the bookmark is redrawn from the
    // store's record, so it never shows a state the store does not hold.
    connect(m_deferred, &QAbstractButton::clicked, this,
            [this] { Lumera::launch(m_store.toggleDeferred(), "client card deferred mark"); });
    m_favorite = new Ui::IconButton(QStringLiteral("heart"), this);
    m_favorite->setIconSize(16);
    connect(m_favorite, &QAbstractButton::clicked, this,
            [this] { Lumera::launch(m_store.toggleFavorite(), "client card favourite mark"); });
    nameLine->addWidget(m_deferred);
    nameLine->addWidget(m_favorite);
    nameLine->addStretch(1);
    nameBlock->addLayout(nameLine);
    m_nickBelow = textLabel(QString(), Ui::TextStyle::caption, Ui::Theme::secondaryText(), this);
    QFont belowFont = m_nickBelow->font();
    belowFont.setItalic(true);
    m_nickBelow->setFont(belowFont);
    nameBlock->addWidget(m_nickBelow);
    stack->addLayout(nameBlock);

    // Third row: status and lifetime values.
    auto *third = new QHBoxLayout;
    third->setSpacing(10);
    m_status = textLabel(QString(), Ui::TextStyle::caption, brandColor(), this, QFont::DemiBold);
    m_status->setContentsMargins(12, 4, 12, 4);
    // The last number of the colour is its alpha: 128 of 255 draws the frame at about half
    // strength.
    Ui::paintFrame(m_status, QColor(), QColor(61, 37, 137, 128), 1, 10);
    third->addWidget(m_status);
    third->addWidget(textLabel(QStringLiteral("LTV:"), Ui::TextStyle::callout, Ui::Theme::secondaryText(), this));
    m_ltv = textLabel(QString(), Ui::TextStyle::callout, brandColor(), this, QFont::Bold);
    third->addWidget(m_ltv);
    m_ltv2 = textLabel(QString(), Ui::TextStyle::caption, Ui::Theme::secondaryText(), this);
    third->addWidget(m_ltv2);
    third->addStretch(1);
    stack->addLayout(third);

    // Fourth row: created, updated, short id.
    auto *fourth = new QHBoxLayout;
    fourth->setSpacing(14);
    m_created = textLabel(QString(), Ui::TextStyle::caption, Ui::Theme::secondaryText(), this);
    fourth->addWidget(m_created);
    fourth->addWidget(textLabel(QStringLiteral("Обновлён: —"), Ui::TextStyle::caption, Ui::Theme::secondaryText(), this));
    // The function needs its namespace in front because the local label of the same name already
    // hides it here. The text is set once and left out of sync(), since a store keeps one client
    // for its whole life.
    auto *shortId = new QLabel(QStringLiteral("C–") + ClientCard::shortId(m_store.client().id), this);
    shortId->setTextFormat(Qt::PlainText);
    QFont mono(QStringLiteral("monospace"));
    // Lets Qt pick another fixed-width font where no family called "monospace" is installed.
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);
    shortId->setFont(mono);
    shortId->setPalette(secondary);
    shortId->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fourth->addWidget(shortId);
    fourth->addStretch(1);
    stack->addLayout(fourth);

    // All three signals lead to the same full refresh, so their order does not matter and no
    // partial update can be missed.
    connect(&m_store, &ClientCardStore::bundleChanged, this, &ClientHeader::sync);
    connect(&m_store, &ClientCardStore::errorChanged, this, &ClientHeader::sync);
    connect(&m_store, &ClientCardStore::loadingChanged, this, &ClientHeader::sync);
    sync();
}

// Rewrites every changing widget from the store's present state, so it can run any number of
// times. The record may still be absent, before the first load for instance, and each use of it
// below allows for that.
void ClientHeader::sync()
{
    const auto &client = m_store.client();
    const auto &bundle = m_store.bundle();

    m_refresh->setEnabled(!m_store.isLoading());
    const auto &error = m_store.error();
    // The error goes to the unconfirmed line first; when that line takes it, the ordinary label is
    // hidden and emptied, so one message is never shown twice.
    const bool checking = m_unconfirmed->follow(error);
    m_error->setVisible(error.has_value() && !checking);
    m_error->setText(checking ? QString() : QStringLiteral("⚠ ") + error.value_or(QString()));

    m_name->setFullText(displayName(client, bundle));
    const QString last = lastName(client, bundle);
    const auto nickname = nick(client, bundle);
    // The nick has two places and uses at most one. With no last name and the nick "Kit" it stands
    // beside the name; with the last name "Orlova" it moves to the small line below; with no nick
    // both labels are hidden.
    m_nickInline->setVisible(last.isEmpty() && nickname.has_value());
    m_nickInline->setText(nickname.value_or(QString()));
    m_nickBelow->setVisible(!last.isEmpty() && nickname.has_value());
    m_nickBelow->setText(nickname.value_or(QString()));
    const std::optional<QString> country = Lumera::phoneCountryCode(clientPhone(client, bundle));
    m_flag->setCode(country.value_or(QString()));
    m_flag->setVisible(country.has_value());

    const bool deferred = isDeferred(bundle);
    m_deferred->setSymbol(deferred ? QStringLiteral("bookmark.fill") : QStringLiteral("bookmark"));
    m_deferred->setTint(deferred ? Ui::Theme::orange() : Ui::Theme::secondaryText());
    // The tooltip names what a press will do, not the present state, so it flips together with the
    // icon. The accessible name is copied from it and must be set afterwards.
    m_deferred->setToolTip(deferred ? QStringLiteral("Убрать из «Отложенных»")
                                    : QStringLiteral("В «Отложенные» — вернуться позже"));
    m_deferred->setAccessibleName(m_deferred->toolTip());
    // Judged from the client given at construction together with the record, while the deferred
    // mark above is read from the record alone.
    const bool favorite = isFavorite(client, bundle);
    m_favorite->setSymbol(favorite ? QStringLiteral("heart.fill") : QStringLiteral("heart"));
    m_favorite->setTint(favorite ? QColor::fromRgb(236, 72, 153) : Ui::Theme::secondaryText());
    m_favorite->setToolTip(favorite ? QStringLiteral("Убрать из «Избранного»") : QStringLiteral("В «Избранное»"));
    m_favorite->setAccessibleName(m_favorite->toolTip());

    m_status->setText(statusLabel(bundle));
    m_ltv->setText(Lumera::rub(lifetimeValue(client, bundle)));
    // The record is tested before it is read, and a value of zero hides the label instead of
    // showing an empty sum.
    const bool hasLtv2 = bundle && bundle->ltv2 > 0;
    m_ltv2->setVisible(hasLtv2);
    m_ltv2->setText(hasLtv2 ? QStringLiteral("LTV2: ") + Lumera::rub(bundle->ltv2) : QString());

    // The date is taken after conversion to local time, so the day can differ from the stored one:
    // 31 May 22:30 UTC appears as 01.06 on a machine at UTC+3. A dash stands in while the record
    // or its date is missing.
    const QString created = (bundle && bundle->createdAt)
        ? QLocale(QLocale::Russian, QLocale::Russia).toString(bundle->createdAt->toLocalTime().date(), QStringLiteral("dd.MM.yyyy"))
        : QStringLiteral("—");
    m_created->setText(QStringLiteral("Создан: ") + created);
}

} // namespace ClientCard
