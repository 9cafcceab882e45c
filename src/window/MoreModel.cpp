/*
 * Builds a fixed directory of grouped destinations and narrows it by a search text. Each item
 * carries a web path, and some also name an in-app section, which decides how the destination is
 * opened. Searching works on copies, so the full list stays intact and can be filtered again for
 * the next query.
 */
#include "window/MoreModel.h"

#include "base/TextFold.h"

namespace Window {

namespace MoreDirectory {

namespace {

// An item without `native` is a web page. The ids are random and made on each call, so they
// identify an item only within one built directory and its copies; two calls of build() give
// different ids.
MoreItem item(const char16_t *title, const char *icon, const char *path, std::optional<Section> native = std::nullopt)
{
    return MoreItem{QUuid::createUuid(), QString::fromUtf16(title), QString::fromLatin1(icon),
                    QString::fromLatin1(path), native};
}

MoreGroup group(const char16_t *label, QList<MoreItem> items)
{
    return MoreGroup{QUuid::createUuid(), QString::fromUtf16(label), std::move(items)};
}

} // namespace

// In-app items keep their web path too, because it takes part in the search. The order written
// here is the order filtered() preserves.
QList<MoreGroup> build()
{
    return {
        group(u"Разделы приложения",
              {
                  item(u"Пульс", "waveform.path.ecg", "/admin/pulse", Section::pulse),
                  item(u"Общение", "bubble.left.and.bubble.right", "/admin/messages", Section::inbox),
                  item(u"Центр связи", "dot.radiowaves.left.and.right", "/admin/comms", Section::comms),
                  item(u"Индивидуальные клиентки", "person.crop.circle.badge.checkmark", "/admin/individual",
                       Section::individual),
                  item(u"Продажи", "chart.line.uptrend.xyaxis", "/admin/sales", Section::sales),
                  item(u"Оплаты", "creditcard", "/admin/payments", Section::payments),
                  item(u"Клиенты", "person.2", "/admin/clients", Section::clients),
              }),
        group(u"Роботы и автоматизация",
              {
                  item(u"Нюфа · доводчик зацепок", "arrow.uturn.left.circle", "/admin/robots/nyufa"),
                  item(u"Тарвел · ЛК-активность", "wave.3.right", "/admin/robots/tarvel"),
                  item(u"Рунко · Flow Robot", "flowchart", "/admin/flows/robot"),
                  item(u"Рассылки", "paperplane", "/admin/sender"),
                  item(u"AI Co-Pilot", "sparkles", "/admin/insights"),
              }),
        group(u"Обучение",
              {
                  item(u"Задания", "doc.text", "/admin/education-center/assignments", Section::assignments),
                  item(u"Комментарии к урокам", "bubble.left", "/admin/education-center/comments"),
                  item(u"Потоки марафона", "figure.run", "/admin/marafon"),
                  item(u"Застрявшие ученики", "exclamationmark.triangle", "/admin/education-center/stuck"),
                  item(u"Курсы", "graduationcap", "/admin/courses"),
              }),
        group(u"Аналитика и CRM",
              {
                  item(u"Воронка продаж", "chart.bar.doc.horizontal", "/admin/pipeline"),
                  item(u"Дубликаты клиентов", "person.2.slash", "/admin/dups"),
                  item(u"Согласия", "doc.text.fill", "/admin/consents"),
                  item(u"Бонусы", "gift", "/admin/bonuses"),
                  item(u"Услуги", "bag", "/admin/services"),
              }),
        group(u"Настройки",
              {
                  item(u"Telegram интеграция", "paperplane", "/admin/settings/telegram"),
                  item(u"WhatsApp интеграция", "message", "/admin/settings/whatsapp-integration"),
                  item(u"Lava mapping", "creditcard.and.123", "/admin/lava-mapping"),
              }),
    };
}

QList<MoreGroup> filtered(const QList<MoreGroup> &groups, const QString &query)
{
    // Query and item text go through the same folding, so they are compared in the same form. An
    // empty result returns the groups unchanged, ids included.
    const QString q = Lumera::foldForSearch(query);
    if (q.isEmpty())
        return groups;
    QList<MoreGroup> out;
    for (const MoreGroup &g : groups) {
        // Starts with the original id and label but no items, so a narrowed group can still be
        // matched to its source.
        MoreGroup kept{g.id, g.label, {}};
        for (const MoreItem &i : g.items) {
            // The path counts as well as the title: if folding leaves "sales" as it is, that query
            // finds the item with "/admin/sales" although its title is in Russian.
            if (Lumera::foldForSearch(i.title + i.path).contains(q))
                kept.items.append(i);
        }
        if (!kept.items.isEmpty())
            out.append(kept);
    }
    return out;
}

} // namespace MoreDirectory

} // namespace Window
