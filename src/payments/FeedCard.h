#pragma once

// What the paid and the unpaid feed cards share: the frame (a rounded
// surface with a hairline outline), the expanded part under the row (the
// chat excerpt, then the journey), and the pieces of the row itself.

#include "payments/FeedActions.h"

#include <QFrame>
#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;

namespace Payments {

class FeedCard : public QFrame {
    Q_OBJECT
public:
    explicit FeedCard(QWidget *parent = nullptr);

protected:
    // Lays out the row and, while expanded, the chat excerpt and the journey
    // view `journey` makes (when given).
    void build(QWidget *row, bool expanded, const std::optional<Models::AdminChatPreview> &chat,
               const std::function<QWidget *()> &journey);
    void paintEvent(QPaintEvent *event) override;
};

// The client card a feed row opens.
Models::AdminClient feedClient(const QString &id, const QString &name, const std::optional<QString> &phone,
                               const std::optional<QString> &email, double ltv);

// The key badge of a client who entered the app; an empty place of its size otherwise.
void addKeyBadgeOrPlace(QBoxLayout *line, bool entered, QWidget *parent);

// The name (and the e-mail hint after it), opening the client card on a click.
QWidget *clientNamePart(const QString &title, const std::optional<QString> &hint, std::function<void()> open,
                        QWidget *parent);

// The flag of the payment's country and the currency code when it is not roubles.
void addCurrencyMarks(QBoxLayout *line, const QString &currency, const std::optional<QString> &phone, QWidget *parent);

// The least width of the amount column at the right of a card.
inline constexpr int kAmountWidth = 84;

// The amount at the right of the first line, opening the detail sheet on a click.
QLabel *amountLabel(const QString &text, int pointSize, const QColor &color, const QString &tip,
                    std::function<void()> show, QWidget *parent);

// The phone in its pretty form, else the e-mail.
std::optional<QString> contactText(const std::optional<QString> &phone, const std::optional<QString> &email);

// The chevron and "N этапов" that open and close the journey of the card `key`.
QWidget *expandToggle(bool expanded, int journeyCount, const QString &key, FeedActions &actions, QWidget *parent);

// The LTV (when known) and the LOYAL capsule of a returning client.
void addReturningMarks(QBoxLayout *line, double ltv, QWidget *parent);

// A tap elsewhere on the row: the detail sheet without a journey, else the toggle.
void onRowTap(QWidget *row, int journeyCount, const QString &key, FeedActions &actions, std::function<void()> show);

} // namespace Payments
