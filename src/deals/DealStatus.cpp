/*
 * Translates status texts into labels and tones through one lookup table, and supplies the fixed
 * choices for the menu and the filters. The tables are function-local statics, built on first use
 * and returned by reference, so callers share one copy that lasts until the program ends.
 */
#include "deals/DealStatus.h"

#include <QHash>

namespace Deals {

namespace {
struct Meta {
    QString label;
    StatusTone tone;
};

const QHash<QString, Meta> &table()
{
    static const QHash<QString, Meta> t = [] {
        QHash<QString, Meta> m;
        // Gives several spellings the same label and tone. Keys must be lower-case, because
        // lookups lower-case their input, and plain Latin-1. A key listed twice would keep the
        // later entry.
        auto add = [&m](std::initializer_list<const char *> keys, const QString &label, StatusTone tone) {
            for (const char *k : keys)
                m.insert(QString::fromLatin1(k), Meta{label, tone});
        };
        add({"raw_leads"}, QStringLiteral("Raw Leads"), StatusTone::orange);
        add({"leads", "new"}, QStringLiteral("Заявка"), StatusTone::orange);
        add({"negotiations"}, QStringLiteral("Переговоры"), StatusTone::orange);
        add({"awaiting_payment", "pending", "open"}, QStringLiteral("Ждём оплаты"), StatusTone::orange);
        add({"paid", "won", "success"}, QStringLiteral("Оплачено"), StatusTone::green);
        add({"test"}, QStringLiteral("Тест"), StatusTone::purple);
        add({"delivered"}, QStringLiteral("Выдано"), StatusTone::green);
        add({"completed"}, QStringLiteral("Завершено"), StatusTone::green);
        add({"cancelled", "canceled", "lost", "failed"}, QStringLiteral("Отменена"), StatusTone::red);
        add({"refunded"}, QStringLiteral("Возврат"), StatusTone::red);
        return m;
    }();
    return t;
}
} // namespace

QString DealStatusMeta::label(const QString &status)
{
    // Only the lookup uses the lower-cased text: "WON" finds "won" and gives "Оплачено", while an
    // unlisted "Archived" keeps its capital.
    const auto it = table().constFind(status.toLower());
    return it == table().constEnd() ? status : it->label;
}

StatusTone DealStatusMeta::tone(const QString &status)
{
    const auto it = table().constFind(status.toLower());
    return it == table().constEnd() ? StatusTone::secondary : it->tone;
}

const QList<StatusChoice> &statusMenu()
{
    // The labels repeat those in table(), so a rewording has to be made in both places.
    static const QList<StatusChoice> menu{
        {QStringLiteral("awaiting_payment"), QStringLiteral("Ждём оплаты")},
        {QStringLiteral("paid"), QStringLiteral("Оплачено")},
        {QStringLiteral("test"), QStringLiteral("Тест")},
        {QStringLiteral("cancelled"), QStringLiteral("Отменена")},
        {QStringLiteral("refunded"), QStringLiteral("Возврат")},
    };
    return menu;
}

const QList<StatusChoice> &listFilters()
{
    static const QList<StatusChoice> filters = [] {
        // The empty key has to be the first entry's; the rest is taken from statusMenu(), so a
        // status added there also becomes a filter.
        QList<StatusChoice> f{{QString(), QStringLiteral("Все")}};
        f += statusMenu();
        return f;
    }();
    return filters;
}

} // namespace Deals
