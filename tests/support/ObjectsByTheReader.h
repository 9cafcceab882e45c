#pragma once

// Where the JSON objects ending at a "}" begin, by their definition: every
// "{" before `last` whose text through `last` the JSON reader takes as one
// object. Quadratic: for small texts only. The AI review's search for its
// object is checked against it by a test and a fuzz target.

#include <QJsonDocument>
#include <QJsonParseError>
#include <QList>
#include <QString>

namespace TestSupport {

inline QList<qsizetype> objectsByTheReader(const QString &text, qsizetype last)
{
    QList<qsizetype> out;
    for (qsizetype i = 0; i < last; ++i) {
        if (text.at(i) != u'{')
            continue;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(text.mid(i, last - i + 1).toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && doc.isObject())
            out.append(i);
    }
    return out;
}

} // namespace TestSupport
