/*
 * Shows a client's cabinet access: making login links, the history of links, a new password and
 * the ways to pass credentials on. The state shown lives in the store. A rebuild reads it and
 * makes every row again, a press calls back into the store, and the store's change signals bring
 * the next rebuild. Longer store operations are started through Lumera::launch(), and flags such
 * as `sendingLongLink` disable their button and show a spinner meanwhile. Mail and Telegram go out
 * as URLs through the replaceable `openUrl` instead.
 */
#include "clientcard/AccessPanel.h"

#include "api/WriteCheck.h"
#include "base/Clock.h"
#include "base/Config.h"
#include "base/Launch.h"
#include "clientcard/CardWidgets.h"
#include "clientcard/ClientCardLogic.h"
#include "clientcard/ClientCardStore.h"
#include "clientcard/FactsLogic.h"
#include "platform/ExternalUrl.h"
#include "ui/StyledLooks.h"
#include "ui/Buttons.h"
#include "ui/IconRegistry.h"
#include "ui/SmallParts.h"
#include "ui/Spinner.h"
#include "ui/Looks.h"
#include "ui/UnconfirmedLine.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace ClientCard {

namespace {

// The text is captured by value, so a press copies what the row showed when it was built. The
// button has an icon and no caption, which is why `help` serves as both tooltip and accessible
// name.
Ui::IconButton *copyButton(const QString &text, const QString &help, QWidget *parent)
{
    auto *button = new Ui::IconButton(QStringLiteral("doc.on.doc"), parent);
    button->setIconSize(11);
    button->setToolTip(help);
    button->setAccessibleName(help);
    QObject::connect(button, &QAbstractButton::clicked, button, [text] { QApplication::clipboard()->setText(text); });
    return button;
}

// The spinner comes back already running. Nothing here stops it: it stands next to a disabled
// button and goes with its row at the next rebuild.
QWidget *busyMark(QWidget *parent)
{
    auto *spinner = new Ui::Spinner(12, parent);
    spinner->setRunning(true);
    return spinner;
}

// A selectable one-line label for links and passwords. Its text has no say in the width of the
// panel: with the Ignored policy a long URL takes the room the row gives it, down to 40 pixels,
// instead of pushing the layout wider.
QLabel *monoLabel(const QString &text, int px, const QColor &color, QWidget *parent, bool bold = false)
{
    auto *label = new QLabel(text, parent);
    // Without this QLabel guesses the format, and a password or URL that looks like markup would
    // be rendered rather than shown character by character.
    label->setTextFormat(Qt::PlainText);
    QFont mono(QStringLiteral("monospace"));
    // The hint lets Qt choose another fixed-width font where the family name "monospace" is not
    // found.
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(px);
    mono.setBold(bold);
    label->setFont(mono);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(40);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return label;
}

// The header of a foldable section. The arrow is fixed when the button is made: a click only tells
// the store to toggle, and the next rebuild makes a button with the other arrow. `symbol` is not
// drawn here, only kept as the "sectionSymbol" property.
Ui::IconButton *disclosure(const QString &symbol, const QString &title, bool open, QWidget *parent)
{
    auto *button = new Ui::IconButton(open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), parent);
    button->setText(title);
    button->setFont(Ui::Theme::font(Ui::TextStyle::caption));
    button->setIconSize(10);
    button->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setAccessibleName(title);
    button->setProperty("sectionSymbol", symbol);
    return button;
}

// A caption over a framed value with its copy button. The row is made without a parent, so the
// caller has to put it into a layout, which then gives it one.
QWidget *credentialRow(const QString &caption, const QString &value, bool bold)
{
    auto *row = new QWidget;
    auto *stack = new QVBoxLayout(row);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    auto *head = new QLabel(caption, row);
    QFont font = Ui::Theme::systemFont(9);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    head->setFont(font);
    QPalette pal = head->palette();
    pal.setColor(QPalette::WindowText, Ui::Theme::secondaryText());
    head->setPalette(pal);
    stack->addWidget(head);
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    auto *text = monoLabel(value, 12, Ui::Theme::primaryText(), row, bold);
    text->setContentsMargins(6, 3, 6, 3);
    Ui::paintFrame(text, Qt::white, QColor(29, 25, 38, 45), 1, 5);
    line->addWidget(text, 1);
    line->addWidget(copyButton(value, QStringLiteral("Скопировать"), row));
    stack->addLayout(line);
    return row;
}

} // namespace

// The store is held by reference and the button handlers use it unchecked, so it must outlive the
// panel. The signals report only later changes, hence the direct rebuild() at the end, which shows
// what the store already holds.
AccessPanel::AccessPanel(ClientCardStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    // The default way to open a link; another function can be put in its place. The handlers test
    // that it is set before they call it.
    openUrl = [](const QUrl &url) { Platform::openExternal(url); };
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(8);
    connect(&m_store, &ClientCardStore::accessChanged, this, &AccessPanel::rebuild);
    connect(&m_store, &ClientCardStore::accessLinksChanged, this, &AccessPanel::rebuild);
    connect(&m_store, &ClientCardStore::bundleChanged, this, &AccessPanel::rebuild);
    rebuild();
}

void AccessPanel::rebuild()
{
    // The panel's rows are made again: a control of it that has the keyboard
    // (the button just pressed) lets it go first, or Qt would hand it to the
    // next control of the page as the row goes, and the page would scroll
    // there. The same control of the new rows takes it back.
    QString focused;
    // Only a button is remembered, and by its text, because the widget itself does not survive the
    // rebuild. A text field or an icon-only button gives up the keyboard without being recorded.
    if (QWidget *f = QApplication::focusWidget(); f && isAncestorOf(f)) {
        if (auto *button = qobject_cast<QAbstractButton *>(f))
            focused = button->text();
        f->clearFocus();
    }
    rebuildRows();
    if (focused.isEmpty())
        return;
    // The first usable button with the same text gets the keyboard. One that is now disabled, as
    // "Создать ссылку" is while its link is being sent, gets nothing; nor does a title that
    // changed, such as the history count going from (3) to (4).
    for (QAbstractButton *button : findChildren<QAbstractButton *>())
        if (button->text() == focused && button->isEnabled() && !button->isHidden()) {
            button->setFocus(Qt::OtherFocusReason);
            break;
        }
}

// Empties the panel and fills it from top to bottom out of the store's current state. The method
// returns early when there is no saved password, so the credentials block has to stay last: a row
// added after it would be missing for clients without one.
void AccessPanel::rebuildRows()
{
    clearLayout(m_stack);
    // Valid for this pass only. The handlers below run long after the method has returned, so they
    // capture `this` or copies, never `a`.
    const auto &a = m_store.access();
    const auto email = clientEmail(m_store.client(), m_store.bundle());
    const auto phone = clientPhone(m_store.client(), m_store.bundle());

    // 1. The service's 30-day link.
    auto *longLink = new QPushButton(QStringLiteral("Создать ссылку"), this);
    longLink->setIcon(Ui::Icons::icon(QStringLiteral("paperplane.fill"), Qt::white, 14));
    // Disabled during the first load as well as during a send, so a second press cannot start
    // another link while one is on its way.
    longLink->setEnabled(!a.sendingLongLink && !a.loading);
    longLink->setToolTip(QStringLiteral("Создаст ссылку 30 дней / 50 входов и отправит на email + WhatsApp + Telegram"));
    Ui::ButtonLook longLook = Ui::filledLook(QColor(61, 0, 139), Qt::white, 13, {14, 5, 14, 5});
    longLook.disabledFill = QColor(61, 0, 139, 110);
    Ui::setButtonLook(longLink, longLook);
    connect(longLink, &QPushButton::clicked, this, [this] { Lumera::launch(m_store.sendLongCabinetLink(), "cabinet long link"); });
    // The stretches on both sides keep the button centred, together with its spinner when there is
    // one.
    auto *longRow = new QHBoxLayout;
    longRow->addStretch(1);
    if (a.sendingLongLink)
        longRow->addWidget(busyMark(this));
    longRow->addWidget(longLink);
    longRow->addStretch(1);
    m_stack->addLayout(longRow);

    // 2, 3. Result and error lines.
    if (a.cabinetLinkResult) {
        auto *result = textLabel(*a.cabinetLinkResult, Ui::TextStyle::caption, Ui::Theme::secondaryText(), this);
        result->setWordWrap(true);
        m_stack->addWidget(result);
    }
    if (a.error) {
        auto *error = textLabel(QStringLiteral("⚠ ") + *a.error, Ui::TextStyle::caption, Ui::Theme::red(), this);
        error->setWordWrap(true);
        m_stack->addWidget(error);
    }
    // A write whose answer never came and that is being checked: the kit's
    // one-line note, in a place the panel keeps from the start, so nothing
    // under it moves while a check runs and when it ends.
    auto *checkingLine = new Ui::UnconfirmedLine(this);
    if (a.checking > 0) {
        checkingLine->follow(Api::kUnconfirmedText);
        m_stack->addWidget(checkingLine);
    } else {
        auto *kept = new QWidget(this);
        kept->setObjectName(QStringLiteral("checkingPlace"));
        // The empty place takes its height from a real note, which is made just to be measured and
        // is deleted at once. A fixed number here would drift from the note's height when the font
        // changes.
        kept->setFixedHeight(checkingLine->sizeHint().height());
        delete checkingLine;
        m_stack->addWidget(kept);
    }
    // One of unknown outcome says what to look at.
    if (a.unknownOutcome) {
        auto *line = stubText(*a.unknownOutcome, this);
        line->setWordWrap(true);
        m_stack->addWidget(line);
    }

    // 4, 5. The custom link.
    auto *advanced = disclosure(QStringLiteral("slider.horizontal.3"), QStringLiteral("Дополнительно (срок / использования)"),
                                a.advancedOpen, this);
    connect(advanced, &QAbstractButton::clicked, this, [this] { m_store.toggleAccessAdvanced(); });
    m_stack->addWidget(advanced);
    // The fields exist only while the section is open. Folding it loses nothing typed, because
    // each edit is passed to the store and new fields are filled from `customHours` and
    // `customMaxUses`.
    if (a.advancedOpen) {
        auto *section = new QWidget(this);
        section->setObjectName(QStringLiteral("advanced"));
        // A quiet rule at the left sets the section off (no style sheet, so
        // its buttons and fields keep the kit's looks).
        auto *ruled = new QHBoxLayout(section);
        ruled->setContentsMargins(0, 0, 0, 0);
        ruled->setSpacing(10);
        auto *rule = new QWidget(section);
        rule->setFixedWidth(2);
        Ui::paintFill(rule, QColor(29, 25, 38, 45));
        ruled->addWidget(rule);
        auto *box = new QVBoxLayout;
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(6);
        ruled->addLayout(box, 1);
        auto *fields = new QHBoxLayout;
        fields->setSpacing(8);
        fields->addWidget(textLabel(QStringLiteral("Срок, часов"), Ui::TextStyle::caption, Ui::Theme::secondaryText(), section));
        auto *hours = new QLineEdit(a.customHours, section);
        // Only a hint: an emptied field passes an empty text to the store, not "720". The figure
        // equals the 30 days (30 × 24 hours) named in the tooltip of the long link, as 50 equals
        // its number of entries.
        hours->setPlaceholderText(QStringLiteral("720"));
        Ui::setFieldLook(hours, Ui::fieldLook());
        hours->setFixedWidth(64);
        hours->setAccessibleName(QStringLiteral("Срок, часов"));
        // Connected after the field got its text in the constructor, so filling it during a
        // rebuild is not reported to the store as an edit.
        connect(hours, &QLineEdit::textChanged, this, [this](const QString &t) { m_store.setCustomHours(t); });
        fields->addWidget(hours);
        fields->addWidget(textLabel(QStringLiteral("Входов"), Ui::TextStyle::caption, Ui::Theme::secondaryText(), section));
        auto *uses = new QLineEdit(a.customMaxUses, section);
        uses->setPlaceholderText(QStringLiteral("50"));
        Ui::setFieldLook(uses, Ui::fieldLook());
        uses->setFixedWidth(52);
        uses->setAccessibleName(QStringLiteral("Входов"));
        connect(uses, &QLineEdit::textChanged, this, [this](const QString &t) { m_store.setCustomMaxUses(t); });
        fields->addWidget(uses);
        fields->addStretch(1);
        box->addLayout(fields);
        auto *sendEmail = new QCheckBox(QStringLiteral("Отправить на email"), section);
        sendEmail->setFont(Ui::Theme::font(Ui::TextStyle::caption));
        sendEmail->setChecked(a.customSendEmail);
        Ui::setCheckLook(sendEmail);
        // The same order matters here: setChecked() above would emit toggled() and write the value
        // back to the store if this were connected first.
        connect(sendEmail, &QCheckBox::toggled, this, [this](bool on) { m_store.setCustomSendEmail(on); });
        box->addWidget(sendEmail);
        auto *create = new QPushButton(QStringLiteral("Создать ссылку с этими параметрами"), section);
        create->setFont(Ui::Theme::font(Ui::TextStyle::caption));
        Ui::setButtonRole(create, Ui::ButtonRole::bordered);
        create->setEnabled(!a.creatingCustomLink);
        connect(create, &QPushButton::clicked, this, [this] { Lumera::launch(m_store.createCustomLink(), "cabinet custom link"); });
        auto *createRow = new QHBoxLayout;
        if (a.creatingCustomLink)
            createRow->addWidget(busyMark(section));
        createRow->addWidget(create);
        createRow->addStretch(1);
        box->addLayout(createRow);
        // The last custom link stands inside the section, so folding the section hides it too.
        if (a.customLinkUrl) {
            auto *urlRow = new QHBoxLayout;
            urlRow->setSpacing(6);
            urlRow->addWidget(monoLabel(*a.customLinkUrl, 10, Ui::Theme::primaryText(), section), 1);
            urlRow->addWidget(copyButton(*a.customLinkUrl, QStringLiteral("Копировать"), section));
            box->addLayout(urlRow);
        }
        m_stack->addWidget(section);
    }

    // 6, 7. The link history. Links that did not load are not "0".
    const QString linkCount = m_store.accessLinks().isEmpty() && m_store.failed(ClientCardStore::Part::accessLinks)
        ? QStringLiteral("—")
        : QString::number(m_store.accessLinks().size());
    // The count covers working and expired links together. The dash needs both an empty list and a
    // failed load: when a reload fails with three links still held, the title says (3).
    auto *historyButton = disclosure(QStringLiteral("clock.arrow.circlepath"),
                                     QStringLiteral("История ссылок (") + linkCount + QLatin1Char(')'),
                                     a.historyOpen, this);
    connect(historyButton, &QAbstractButton::clicked, this, [this] { m_store.toggleAccessHistory(); });
    m_stack->addWidget(historyButton);
    if (a.historyOpen)
        m_stack->addWidget(history());

    // 8, 9. The password.
    m_stack->addWidget(divider(this));
    // The version is shown from 1 on: version 3 adds "P3" to the caption, version 0 adds nothing.
    auto *password = new QPushButton(QStringLiteral("Создать новый пароль")
                                         + (a.passwordVersion >= 1 ? QStringLiteral("  P") + QString::number(a.passwordVersion) : QString()),
                                     this);
    password->setIcon(Ui::Icons::icon(QStringLiteral("key.fill"), Ui::Theme::primaryText(), 14));
    Ui::setButtonRole(password, Ui::ButtonRole::bordered);
    // One password at a time: a second press during the save would generate another while the
    // first is still being stored.
    password->setEnabled(!a.passwordSaving);
    password->setToolTip(QStringLiteral("Сгенерирует и сохранит новый пароль клиента"));
    connect(password, &QPushButton::clicked, this, [this] { Lumera::launch(m_store.generateAndSavePassword(), "client password"); });
    auto *passwordRow = new QHBoxLayout;
    passwordRow->addStretch(1);
    if (a.passwordSaving)
        passwordRow->addWidget(busyMark(this));
    passwordRow->addWidget(password);
    passwordRow->addStretch(1);
    m_stack->addLayout(passwordRow);

    // 10. The credentials.
    if (a.savedPassword.isEmpty())
        return;
    // Reached only with a saved password. The mail and Telegram handlers each keep a copy of this
    // set, so they pass on the same values as the rows above them, even if the store has moved on.
    const Credentials credentials{ClientCardStore::cabinetLoginURL(), email, a.savedPassword, a.passwordVersion};
    auto *block = new QWidget(this);
    block->setObjectName(QStringLiteral("credentials"));
    Ui::paintFill(block, QColor(29, 25, 38, 27), 8);
    auto *box = new QVBoxLayout(block);
    box->setContentsMargins(8, 8, 8, 8);
    box->setSpacing(6);
    box->addWidget(credentialRow(QStringLiteral("ССЫЛКА ДЛЯ ВХОДА"), credentials.loginUrl, false));
    if (email)
        box->addWidget(credentialRow(QStringLiteral("EMAIL"), *email, false));
    box->addWidget(credentialRow(QStringLiteral("ПАРОЛЬ"), a.savedPassword, true));
    auto *copyAll = new QPushButton(QStringLiteral("Скопировать всё для пересылки"), block);
    copyAll->setIcon(Ui::Icons::icon(QStringLiteral("doc.on.doc"), Ui::Theme::primaryText(), 12));
    copyAll->setFont(Ui::Theme::font(Ui::TextStyle::caption));
    Ui::setButtonRole(copyAll, Ui::ButtonRole::bordered);
    // The message is composed now, at build time, and the press only puts it on the clipboard.
    connect(copyAll, &QPushButton::clicked, this, [text = credentialsText(credentials)] { QApplication::clipboard()->setText(text); });
    box->addWidget(copyAll);
    auto *sendRow = new QHBoxLayout;
    sendRow->setSpacing(6);
    // Both values are optional and may also be present but empty; either case counts as having no
    // address to send to.
    const bool hasPhone = phone && !phone->isEmpty();
    const bool hasEmail = email && !email->isEmpty();
    auto *wa = new QPushButton(QStringLiteral("WA"), block);
    wa->setIcon(Ui::Icons::icon(QStringLiteral("bubble.left"), Ui::Theme::primaryText(), 12));
    // Credentials whose WhatsApp message may already be with the client go
    // again only on a press made with that said (see sendCredentialsWhatsApp).
    const bool mayHaveGone = a.whatsAppUnconfirmed == a.savedPassword;
    // A possible earlier delivery changes the tooltip but does not disable the button. The mark is
    // compared with the password itself, so after a new password is generated the warning no
    // longer applies.
    wa->setEnabled(!a.sendingCredentials && hasPhone);
    wa->setToolTip(!hasPhone ? QStringLiteral("Нет телефона")
                   : mayHaveGone ? QStringLiteral("Отправка не подтверждена — сообщение могло уже дойти. "
                                                  "Нажмите, чтобы отправить ещё раз")
                             : QStringLiteral("Отправить в WhatsApp"));
    // This message is sent by the store, so it has a busy flag and an outcome to track. The two
    // buttons after it only open a prepared URL, and the panel does not learn whether anything was
    // sent.
    connect(wa, &QPushButton::clicked, this, [this] { Lumera::launch(m_store.sendCredentialsWhatsApp(), "credentials by WhatsApp"); });
    auto *mail = new QPushButton(QStringLiteral("Email"), block);
    mail->setIcon(Ui::Icons::icon(QStringLiteral("envelope"), Ui::Theme::primaryText(), 12));
    mail->setEnabled(hasEmail);
    mail->setToolTip(hasEmail ? QStringLiteral("Отправить на email") : QStringLiteral("Нет email"));
    connect(mail, &QPushButton::clicked, this, [this, credentials] {
        if (credentials.email && !credentials.email->isEmpty()) {
            const QUrl url = credentialsMailto(*credentials.email, credentials);
            // An address that gives no valid URL, or an unset opener, makes the press do nothing.
            if (url.isValid() && openUrl)
                openUrl(url);
        }
    });
    // Never disabled: the share URL is built from the credentials alone and needs neither phone
    // nor e-mail. Its base address is read from the configuration at the press.
    auto *tg = new QPushButton(QStringLiteral("TG"), block);
    tg->setIcon(Ui::Icons::icon(QStringLiteral("paperplane"), Ui::Theme::primaryText(), 12));
    tg->setToolTip(QStringLiteral("Открыть Telegram для отправки клиенту с вашего аккаунта"));
    connect(tg, &QPushButton::clicked, this, [this, credentials] {
        const QUrl url = telegramShareUrl(Lumera::Config::instance().telegramShareURL, credentials);
        if (url.isValid() && openUrl)
            openUrl(url);
    });
    // What the three buttons have in common; the equal stretch shares the width of the row among
    // them.
    for (QPushButton *b : {wa, mail, tg}) {
        b->setFont(Ui::Theme::font(Ui::TextStyle::caption));
        Ui::setButtonRole(b, Ui::ButtonRole::bordered);
        b->setAccessibleName(b->text());
        sendRow->addWidget(b, 1);
    }
    box->addLayout(sendRow);
    m_stack->addWidget(block);
}

// Two chips choose between working and other links, and below them stands exactly one of four
// things: a spinner, a failure note with a retry, an empty note or the list. The order of the
// checks matters: loading comes before failure so that a retry shows the spinner, and failure
// before emptiness so that links which did not load are not reported as absent.
QWidget *AccessPanel::history()
{
    const auto &a = m_store.access();
    QList<Api::AccessLink> working;
    QList<Api::AccessLink> others;
    // Splits by `isActive` alone and keeps the store's order in both lists; whatever is not active
    // is counted under "Истекли".
    for (const auto &link : m_store.accessLinks())
        (link.isActive ? working : others).append(link);

    auto *box = new QWidget(this);
    auto *stack = new QVBoxLayout(box);
    stack->setContentsMargins(10, 0, 0, 0);
    stack->setSpacing(6);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    // The lambda itself may capture by reference because it is used only within this method. The
    // click handler inside it runs later and so takes `active` by value.
    auto chip = [&](const QString &title, bool selected, bool active) {
        auto *c = new Ui::CapsuleChip(title, box);
        c->setCheckable(true);
        c->setChecked(selected);
        c->setAccent(accentColor());
        c->setFont(Ui::Theme::font(Ui::TextStyle::caption2));
        connect(c, &QAbstractButton::clicked, this, [this, active] { m_store.setAccessHistoryActive(active); });
        chips->addWidget(c);
    };
    chip(QStringLiteral("Работают (") + QString::number(working.size()) + QLatin1Char(')'), a.historyActive, true);
    chip(QStringLiteral("Истекли (") + QString::number(others.size()) + QLatin1Char(')'), !a.historyActive, false);
    chips->addStretch(1);
    stack->addLayout(chips);

    const auto &shown = a.historyActive ? working : others;
    // The spinner appears only when there is nothing to show; during a reload the links already
    // held stay on screen.
    if (a.loading && m_store.accessLinks().isEmpty()) {
        stack->addWidget(busyMark(box), 0, Qt::AlignHCenter);
        return box;
    }
    if (m_store.accessLinks().isEmpty() && m_store.failed(ClientCardStore::Part::accessLinks)) {
        // The retry is kept by the note, so it holds a guarded pointer: a press after the store is
        // gone does nothing.
        QPointer<ClientCardStore> target(&m_store);
        stack->addWidget(Ui::failedText([target] {
            if (target)
                Lumera::launch(target->loadAccessLinks(), "access links reload");
        }, box));
        return box;
    }
    // Concerns the chosen chip only: with no working links and four expired ones, the note stands
    // under the first chip and the list under the second.
    if (shown.isEmpty()) {
        stack->addWidget(stubText(a.historyActive ? QStringLiteral("Нет работающих ссылок") : QStringLiteral("Нет истёкших ссылок"), box),
                         0, Qt::AlignHCenter);
        return box;
    }
    auto *scroll = new QScrollArea(box);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // No sideways scrolling is needed, since the URL labels accept whatever width the row has.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(5);
    // Taken once, so that all rows are judged against the same moment.
    const QDateTime now = Lumera::now();
    for (const auto &link : shown) {
        const LinkStatus status = linkStatus(link, now);
        auto *row = new QWidget(list);
        row->setObjectName(QStringLiteral("linkRow"));
        if (link.isActive)
            Ui::paintFrame(row, QColor(34, 165, 91, 13), QColor(34, 165, 91, 77), 1, 6);
        else
            Ui::paintFrame(row, QColor(), QColor(40, 20, 80, 11), 1, 6);
        auto *col = new QVBoxLayout(row);
        col->setContentsMargins(6, 6, 6, 6);
        col->setSpacing(2);
        auto *top = new QHBoxLayout;
        top->setSpacing(6);
        const QColor tone = toneColor(status.tone);
        auto *badge = textLabel(status.badge, Ui::TextStyle::caption2, tone, row, QFont::DemiBold);
        badge->setContentsMargins(6, 1, 6, 1);
        // The badge background is the colour of its text at alpha 36 of 255, about 14 percent.
        Ui::paintFill(badge, QColor(tone.red(), tone.green(), tone.blue(), 36), 7);
        top->addWidget(badge);
        top->addWidget(textLabel(status.uses, Ui::TextStyle::caption2, Ui::Theme::secondaryText(), row));
        top->addStretch(1);
        top->addWidget(copyButton(link.accessUrl, QStringLiteral("Копировать"), row));
        // Only a link that still works can be revoked; the others keep just the copy button.
        if (link.isActive) {
            auto *revoke = new Ui::IconButton(QStringLiteral("trash"), row);
            revoke->setTint(Ui::Theme::red());
            revoke->setIconSize(11);
            revoke->setToolTip(QStringLiteral("Отозвать"));
            revoke->setAccessibleName(QStringLiteral("Отозвать"));
            // The link is captured by value: `link` refers to an element of a local list that is
            // gone when this method returns.
            connect(revoke, &QAbstractButton::clicked, this, [this, link] { Lumera::launch(m_store.revokeLink(link), "revoke access link"); });
            top->addWidget(revoke);
        }
        col->addLayout(top);
        col->addWidget(monoLabel(link.accessUrl, 10, Ui::Theme::secondaryText(), row));
        if (status.expiryLine)
            col->addWidget(textLabel(QStringLiteral("◷ ") + *status.expiryLine, Ui::TextStyle::caption2, Ui::Theme::tertiaryText(), row));
        rows->addWidget(row);
    }
    // Takes up the spare height, so a few rows stay together at the top instead of spreading out.
    rows->addStretch(1);
    // The list was made without a parent, and the scroll area becomes its owner here.
    scroll->setWidget(list);
    scroll->setMaximumHeight(260);
    // Must follow the filling of the list, whose size hint counts the rows. A hint of 150 gives a
    // minimum of 150; one of 500 is held at 260, equal to the maximum, and the rest scrolls.
    scroll->setMinimumHeight(std::min(260, list->sizeHint().height()));
    stack->addWidget(scroll);
    return box;
}

} // namespace ClientCard
