/*
 * Serves list data from plain public members, so a test decides what the widgets read. The getters
 * return the current member, while the setters store the new value and then emit the matching
 * change signal. Writing a member directly changes the data without telling anyone, which suits
 * lists filled in before a widget exists. The free functions build records for those lists and
 * send typed text to a widget.
 */
#pragma once

// The window's fake Session with the loaded lists the clients section and
// the command palette read, and a record of the favourites switched.

#include "FakeWindowSession.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace TestSupport {

class DataWindowSession : public FakeWindowSession {
public:
    QList<Models::AdminClient> clientList;
    QSet<QString> favorites;
    QList<Models::AdminPayment> paymentList;
    QList<Models::AdminUnpaidItem> unpaidList;
    QList<Models::AdminChatThread> threadList;
    // Client ids in the order they were toggled, with repeats kept, so a test can count the
    // requests.
    QStringList favoriteToggles;

    QList<Models::AdminClient> clients() const override { return clientList; }
    void setClients(const QList<Models::AdminClient> &clients) override
    {
        // Stored before the signal goes out, because a slot that reads the session again must find
        // the new list. The setters below keep the same order.
        clientList = clients;
        emit clientsChanged();
    }
    QSet<QString> favoriteIds() const override { return favorites; }
    QList<Models::AdminPayment> payments() const override { return paymentList; }
    QList<Models::AdminUnpaidItem> unpaid() const override { return unpaidList; }
    QList<Models::AdminChatThread> threads() const override { return threadList; }
    // Records the request and leaves favorites as it is, with no signal. A test that needs the
    // switch to take effect calls setFavorites itself.
    void toggleFavorite(const QString &clientId) override { favoriteToggles << clientId; }

    void setFavorites(const QSet<QString> &ids)
    {
        favorites = ids;
        emit favoriteIdsChanged();
    }
    void setThreads(const QList<Models::AdminChatThread> &threads)
    {
        threadList = threads;
        emit threadsChanged();
    }
    void setPayments(const QList<Models::AdminPayment> &payments)
    {
        paymentList = payments;
        emit paymentsChanged();
    }
    void setUnpaid(const QList<Models::AdminUnpaidItem> &items)
    {
        unpaidList = items;
        emit unpaidChanged();
    }
};

// Types text into a widget key by key, Cyrillic included (QTest::keyClicks
// only knows ASCII).
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        // The key code is 0 and the character travels as the event's text, which is what text
        // inputs insert. That is how letters without a key code of their own get through.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        // sendEvent delivers at once and does not take ownership, so an event on the stack is
        // fine. It also goes straight to the given widget, whether or not that has the focus.
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

// The last name has no default and may be nullopt, so a test has to say whether the client has
// one.
inline Models::AdminClient makeClient(const QString &id, const QString &first, const std::optional<QString> &last,
                                      const std::optional<QString> &phone = std::nullopt,
                                      const std::optional<QString> &email = std::nullopt)
{
    Models::AdminClient c;
    c.id = id;
    c.firstName = first;
    c.lastName = last;
    c.phone = phone;
    c.email = email;
    return c;
}

inline Models::AdminChatThread makeThread(const QString &id, const QString &name, const QString &snippet,
                                          Models::AdminChatChannel channel = Models::AdminChatChannel::tg)
{
    Models::AdminChatThread t;
    t.id = id;
    t.clientName = name;
    t.lastSnippet = snippet;
    t.channel = channel;
    return t;
}

inline Models::AdminPayment makePayment(const QString &id, const QString &name, const std::optional<QString> &course,
                                        double amount, const std::optional<QString> &phone = std::nullopt)
{
    Models::AdminPayment p;
    p.id = id;
    p.clientName = name;
    p.courseTitle = course;
    p.amount = amount;
    // Both amounts get the same value, so the payment looks like one whose sum was not changed.
    // Currency and status are fixed to RUB and paid.
    p.originalAmount = amount;
    p.currency = QStringLiteral("RUB");
    p.status = QStringLiteral("paid");
    p.clientPhone = phone;
    return p;
}

// Without a source the item counts as a "lead". A test that needs a phone has to pass the source
// too, as it comes first.
inline Models::AdminUnpaidItem makeUnpaid(const QString &id, const QString &name, const std::optional<QString> &product,
                                          const QString &source = QStringLiteral("lead"),
                                          const std::optional<QString> &phone = std::nullopt)
{
    Models::AdminUnpaidItem u;
    u.id = id;
    u.clientName = name;
    u.product = product;
    u.source = source;
    u.phone = phone;
    return u;
}

} // namespace TestSupport
