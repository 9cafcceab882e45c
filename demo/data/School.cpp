#include "School.h"

#include "SampleCrm.h"
#include "SampleLearning.h"
#include "SampleSchool.h"

#include <QHash>
#include <QRandomGenerator>
#include <algorithm>
#include <QStringList>

namespace Demo {

QJsonObject Account::toJson() const
{
    return QJsonObject{{"id", id},       {"email", email}, {"firstName", firstName},
                       {"lastName", lastName}, {"role", role}, {"avatarUrl", avatarUrl}};
}

School::School(quint32 seed, int scale)
    : m_seed(seed), m_scale(std::max(1, scale))
{
    accounts = {
        {QStringLiteral("u-admin-1"), QStringLiteral("admin@lumera.demo"), QStringLiteral("demo-admin"),
         QStringLiteral("Ольга"), QStringLiteral("Смирнова"), QStringLiteral("admin"), QStringLiteral("/uploads/avatars/olga.png")},
        {QStringLiteral("u-manager-1"), QStringLiteral("manager@lumera.demo"), QStringLiteral("demo-manager"),
         QStringLiteral("Ирина"), QStringLiteral("Ковалёва"), QStringLiteral("manager"), QString()},
        {QStringLiteral("u-teacher-1"), QStringLiteral("teacher@lumera.demo"), QStringLiteral("demo-teacher"),
         QStringLiteral("Мария"), QStringLiteral("Белова"), QStringLiteral("teacher"), QString()},
        {QStringLiteral("u-student-1"), QStringLiteral("student@lumera.demo"), QStringLiteral("demo-student"),
         QStringLiteral("Анна"), QStringLiteral("Петрова"), QStringLiteral("client"), QStringLiteral("/uploads/avatars/anna.png")},
        // A second student on the same machine (sign-out leaves nothing of the first).
        {QStringLiteral("u-student-2"), QStringLiteral("student2@lumera.demo"), QStringLiteral("demo-student-2"),
         QStringLiteral("Вера"), QStringLiteral("Соколова"), QStringLiteral("client"), QString()},
    };
}

School::~School() = default;

const Account *School::accountByToken(const QString &token) const
{
    const auto it = sessions.constFind(token);
    if (token.isEmpty() || it == sessions.constEnd())
        return nullptr;
    for (const Account &a : accounts)
        if (a.id == it.value())
            return &a;
    return nullptr;
}

Account *School::accountByEmail(const QString &email)
{
    for (Account &a : accounts)
        if (a.email.compare(email, Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

QString School::issueToken(const QString &accountId)
{
    QByteArray raw(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), raw.size() / 4);
    const QString token = QString::fromLatin1(raw.toHex());
    sessions.insert(token, accountId);
    return token;
}

SampleSchool &School::sample()
{
    if (!m_sample)
        m_sample = std::make_shared<SampleSchool>(m_seed, QDateTime::currentDateTimeUtc(), m_scale);
    return *m_sample;
}

LearningData &School::learning()
{
    if (!m_learning)
        m_learning = generateLearning(m_seed);
    return *m_learning;
}

CrmData &School::crm()
{
    if (!m_crm)
        m_crm = std::make_shared<CrmData>();
    return *m_crm;
}

QTimeZone moscowZone()
{
    static const QTimeZone zone = [] {
        const QTimeZone moscow(QByteArrayLiteral("Europe/Moscow"));
        return moscow.isValid() ? moscow : QTimeZone::systemTimeZone();
    }();
    return zone;
}

QDateTime instant(const QJsonValue &v)
{
    return QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
}

QDate businessDay(const QJsonValue &v)
{
    // The feeds ask for the day of the same stamps on every page of every
    // request, and the zone conversion is what costs: at five times the data
    // a page of the sales feed spent most of its time here. A stamp's day
    // never changes, so each one is converted once.
    thread_local QHash<QString, QDate> days;
    const QString text = v.toString();
    const auto known = days.constFind(text);
    if (known != days.constEnd())
        return *known;
    // The zone's offset is looked up once per hour of time (its changes fall
    // on whole hours), not once per stamp.
    thread_local QHash<qint64, int> offsets;
    const QDateTime at = instant(v);
    if (!at.isValid())
        return QDate();
    const qint64 hour = at.toMSecsSinceEpoch() / 3'600'000;
    auto offset = offsets.constFind(hour);
    if (offset == offsets.constEnd())
        offset = offsets.insert(hour, moscowZone().offsetFromUtc(at));
    const QDate day = at.toUTC().addSecs(*offset).date();
    if (days.size() >= 4'000'000)
        days.clear();
    days.insert(text, day);
    return day;
}

bool isStaffAccount(const Account *a)
{
    static const QStringList staff = {QStringLiteral("owner"), QStringLiteral("superadmin"), QStringLiteral("admin"),
                                      QStringLiteral("teacher"), QStringLiteral("manager")};
    return a && staff.contains(a->role.toLower());
}

} // namespace Demo
