#pragma once

// What a screen may ask of the window it lives in: show a section, open an
// overlay page (client card, deal page, education page), show a sheet, go
// back. Screens get a Navigator& and never see the window itself.

#include "nav/Section.h"
#include "records/Client.h"
#include "records/Learning.h"
#include "records/Payment.h"
#include "records/Unpaid.h"

#include <QObject>
#include <QString>
#include <optional>

namespace Nav {

// The follow-up robot's status of one client, as the robot sheet is asked
// for: the item's id and the title the sheet shows.
struct RobotStatusItem {
    QString id;
    QString title;
    bool operator==(const RobotStatusItem &) const = default;
};

struct SheetRequest;

class Navigator : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Navigator() override = default;

    // --- what is shown (navigationChanged follows every change) ---
    virtual Section currentSection() const = 0;
    // The id of the client whose card is open, if any.
    virtual std::optional<QString> openClientId() const = 0;

    // Switches the section (closes every overlay page when it changes).
    virtual void showSection(Section section) = 0;
    // Opens the client's card over the current page; an open sheet and a deal
    // page on top are closed first.
    virtual void openClient(const Models::AdminClient &client) = 0;
    // Opens the deal page on top of everything.
    virtual void openDeal(const QString &dealId) = 0;
    // Shows the inbox with this dialog selected (closes the client card).
    virtual void openThread(const QString &threadId) = 0;
    // Opens the student's education page.
    virtual void openEducation(const Models::LearningStudent &student) = 0;
    // Opens the card of the client behind a learning student.
    virtual void openClientFromStudent(const Models::LearningStudent &student) = 0;
    // Closes the topmost overlay page (deal, then client card, then education page).
    virtual void back() = 0;

    // Sheets: one at a time over the whole window.
    virtual void showPayment(const Models::AdminPayment &payment) = 0;
    virtual void showUnpaid(const Models::AdminUnpaidItem &item) = 0;
    virtual void showRobotStatus(const RobotStatusItem &item) = 0;
    // Any registered sheet; by default the three above by their own calls
    // and nothing for other kinds.
    virtual void showSheet(const SheetRequest &request);
    virtual void closeSheet() = 0;

    // The clients table's selection: choosing a row opens that client's card,
    // a cleared selection closes it; the card's back button clears it.
    virtual std::optional<QString> clientSelection() const = 0;
    virtual void setClientSelection(const std::optional<QString> &clientId) = 0;

signals:
    // The section, an overlay page, a sheet or the client selection changed.
    void navigationChanged();
};

} // namespace Nav
