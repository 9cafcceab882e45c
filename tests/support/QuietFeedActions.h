#pragma once

// Feed actions that do nothing: cards under test that need an owner, with no
// unpaid items and the name-first layout of the payments feed.

#include "payments/FeedActions.h"

#include <QDateTime>
#include <QList>

namespace TestSupport {

struct QuietFeedActions : Payments::FeedActions {
    QList<Models::AdminUnpaidItem> items;
    void toggleExpanded(const QString &) override {}
    void showPayment(const Models::AdminPayment &) override {}
    void showUnpaid(const Models::AdminUnpaidItem &) override {}
    void openClient(const Models::AdminClient &) override {}
    void openLeadAction(const Models::AdminUnpaidItem &, Payments::LeadActionKind) override {}
    void showNyufa(const Payments::NyufaInfo &) override {}
    void openWebPage(const QString &) override {}
    QString payLayout() const override { return QStringLiteral("nameFirst"); }
    const QList<Models::AdminUnpaidItem> &unpaid() const override { return items; }
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};

} // namespace TestSupport
