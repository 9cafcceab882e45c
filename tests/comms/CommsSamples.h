/*
 * Builds whole JSON answers out of small nested pieces and turns them into bytes for the decoder
 * or a stubbed reply. A number and a totals object make a channel; channels and a source go into
 * the overview, and the detail answer reuses the same channel. Each call returns a fresh object,
 * so a test can remove or replace members without touching another test's data. The tests compare
 * against the literal values here, so changing one can break expectations elsewhere.
 */
#pragma once

// Complete answers of the communications centre, for tests to edit.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

inline QJsonObject numberJson()
{
    return {{"id", "n1"},       {"code", "wa1"},  {"name", "Основной"}, {"phone", "+7 900"}, {"connected", true},
            {"level", "green"}, {"headline", "ok"}, {"sent", 5},        {"inbound", 2},      {"nyufa", 1},
            {"tarvel", 0},      {"manual", 1},     {"failed", 0},       {"queued", 3},
            {"where", QJsonObject{{"device", "Redmi"}, {"holder", "Офис"}, {"operator", "МТС"}}}};
}

inline QJsonObject totalsJson()
{
    // These figures need not agree with the numbers beside them: the channel's one number has 3
    // queued while the total says 0, and the answer still decodes.
    return {{"units", 1}, {"working", 1}, {"sent", 5}, {"automated", 4}, {"manual", 1},
            {"inbound", 2}, {"failed", 0}, {"queued", 0}};
}

inline QJsonObject channelJson()
{
    return {{"key", "whatsapp"}, {"label", "WhatsApp"}, {"level", "green"}, {"headline", "ok"},
            {"numbers", QJsonArray{numberJson()}}, {"totals", totalsJson()}};
}

inline QJsonObject sourceJson()
{
    // The split by channel adds up to the sent count, 5 + 2 = 7.
    return {{"key", "nyufa"}, {"label", "Нюфа"}, {"what", "дожим"}, {"route", "queue"}, {"level", "green"},
            {"status", "ok"}, {"state", "работает"}, {"sent", 7}, {"failed", 0},
            {"byChannel", QJsonObject{{"whatsapp", 5}, {"max", 2}}}, {"queued", 0},
            {"limits", QJsonArray{"раз в день"}}, {"word", "напоминание"}};
}

inline QJsonObject overviewJson()
{
    // Both channels are identical, down to the key, so only their position tells an edited one
    // from an untouched one. The unknown top-level key is there to show that extra members do not
    // fail the read.
    return {{"generatedAt", "2025-03-07T10:00:00Z"},
            {"period", QJsonObject{{"key", "today"}, {"label", "Сегодня"}, {"word", "сегодня"}, {"short", "сег"}}},
            {"status", QJsonObject{{"level", "green"}, {"headline", "Всё хорошо"}}},
            {"channels", QJsonArray{channelJson(), channelJson()}},
            {"robots", QJsonArray{QJsonObject{{"key", "r"}, {"name", "Нюфа"}, {"what", "w"}, {"level", "green"},
                                              {"status", "ok"}, {"link", "/admin/r"}}}},
            {"sources", QJsonArray{sourceJson()}},
            {"sourcesTotal", 7},
            {"unknownTopLevel", QJsonArray{1, 2}}};
}

inline QJsonObject detailJson()
{
    // There is deliberately no "number" key, and the failure holds only its id and time, so the
    // plain sample covers the absent case of both optionals.
    return {{"generatedAt", "2025-03-07T10:00:00Z"},
            {"period", QJsonObject{{"key", "week"}, {"label", "7 дней"}, {"word", "за 7 дней"}, {"short", "7"}}},
            {"channel", channelJson()},
            {"chart", QJsonObject{{"bucket", "day"},
                                  {"buckets", QJsonArray{QJsonObject{{"key", "2025-03-07"}, {"sent", 3}, {"inbound", 1}}}},
                                  {"totals", QJsonObject{{"sent", 3}, {"inbound", 1}}}}},
            {"senders", QJsonArray{QJsonObject{{"key", "a"}, {"label", "Анна"}, {"n", 3}}}},
            {"history", QJsonArray{QJsonObject{{"id", "h1"}, {"at", "2025-03-07T09:00:00Z"}, {"status", "sent"},
                                               {"type", "text"}, {"sourceKey", "s"}, {"sourceLabel", "S"}}}},
            {"failures", QJsonArray{QJsonObject{{"id", "f1"}, {"at", "2025-03-07T09:00:00Z"}}}}};
}

inline QByteArray bytes(const QJsonObject &o)
{
    // QJsonDocument writes UTF-8, so the Cyrillic values reach the decoder as they would from a
    // server.
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace
