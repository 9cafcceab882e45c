/*
 * Fills the fact cards of the client page with widgets: contacts, learning, deals, leads,
 * payments, bonus and tasks. Each fill function reads the store and appends to the given layout;
 * it neither clears the layout nor listens for changes, so the caller has to empty it and call
 * again when the store changes. Clicks go back to the store, to the openDeal callback or to the
 * clipboard. The lists share one pattern: an empty one shows a reload line if its part failed and
 * a stub otherwise, and a long one is cut to its first entries, except for expanded enrolments.
 */
#include "clientcard/FactCards.h"

#include "base/Launch.h"

#include "base/Money.h"
#include "clientcard/CardWidgets.h"
#include "clientcard/ClientCardLogic.h"
#include "clientcard/ClientCardStore.h"
#include "clientcard/FactsLogic.h"
#include "ui/Buttons.h"
#include "ui/IconRegistry.h"
#include "ui/SmallParts.h"
#include "ui/Looks.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace ClientCard {

namespace {

// A rounded panel in a quiet fill, optionally clickable.
class Tile : public QWidget {
public:
    Tile(QColor fill, qreal radius, QWidget *parent = nullptr) : QWidget(parent), m_fill(fill), m_radius(radius) {}
    // Left empty, the tile is a plain panel; mouseReleaseEvent checks it before the call.
    std::function<void()> clicked;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        p.fillPath(path, m_fill);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (clicked && isEnabled() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            clicked();
    }

private:
    QColor m_fill;
    qreal m_radius;
};

QLabel *capsule(const QString &text, const QColor &color, QWidget *parent)
{
    auto *label = textLabel(text, Ui::TextStyle::caption2, color, parent, QFont::DemiBold);
    label->setContentsMargins(7, 2, 7, 2);
    // The fill is the text colour at alpha 36 of 255, about 14 percent, so one colour sets the
    // whole look.
    Ui::paintFill(label, QColor(color.red(), color.green(), color.blue(), 36), 8);
    return label;
}

QLabel *symbol(const QString &name, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Without a parent there is no screen to ask, so the pixmap is drawn at a ratio of 1.
    label->setPixmap(Ui::Icons::pixmap(name, color, size, parent ? parent->devicePixelRatioF() : 1.0));
    return label;
}

QString dayMonth(const QDateTime &at)
{
    // Local time is taken before the day is printed: 22:30 UTC on 4 May shows as 5 May in a zone
    // three hours ahead.
    return QLocale(QLocale::Russian, QLocale::Russia).toString(at.toLocalTime(), QStringLiteral("d MMM"));
}

QColor quaternaryAt(double opacity)
{
    const QColor q = Ui::Theme::quaternaryText();
    // The theme colour has its own alpha, and the opacity scales it instead of replacing it. With
    // 0.35 the result is 0.42 of that alpha, with 0.4 it is 0.48.
    return Ui::Theme::withAlpha(q, q.alphaF() * opacity * 1.2);
}

// Shows a value with a copy button beside it. The row is made without a parent and belongs to the
// widget of the layout it is added to.
QWidget *copyRow(const QString &icon, const QString &text)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(symbol(icon, Ui::Theme::secondaryText(), 12, row));
    auto *value = textLabel(text, Ui::TextStyle::callout, Ui::Theme::primaryText(), row);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->addWidget(value);
    line->addStretch(1);
    auto *copy = new Ui::IconButton(QStringLiteral("doc.on.doc"), row);
    copy->setIconSize(12);
    copy->setToolTip(QStringLiteral("Скопировать"));
    copy->setAccessibleName(QStringLiteral("Скопировать"));
    // The text is captured by value, since the reference passed in ends with this call while the
    // button lives on.
    QObject::connect(copy, &QAbstractButton::clicked, row, [text] { QApplication::clipboard()->setText(text); });
    line->addWidget(copy);
    return row;
}

