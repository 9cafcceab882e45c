#pragma once

// The sixteen sections of the staff main window. The case order is the
// default sidebar order; the title is the section's identity everywhere: its
// tooltip, its token in the stored sidebar order and header buttons.

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <optional>

namespace Nav {

enum class Section {
    pulse,
    inbox,
    comms,
    individual,
    comments,
    sales,
    deals,
    payments,
    learning,
    assignments,
    courses,
    clients,
    funnel,
    robots,
    atlas,
    more,
};

inline constexpr std::array<Section, 16> allSections{
    Section::pulse,    Section::inbox,       Section::comms,   Section::individual,
    Section::comments, Section::sales,       Section::deals,   Section::payments,
    Section::learning, Section::assignments, Section::courses, Section::clients,
    Section::funnel,   Section::robots,      Section::atlas,   Section::more,
};

// The Russian title ("Оплаты"); also the section's id.
QString sectionTitle(Section section);
inline QString sectionId(Section section) { return sectionTitle(section); }
// The symbol name of the section (a key of the icon registry).
QString sectionIcon(Section section);
// The section whose title equals `title` exactly (no trimming, no case folding).
std::optional<Section> sectionFromTitle(const QString &title);

QList<Section> defaultSectionOrder();
QStringList sectionTitles(const QList<Section> &sections);

size_t qHash(Section section, size_t seed = 0);

} // namespace Nav
