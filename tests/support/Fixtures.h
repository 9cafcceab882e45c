/*
 * Builders return records by value with the given fields and a few fixed ones set, leaving the
 * others at the model's defaults, so a test spells out just what it depends on. The input helper
 * delivers its events directly, so the widget has handled the whole text when the call returns.
 */
#pragma once

// Small records and input helpers for widget tests.

#include "records/ChatThread.h"
#include "records/Client.h"
#include "records/Payment.h"
#include "records/Student.h"
#include "records/Unpaid.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>

namespace TestSupport {

// Types text into a widget key by key, Cyrillic included (QTest::keyClicks
// only knows ASCII).
inline void typeText(QWidget *widget, const QString &text)
{
    // Goes by UTF-16 units; a Cyrillic letter is one unit, so "Да" makes two presses and two
    // releases.
    for (const QChar ch : text) {
        // The key code is 0 and the letter travels in the event's text, so handlers that look at
        // key codes, such as those for Enter or Tab, do not react. sendEvent() does not take
        // ownership, which is why an event on the stack will do.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

inline Models::AdminClient makeClient(const QString &id, const std::optional<QString> &first = std::nullopt,
                                      const std::optional<QString> &last = std::nullopt,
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

// Progress is stored as given, not worked out from the lesson counts: makeCourse("7", 0, 10, 5) is
// titled "Курс 7" and keeps progress 0 with five of ten lessons done.
inline Models::ClientCourse makeCourse(const QString &id, double progress, int64_t lessons = 0, int64_t done = 0)
{
    Models::ClientCourse c;
    c.id = id;
    c.title = QStringLiteral("Курс ") + id;
    c.progress = progress;
    c.lessonsCount = lessons;
    c.completedLessons = done;
    return c;
}

// An 8×8 red picture as PNG bytes.
inline QByteArray redPng()
{
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    // QImage::save() needs a device already open for writing; the buffer writes straight into
    // `png`.
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    return png;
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
    // Both amounts are equal, so the record shows no price difference. createdAt is not set here;
    // use paidPayment() where the time matters.
    p.originalAmount = amount;
    p.currency = QStringLiteral("RUB");
    p.status = QStringLiteral("paid");
    p.clientPhone = phone;
    return p;
}

// A payment in roubles, paid `ageSeconds` ago.
inline Models::AdminPayment paidPayment(const QString &id, const QString &name, double amount, qint64 ageSeconds)
{
    Models::AdminPayment p;
    p.id = id;
    p.clientName = name;
    p.status = QStringLiteral("paid");
    p.currency = QStringLiteral("RUB");
    p.amount = amount;
    // Counted back from the real clock at the call: 3600 gives one hour ago, and a negative age
    // lands in the future.
    p.createdAt = QDateTime::currentDateTimeUtc().addSecs(-ageSeconds);
    return p;
}

inline Models::AdminUnpaidItem makeUnpaid(const QString &id, const QString &name, const std::optional<QString> &product,
                                          const QString &source = QStringLiteral("lead"),
                                          const std::optional<QString> &phone = std::nullopt)
{
    Models::AdminUnpaidItem u;
    u.id = id;
    u.clientName = name;
    u.product = product;
    // Stored as passed, with no check against known sources; callers that leave it out get "lead".
    u.source = source;
    u.phone = phone;
    return u;
}

} // namespace TestSupport