// An empty icon name leaves out the icon column, and tint is then unused. The fixed label width of
// 70 starts the values at one position in rows of the same kind.
QWidget *labelledRow(const QString &icon, const QColor &tint, const QString &label, const QString &value,
                     const QColor &valueColor)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    if (!icon.isEmpty()) {
        auto *s = symbol(icon, tint, 12, row);
        s->setFixedWidth(16);
        line->addWidget(s);
    }
    auto *name = textLabel(label, Ui::TextStyle::caption, Ui::Theme::tertiaryText(), row);
    name->setFixedWidth(70);
    line->addWidget(name);
    auto *text = textLabel(value, Ui::TextStyle::caption, valueColor, row, QFont::Medium);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->addWidget(text);
    line->addStretch(1);
    return row;
}

} // namespace

// Adds the email, the phones and a toggle; the social networks and channels follow only when the
// store says the section is open.
void fillContacts(QVBoxLayout *content, ClientCardStore &store)
{
    const auto &client = store.client();
    const auto &bundle = store.bundle();
    const auto email = clientEmail(client, bundle);
    if (email)
        content->addWidget(copyRow(QStringLiteral("envelope"), *email));
    const QStringList phones = phoneList(client, bundle);
    for (const QString &phone : phones)
        content->addWidget(copyRow(QStringLiteral("phone"), phone));

    const bool open = store.socialExpanded();
    // Symbol and text are fixed when the button is made. A click only changes the store, and the
    // new look comes when the contacts are filled again.
    auto *toggle = new Ui::IconButton(open ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
    toggle->setText(open ? QStringLiteral("Свернуть") : QStringLiteral("Соцсети и каналы связи"));
    toggle->setFont(Ui::Theme::font(Ui::TextStyle::caption));
    toggle->setIconSize(11);
    toggle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    toggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    toggle->setAccessibleName(toggle->text());
    // The store is captured by reference and the connection ends with the button, so the store
    // must outlive the button.
    QObject::connect(toggle, &QAbstractButton::clicked, toggle, [&store] { store.toggleSocial(); });
    content->addWidget(toggle);
    if (!open)
        return;
    for (const SocialRow &row : socialRows(bundle))
        content->addWidget(labelledRow(QString(), QColor(), row.label, row.value, brandColor()));
    auto *header = textLabel(QStringLiteral("Каналы связи"), Ui::TextStyle::caption, Ui::Theme::primaryText(), nullptr, QFont::DemiBold);
    header->setContentsMargins(0, 4, 0, 0);
    content->addWidget(header);
    // A single number here, unlike the phone list above; it fills both the phone row and the
    // WhatsApp row.
    const auto phone = clientPhone(client, bundle);
    if (phone) {
        content->addWidget(labelledRow(QStringLiteral("phone.fill"), Ui::Theme::blue(), QStringLiteral("Телефон"), *phone,
                                       Ui::Theme::primaryText()));
        content->addWidget(labelledRow(QStringLiteral("bubble.left.fill"), Ui::Theme::green(), QStringLiteral("WhatsApp"),
                                       *phone, Ui::Theme::primaryText()));
    }
    // The key is checked first because value() returns an empty string for a missing one, and the
    // row would have no name to show.
    if (bundle && bundle->socialNetworks.contains(QStringLiteral("telegram")))
        content->addWidget(labelledRow(QStringLiteral("paperplane.fill"), QColor::fromRgb(50, 173, 230), QStringLiteral("Telegram"),
                                       withAt(bundle->socialNetworks.value(QStringLiteral("telegram"))), Ui::Theme::primaryText()));
    if (email)
        content->addWidget(labelledRow(QStringLiteral("envelope.fill"), Ui::Theme::red(), QStringLiteral("Email"), *email,
                                       Ui::Theme::primaryText()));
}

// Offers a retry after a failed load. It runs the store's load() whichever part failed, not a
// reload of one list.
QWidget *reloadLine(ClientCardStore &store)
{
    // A guarded pointer, so a click after the store is gone does nothing instead of reaching a
    // destroyed object.
    QPointer<ClientCardStore> target(&store);
    return Ui::failedText([target] {
        if (target)
            Lumera::launch(target->load(), "client card reload");
    });
}

// Adds one tile per enrolment, with a progress bar where there are lessons, and a button that
// shows more or fewer.
void fillLearning(QVBoxLayout *content, ClientCardStore &store)
{
    const auto &bundle = store.bundle();
    // A missing bundle is treated as an empty list, so the failure check below decides between a
    // reload line and the stub.
    const auto enrollments = bundle ? bundle->enrollments : QList<Api::ClientBundleEnrollment>();
    if (enrollments.isEmpty()) {
        content->addWidget(store.failed(ClientCardStore::Part::bundle) ? reloadLine(store)
                                                                       : stubText(QStringLiteral("Записей нет")));
        return;
    }
    const bool expanded = store.enrollmentsExpanded();
    // Folded, the card takes the first kEnrollmentLimit entries in the order the bundle has them.
    const auto shown = expanded ? enrollments : enrollments.mid(0, kEnrollmentLimit);
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    for (const auto &e : shown) {
        auto *tile = new Tile(quaternaryAt(0.35), 10);
        auto *stack = new QVBoxLayout(tile);
        stack->setContentsMargins(10, 10, 10, 10);
        stack->setSpacing(4);
        stack->addWidget(elidedLabel(e.courseTitle, Ui::TextStyle::callout, accentColor(), tile, QFont::Medium));
        auto *meta = new QHBoxLayout;
        meta->setSpacing(8);
        if (e.streamName && !e.streamName->isEmpty())
            meta->addWidget(capsule(*e.streamName, accentColor(), tile));
        if (e.startedAt)
            meta->addWidget(textLabel(ru.toString(e.startedAt->toLocalTime(), QStringLiteral("dd.MM.yyyy, HH:mm")),
                                      Ui::TextStyle::caption2, Ui::Theme::secondaryText(), tile));
        meta->addStretch(1);
        stack->addLayout(meta);
        // A course without lessons gets no progress part, rather than a line reading "0 из 0".
        if (e.totalLessons >= 1) {
            auto *line = new QHBoxLayout;
            line->addWidget(textLabel(QStringLiteral("Прогресс"), Ui::TextStyle::caption2, Ui::Theme::secondaryText(), tile));
            line->addStretch(1);
            // The text prints the percentage as received, while the bar gets the clamped value:
            // 104 would read 104% beside a full bar.
            line->addWidget(textLabel(QString::number(e.completedLessons) + QStringLiteral(" из ")
                                          + QString::number(e.totalLessons) + QStringLiteral(" уроков (")
                                          + QString::number(e.progressPercent) + QStringLiteral("%)"),
                                      Ui::TextStyle::caption2, Ui::Theme::secondaryText(), tile));
            stack->addLayout(line);
            auto *bar = new QProgressBar(tile);
            bar->setRange(0, 100);
            bar->setValue(clampedPercent(e.progressPercent)); // a bar ignores values out of range
            bar->setTextVisible(false);
            bar->setFixedHeight(5);
            Ui::roundedProgress(bar, QColor(0, 0, 0, 20), QColor(130, 90, 170), 2);
            stack->addWidget(bar);
        }
        content->addWidget(tile);
    }
    // The label is built from the full count, not from the entries shown, and no label means no
    // button.
    if (const auto more = enrollmentsMoreLabel(int(enrollments.size()), expanded)) {
        auto *button = new Ui::IconButton(expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
        button->setText(*more);
        button->setTint(accentColor());
        button->setTextColor(accentColor());
        button->setFont(Ui::Theme::font(Ui::TextStyle::caption));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setAccessibleName(*more);
        QObject::connect(button, &QAbstractButton::clicked, button, [&store] { store.toggleEnrollments(); });
        content->addWidget(button);
    }
}

// openDeal may be empty; the tiles then lose the click, the hand cursor and the arrow but still
// list the deals.
void fillDeals(QVBoxLayout *content, ClientCardStore &store, const std::function<void(QString)> &openDeal)
{
    const auto &bundle = store.bundle();
    const auto deals = bundle ? bundle->deals : QList<Api::ClientBundleDeal>();
    if (deals.isEmpty()) {
        content->addWidget(store.failed(ClientCardStore::Part::bundle) ? reloadLine(store)
                                                                       : stubText(QStringLiteral("Сделок нет")));
        return;
    }
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    // The first kListLimit deals in the bundle's order; nothing is sorted here.
    for (const auto &deal : deals.mid(0, kListLimit)) {
        auto *tile = new Tile(quaternaryAt(0.4), 8);
        tile->setEnabled(bool(openDeal));
        if (openDeal) {
            tile->setCursor(Qt::PointingHandCursor);
            // Callback and id are copied into the tile, because both the reference and the loop
            // variable are gone when the click comes.
            tile->clicked = [openDeal, id = deal.id] { openDeal(id); };
        }
        auto *stack = new QVBoxLayout(tile);
        stack->setContentsMargins(8, 8, 8, 8);
        stack->setSpacing(2);
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        const Badge badge = dealStatusBadge(deal.status);
        line->addWidget(capsule(badge.label, toneColor(badge.tone), tile));
        if (deal.createdAt)
            line->addWidget(textLabel(ru.toString(deal.createdAt->toLocalTime(), QStringLiteral("d MMM yyyy, HH:mm")),
                                      Ui::TextStyle::caption2, Ui::Theme::secondaryText(), tile));
        line->addStretch(1);
        if (openDeal)
            line->addWidget(symbol(QStringLiteral("chevron.right"), Ui::Theme::tertiaryText(), 10, tile));
        stack->addLayout(line);
        // Number and product are optional, so a tile can be as short as its status line.
        if (deal.dealNumber)
            stack->addWidget(textLabel(*deal.dealNumber, Ui::TextStyle::caption, accentColor(), tile, QFont::DemiBold));
        if (deal.product)
            stack->addWidget(textLabel(*deal.product, Ui::TextStyle::caption, Ui::Theme::secondaryText(), tile));
        content->addWidget(tile);
    }
}

void fillLeads(QVBoxLayout *content, ClientCardStore &store)
{
    const auto &bundle = store.bundle();
    const auto leads = bundle ? bundle->rawLeads : QList<Api::ClientBundleLead>();
    if (leads.isEmpty()) {
        content->addWidget(store.failed(ClientCardStore::Part::bundle) ? reloadLine(store)
                                                                       : stubText(QStringLiteral("Зацепок нет")));
        return;
    }
    for (const auto &lead : leads.mid(0, kListLimit)) {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        line->setSpacing(6);
        // A lead without a number shows a dash, which keeps the first column filled.
        line->addWidget(textLabel(lead.number.value_or(QStringLiteral("—")), Ui::TextStyle::caption, accentColor(), row, QFont::DemiBold));
        if (lead.landingSlug)
            line->addWidget(textLabel(QStringLiteral("· ") + *lead.landingSlug, Ui::TextStyle::caption, Ui::Theme::secondaryText(), row));
        line->addStretch(1);
        if (lead.createdAt)
            line->addWidget(textLabel(dayMonth(*lead.createdAt), Ui::TextStyle::caption2, Ui::Theme::tertiaryText(), row));
        content->addWidget(row);
    }
}

void fillPayments(QVBoxLayout *content, ClientCardStore &store)
{
    // Payments come from their own part of the store, not from the bundle, so the failure check
    // asks about that part.
    const auto &payments = store.payments();
    if (payments.isEmpty()) {
        content->addWidget(store.failed(ClientCardStore::Part::payments) ? reloadLine(store)
                                                                         : stubText(QStringLiteral("Платежей нет")));
        return;
    }
    // The summary is computed from the whole list, before the rows below are cut to kListLimit.
    content->addWidget(textLabel(paymentsSummary(payments), Ui::TextStyle::caption, Ui::Theme::secondaryText(), nullptr, QFont::DemiBold));
    for (const auto &payment : payments.mid(0, kListLimit)) {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        line->setSpacing(6);
        auto *dot = new QLabel(row);
        dot->setFixedSize(7, 7);
        const QColor tone = toneColor(paymentTone(payment.status));
        // rgb() drops the tone's transparency, so the dot is solid even if the tone is not.
        Ui::paintFill(dot, QColor(tone.rgb()), 3);
        line->addWidget(dot);
        // The description comes first, then the deal number, then a dash. Each step is taken for a
        // missing value, not for an empty string.
        line->addWidget(elidedLabel(payment.description.value_or(payment.dealNumber.value_or(QStringLiteral("—"))),
                                    Ui::TextStyle::caption, Ui::Theme::primaryText(), row), 1);
        auto *amount = textLabel(paymentAmount(payment), Ui::TextStyle::caption, Ui::Theme::primaryText(), row, QFont::DemiBold);
        amount->setFont(Ui::Theme::monospacedDigits(amount->font()));
        line->addWidget(amount);
        if (payment.createdAt)
            line->addWidget(textLabel(dayMonth(*payment.createdAt), Ui::TextStyle::caption2, Ui::Theme::tertiaryText(), row));
        content->addWidget(row);
    }
}

// The balance stands on top, with two tiles for the earned and spent totals. There is no reload
// line here, unlike in the list cards.
void fillBonus(QVBoxLayout *content, ClientCardStore &store)
{
    const auto &bonus = store.bonus();
    if (!bonus) {
        // The card's own failure text: a failed load leaves no bonus.
        content->addWidget(stubText(QStringLiteral("Бонусы не загрузились")));
        return;
    }
    content->addWidget(textLabel(Lumera::rub(bonus->balance), Ui::TextStyle::title3, brandColor(), nullptr, QFont::Bold));
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    // Each tuple holds label, value and colour for one tile. The three must have the same types in
    // both tuples, or the braced list does not compile.
    for (const auto &[label, value, color] :
         {std::tuple{QStringLiteral("Начислено"), bonus->totalEarned, Ui::Theme::green()},
          std::tuple{QStringLiteral("Потрачено"), bonus->totalSpent, Ui::Theme::red()}}) {
        // The colour tints the tile at 8 percent and is used in full for the amount.
        auto *tile = new Tile(Ui::Theme::withAlpha(color, 0.08), 8, row);
        auto *stack = new QVBoxLayout(tile);
        stack->setContentsMargins(10, 6, 10, 6);
        stack->setSpacing(2);
        auto *amount = textLabel(Lumera::rub(value), Ui::TextStyle::caption, color, tile, QFont::Bold);
        amount->setFont(Ui::Theme::monospacedDigits(amount->font()));
        stack->addWidget(amount, 0, Qt::AlignHCenter);
        stack->addWidget(textLabel(label, Ui::TextStyle::caption2, Ui::Theme::secondaryText(), tile), 0, Qt::AlignHCenter);
        line->addWidget(tile);
    }
    line->addStretch(1);
    content->addWidget(row);
}

void fillTasks(QVBoxLayout *content, ClientCardStore &store)
{
    const auto &bundle = store.bundle();
    const auto tasks = bundle ? bundle->tasks : QList<Api::ClientBundleTask>();
    if (tasks.isEmpty()) {
        content->addWidget(store.failed(ClientCardStore::Part::bundle) ? reloadLine(store)
                                                                       : stubText(QStringLiteral("Нет задач")));
        return;
    }
    // Takes the first kTaskLimit tasks, done and open mixed as the bundle lists them.
    for (const auto &task : tasks.mid(0, kTaskLimit)) {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        line->setSpacing(6);
        line->addWidget(symbol(task.completed ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                               task.completed ? Ui::Theme::green() : Ui::Theme::secondaryText(), 12, row));
        auto *title = textLabel(task.title, Ui::TextStyle::caption, Ui::Theme::primaryText(), row);
        QFont font = title->font();
        font.setStrikeOut(task.completed);
        title->setFont(font);
        line->addWidget(title);
        line->addStretch(1);
        if (task.dueDate)
            line->addWidget(textLabel(dayMonth(*task.dueDate), Ui::TextStyle::caption2, Ui::Theme::tertiaryText(), row));
        content->addWidget(row);
    }
}

} // namespace ClientCard
