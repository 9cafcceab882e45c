#pragma once

// The capsule badge of a deal status: the status table's label in its colour
// on a capsule of that colour at 14 percent. An unlisted empty status is an
// empty capsule.

#include "deals/DealStatus.h"

#include <QColor>
#include <QWidget>

class QPainter;

namespace Deals {

QColor toneColor(StatusTone tone);

class StatusBadge : public QWidget {
    Q_OBJECT
public:
    explicit StatusBadge(const QString &status = QString(), QWidget *parent = nullptr);
    void setStatus(const QString &status);
    QString status() const { return m_status; }
    QString label() const { return DealStatusMeta::label(m_status); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    static QSize sizeFor(const QString &status);
    // Draws the badge with its top-left corner at `topLeft`.
    static void paint(QPainter &p, QPointF topLeft, const QString &status);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_status;
};

} // namespace Deals
