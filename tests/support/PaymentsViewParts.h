#pragma once

// What a test builds the payments page over: a session, a navigator that
// records what the page asks of the window, and view states kept in memory.
// The test makes the page, `view`.
//
// A fixture whose server must outlive the page lists that server's holder
// first among its bases, e.g. `public ::testing::Test, protected StubHolder,
// protected PaymentsViewParts`.

#include "FakeNavigator.h"
#include "StubServer.h"
#include "nav/UserDefaults.h"
#include "nav/ViewState.h"
#include "payments/PaymentsView.h"
#include "shell/Session.h"

#include <memory>

namespace TestSupport {

struct StubHolder {
    StubServer stub;
};

struct PaymentsViewParts {
    Session session;
    FakeNavigator nav;
    Nav::MemoryDefaults defaults;
    Nav::ViewStates states{defaults};
    std::unique_ptr<Payments::PaymentsView> view;
};

} // namespace TestSupport
