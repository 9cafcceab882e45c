/*
 * Keeps factories for sections, overlays and sheets under their enum keys and builds a widget by
 * calling the matching one. Registration fills three maps, and the create methods look up and
 * call, returning nullptr for a kind that isn't registered.
 */
#include "nav/SectionRegistry.h"

namespace Nav {

SectionRegistry &SectionRegistry::shared()
{
    // Built once, on the first call, and never deleted. registerAllSections gets the new object
    // directly, since calling shared() during this initialisation would re-enter it.
    static SectionRegistry *registry = [] {
        auto *r = new SectionRegistry;
        registerAllSections(*r);
        return r;
    }();
    return *registry;
}

void SectionRegistry::registerSection(Section section, SectionFactory factory)
{
    m_sections.insert(section, std::move(factory));
}

void SectionRegistry::registerOverlay(Overlay overlay, OverlayFactory factory)
{
    m_overlays.insert(overlay, std::move(factory));
}

void SectionRegistry::registerSheet(Sheet sheet, SheetFactory factory)
{
    m_sheets.insert(sheet, std::move(factory));
}

void SectionRegistry::unregisterSection(Section section) { m_sections.remove(section); }
void SectionRegistry::unregisterOverlay(Overlay overlay) { m_overlays.remove(overlay); }
void SectionRegistry::unregisterSheet(Sheet sheet) { m_sheets.remove(sheet); }

QWidget *SectionRegistry::createSection(Section section, const SectionContext &context) const
{
    const auto it = m_sections.constFind(section);
    return it == m_sections.cend() ? nullptr : (*it)(context);
}

QWidget *SectionRegistry::createOverlay(const OverlayRequest &request, const SectionContext &context) const
{
    // The lookup uses only the kind; the factory gets the whole request.
    const auto it = m_overlays.constFind(request.kind);
    return it == m_overlays.cend() ? nullptr : (*it)(context, request);
}

QWidget *SectionRegistry::createSheet(const SheetRequest &request, const SectionContext &context) const
{
    const auto it = m_sheets.constFind(request.kind);
    return it == m_sheets.cend() ? nullptr : (*it)(context, request);
}

} // namespace Nav
