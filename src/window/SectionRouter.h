#pragma once

// The view that fills the detail column for a section: the registered
// screen, or an empty page with the section's title.

#include "nav/SectionRegistry.h"
#include "window/NavNames.h"

#include <QString>
#include <QWidget>

namespace Window {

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

// The view of one section from the section registry, or its empty page
// (created once per window; the caller keeps it).
QWidget *sectionView(Section section, const Nav::SectionContext &context);

} // namespace Window
