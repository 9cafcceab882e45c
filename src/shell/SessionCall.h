#pragma once

// What one call of the Session keeps across its awaits (for the Session's own
// files): the Session while it lives, and the account the call started for.

#include "shell/Session.h"

#include <QCoroTask>
#include <QPointer>
#include <exception>

class SessionCall {
public:
    explicit SessionCall(Session *session) : self(session), account(session->account()) {}

    // The Session lives and still has the call's account.
    bool holds() const { return self && self->account() == account; }

    // After an await: whether the call goes on. The Session gone ends it; an
    // account changed meanwhile ends it too, once `end` has lowered what the
    // call raised (its loading flag).
    template<typename End>
    bool goesOn(End end) const
    {
        if (!self)
            return false;
        if (self->account() != account) {
            end();
            return false;
        }
        return true;
    }

    // A failure of the call shows while the Session has the call's account.
    void record(const std::exception &failure) const
    {
        if (holds())
            self->record(failure);
    }

    // Awaits a write of the call: true when it went and the Session still has
    // the call's account; a failure shows (record) and gives false.
    QCoro::Task<bool> wrote(QCoro::Task<void> write) const
    {
        try {
            co_await std::move(write);
        } catch (const std::exception &failure) {
            record(failure);
            co_return false;
        }
        co_return holds();
    }

    QPointer<Session> self;
    const quint64 account;
};

// The light checks of a round, in order: the messengers, then the lesson
// comments. False when the Session went meanwhile.
inline QCoro::Task<bool> checkMessengersAndComments(QPointer<Session> self)
{
    if (!self)
        co_return false;
    co_await self->checkMessengers();
    if (!self)
        co_return false;
    co_await self->loadECComments();
    co_return !self.isNull();
}
