/*
 * Passes navigation requests on to one DashboardView and answers queries from that window's
 * navigation() state. No copy of the state is kept here, so an answer is as fresh as the window at
 * the time of the call. Changes travel the other way, through the window's navigationChanged
 * signal.
 */
#include "window/WindowNavigator.h"

#include "window/DashboardView.h"

namespace Window {

// The window is held by reference, so the navigator must not be used once the window is gone.
WindowNavigator::WindowNavigator(DashboardView &window) : Nav::Navigator(&window), m_window(window)
{
    // Signal to signal: listeners of the navigator hear the window's changes without knowing the
    // window.
    connect(&window, &DashboardView::navigationChanged, this, &Nav::Navigator::navigationChanged);
}

Nav::Section WindowNavigator::currentSection() const { return m_window.navigation().section; }

std::optional<QString> WindowNavigator::openClientId() const
{
    // The optional client is reduced to its id; with no client the result is absent, not an empty
    // string.
    const auto &client = m_window.navigation().detailClient;
    return client ? std::optional<QString>(client->id) : std::nullopt;
}

void WindowNavigator::showSection(Nav::Section section) { m_window.setSection(section); }
void WindowNavigator::openClient(const Models::AdminClient &client) { m_window.openClientOnTop(client); }
void WindowNavigator::openDeal(const QString &dealId) { m_window.openDeal(dealId); }
void WindowNavigator::openThread(const QString &threadId) { m_window.clientOpenThread(threadId); }
void WindowNavigator::openEducation(const Models::LearningStudent &student) { m_window.openEducation(student); }
void WindowNavigator::openClientFromStudent(const Models::LearningStudent &student)
{
    m_window.openClientFromStudent(student);
}
void WindowNavigator::back() { m_window.back(); }
void WindowNavigator::showPayment(const Models::AdminPayment &payment) { m_window.showPayment(payment); }
void WindowNavigator::showUnpaid(const Models::AdminUnpaidItem &item) { m_window.showUnpaid(item); }
void WindowNavigator::showRobotStatus(const Nav::RobotStatusItem &item) { m_window.showNyufa(item); }
void WindowNavigator::showSheet(const Nav::SheetRequest &request) { m_window.showSheet(request); }
void WindowNavigator::closeSheet() { m_window.closeSheet(); }
std::optional<QString> WindowNavigator::clientSelection() const { return m_window.navigation().clientSelection; }
void WindowNavigator::setClientSelection(const std::optional<QString> &clientId)
{
    m_window.setClientSelection(clientId);
}

} // namespace Window
