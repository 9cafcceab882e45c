#pragma once

// The pure pieces of the client detail sheet and its advice block: the
// section filter, the labels, and the advice answer read into what is shown.

#include "api/Crm.h"
#include "records/Client.h"
#include "records/ClientEvent.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace LocalAI {

enum class Filter { all, chat, paid, unpaid };

inline constexpr Filter kFilters[] = {Filter::all, Filter::chat, Filter::paid, Filter::unpaid};

// "Всё", "Переписка", "Оплаты", "Не оплачено".
QString filterTitle(Filter filter);
bool filterKeeps(Filter filter, Models::ClientEventKind kind);
QList<Models::ClientEvent> filteredEvents(const QList<Models::ClientEvent> &events, Filter filter);
// "АКТИВНОСТЬ" under "Всё", else the filter's title in upper case.
QString timelineHeading(Filter filter);

// The channel key's display name ("whatsapp" → "WhatsApp", ...; exact match).
QString channelLabel(const QString &key);
// The channel button: its title and symbol.
QString channelTitle(const Api::ClientChannel &channel);
QString channelSymbol(const QString &instance);

// The italic text beside the name when the client has no last name: the
// nickname, else a name guessed from the e-mail.
std::optional<QString> nameAside(const Models::AdminClient &client);
// "Юник: …" when the client has a last name and a nickname.
std::optional<QString> nickLine(const Models::AdminClient &client);

// The advice the service returned, as the block shows it. Values of another
// type than expected count as absent.
struct AdviceView {
    struct Product {
        QString title;   // "Продукт сейчас не предлагать" when the product has none
        QString reason;  // empty: not shown
    };
    struct Message {
        QString text;
        std::optional<QString> channelLabel;
    };
    QString summary;                  // empty: not shown
    QStringList opportunities;        // "— title" lines; empty list: not shown
    std::optional<Product> product;
    std::optional<Message> message;
    QStringList warnings;             // "— warning" lines
    std::optional<QString> modelLine; // "Модель: … · на этом компьютере"
};
AdviceView readAdvice(const QJsonObject &advice);

// The run button's text.
QString runButtonText(bool running, bool hasAdvice);
inline const QString kAdviceHint = QStringLiteral(
    "Считает Claude на этом компьютере (подписка, не по ключу школы). Результат сохранится в общую историю советов.");

} // namespace LocalAI
