/*
 * Supplies the atlas page with its fixed data and its column arithmetic. The web groups are built
 * anew on each call from literal titles and paths, while the section tiles are filtered from the
 * window's own list of sections, so a section added there turns up here by itself. The order of
 * both lists is the order on screen.
 */
#include "window/AtlasModel.h"

#include "window/WebLinks.h"

#include <algorithm>

namespace Window::Atlas {

namespace {
// The title comes as UTF-16 because it holds Cyrillic. The path is read as Latin-1, so it has to
// stay plain ASCII, and it starts with a slash because linkTooltip joins it to the host without a
// separator.
AtlasLink link(const char16_t *title, const char *path)
{
    return AtlasLink{QString::fromUtf16(title), QString::fromLatin1(path)};
}
} // namespace

QList<AtlasGroup> webGroups()
{
    return {
        {QStringLiteral("Продажи и клиенты"),
         {
             link(u"Пульс", "/admin/pulse"),
             link(u"Pipeline (сделки)", "/admin/pipeline"),
             link(u"Воронка", "/admin/funnel"),
             link(u"Дашборд", "/admin/dashboard"),
             link(u"Хаб", "/admin/hub"),
             link(u"Клиенты", "/admin/clients"),
             link(u"Дубликаты", "/admin/dups"),
             link(u"Офферы", "/admin/offers"),
         }},
        {QStringLiteral("Общение"),
         {
             link(u"Диалоги", "/admin/conversations"),
             link(u"Рассылки (sender)", "/admin/sender"),
             link(u"Push-рассылка", "/admin/push-broadcast"),
         }},
        {QStringLiteral("Роботы и автоматизация"),
         {
             link(u"Все роботы", "/admin/robots"),
             link(u"Нюфа · follow-up зацепок", "/admin/robots/nyufa"),
             link(u"Тарвел · ЛК-активность", "/admin/robots/tarvel"),
             link(u"Кордан · TG-летописец", "/admin/robots/tg_scribe"),
             link(u"Рунко · Flow Robot", "/admin/flows/robot"),
             link(u"Flow Dashboard", "/admin/flows/dashboard"),
             link(u"Автоматизация", "/admin/automation"),
             link(u"AI Co-Pilot", "/admin/insights"),
         }},
        {QStringLiteral("Маркетинг"),
         {
             link(u"Статистика лендингов", "/admin/marketing/landings-stats"),
             link(u"Сегменты", "/admin/marketing/segments"),
             link(u"A/B тесты", "/admin/marketing/ab-testing"),
             link(u"Цены", "/admin/marketing/pricing"),
             link(u"Аналитика воронки", "/admin/analytics/sales-funnel"),
             link(u"Аналитика коммуникаций", "/admin/analytics/communications"),
         }},
        {QStringLiteral("Обучение"),
         {
             link(u"Курсы", "/admin/courses"),
             link(u"Комментарии учениц", "/admin/comments-management"),
             link(u"Центр обучения", "/admin/education-center"),
         }},
        {QStringLiteral("Служебное"),
         {
             link(u"Атлас (веб)", "/admin/atlas"),
             link(u"Исследования /z", "/z"),
         }},
    };
}

QList<Section> sectionTiles()
{
    QList<Section> out;
    for (Section s : allSections) {
        if (s != Section::atlas)
            out << s;
    }
    return out;
}

int columnCount(int width)
{
    // n columns take n * 190 + (n - 1) * 10, so one more gap on both sides turns the test into a
    // plain division by 200. A width of 590 gives 600 / 200 = 3 columns, 589 gives 2, and 0 still
    // gives 1, which keeps callers from dividing by zero.
    return std::max(1, (width + kSpacing) / (kMinColumnWidth + kSpacing));
}

QString linkTooltip(const QString &path)
{
    return QStringLiteral("Открыть в браузере: ") + siteHostName() + path;
}

} // namespace Window::Atlas
