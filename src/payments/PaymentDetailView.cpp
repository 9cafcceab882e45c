/*
 * Shows one payment as a column of blocks, with the money breakdown for paid statuses and the
 * journey and robot blocks when there is something to put in them. The payment is a copy taken at
 * construction, while the journey and the robots' work are read from the session's unpaid items. A
 * change of those items therefore throws the whole body away and builds it again. Taps on the
 * client or a journey step leave through the callbacks, after the sheet has been closed.
 */
#include "payments/PaymentDetailView.h"

#include "base/DateText.h"
#include "base/Money.h"
#include "payments/CardKit.h"
#include "payments/CardLogic.h"
#include "payments/DetailLogic.h"
#include "payments/FeedCard.h"
#include "payments/FeedRules.h"
#include "shell/Session.h"
#include "ui/FlowLayout.h"
#include "ui/Theme.h"
#include "ui/Looks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using Ui::Theme;

namespace Payments {

namespace {
const QColor kDeepViolet(61, 37, 137);
const QColor kGreenNet = QColor::fromRgbF(0.3f, 0.65f, 0.4f);

QString longDateTime(const QDateTime &moment)
{
    return Lumera::russianDate(moment, QStringLiteral("d MMM yyyy, HH:mm"));
}

// One robot's line: symbol, name over status, and the time at the right. A missing time simply
// leaves the right side out.
QWidget *robotRow(const QString &symbol, const QString &title, const QString &status, const std::optional<QDateTime> &time,
                  const QColor &color, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    h->addWidget(symbolLabel(symbol, color, 18, row));
    auto *col = new QVBoxLayout;
    col->setSpacing(1);
    col->addWidget(textLabel(title, Theme::font(Ui::TextStyle::callout, QFont::Medium), Theme::primaryText(), row));
    // A long status (all of Checkin's steps) wraps inside the sheet instead of widening it.
    QLabel *statusText = textLabel(status, Theme::font(Ui::TextStyle::caption), Theme::secondaryText(), row);
    statusText->setWordWrap(true);
    col->addWidget(statusText);
    h->addLayout(col, 1);
    if (time)
        h->addWidget(textLabel(shortDateTime(*time), Theme::font(Ui::TextStyle::caption2), Theme::tertiaryText(), row));
    return row;
}
} // namespace

// The base is initialised before the members, so it reads callbacks.close before the struct is
// moved into m_callbacks. The session is held by reference and must outlive the sheet; the
// connection ends with the sheet because the sheet is its receiver.
PaymentDetailView::PaymentDetailView(const Models::AdminPayment &payment, Session &session, Callbacks callbacks, QWidget *parent)
    : DetailSheetFrame(payment.amountFormatted(), callbacks.close, parent)
    , m_payment(payment)
    , m_session(session)
    , m_callbacks(std::move(callbacks))
{
    connect(&m_session, &Session::unpaidChanged, this, &PaymentDetailView::rebuild);
    rebuild();
}

// Hands the client over from the payment's own fields. The record and the callback are both local
// copies made before close(), because members may no longer exist after it.
void PaymentDetailView::tapClient()
{
    const auto &p = m_payment;
    // An empty id counts as no client: the tap ends before close(), so the sheet stays open.
    if (!p.clientId || p.clientId->isEmpty())
        return;
    const Models::AdminClient c = feedClient(*p.clientId, p.clientName, p.clientPhone, p.clientEmail, p.ltv);
    auto open = m_callbacks.openClient; // the sheet may be gone once closed
    close();
    if (open)
        open(c);
}

// Uses the same order as tapClient: copy the callback, close, then call. With no openUnpaid given,
// the tap just closes the sheet.
void PaymentDetailView::tapJourney(const Models::AdminUnpaidItem &item)
{
    auto open = m_callbacks.openUnpaid;
    close();
    if (open)
        open(item);
}

// Replaces the body instead of updating labels, so each block can appear or vanish with the data.
// It runs first from the constructor, when there is no old body, and then on every change of the
// unpaid items.
void PaymentDetailView::rebuild()
{
    if (m_body) {
        // deleteLater() keeps the old body alive until the event loop runs again, so a click
        // handler inside it can finish. Hiding it takes it out of the layout meanwhile; otherwise
        // the old and new bodies would show together.
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    auto *col = new QVBoxLayout(m_body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    const auto &p = m_payment;
    // Decides both the colour of the amount and capsule and whether the breakdown block is made at
    // all.
    const bool paid = isPaidStatus(p.status);
    const QColor statusColor = paid ? Theme::green() : Theme::red();

    // Hero.
    auto *hero = new DetailBlock(QString(), 16, 8, m_body);
    const bool hasTitle = p.courseTitle.has_value();
    auto *title = textLabel(p.courseTitle && !p.courseTitle->isEmpty() ? *p.courseTitle : QStringLiteral("Платёж"),
                            Theme::systemFont(18, QFont::DemiBold), hasTitle ? Theme::primaryText() : Theme::secondaryText(), hero);
    title->setWordWrap(true);
    hero->content()->addWidget(title);
    auto *amountRow = new QHBoxLayout;
    auto *amounts = new QVBoxLayout;
    amounts->setSpacing(2);
    amounts->addWidget(textLabel(p.amountFormatted(), Theme::systemFont(26, QFont::Bold), statusColor, hero));
    const QFont small = Theme::systemFont(11);
    if (p.price > 0)
        amounts->addWidget(textLabel(QStringLiteral("цена услуг ") + Lumera::rub(p.price), small, Theme::secondaryText(), hero));
    // One label carries both extras: bonus 500 with deposit 0 gives a single part, and two
    // positive values are joined by two spaces. The label is not made when both are zero.
    if (p.bonusAmount > 0 || p.depositAmount > 0) {
        QStringList parts;
        if (p.bonusAmount > 0) parts << QStringLiteral("+") + Lumera::rub(p.bonusAmount) + QStringLiteral(" бонусами");
        if (p.depositAmount > 0) parts << QStringLiteral("+") + Lumera::rub(p.depositAmount) + QStringLiteral(" депозитом");
        auto *extra = textLabel(parts.join(QStringLiteral("  ")), Theme::systemFont(11, QFont::Medium), Theme::secondaryText(), hero);
        extra->setToolTip(QStringLiteral("Бонусы и депозит — не денежная выручка: в кассу они не входят"));
        amounts->addWidget(extra);
    }
    // The rouble line appears only when the payment offers a converted amount.
    if (auto converted = p.amountRubConverted())
        amounts->addWidget(textLabel(*converted + QStringLiteral(" (по курсу ЦБ на день оплаты)"), small, Theme::secondaryText(), hero));
    amountRow->addLayout(amounts);
    amountRow->addStretch(1);
    auto *capsule = new CapsuleLabel(paymentStatusLabel(p.status), Theme::systemFont(12, QFont::DemiBold), statusColor,
                                     withAlpha(statusColor, 0.15), {}, hero);
    capsule->setContentsMargins(8, 3, 8, 3);
    amountRow->addWidget(capsule, 0, Qt::AlignTop);
    hero->content()->addLayout(amountRow);
    auto *meta = new QHBoxLayout;
    meta->setSpacing(8);
    meta->addWidget(textLabel(p.provider ? p.provider->toUpper() : QStringLiteral("—"), Theme::systemFont(11, QFont::DemiBold),
                              Theme::tertiaryText(), hero));
    meta->addWidget(textLabel(QStringLiteral("·"), Theme::systemFont(11), Theme::tertiaryText(), hero));
    meta->addWidget(textLabel(longDateTime(p.createdAt), Theme::systemFont(11, QFont::Medium), Theme::tertiaryText(), hero));
    meta->addStretch(1);
    hero->content()->addLayout(meta);
    col->addWidget(hero);

    // Where the money goes.
    if (paid) {
        auto *b = new DetailBlock(QStringLiteral("КУДА УХОДЯТ ДЕНЬГИ"), 14, 8, m_body);
        // Tax, commission and net all come from this one result, so the block does no sums of its
        // own. A zero tax or commission drops its row, while the gross and net rows stay.
        const Fees fees = paymentFees(p.amount, p.provider);
        // The fees are positive numbers; the sign is text put before them, a true minus sign and
        // not a hyphen.
        const QString minus = QStringLiteral("\u2212");
        b->content()->addWidget(detailRow(QStringLiteral("Деньгами"), Lumera::rub(p.amount), Theme::primaryText(), false, b));
        if (fees.tax > 0)
            b->content()->addWidget(detailRow(QStringLiteral("Налог УСН 6%"), minus + Lumera::rub(fees.tax), Theme::secondaryText(), false, b));
        if (fees.commission > 0)
            b->content()->addWidget(detailRow(fees.commissionLabel, minus + Lumera::rub(fees.commission), Theme::secondaryText(), false, b));
        auto *line = new QFrame(b);
        line->setFixedHeight(1);
        Ui::paintFill(line, Theme::separator());
        b->content()->addWidget(line);
        b->content()->addWidget(detailRow(QStringLiteral("Очищенная выручка"), Lumera::rub(fees.net), kGreenNet, true, b));
        col->addWidget(b);
    }

    // Journey.
    const auto journey = journeyFor(m_session.unpaid(), p.clientId);
    // Without a client id or matching items there may be nothing to list, and then the block with
    // its counted heading is left out.
    if (!journey.isEmpty()) {
        auto *j = new DetailBlock(QStringLiteral("ПУТЬ КЛИЕНТА · ") + QString::number(journey.size()), 14, 8, m_body);
        for (int i = 0; i < journey.size(); ++i) {
            const auto &item = journey[i];
            auto *row = new QWidget(j);
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 4, 0, 4);
            h->setSpacing(10);
            const auto [from, to] = unpaidSourceGradient(item.source);
            auto *disc = new GradientDisc(resolve(from), resolve(to), 26, row);
            // Three sources have a symbol; a disc of another source keeps just its gradient.
            if (item.source == QLatin1String("deal")) disc->setSymbol(QStringLiteral("doc.text"), Qt::white, 12);
            else if (item.source == QLatin1String("payment_failed")) disc->setSymbol(QStringLiteral("exclamationmark"), Qt::white, 12);
            else if (item.source == QLatin1String("paid")) disc->setSymbol(QStringLiteral("checkmark"), Qt::white, 12);
            h->addWidget(disc);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(1);
            auto *top = new QHBoxLayout;
            top->setSpacing(6);
            top->addWidget(textLabel(item.sourceLabel(), Theme::font(Ui::TextStyle::callout, QFont::Medium),
                                     resolve(unpaidSourceColor(item.source)), row));
            // A missing product still gets an empty label, because its stretch is what holds the
            // source name at the left.
            top->addWidget(textLabel(item.product.value_or(QString()), Theme::font(Ui::TextStyle::caption), Theme::secondaryText(), row, true), 1);
            texts->addLayout(top);
            texts->addWidget(textLabel(shortDateTime(item.createdAt), Theme::font(Ui::TextStyle::caption2), Theme::secondaryText(), row));
            h->addLayout(texts, 1);
            // This tests presence, not value: a known amount of 0 is shown, an unknown one leaves
            // no label.
            if (item.amount)
                h->addWidget(textLabel(Lumera::rub(*item.amount), Theme::monospacedDigits(Theme::font(Ui::TextStyle::callout)),
                                       Theme::secondaryText(), row));
            h->addWidget(symbolLabel(QStringLiteral("chevron.right"), Theme::tertiaryText(), 10, row));
            // The item is captured by value, since the journey list is local to this call and gone
            // by the time of a click.
            onClick(row, [this, item] { tapJourney(item); });
            j->content()->addWidget(row);
            // Lines go between rows and not after the last: three items give two lines.
            if (i + 1 < journey.size()) {
                auto *line = new QFrame(j);
                line->setFixedHeight(1);
                Ui::paintFill(line, Theme::separator());
                j->content()->addWidget(line);
            }
        }
        col->addWidget(j);
    }

    // Robots.
    const auto robots = robotItems(journey);
    // Each robot gets at most one row, taken from the first item that has a status for it, and the
    // loop then stops. If the first item has no Tarvel status and the second and third do, the
    // second one is shown. The three searches are separate, so their rows can come from different
    // items.
    if (!robots.isEmpty()) {
        auto *r = new DetailBlock(QStringLiteral("РАБОТА РОБОТОВ"), 14, 10, m_body);
        for (const auto &i : robots)
            if (i.tarvelStatus && !i.tarvelStatus->isEmpty()) {
                r->content()->addWidget(robotRow(QStringLiteral("wave.3.right"), QStringLiteral("Тарвел"), *i.tarvelStatus, i.tarvelSentAt, Theme::blue(), r));
                break;
            }
        for (const auto &i : robots)
            if (i.recoveryStatus && !i.recoveryStatus->isEmpty()) {
                r->content()->addWidget(robotRow(QStringLiteral("arrow.uturn.left.circle"), QStringLiteral("Нюфа (доводчик)"),
                                                 *i.recoveryStatus, i.recoverySentAt, Theme::brand(), r));
                break;
            }
        // The summary combines several steps, so no single time is passed for it.
        for (const auto &i : robots)
            if (auto summary = checkinSummary(i)) {
                r->content()->addWidget(robotRow(QStringLiteral("checkmark.seal"), QStringLiteral("Checkin"), *summary, std::nullopt, kGreenNet, r));
                break;
            }
        col->addWidget(r);
    }

    // Client.
    auto *c = new DetailBlock(QString(), 14, 4, m_body);
    c->setObjectName(QStringLiteral("clientBlock"));
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    // The badge goes under the name in a narrow sheet.
    auto *lead = new QWidget(c);
    auto *leadFlow = new Ui::FlowLayout(lead, 8, 4);
    leadFlow->setContentsMargins(0, 0, 0, 0);
    leadFlow->addWidget(textLabel(p.clientName, Theme::systemFont(16, QFont::DemiBold), Theme::primaryText(), lead));
    // Both marks need a returning client, but the LTV also needs a positive sum, so the badge can
    // stand alone.
    if (!p.isNewClient)
        leadFlow->addWidget(new CapsuleLabel(QStringLiteral("Постоянный"), Theme::systemFont(10, QFont::Black), Qt::white, kDeepViolet, {}, lead));
    nameRow->addWidget(lead, 1);
    if (!p.isNewClient && p.ltv > 0)
        nameRow->addWidget(textLabel(QStringLiteral("LTV ") + Lumera::rub(p.ltv), Theme::systemFont(12, QFont::DemiBold), kDeepViolet, c));
    if (p.clientId)
        nameRow->addWidget(symbolLabel(QStringLiteral("chevron.right"), Theme::tertiaryText(), 10, c));
    c->content()->addLayout(nameRow);
    if (p.clientPhone && !p.clientPhone->isEmpty())
        c->content()->addWidget(textLabel(*p.clientPhone, Theme::systemFont(13), Theme::secondaryText(), c));
    if (p.clientEmail && !p.clientEmail->isEmpty())
        c->content()->addWidget(textLabel(*p.clientEmail, Theme::systemFont(13), Theme::secondaryText(), c));
    // A payment without a client id keeps its contact details on view but greyed out, with no
    // chevron and no click handler.
    c->setEnabled(p.clientId.has_value());
    if (p.clientId)
        onClick(c, [this] { tapClient(); });
    col->addWidget(c);
    // Takes the spare height, so the blocks stay together at the top of a tall sheet.
    col->addStretch(1);
    column()->addWidget(m_body);
}

} // namespace Payments
