#pragma once

// One AI review of a client as the outside chat service returns it, the saved
// form of a review in the client's history, the service model, their JSON
// form and the plain-text export that is copied and posted as a comment.

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace Insights {

enum class AIReviewModel { flash, pro };

inline const QList<AIReviewModel> kAllModels{AIReviewModel::flash, AIReviewModel::pro};
// The model name sent to the service ("deepseek-chat", "deepseek-v4-pro").
QString rawValue(AIReviewModel model);
// Exactly one of the two raw values, case-sensitive.
std::optional<AIReviewModel> modelFromRaw(const QString &raw);

// "dd.MM.yyyy" and "dd.MM.yyyy HH:mm" in Moscow time.
QString reviewDateOnly(const QDateTime &moment);
QString reviewDateTime(const QDateTime &moment);

struct AIReviewResult {
    struct Profile {
        std::optional<QString> age;
        std::optional<QString> city;
        std::optional<QString> pregnancyHistory;
        std::optional<QString> miscarriages;
        std::optional<QString> children;
        std::optional<QString> cycle;
        std::optional<QStringList> diagnoses;
        std::optional<QString> surgeries;
        std::optional<QString> medications;
        std::optional<QString> allergies;
        std::optional<QString> hormones;
        std::optional<QString> fertilityGoal;
        std::optional<QString> emotionalState;
        std::optional<QString> programStage;

        bool operator==(const Profile &) const = default;
        // Strict per value: a present value of the wrong type fails the whole profile.
        static std::optional<Profile> fromJson(const QJsonValue &value);
        QJsonObject toJson() const;
        // The values in the order they are shown, each with its label (the
        // programme stage's label is the caller's), diagnoses joined by ", ".
        QList<QPair<QString, std::optional<QString>>> labelled(const QString &stageLabel) const;
    };

    struct Fact {
        QString claim;
        QString quote;
        QString source;
        std::optional<QString> confidence;

        QString id() const { return claim + QLatin1Char('|') + source; }
        bool operator==(const Fact &) const = default;
        static std::optional<Fact> fromJson(const QJsonValue &value);
        QJsonObject toJson() const;
    };

    struct Lab {
        QString name;
        QString value;
        std::optional<QString> unit;
        std::optional<QString> reference;
        std::optional<QString> date;
        std::optional<QString> note;

        QString id() const { return name + QLatin1Char('|') + value + QLatin1Char('|') + date.value_or(QString()); }
        bool operator==(const Lab &) const = default;
        static std::optional<Lab> fromJson(const QJsonValue &value);
        QJsonObject toJson() const;
    };

    QString summary;
    std::optional<QString> detailed;
    std::optional<QString> confidence;
    std::optional<Profile> profile;
    QList<Fact> facts;
    QList<Lab> labs;
    QStringList redFlags;
    QStringList openQuestions;
    QStringList nextSteps;

    bool operator==(const AIReviewResult &) const = default;

    // Lenient: fails only when the value is not an object; any other defect
    // costs the field concerned.
    static std::optional<AIReviewResult> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    // The export: header, summary, profile, labs, lists and at most 15 quotes.
    QString plainText(const QString &model, const QDateTime &date) const;
};

inline constexpr int kMaxExportedFacts = 15;

struct AIReviewHistoryEntry {
    QUuid id;
    QDateTime savedAt;
    QString model;
    AIReviewResult result;
    QString plainText;

    // A new entry with a fresh id; the plain text is made from the review.
    static AIReviewHistoryEntry make(const QString &model, const AIReviewResult &result, const QDateTime &savedAt);

    // Strict: all five keys, "id" a UUID, "savedAt" "yyyy-MM-ddTHH:mm:ssZ".
    static std::optional<AIReviewHistoryEntry> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
};

// The history file's date form: UTC, whole seconds, "Z".
QString historyDateText(const QDateTime &moment);
std::optional<QDateTime> parseHistoryDate(const QString &text);

} // namespace Insights
