#pragma once

// The payments section as the window shows it: the feed view with the
// revenue block over the paid feed and the unpaid money block over the
// unpaid one. The block's foreign-only and layout switches drive the feed.

class QWidget;
class Session;

namespace Nav {
class Navigator;
struct ViewStates;
} // namespace Nav

namespace Payments {

class PaymentsView;

PaymentsView *makePaymentsSection(Session &session, Nav::Navigator &navigator, Nav::ViewStates &states,
                                  QWidget *parent = nullptr);

} // namespace Payments
