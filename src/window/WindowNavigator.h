/*
 * Declares the adapter that lets code written against Nav::Navigator drive a DashboardView. Its
 * methods override the contract's, so callers need no knowledge of the window class. The single
 * member is a reference to the window, through which requests and queries pass.
 */
#pragma once

// The window's side of the navigation contract: every request of a screen
// becomes one of the window's navigation operations.

#include "nav/Navigator.h"
#include "nav/SectionRegistry.h"

namespace Window {

// A forward declaration is enough for a reference; the .cpp includes the full type to make the
// calls.
class DashboardView;

class WindowNavigator final : public Nav::Navigator {
    Q_OBJECT
public:
    explicit WindowNavigator(DashboardView &window);

    Nav::Section currentSection() const override;
    std::optional<QString> openClientId() const override;
    void showSection(Nav::Section section) override;
    void openClient(const Models::AdminClient &client) override;
    void openDeal(const QString &dealId) override;
    void openThread(const QString &threadId) override;
    void openEducation(const Models::LearningStudent &student) override;
    void openClientFromStudent(const Models::LearningStudent &student) override;
    void back() override;
    void showPayment(const Models::AdminPayment &payment) override;
    void showUnpaid(const Models::AdminUnpaidItem &item) override;
    void showRobotStatus(const Nav::RobotStatusItem &item) override;
    void showSheet(const Nav::SheetRequest &request) override;
    void closeSheet() override;
    std::optional<QString> clientSelection() const override;
    void setClientSelection(const std::optional<QString> &clientId) override;

private:
    // Not owned, and bound for good at construction.
    DashboardView &m_window;
};

} // namespace Window
