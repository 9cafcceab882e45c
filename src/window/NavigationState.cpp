/*
 * Moves the window between sections and overlay pages by setting and clearing optional fields;
 * nothing here draws or calls the Session. Overlays can be set together, and a fixed priority
 * picks the one shown, so closing the upper one uncovers what is still set below. Operations that
 * need the Session return effects for the caller to apply. Incoming requests are compared with the
 * last value seen, which windowShown must fill first, so that a value already held at that time is
 * not taken for a new one.
 */
#include "window/NavigationState.h"

namespace Window {

Models::AdminClient clientFromStudent(const Models::LearningStudent &student)
{
    Models::AdminClient client;
    client.id = student.id;
    client.firstName = student.name;
    client.phone = student.phone;
    client.email = student.email;
    return client;
}

OverlayPage NavigationState::overlayPage() const
{
    if (detailDealId)
        return OverlayPage::deal;
    if (detailClient)
        return OverlayPage::client;
    if (educationStudent)
        return OverlayPage::education;
    return OverlayPage::none;
}

bool NavigationState::sectionStackInteractive() const
{
    return !detailDealId && !detailClient && !educationStudent;
}

QSet<Section> NavigationState::stackSections() const
{
    // Works on a copy: asking for the layers does not mark the current section as visited.
    QSet<Section> out = visitedSections;
    out.insert(section);
    return out;
}

bool NavigationState::setSection(Section next)
{
    // This early return also skips the resets below, so callers that must close the card even
    // within the current section clear it themselves first.
    if (next == section)
        return false;
    section = next;
    columnVisibility = ColumnVisibility::all;
    visitedSections.insert(next);
    detailClient.reset();
    // The card closed with the section: her row is no longer chosen, so
    // choosing it again opens it again.
    clientSelection.reset();
    educationStudent.reset();
    detailDealId.reset();
    return true;
}

void NavigationState::stackShown()
{
    // The initial section never passes through setSection, so without this call it would drop out
    // of the stack after the first switch.
    visitedSections.insert(section);
}

void NavigationState::openClient(const Models::AdminClient &client)
{
    detailClient = client;
}

void NavigationState::openDeal(const QString &dealId)
{
    detailDealId = dealId;
}

void NavigationState::openEducation(const Models::LearningStudent &student)
{
    educationStudent = student;
}

void NavigationState::openClientFromStudent(const Models::LearningStudent &student)
{
    detailClient = clientFromStudent(student);
}

void NavigationState::setClientSelection(const std::optional<QString> &id,
                                         const QList<Models::AdminClient> &clients)
{
    clientSelection = id;
    // Cleared before the search, so an id missing from `clients` leaves no card, though
    // clientSelection still holds that id.
    detailClient.reset();
    if (!id)
        return;
    for (const Models::AdminClient &c : clients) {
        if (c.id == *id) {
            detailClient = c;
            return;
        }
    }
}

void NavigationState::dealBack()
{
    detailDealId.reset();
}

void NavigationState::dealOpenClient(const Models::AdminClient &client)
{
    // The deal outranks the client card and would hide it if left set.
    detailDealId.reset();
    detailClient = client;
}

void NavigationState::clientBack()
{
    detailClient.reset();
    clientSelection.reset();
}

SessionEffects NavigationState::clientOpenThread(const QString &threadId)
{
    detailClient.reset();
    setSection(Section::inbox);
    SessionEffects effects;
    effects.selectThreadId = threadId;
    return effects;
}

void NavigationState::clientOpenDeal(const QString &dealId)
{
    // detailClient stays set, so dealBack returns to the card.
    detailDealId = dealId;
}

void NavigationState::educationBack()
{
    educationStudent.reset();
}

void NavigationState::educationOpenClient()
{
    // The student stays set beneath the card, so clientBack leads back to the education page.
    if (educationStudent)
        detailClient = clientFromStudent(*educationStudent);
}

void NavigationState::unpaidSheetOpenClient(const Models::AdminClient &client)
{
    unpaidSelection.reset();
    detailClient = client;
}

void NavigationState::paymentSheetOpenClient(const Models::AdminClient &client)
{
    paymentDetail.reset();
    detailClient = client;
}

void NavigationState::paymentSheetOpenUnpaid(const Models::AdminUnpaidItem &item)
{
    paymentDetail.reset();
    unpaidSelection = item;
}

SessionEffects NavigationState::paletteThread(const QString &threadId)
{
    setSection(Section::inbox);
    SessionEffects effects;
    effects.selectThreadId = threadId;
    return effects;
}

void NavigationState::windowShown(const std::optional<QString> &pendingThreadId,
                                  const std::optional<QString> &openClientId)
{
    m_seenPendingThread = pendingThreadId;
    m_seenOpenClientId = openClientId;
}

SessionEffects NavigationState::pendingThreadChanged(const std::optional<QString> &value)
{
    SessionEffects effects;
    if (value == m_seenPendingThread)
        return effects;
    m_seenPendingThread = value;
    if (!value)
        return effects;
    // Needed when the inbox is already current, because setSection then changes nothing.
    detailClient.reset();
    setSection(Section::inbox);
    effects.selectThreadId = *value;
    effects.clearPendingThread = true;
    // For example, "t1" acts and leaves this empty; the Session's clearing then arrives as an
    // equal empty value and does nothing, and a later "t1" acts again.
    m_seenPendingThread.reset(); // the request is consumed
    effects.reloadThreads = true;
    return effects;
}

SessionEffects NavigationState::openClientChanged(const std::optional<Models::AdminClient> &client)
{
    SessionEffects effects;
    std::optional<QString> id;
    if (client)
        id = client->id;
    // Only ids are compared, so a record with the seen id but other details counts as unchanged.
    if (id == m_seenOpenClientId)
        return effects;
    m_seenOpenClientId = id;
    if (!client)
        return effects;
    detailClient = *client;
    effects.clearOpenClient = true;
    m_seenOpenClientId.reset(); // the request is consumed
    return effects;
}

} // namespace Window
