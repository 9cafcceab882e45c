#include "deals/DealPageModel.h"

#include "api/Api.h"
#include "api/ClientCard.h"
#include "api/WriteCheck.h"
#include "base/Launch.h"
#include "base/TextFold.h"
#include "deals/DealEvents.h"
#include "deals/DealsLogic.h"

#include <cmath>

namespace Deals {

namespace {
QString notLoadedText()
{
    return QStringLiteral("Сделка не загрузилась");
}
} // namespace

DealPageModel::DealPageModel(QString dealId, QString token, QObject *parent)
    : QObject(parent), m_dealId(std::move(dealId)), m_token(std::move(token))
{
    for (Lumera::BusyAction *busy : {&m_statusChange, &m_commentSending, &m_paymentCreation})
        connect(busy, &Lumera::BusyAction::busyChanged, this, &DealPageModel::changed);
}

void DealPageModel::setShowAddPayment(bool show)
{
    if (show == m_showAddPayment)
        return;
    m_showAddPayment = show;
    emit changed();
}

void DealPageModel::setPayAmount(const QString &text)
{
    if (text == m_payAmount)
        return;
    m_payAmount = text;
    emit changed();
}

void DealPageModel::setPayMethod(const QString &wire)
{
    m_payMethod = wire;
}

void DealPageModel::setPayMarkPaid(bool paid)
{
    m_payMarkPaid = paid;
}

bool DealPageModel::canSubmitPayment() const
{
    return !creatingPayment() && readPaymentAmount(m_payAmount).has_value();
}

void DealPageModel::setNewComment(const QString &text)
{
    if (text == m_newComment)
        return;
    m_newComment = text;
    emit changed();
}

bool DealPageModel::canSendComment() const
{
    return !sendingComment() && !Lumera::trimSpacesAndTabs(m_newComment).isEmpty();
}

QCoro::Task<void> DealPageModel::load()
{
    QPointer<DealPageModel> self(this);
    const quint64 generation = ++m_loadGeneration;
    ++m_loadsRunning;
    m_loading = true;
    m_error.reset();
    emit changed();

    // both requests start at once; a failure of either only empties its part
    auto dealTask = Api::deal(m_dealId, m_token);
    auto commentsTask = Api::dealComments(m_dealId, m_token);
    std::optional<Api::DealDetail> deal;
    std::optional<QList<Api::DealComment>> comments;
    try {
        deal = co_await std::move(dealTask);
    } catch (const std::exception &) {
    }
    try {
        comments = co_await std::move(commentsTask);
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    --m_loadsRunning;
    // an older load that ends after a newer one began leaves the newer one's result
    if (generation == m_loadGeneration) {
        m_deal = std::move(deal);
        m_comments = comments.value_or(QList<Api::DealComment>());
        if (!m_deal)
            m_error = notLoadedText();
    }
    m_loading = m_loadsRunning > 0;
    emit changed();
}

QCoro::Task<void> DealPageModel::setStatus(QString key)
{
    auto ticket = m_statusChange.begin();
    if (!ticket) {
        Api::recheckWrites(); // a press while the last one is unknown checks it now
        co_return; // one status change at a time
    }
    QPointer<DealPageModel> self(this);
    const QString dealId = m_dealId;
    m_error.reset();
    emit changed();
    // Started, then awaited (see Api::confirmWrite).
    auto confirming = Api::confirmWrite(
        this, Api::setDealStatus(dealId, key, m_token), [self, key] { return hasStatus(self, key); },
        showChecking(self));
    const Api::WriteResult result = co_await std::move(confirming);
    if (!self || !settleWrite(result))
        co_return;
    // The list under the page shows the new status too.
    emit DealEvents::shared().dealChanged(dealId);
    if (!self)
        co_return;
    co_await load();
}

QCoro::Task<void> DealPageModel::addPayment()
{
    const QString sentAmount = m_payAmount;
    const auto body = paymentBody(sentAmount, m_payMethod, m_payMarkPaid);
    if (!body)
        co_return;
    auto ticket = m_paymentCreation.begin();
    if (!ticket) {
        Api::recheckWrites(); // a press while the last one is unknown checks it now
        co_return; // a double click records one payment
    }
    QPointer<DealPageModel> self(this);
    m_error.reset();
    emit changed();
    const double amount = body->value(QStringLiteral("amount")).toDouble();
    const QString method = body->value(QStringLiteral("method")).toString();
    // Payment rows may come without ids: they are counted. The rows shown
    // now, and those of this session's earlier payments, are never this one.
    // Without the deal's rows nothing can be told apart.
    const Api::WriteCopy copy = !m_deal ? Api::WriteCopy() : Api::WriteCopy::counted(
        QStringLiteral("deal-payments:") + m_dealId, QString::number(amount, 'f', 2) + QLatin1Char(' ') + method,
        matchingPayments(m_deal->payments, amount, method));
    // Started, then awaited (see Api::confirmWrite).
    auto confirming = Api::confirmWrite(
        this, Api::postJSON(paymentsPath(m_dealId), *body, m_token), copy,
        [self, copy, amount, method] { return findPayment(self, copy, amount, method); },
        showChecking(self));
    const Api::WriteResult result = co_await std::move(confirming);
    if (!self || failedToSend(result))
        co_return;
    if (m_payAmount == sentAmount)
        m_payAmount.clear();
    m_showAddPayment = false;
    emit formChanged();
    co_await load();
}

std::function<void()> DealPageModel::showChecking(QPointer<DealPageModel> self)
{
    return [self] {
        if (!self)
            return;
        self->m_error = Api::kUnconfirmedText;
        emit self->changed();
    };
}

bool DealPageModel::failedToSend(const Api::WriteResult &result)
{
    if (result.sent)
        return false;
    m_error = result.error;
    emit changed();
    return true;
}

bool DealPageModel::settleWrite(const Api::WriteResult &result)
{
    if (failedToSend(result))
        return false;
    if (result.foundByCheck && m_error == Api::kUnconfirmedText)
        m_error.reset();
    return true;
}

int DealPageModel::matchingPayments(const QList<Api::DealPaymentRow> &payments, double amount, const QString &method)
{
    // Rows may come without ids (then each read gets fresh ones): a new
    // payment shows as one more row of the same amount and method.
    int n = 0;
    for (const Api::DealPaymentRow &p : payments)
        n += std::abs(p.amount - amount) < 0.005 && p.method.value_or(method) == method ? 1 : 0;
    return n;
}

QCoro::Task<bool> DealPageModel::findPayment(QPointer<DealPageModel> self, Api::WriteCopy copy, double amount,
                                             QString method)
{
    if (!self || copy.isNull())
        co_return false;
    // A failed load throws: the check could not tell.
    const Api::DealDetail deal = co_await Api::deal(self->m_dealId, self->m_token);
    co_return self && copy.find(matchingPayments(deal.payments, amount, method));
}

QCoro::Task<bool> DealPageModel::hasStatus(QPointer<DealPageModel> self, QString key)
{
    if (!self)
        co_return false;
    // A failed load throws: the check could not tell.
    const Api::DealDetail deal = co_await Api::deal(self->m_dealId, self->m_token);
    co_return deal.status == key;
}

QCoro::Task<bool> DealPageModel::findComment(QPointer<DealPageModel> self, Api::WriteCopy copy, QString text)
{
    if (!self)
        co_return false;
    // A failed load throws: the check could not tell.
    auto comments = co_await Api::dealComments(self->m_dealId, self->m_token);
    if (!self)
        co_return false;
    const bool found = copy.find(matchingComments(comments, text));
    self->m_comments = std::move(comments);
    emit self->changed();
    co_return found;
}

int DealPageModel::matchingComments(const QList<Api::DealComment> &comments, const QString &text)
{
    int n = 0;
    for (const Api::DealComment &c : comments)
        n += c.text.trimmed() == text ? 1 : 0;
    return n;
}

QCoro::Task<void> DealPageModel::sendComment()
{
    const QString typed = m_newComment;
    const QString text = typed.trimmed();
    if (text.isEmpty())
        co_return;
    auto ticket = m_commentSending.begin();
    if (!ticket) {
        Api::recheckWrites(); // a press while the last one is unknown checks it now
        co_return; // a second Return while sending sends nothing
    }
    QPointer<DealPageModel> self(this);
    // Comments may come without ids: they are counted. Those shown now, and
    // those of this session's earlier comments, are never this one.
    const Api::WriteCopy copy = Api::WriteCopy::counted(QStringLiteral("deal-comments:") + m_dealId, text,
                                                        matchingComments(m_comments, text));
    // Started, then awaited (see Api::confirmWrite).
    auto confirming = Api::confirmWrite(
        this, Api::addDealComment(m_dealId, text, m_token), copy,
        [self, copy, text] { return findComment(self, copy, text); },
        showChecking(self));
    const Api::WriteResult result = co_await std::move(confirming);
    if (!self || !settleWrite(result))
        co_return;
    // what was typed while sending stays
    if (m_newComment == typed)
        m_newComment.clear();
    emit formChanged();
    if (result.foundByCheck) {
        emit changed();
        co_return; // the check has just listed it
    }
    try {
        auto comments = co_await Api::dealComments(m_dealId, m_token);
        if (self)
            m_comments = std::move(comments);
    } catch (const std::exception &) {
        // the comment is stored; the next load lists it
    }
}

} // namespace Deals
