/*
 * Turns a client's journey into a column of tinted rows. paymentJourneyView and unpaidJourneyView
 * let paymentJourney and unpaidJourney work out which steps exist, then add one row per step from
 * top to bottom. A row starts in makeNode and is filled from left to right, so the order of the
 * calls is the order on screen. Clickable rows copy the records they need into their handlers but
 * hold FeedActions by reference, so that object must outlive the widgets, while the lists passed
 * in need not.
 */
#include "payments/JourneyNodes.h"

#include "base/Money.h"
#include "base/PercentEncoding.h"
#include "payments/CardKit.h"
#include "payments/FeedActions.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using Ui::Theme;

namespace Payments {

namespace {

const QColor kGreen = QColor::fromRgbF(0.20f, 0.62f, 0.36f);
const QColor kViolet = QColor(124, 58, 237);
const QColor kPink = QColor::fromRgbF(0.93f, 0.35f, 0.62f);
const QColor kSlate = QColor::fromRgbF(0.36f, 0.39f, 0.44f);
const QColor kOrange = QColor::fromRgbF(0.85f, 0.55f, 0.10f);

// The common frame: a tinted rounded row, marker first, a spacer inside.
struct Node {
    TintFrame *frame;
    QHBoxLayout *row;
};

// The parent owns the frame and the frame owns its layout, so the two pointers in the result are
// valid only as long as the frame lives. Widgets put in the row take the frame as their parent.
Node makeNode(const QColor &tint, QWidget *parent)
{
    auto *frame = new TintFrame(tint, 8, {}, parent);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(6, 5, 6, 5);
    row->setSpacing(10);
    return {frame, row};
}

QFont titleFont() { return Theme::font(Ui::TextStyle::caption, QFont::Medium); }
QFont detailFont() { return Theme::font(Ui::TextStyle::caption2); }

// The stretch of 1 gives the detail all the spare width and pushes what follows to the right edge.
// Callers therefore add it even with an empty text: without it the amount and the time would lose
// their place at the end.
void addDetail(QHBoxLayout *row, const QString &text, QWidget *parent)
{
    row->addWidget(textLabel(text, detailFont(), Theme::secondaryText(), parent, true), 1);
}

// Shows the time that passed from an earlier step to this one. Nothing is added when there is no
// earlier moment or when elapsedLabel returns no text for the pair, so callers can pass both on
// unchecked.
void addElapsed(QHBoxLayout *row, const std::optional<QDateTime> &since, const QDateTime &at, QWidget *parent)
{
    if (!since)
        return;
    if (auto label = elapsedLabel(*since, at))
        row->addWidget(textLabel(*label, Theme::font(Ui::TextStyle::caption2, QFont::Medium), kOrange, parent));
}

void addChevron(QHBoxLayout *row, QWidget *parent)
{
    row->addWidget(symbolLabel(QStringLiteral("chevron.right"), Theme::tertiaryText(), 9, parent));
}

// Both gradient ends get the same colour, which makes the disc flat; doneDisc and openDisc do the
// same.
GradientDisc *softDisc(const QColor &color, const QString &symbol, int symbolSize, QWidget *parent)
{
    auto *disc = new GradientDisc(withAlpha(color, 0.16), withAlpha(color, 0.16), 24, parent);
    disc->setSymbol(symbol, color, symbolSize);
    return disc;
}

// The look of a step that has happened: full colour with a white symbol. openDisc is its
// counterpart for a step still pending, with the surface colour inside and only a border, so the
// two must stay easy to tell apart.
GradientDisc *doneDisc(const QColor &color, const QString &symbol, QWidget *parent)
{
    auto *disc = new GradientDisc(color, color, 24, parent);
    disc->setSymbol(symbol, Qt::white, 11);
    return disc;
}

GradientDisc *openDisc(const QColor &border, const QColor &symbolColor, const QString &symbol, QWidget *parent)
{
    auto *disc = new GradientDisc(Theme::surface(), Theme::surface(), 24, parent);
    disc->setPlain(Theme::surface(), border);
    disc->setSymbol(symbol, symbolColor, 11);
    return disc;
}

} // namespace

NyufaMiniIcon::NyufaMiniIcon(int size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setFixedSize(size, size);
}

// The picture is laid out on a grid of 22 units and scaled by u. At size 24, u is about 1.09, so
// the main disc of 17 units is about 18.5 pixels wide. Discs are placed from the centre at (11,
// 11), while the triangle uses grid coordinates from the top left corner. Shapes are painted back
// to front, so changing the order changes what is covered.
void NyufaMiniIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal u = m_size / 22.0;
    const QPointF c(m_size / 2.0, m_size / 2.0);
    // Takes a diameter, while drawEllipse wants radii, hence the halves.
    auto disc = [&](QPointF centre, qreal d, QColor color) {
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        p.drawEllipse(centre, d / 2, d / 2);
    };
    disc(c, 17 * u, magenta());
    disc(c - QPointF(0, 2 * u), 8 * u, Qt::white);
    disc(c - QPointF(0, 2 * u), 4 * u, Qt::black);
    QPainterPath tri;
    tri.moveTo(11 * u, 13 * u);
    tri.lineTo(17 * u, 17 * u);
    tri.lineTo(5 * u, 17 * u);
    tri.closeSubpath();
    p.fillPath(tri, QColor(0, 0, 0, 128));
    // Its centre lies at 11 + 7 = 18 units and it spans 16.5 to 19.5, so it overlaps the
    // triangle's base at 17 and ends at the lower edge of the main disc. It has to come last to
    // stay on top.
    disc(c + QPointF(0, 7 * u), 3 * u, QColor(255, 45, 85));
}

