#pragma once

// The robot console's pure pieces: its tabs and periods, the readers of the
// untyped answers it keeps, and what a case, a proposal, a channel and a log
// entry show.

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

namespace Robot {

enum class Tab { cases, late, config, analytics, log };
inline constexpr std::array<Tab, 5> allTabs{Tab::cases, Tab::late, Tab::config, Tab::analytics, Tab::log};

// "Заявки", "Предложения ИИ", "Настройки", "Аналитика", "Лог".
QString tabTitle(Tab tab);
// The tab whose title equals the text exactly.
std::optional<Tab> tabFromTitle(const QString &title);
// The tab button's text: the late tab carries " (N)" of the proposals.
QString tabLabel(Tab tab, int lateCount);

struct Period {
    QString key;
    QString title;
};
// today, yesterday, 7d, 30d, 90d with their chip titles.
const QList<Period> &periods();
// The title of the period with this key; empty when none has it.
QString periodTitle(const QString &key);
inline const QString kDefaultRange = QStringLiteral("yesterday");

// Colours the pieces name; the view maps them to the theme.
enum class Tone { secondary, tertiary, brand, green, orange, red, blue, purple };

struct Badge {
    QString label;
    Tone tone = Tone::secondary;
    bool operator==(const Badge &) const = default;
};

// ---- readers of untyped values

// A JSON number's integer part (toward zero, clamped to the 64-bit range), a
// boolean as 1 or 0, anything else 0.
int64_t intOf(const QJsonValue &value);
// intOf(object[key]).
int64_t intVal(const QJsonObject &object, const QString &key);
// A string value; absent for any other type.
std::optional<QString> textOf(const QJsonObject &object, const QString &key);
// An array whose every element is a string; empty otherwise.
QStringList textsOf(const QJsonObject &object, const QString &key);
// The member as an object; an empty object when it is not one.
QJsonObject objectOf(const QJsonObject &object, const QString &key);
// The value as a list of objects when it is an array whose every element is
// an object (an empty array included); absent otherwise.
std::optional<QList<QJsonObject>> objectArray(const QJsonValue &value);

// "HH:mm" in Moscow time; empty for no date.
QString nyufaTime(const std::optional<QDateTime> &moment);
// nyufaTime of an ISO timestamp text; empty when it does not read.
QString nyufaTimeOf(const std::optional<QString> &iso);

// ---- statistics tiles

struct KpiSpec {
    QString title;
    QString statKey;
    QString symbol;
    Tone tone;
};
const QList<KpiSpec> &kpiTiles();        // the six tiles of the KPI row
const QList<KpiSpec> &analyticsTiles();  // the four tiles of the analytics card

// ---- cases

Badge paymentBadge(const QString &status);
std::optional<Badge> processingBadge(const QString &status);

struct CaseRow {
    QString name;                      // "Без имени" when absent or empty
    QString letter;                    // first character of the name, upper-cased
    std::optional<QString> phone;      // present and not empty
    std::optional<QString> product;    // present and not empty
    Badge payment;
    std::optional<Badge> processing;
    int64_t sentCount = 0;
    QList<Badge> numbers;              // raw leads, intents, deals in that order
    QString time;                      // of "lastEventAt"
    std::optional<QString> avatarUrl;
    std::optional<double> ltv;         // a number above 0
};
CaseRow caseRow(const QJsonObject &item);
// "12 отправок".
QString sentText(int64_t count);

// ---- proposals

struct Proposal {
    QString id;
    QString title; // the name when not empty, else the phone
    QString text;
};
Proposal proposal(const QJsonObject &item);

// ---- settings

struct ConfigTile {
    QString title;
    QString key;
};
const QList<ConfigTile> &configTiles();
// The body of a save: the settings with the two switches set.
QJsonObject saveBody(QJsonObject config, bool isActive, bool dryRun);

// ---- analytics

struct ChannelRow {
    QString key;       // upper-cased
    int64_t sent = 0;
    int64_t responded = 0;
    int64_t paid = 0;
};
// The keys in code-point order; keys whose value is not an object give no row.
QList<ChannelRow> channelRows(const QJsonObject &byChannel);
// "Воронка: отправлено N → ответили N → оплатили N"; absent for a funnel without keys.
std::optional<QString> funnelLine(const QJsonObject &funnel);

// ---- log

QString actionLabel(const QString &action);

struct LogRow {
    QString time;
    QString action;
    QString person;
    QString status;
    bool success = false;
};
LogRow logRow(const QJsonObject &entry);

} // namespace Robot
