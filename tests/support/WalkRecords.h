#pragma once

// What a walk over the staff window opens its pages over: the session loaded
// (with clients and payments), and a deal and a learning student of the
// school. Fails the test (fatally) when any of them is missing: call it under
// ASSERT_NO_FATAL_FAILURE.

#include "Await.h"
#include "api/Deals.h"
#include "api/Learning.h"
#include "shell/Session.h"

#include <gtest/gtest.h>

namespace TestSupport {

struct WalkRecords {
    QString dealId;
    Models::LearningStudent student;
};

inline void loadWalkRecords(Session &session, WalkRecords &records)
{
    ASSERT_TRUE(await(session.load()).ok());
    ASSERT_FALSE(session.clients().isEmpty());
    ASSERT_FALSE(session.payments().isEmpty());
    const QString token = session.token().value_or(QString());
    const auto deals = await(Api::deals(std::nullopt, 1, 20, token));
    ASSERT_TRUE(deals.ok() && !deals.value->items.isEmpty());
    const auto students = await(Api::learningStudents(token));
    ASSERT_TRUE(students.ok() && !students.value->isEmpty());
    records.dealId = deals.value->items.first().id;
    records.student = students.value->first();
}

} // namespace TestSupport