// One unpaid step. The source picks the gradient of the disc, the title and its colour; `since` is
// the moment of an earlier step, or nothing when there is none to measure from.
QWidget *journeyRow(const Models::AdminUnpaidItem &item, const std::optional<QDateTime> &since, FeedActions &actions,
                    QWidget *parent)
{
    Node n = makeNode(withAlpha(Theme::brand(), 0.04), parent);
    const auto [from, to] = unpaidSourceGradient(item.source);
    auto *disc = new GradientDisc(resolve(from), resolve(to), 24, n.frame);
    // Only a failed payment gets a symbol; for other sources the disc stays a bare gradient.
    if (item.source == QLatin1String("payment_failed"))
        disc->setSymbol(QStringLiteral("exclamationmark"), Qt::white, 10);
    n.row->addWidget(disc);
    n.row->addWidget(textLabel(item.sourceLabel(), titleFont(), resolve(unpaidSourceColor(item.source)), n.frame));
    addDetail(n.row, item.product.value_or(QString()), n.frame);
    // An absent amount leaves the label out, so it can't be mistaken for a zero sum.
    if (item.amount)
        n.row->addWidget(textLabel(Lumera::rub(*item.amount), Theme::monospacedDigits(Theme::font(Ui::TextStyle::caption2)),
                                   Theme::secondaryText(), n.frame));
    addElapsed(n.row, since, item.createdAt, n.frame);
    n.row->addWidget(textLabel(shortDateTime(item.createdAt), Theme::font(Ui::TextStyle::caption2), Theme::tertiaryText(), n.frame));
    addChevron(n.row, n.frame);
    // The item is captured by value because the row outlives this call and the reference passed in
    // may not.
    onClick(n.frame, [&actions, item] { actions.showUnpaid(item); });
    return n.frame;
}

// The paid step, built like journeyRow but without a clock time. The elapsed label runs from
// `since` to the payment's own time; paymentJourneyView passes the journey's leadTime for it.
QWidget *paidJourneyNode(const Models::AdminPayment &payment, const std::optional<QDateTime> &since,
                         FeedActions &actions, QWidget *parent)
{
    Node n = makeNode(withAlpha(kGreen, 0.08), parent);
    n.row->addWidget(new GradientDisc(QColor::fromRgbF(0.30f, 0.72f, 0.44f), QColor::fromRgbF(0.16f, 0.52f, 0.30f), 24, n.frame));
    n.row->addWidget(textLabel(QStringLiteral("Оплачено"), Theme::font(Ui::TextStyle::caption, QFont::DemiBold), kGreen, n.frame));
    addDetail(n.row, payment.courseTitle.value_or(QString()), n.frame);
    n.row->addWidget(textLabel(Lumera::rub(payment.amount),
                               Theme::monospacedDigits(Theme::font(Ui::TextStyle::caption, QFont::Bold)), kGreen, n.frame));
    addElapsed(n.row, since, payment.createdAt, n.frame);
    addChevron(n.row, n.frame);
    onClick(n.frame, [&actions, payment] { actions.showPayment(payment); });
    return n.frame;
}

