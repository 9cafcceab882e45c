#pragma once

// What the payment and unpaid cards show, worked out without widgets: source
// colours and labels, phone format, robot summary, chat labels, the journey's
// row order, elapsed times, the NEW badge test and the lead task/note kinds.

#include "records/ChatPreview.h"
#include "records/Payment.h"
#include "records/Unpaid.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>
#include <utility>

namespace Payments {

// --- source colours and labels ---
enum class NamedColor { none, red, secondary, quaternaryLabel, tertiaryLabel, brand };
struct ColorSpec {
    NamedColor named = NamedColor::none;
    QColor rgb; // when named is none
    bool operator==(const ColorSpec &) const = default;
};
ColorSpec unpaidSourceColor(const QString &source);
std::pair<ColorSpec, ColorSpec> unpaidSourceGradient(const QString &source);
// The chip colour of a source key ("all" is the system grey).
ColorSpec sourceColor(const QString &source);
QString unpaidStatusRu(const QString &source, const QString &status);
std::optional<QString> unpaidReasonRu(const std::optional<QString> &reason);

// --- row texts ---
std::optional<QString> prettyPhone(const std::optional<QString> &phone);
QString robots(const Models::AdminUnpaidItem &item);
// "LTV 45 000": the rouble text without its no-break space and sign.
QString ltvText(double ltv);
// Whether a one-word name gets the e-mail hint.
bool wantsEmailHint(const QString &clientName);
// The tooltip of an unpaid avatar column by source.
QString unpaidAvatarTooltip(const QString &source);

// --- chat ---
QString chatChannelLabel(const QString &channel);
struct SenderLabel {
    QString text;
    ColorSpec color;
};
SenderLabel chatSender(const Models::AdminChatPreviewMessage &message);
std::optional<QString> deliveryMark(const Models::AdminChatPreviewMessage &message);
// The text on one line: every line feed a space.
QString oneLine(const QString &text);
QString chatTotalText(int64_t total); // "Переписка · 42"
QString expandToggleText(bool expanded, int count);

// --- journey ---
struct NyufaInfo {
    QUuid id;
    QString clientName;
    std::optional<QString> status;
    std::optional<QString> instance;
    std::optional<QDateTime> sentAt;
    std::optional<QString> failureReason;
};
NyufaInfo makeNyufaInfo(const std::optional<Models::AdminUnpaidItem> &robotItem, const QString &clientName);

// The robot item: among items with a recovery status (empty counts), the one
// with the latest robot time (sent time, else creation); ties to the earlier.
std::optional<Models::AdminUnpaidItem> robotItemOf(const QList<Models::AdminUnpaidItem> &journey);

// One item row of the unpaid journey, with the moment its elapsed time counts from.
struct JourneyStep {
    Models::AdminUnpaidItem item;
    std::optional<QDateTime> since;
};
// The unpaid journey's rows under the robot row: failures newest first, the
// first deal, the first lead (each failure and the deal timed from the lead).
struct UnpaidJourney {
    std::optional<Models::AdminUnpaidItem> robotItem;
    QString clientName;
    QList<JourneyStep> steps;
};
UnpaidJourney unpaidJourney(const QList<Models::AdminUnpaidItem> &journey);

// The payment's journey (newest at the top): each optional child in its order.
struct PaymentJourney {
    std::optional<Models::AdminUnpaidItem> tarvelItem;   // the cabinet robot row
    bool tarvelClientEntered = false;                    // the row then reads the entered text, no time
    std::optional<Models::AdminUnpaidItem> checkinItem;  // login node (and access node when it grants or mailed)
    int64_t bonusPoints = 0;                             // bonus node when >= 1
    std::optional<QDateTime> leadTime;                   // the payment node's since
    QList<JourneyStep> failures;                         // newest first
    std::optional<JourneyStep> deal;
    std::optional<Models::AdminUnpaidItem> nyufaItem;    // follow-up line (non-empty status only)
    std::optional<Models::AdminUnpaidItem> lead;         // bottom row, no since
};
PaymentJourney paymentJourney(const Models::AdminPayment &payment, const QList<Models::AdminUnpaidItem> &items);
// The greatest bonus points of the items; nothing for an empty list.
std::optional<int64_t> bonusPointsIn(const QList<Models::AdminUnpaidItem> &items);
std::optional<QString> deviceLabel(const Models::AdminUnpaidItem &item);
QString loginDetail(const std::optional<Models::AdminUnpaidItem> &item);

// The follow-up robot's status tables (status lower-cased, missing = empty).
QString nyufaStatusLabel(const std::optional<QString> &status);
ColorSpec nyufaStatusColor(const std::optional<QString> &status);
QString nyufaStatusHuman(const std::optional<QString> &status);
QString nyufaWhyNot(const std::optional<QString> &status);
// Whether the sheet explains why the robot has not written (empty, pending, failed).
bool nyufaExplainsWhyNot(const std::optional<QString> &status);

// A short date: day, abbreviated month, hour and minute in the user's locale and zone.
QString shortDateTime(const QDateTime &moment);

// "+5 мин", "+1 ч", "+1 ч 1 мин"; nothing under 31 s, negative or not finite.
std::optional<QString> elapsedLabel(const QDateTime &from, const QDateTime &to);

// Successful ("paid"/"confirmed" in any case) and under 18000 s old (a future time counts).
bool isNewPayment(const Models::AdminPayment &payment, const QDateTime &now);
// Not a new client and amount < ltv.
bool isReturningClient(const Models::AdminPayment &payment);

// --- lead tasks and notes ---
enum class LeadActionKind { task, note };
QString leadActionTitle(LeadActionKind kind);
QString leadActionPlaceholder(LeadActionKind kind);
QString leadActionSubtitle(const Models::AdminUnpaidItem &item);
QString rawLeadId(const QString &itemId);
// Spaces, tabs and line breaks removed at both ends.
QString trimAll(const QString &text);

} // namespace Payments
