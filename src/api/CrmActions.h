#pragma once

// Acting on one CRM client or raw lead: cabinet access links and password,
// the follow-up robot's late drafts, raw-lead tasks and comments, and the
// local AI advice round trip.

#include "api/Api.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace Api {

struct AccessLink {
    QString id; // used to revoke the link
    QString accessUrl;
    std::optional<QDateTime> expiresAt;
    int64_t maxUses = 0;
    int64_t currentUses = 0;
    bool isActive = false;
    bool isExpired = false;
    bool isUsed = false;
    std::optional<QDateTime> createdAt;
};

// Over which channels the service delivered the cabinet link.
struct CabinetLinkResult {
    bool email = false;
    bool whatsApp = false;
    bool telegram = false;
};

// A message the follow-up robot proposes to send, waiting for a person.
struct NyufaDraft {
    QString id;
    int64_t wave = 1;
    QString status; // "pending"
    QString draft;
    std::optional<QString> reasoning;
    std::optional<QDateTime> createdAt;
};

struct AdvicePrompt {
    QString system;
    QString user;
};

// Reads one link object; never fails (missing members take their defaults).
AccessLink parseAccessLink(const QJsonObject &object);

// GET .../access-links: a bare list or {"links": [...]}. Links without an id
// (which could not be revoked) are left out.
QCoro::Task<QList<AccessLink>> accessLinks(QString clientId, QString token);
// POST .../cabinet-link without a body: the service makes the link and delivers it.
QCoro::Task<CabinetLinkResult> sendCabinetLink(QString clientId, QString token);
// DELETE /api/crm/clients/access-links/{linkId}. An empty id is refused unsent.
QCoro::Task<void> revokeAccessLink(QString linkId, QString token);
// PATCH /api/core/users/{userId}/password with the password twice; returns
// "passwordVersion" (0 when none). An empty id is refused unsent.
QCoro::Task<int64_t> setClientPassword(QString userId, QString password, QString token);
// The client's pending late drafts of the follow-up robot, in server order.
// Drafts without an id (which could not be sent or skipped) are left out.
QCoro::Task<QList<NyufaDraft>> nyufaDrafts(QString clientId, QString token);
// POST /api/crm/raw-leads/{id}/tasks and /comments. An empty id is refused unsent.
QCoro::Task<void> addRawLeadTask(QString rawLeadId, QString title, QString token);
QCoro::Task<void> addRawLeadComment(QString rawLeadId, QString text, QString token);
// The local AI advice task, and the locally produced answer posted back.
QCoro::Task<AdvicePrompt> advicePrompt(QString clientId, QString token);
QCoro::Task<QJsonObject> adviceLocalSubmit(QString clientId, QString answer, QString model, QString token);

} // namespace Api