// `item` matters only when `entered` is true, where loginDetail makes the detail from it;
// otherwise a fixed text is shown. The row has no click handler and so no chevron.
QWidget *loginJourneyNode(bool entered, const std::optional<Models::AdminUnpaidItem> &item, QWidget *parent)
{
    const QColor color = entered ? kViolet : Theme::secondaryText();
    Node n = makeNode(withAlpha(color, 0.06), parent);
    n.row->addWidget(entered ? doneDisc(kViolet, QStringLiteral("key.fill"), n.frame)
                             : openDisc(withAlpha(Theme::secondaryText(), 0.4), Theme::secondaryText(),
                                        QStringLiteral("key.fill"), n.frame));
    n.row->addWidget(textLabel(QStringLiteral("Вход в кабинет"), titleFont(), color, n.frame));
    addDetail(n.row, entered ? loginDetail(item) : QStringLiteral("ещё не заходил"), n.frame);
    return n.frame;
}

// The id is encoded as a single path segment, so a slash inside it can't add a level to the path.
// The result is a path without a host, the form in which this code calls openWebPage.
QString clientPagePath(const QString &clientId)
{
    return QStringLiteral("/admin/clients/") + Lumera::encodePathSegment(clientId);
}

// With `opened` false the detail says that the access was sent by mail. The row can't check that
// itself, so a caller may ask for it only when access is granted or the mail has gone out, as
// paymentJourneyView does.
QWidget *accessJourneyNode(bool opened, const std::optional<QString> &clientId, FeedActions &actions, QWidget *parent)
{
    Node n = makeNode(withAlpha(kPink, 0.06), parent);
    n.row->addWidget(opened ? doneDisc(kPink, QStringLiteral("graduationcap.fill"), n.frame)
                            : openDisc(withAlpha(kPink, 0.5), kPink, QStringLiteral("graduationcap.fill"), n.frame));
    n.row->addWidget(textLabel(QStringLiteral("Доступ к обучению"), titleFont(), kPink, n.frame));
    addDetail(n.row, opened ? QStringLiteral("мембершип открыт") : QStringLiteral("Тарвел отправил на почту"), n.frame);
    addChevron(n.row, n.frame);
    onClick(n.frame, [&actions, clientId] {
        // Without a client id there is no page to show, and the click does nothing.
        if (clientId)
            actions.openWebPage(clientPagePath(*clientId));
    });
    return n.frame;
}

// The plus sign is put in front whatever the number, so `points` has to be positive;
// paymentJourneyView adds the row only from 1 up.
QWidget *bonusJourneyNode(int64_t points, const std::optional<QString> &clientId, FeedActions &actions, QWidget *parent)
{
    Node n = makeNode(withAlpha(kSlate, 0.06), parent);
    n.row->addWidget(softDisc(kSlate, QStringLiteral("gift.fill"), 11, n.frame));
    n.row->addWidget(textLabel(QStringLiteral("Бонусы"), titleFont(), kSlate, n.frame));
    n.row->addWidget(textLabel(QStringLiteral("начислено"), detailFont(), Theme::secondaryText(), n.frame));
    // No detail label stretches in this row, so a stretch of its own moves the points to the right
    // edge.
    n.row->addStretch(1);
    n.row->addWidget(textLabel(QStringLiteral("+") + QString::number(points),
                               Theme::monospacedDigits(Theme::font(Ui::TextStyle::caption, QFont::Bold)), kSlate, n.frame));
    n.row->addWidget(symbolLabel(QStringLiteral("arrow.up.right.square"), Theme::tertiaryText(), 10, n.frame));
    onClick(n.frame, [&actions, clientId] {
        // Without a client id the click falls back to the general bonuses page.
        actions.openWebPage(clientId ? clientPagePath(*clientId) : QStringLiteral("/admin/bonuses"));
    });
    return n.frame;
}

QWidget *robotJourneyRow(const QString &symbol, const QString &title, const QString &status,
                         const std::optional<QDateTime> &time, const QColor &color, QWidget *parent)
{
    Node n = makeNode(withAlpha(color, 0.05), parent);
    n.row->addWidget(softDisc(color, symbol, 12, n.frame));
    n.row->addWidget(textLabel(title, titleFont(), color, n.frame));
    addDetail(n.row, status, n.frame);
    if (time)
        n.row->addWidget(textLabel(shortDateTime(*time), Theme::font(Ui::TextStyle::caption2), Theme::tertiaryText(), n.frame));
    return n.frame;
}

