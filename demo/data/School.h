#pragma once

// The demo school's state: the accounts and their sessions, and the generated
// sample data (made on first use from the seed, kept in memory with every
// write the routes make). Plus the small date and role helpers the data and
// the routes share.

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <memory>

namespace Demo {

struct Account {
    QString id;
    QString email;
    QString password;
    QString firstName;
    QString lastName;
    QString role;
    QString avatarUrl;

    QJsonObject toJson() const;
};

struct SampleSchool;
struct LearningData;
struct CrmData;

class School {
public:
    // `scale` multiplies the generated clients, payments and dialogs.
    explicit School(quint32 seed, int scale = 1);
    ~School();

    QList<Account> accounts;
    QHash<QString, QString> sessions;    // token -> account id
    QHash<QString, QString> resetCodes;  // e-mail -> code
    QString slug = QStringLiteral("demo");

    const Account *accountByToken(const QString &token) const;
    Account *accountByEmail(const QString &email);
    QString issueToken(const QString &accountId);
    quint32 seed() const { return m_seed; }

    // The generated clients, deals, payments, unpaid items and dialogs.
    SampleSchool &sample();
    // Courses, lessons, enrolments, lesson comments and the students' chats.
    LearningData &learning();
    // The CRM's card data: comments, tasks, access links, drafts, preferences.
    CrmData &crm();

private:
    quint32 m_seed;
    int m_scale = 1;
    std::shared_ptr<SampleSchool> m_sample;
    std::shared_ptr<LearningData> m_learning;
    std::shared_ptr<CrmData> m_crm;
};

QTimeZone moscowZone();                      // "Europe/Moscow", else the system zone
QDateTime instant(const QJsonValue &v);      // a stored ISO 8601 timestamp
QDate businessDay(const QJsonValue &v);      // its Moscow calendar day
bool isStaffAccount(const Account *a);       // owner, superadmin, admin, teacher, manager

} // namespace Demo
