#pragma once

// Word that a deal was changed from its page (status, a payment, a comment),
// so the deals list shown under the page can bring its rows up to date.

#include <QObject>
#include <QString>

namespace Deals {

class DealEvents : public QObject {
    Q_OBJECT
public:
    static DealEvents &shared();

signals:
    void dealChanged(const QString &dealId);

private:
    using QObject::QObject;
};

} // namespace Deals
