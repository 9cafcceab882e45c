#pragma once

// Navigation of the staff main window as plain state: the current section,
// the sections shown so far, the one overlay page (deal over client card over
// education page), the three sheets and the command palette. Every operation
// is one update of the window; what it asks of the Session comes back as
// SessionEffects for the caller to carry out.

#include "records/Client.h"
#include "records/Learning.h"
#include "records/Payment.h"
#include "records/Unpaid.h"
#include "window/NavNames.h"
#include "nav/Navigator.h"
#include "nav/SectionRegistry.h"

#include <QSet>
#include <QString>
#include <optional>

namespace Window {

// The overlay page on top of the section stack.
enum class OverlayPage { none, deal, client, education };

// The split view's columns: the sidebar can be hidden by the user; any section
// change shows it again.
enum class ColumnVisibility { all, detailOnly };

using NyufaDetailItem = Nav::RobotStatusItem;

// What an operation asks of the Session, in this order: select a dialog in
// the inbox, clear the pending dialog request, clear the client request,
// then reload the dialog list (not awaited).
struct SessionEffects {
    std::optional<QString> selectThreadId;
    bool clearPendingThread = false;
    bool clearOpenClient = false;
    bool reloadThreads = false;

    bool none() const { return !selectThreadId && !clearPendingThread && !clearOpenClient && !reloadThreads; }
};

// A client record made from a learning student: id, the whole name as first
// name, phone and e-mail; everything else absent.
Models::AdminClient clientFromStudent(const Models::LearningStudent &student);

class NavigationState {
public:
    // --- fields (read them freely; change them through the operations) ---
    Section section = Section::payments;
    QSet<Section> visitedSections;
    std::optional<QString> clientSelection;
    std::optional<Models::AdminClient> detailClient;
    std::optional<QString> detailDealId;
    std::optional<Models::LearningStudent> educationStudent;
    std::optional<Models::AdminUnpaidItem> unpaidSelection;
    std::optional<Models::AdminPayment> paymentDetail;
    std::optional<NyufaDetailItem> nyufaDetail;
    // Any other registered sheet.
    std::optional<Nav::SheetRequest> otherSheet;
    bool paletteOpen = false;
    ColumnVisibility columnVisibility = ColumnVisibility::all;

    // --- derived ---
    // Deal page over client card over education page.
    OverlayPage overlayPage() const;
    // The section stack is visible and takes clicks only without any overlay field set.
    bool sectionStackInteractive() const;
    // The layers of the section stack: the visited sections plus the current one.
    QSet<Section> stackSections() const;

    // --- the section ---
    // Switching to a different section closes every overlay page (client,
    // education, deal), shows the sidebar column again and records the
    // section as visited. The same section changes nothing. Returns whether
    // the section changed.
    bool setSection(Section next);
    // The section stack came on screen: record the current section.
    void stackShown();

    // --- section views (the router's callbacks) ---
    void openClient(const Models::AdminClient &client); // individual, deals, clients table
    void openDeal(const QString &dealId);                // deals list
    void openEducation(const Models::LearningStudent &student);
    void openClientFromStudent(const Models::LearningStudent &student);
    // The clients table's selection changed: the card of the first client in
    // `clients` with that id opens; a cleared selection or an id no longer in
    // the list closes it.
    void setClientSelection(const std::optional<QString> &id, const QList<Models::AdminClient> &clients);

    // --- overlay pages ---
    void dealBack();
    void dealOpenClient(const Models::AdminClient &client);
    void clientBack();
    SessionEffects clientOpenThread(const QString &threadId);
    void clientOpenDeal(const QString &dealId);
    void educationBack();
    void educationOpenClient();

    // --- sheets ---
    void showUnpaid(const Models::AdminUnpaidItem &item) { unpaidSelection = item; }
    void showPayment(const Models::AdminPayment &payment) { paymentDetail = payment; }
    void showNyufa(const NyufaDetailItem &info) { nyufaDetail = info; }
    void closeUnpaid() { unpaidSelection.reset(); }
    void closePayment() { paymentDetail.reset(); }
    void closeNyufa() { nyufaDetail.reset(); }
    void closeSheets()
    {
        unpaidSelection.reset();
        paymentDetail.reset();
        nyufaDetail.reset();
        otherSheet.reset();
    }
    // A screen opened a client: a sheet and a deal page on top close first.
    void openClientOnTop(const Models::AdminClient &client)
    {
        closeSheets();
        detailDealId.reset();
        detailClient = client;
    }
    // Closes the topmost overlay page.
    void back()
    {
        if (detailDealId)
            dealBack();
        else if (detailClient)
            clientBack();
        else if (educationStudent)
            educationBack();
    }
    // The unpaid sheet dismisses itself, then opens the client.
    void unpaidSheetOpenClient(const Models::AdminClient &client);
    // The payment sheet dismisses itself, then opens the client or the unpaid item.
    void paymentSheetOpenClient(const Models::AdminClient &client);
    void paymentSheetOpenUnpaid(const Models::AdminUnpaidItem &item);

    // --- command palette ---
    void togglePalette() { paletteOpen = !paletteOpen; }
    void closePalette() { paletteOpen = false; }
    void paletteClient(const Models::AdminClient &client) { detailClient = client; }
    void palettePayment(const Models::AdminPayment &payment) { paymentDetail = payment; }
    void paletteUnpaid(const Models::AdminUnpaidItem &item) { unpaidSelection = item; }
    SessionEffects paletteThread(const QString &threadId);
    void paletteSection(Section next) { setSection(next); }

    // --- requests left in the Session by code outside the window ---
    // Call once when the window is first shown with the values the Session
    // holds then: they are not acted on until they change.
    void windowShown(const std::optional<QString> &pendingThreadId, const std::optional<QString> &openClientId);
    // Session.pendingOpenThreadId may have changed to `value`.
    SessionEffects pendingThreadChanged(const std::optional<QString> &value);
    // Session.openClient may have changed to `client`.
    SessionEffects openClientChanged(const std::optional<Models::AdminClient> &client);

private:
    std::optional<QString> m_seenPendingThread;
    std::optional<QString> m_seenOpenClientId;
};

} // namespace Window