// The row is built even without an item: the status is then empty, and the colour and label
// functions choose the look for that case. Only the time is left out.
QWidget *nyufaRow(const std::optional<Models::AdminUnpaidItem> &item, const QString &clientName, FeedActions &actions,
                  QWidget *parent)
{
    const std::optional<QString> status = item ? item->recoveryStatus : std::nullopt;
    const QColor color = resolve(nyufaStatusColor(status));
    Node n = makeNode(withAlpha(color, 0.06), parent);
    n.row->addWidget(new NyufaMiniIcon(24, n.frame));
    n.row->addWidget(textLabel(QStringLiteral("Нюфа · доводчик"), titleFont(), color, n.frame));
    n.row->addWidget(textLabel(nyufaStatusLabel(status), Theme::font(Ui::TextStyle::caption2), color, n.frame));
    n.row->addStretch(1);
    if (item && item->recoverySentAt)
        n.row->addWidget(textLabel(shortDateTime(*item->recoverySentAt), Theme::font(Ui::TextStyle::caption2),
                                   Theme::tertiaryText(), n.frame));
    addChevron(n.row, n.frame);
    // The info is made at the click, from the copies of the item and name taken when the row was
    // built.
    onClick(n.frame, [&actions, item, clientName] { actions.showNyufa(makeNyufaInfo(item, clientName)); });
    return n.frame;
}

// Gives back the box and, through `col`, the layout inside it that the caller fills. The parent
// owns the box, and the rows must be created with the box as their parent.
static QWidget *column(QWidget *parent, QVBoxLayout *&col)
{
    auto *box = new QWidget(parent);
    col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(5);
    return box;
}

// The green paid row is the only one that is always there. Above it come the login, access and
// bonus rows, below it failed attempts, the deal and the lead; a missing part leaves no gap. A
// payment with one failure and a lead but no other parts gives three rows: paid, failure, lead.
QWidget *paymentJourneyView(const Models::AdminPayment &payment, const QList<Models::AdminUnpaidItem> &items,
                            FeedActions &actions, QWidget *parent)
{
    QVBoxLayout *col = nullptr;
    QWidget *box = column(parent, col);
    const PaymentJourney j = paymentJourney(payment, items);
    if (j.tarvelItem) {
        // Once the client has entered, a fixed text replaces the stored status and the sent time
        // is dropped.
        if (j.tarvelClientEntered)
            col->addWidget(robotJourneyRow(QStringLiteral("wave.3.right"), QStringLiteral("Тарвел"),
                                           QStringLiteral("клиент зашёл · Тарвел: касание-контакт"), std::nullopt,
                                           Theme::secondaryText(), box));
        else
            col->addWidget(robotJourneyRow(QStringLiteral("wave.3.right"), QStringLiteral("Тарвел"),
                                           j.tarvelItem->tarvelStatus.value_or(QString()), j.tarvelItem->tarvelSentAt,
                                           Theme::blue(), box));
    }
    if (j.checkinItem) {
        col->addWidget(loginJourneyNode(j.checkinItem->checkinEnteredApp, j.checkinItem, box));
        // Granted access wins over the mail: with both flags set the row shows the opened state,
        // with only the mail flag the pending one, with neither there is no row.
        if (j.checkinItem->checkinAccessGranted || j.checkinItem->checkinEmailSent)
            col->addWidget(accessJourneyNode(j.checkinItem->checkinAccessGranted, payment.clientId, actions, box));
    }
    if (j.bonusPoints >= 1)
        col->addWidget(bonusJourneyNode(j.bonusPoints, payment.clientId, actions, box));
    col->addWidget(paidJourneyNode(payment, j.leadTime, actions, box));
    for (const auto &f : j.failures)
        col->addWidget(journeyRow(f.item, f.since, actions, box));
    if (j.deal)
        col->addWidget(journeyRow(j.deal->item, j.deal->since, actions, box));
    if (j.nyufaItem)
        col->addWidget(nyufaRow(j.nyufaItem, payment.clientName, actions, box));
    // The lead is the last row, with no earlier step to count from, so it gets no elapsed label.
    if (j.lead)
        col->addWidget(journeyRow(*j.lead, std::nullopt, actions, box));
    return box;
}

QWidget *unpaidJourneyView(const QList<Models::AdminUnpaidItem> &journey, FeedActions &actions, QWidget *parent)
{
    QVBoxLayout *col = nullptr;
    QWidget *box = column(parent, col);
    const UnpaidJourney j = unpaidJourney(journey);
    // This row comes first whether or not there is a robot item; with no steps it is the whole
    // column.
    col->addWidget(nyufaRow(j.robotItem, j.clientName, actions, box));
    for (const auto &step : j.steps)
        col->addWidget(journeyRow(step.item, step.since, actions, box));
    return box;
}

} // namespace Payments
