/*
 * Maps each section to its title and icon through one constant table indexed by the enum value,
 * and back from a title by scanning allSections. Title lookup and hashing both go through
 * sectionTitle, so the titles have to stay distinct.
 */
#include "nav/Section.h"

#include <QHash>

namespace Nav {

namespace {
struct SectionInfo {
    const char16_t *title;
    const char *icon;
};

// Rows follow the enum order: Section::deals is 6, so it reads kInfo[6] with "briefcase". The
// assert below checks only the count, so two swapped rows would still build.
constexpr SectionInfo kInfo[] = {
    {u"Пульс", "waveform.path.ecg"},
    {u"Общение", "bubble.left.and.bubble.right"},
    {u"Центр связи", "dot.radiowaves.left.and.right"},
    {u"Индивидуальные", "person.crop.circle.badge.checkmark"},
    {u"Комментарии", "text.bubble"},
    {u"Продажи", "chart.line.uptrend.xyaxis"},
    {u"Сделки", "briefcase"},
    {u"Оплаты", "creditcard"},
    {u"Обучение", "graduationcap"},
    {u"Задания", "doc.text"},
    {u"Курсы", "books.vertical"},
    {u"Клиенты", "person.2"},
    {u"Воронка", "chart.bar.xaxis"},
    {u"Роботы", "gearshape.2"},
    {u"Атлас", "square.grid.3x3"},
    {u"Ещё", "ellipsis.circle"},
};
static_assert(std::size(kInfo) == allSections.size());

const SectionInfo &info(Section section)
{
    return kInfo[static_cast<size_t>(section)];
}
} // namespace

QString sectionTitle(Section section)
{
    return QString::fromUtf16(info(section).title);
}

QString sectionIcon(Section section)
{
    return QString::fromLatin1(info(section).icon);
}

std::optional<Section> sectionFromTitle(const QString &title)
{
    // The first match wins; an unknown or empty title matches no row and gives nullopt.
    for (Section s : allSections) {
        if (sectionTitle(s) == title)
            return s;
    }
    return std::nullopt;
}

QList<Section> defaultSectionOrder()
{
    return QList<Section>(allSections.begin(), allSections.end());
}

QStringList sectionTitles(const QList<Section> &sections)
{
    QStringList out;
    out.reserve(sections.size());
    for (Section s : sections)
        out << sectionTitle(s);
    return out;
}

size_t qHash(Section section, size_t seed)
{
    // Equal to the hash of the title, so a set of sections behaves like a set of titles.
    return ::qHash(sectionTitle(section), seed);
}

} // namespace Nav
