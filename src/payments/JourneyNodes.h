#pragma once

// The one-line nodes of a customer journey and the two journeys made of
// them: the payment's (newest step at the top) and the unpaid card's.

#include "payments/CardLogic.h"

#include <QWidget>

namespace Payments {

class FeedActions;

// The follow-up robot's drawn face.
class NyufaMiniIcon : public QWidget {
    Q_OBJECT
public:
    explicit NyufaMiniIcon(int size, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }
    static QColor magenta() { return QColor(227, 27, 111); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_size;
};

QWidget *journeyRow(const Models::AdminUnpaidItem &item, const std::optional<QDateTime> &since, FeedActions &actions,
                    QWidget *parent);
QWidget *paidJourneyNode(const Models::AdminPayment &payment, const std::optional<QDateTime> &since,
                         FeedActions &actions, QWidget *parent);
QWidget *loginJourneyNode(bool entered, const std::optional<Models::AdminUnpaidItem> &item, QWidget *parent);
QWidget *accessJourneyNode(bool opened, const std::optional<QString> &clientId, FeedActions &actions, QWidget *parent);
QWidget *bonusJourneyNode(int64_t points, const std::optional<QString> &clientId, FeedActions &actions, QWidget *parent);
QWidget *robotJourneyRow(const QString &symbol, const QString &title, const QString &status,
                         const std::optional<QDateTime> &time, const QColor &color, QWidget *parent);
QWidget *nyufaRow(const std::optional<Models::AdminUnpaidItem> &item, const QString &clientName, FeedActions &actions,
                  QWidget *parent);

// The payment card's journey (only built for a non-empty item list).
QWidget *paymentJourneyView(const Models::AdminPayment &payment, const QList<Models::AdminUnpaidItem> &items,
                            FeedActions &actions, QWidget *parent);
// The unpaid card's journey: the robot line, failures newest first, the deal, the lead.
QWidget *unpaidJourneyView(const QList<Models::AdminUnpaidItem> &journey, FeedActions &actions, QWidget *parent);

// The web administration path of a client ("/admin/clients/<id>", the id one encoded segment).
QString clientPagePath(const QString &clientId);

} // namespace Payments
