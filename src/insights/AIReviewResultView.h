#pragma once

// The review on show, laid out in its fixed blocks: summary, profile, red
// flags, labs, questions, next steps, quotes, the folded detailed text and
// the confidence.

#include "insights/AIReviewRecords.h"

#include <QWidget>

namespace Insights {

class AIReviewResultView : public QWidget {
    Q_OBJECT
public:
    explicit AIReviewResultView(const AIReviewResult &result, QWidget *parent = nullptr);

    // One titled bullet list in the given colour; equal items both show.
    static QWidget *bulletBlock(const QString &title, const QStringList &items, const QColor &color, QWidget *parent);
    // The profile rows that survive (label, value as stored).
    static QList<QPair<QString, QString>> profileRows(const AIReviewResult::Profile &profile);
};

} // namespace Insights
