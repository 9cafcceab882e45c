#pragma once

// Maps each section of the main window to the view that fills the detail
// column, and hands the section views their navigation callbacks. A section
// whose screen is not built yet shows an empty page with its title.

#include "records/Client.h"
#include "records/Learning.h"
#include "window/Section.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace Window {

class DashboardView;
class WindowSession;

// What the router hands to the section views.
struct RouterContext {
    WindowSession *session = nullptr;
    // Session.token, or the empty text when it is absent.
    std::function<QString()> token;
    std::function<void(Section)> onSection;
    std::function<void(const Models::AdminClient &)> onOpenClient;
    std::function<void(const QString &)> onOpenDeal;
    std::function<void(const Models::LearningStudent &)> onOpenEducation;
    std::function<void(const Models::LearningStudent &)> onOpenClientFromStudent;
    // The window itself, for sections that keep their state in its fields (clients).
    DashboardView *window = nullptr;
};

// The page of a section whose screen does not exist yet.
class EmptySectionPage : public QWidget {
    Q_OBJECT
public:
    explicit EmptySectionPage(Section section, QWidget *parent = nullptr);
    Section section() const { return m_section; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Section m_section;
};

// The view of one section (created once per window; the caller keeps it).
QWidget *sectionView(Section section, const RouterContext &context, QWidget *parent);

} // namespace Window
