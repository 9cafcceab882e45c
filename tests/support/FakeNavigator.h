/*
 * Stands in for the window's navigator: most requests are appended to `calls` as text, in order,
 * and the client, payment or unpaid record passed along is kept for the test to inspect. Opening a
 * client also changes what openClientId() answers, while back() only logs and leaves that client
 * in place.
 */
#pragma once

// Records what a screen asks of the window.

#include "nav/Navigator.h"
#include "nav/SectionRegistry.h"

#include <QStringList>

namespace TestSupport {

class FakeNavigator : public Nav::Navigator {
public:
    QStringList calls;
    std::optional<Models::AdminPayment> payment;
    std::optional<Models::AdminUnpaidItem> unpaid;
    std::optional<Models::AdminClient> client;

    // Fixed: showSection() logs its call but does not move this.
    Nav::Section currentSection() const override { return Nav::Section::payments; }
    std::optional<QString> openClientId() const override { return client ? std::optional(client->id) : std::nullopt; }
    void showSection(Nav::Section) override { calls << "showSection"; }
    void openClient(const Models::AdminClient &c) override { client = c; calls << "openClient " + c.id; }
    void openDeal(const QString &id) override { calls << "openDeal " + id; }
    void openThread(const QString &id) override { calls << "openThread " + id; }
    void openEducation(const Models::LearningStudent &) override { calls << "openEducation"; }
    void openClientFromStudent(const Models::LearningStudent &) override { calls << "openClientFromStudent"; }
    void back() override { calls << "back"; }
    void showPayment(const Models::AdminPayment &p) override { payment = p; calls << "showPayment " + p.id; }
    void showUnpaid(const Models::AdminUnpaidItem &i) override { unpaid = i; calls << "showUnpaid " + i.id; }
    void showRobotStatus(const Nav::RobotStatusItem &r) override { calls << "showRobotStatus " + r.id; }
    // A sheet its screen made: shown here as the window would, its content kept.
    void showSheet(const Nav::SheetRequest &request) override
    {
        // Other kinds take the base class's route; this override adds no entry of its own for
        // them.
        if (request.kind != Nav::Sheet::own) {
            Nav::Navigator::showSheet(request);
            return;
        }
        calls << "showSheet " + request.id;
        // A request without a maker resets the pointer to null, so an earlier request's widget is
        // not taken for this one's.
        sheet = request.make ? request.make() : nullptr;
    }
    // Leaves `sheet` set, so a test can still look at the content after the close.
    void closeSheet() override { calls << "closeSheet"; }
    QWidget *sheet = nullptr;
    std::optional<QString> clientSelection() const override { return std::nullopt; }
    // Neither kept nor logged: clientSelection() stays empty whatever is set.
    void setClientSelection(const std::optional<QString> &) override {}
};

} // namespace TestSupport
