#pragma once

// The history toggle ("История разборов · N") and, unfolded, the client's
// latest ten reviews; choosing one puts it on show.

#include <QWidget>

class QVBoxLayout;

namespace Ui {
class IconButton;
}

namespace Insights {

class AIReviewCardModel;

class AIReviewHistoryView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kListed = 10;
    static constexpr int kSummaryChars = 90;

    explicit AIReviewHistoryView(AIReviewCardModel &model, QWidget *parent = nullptr);
    void sync();

private:
    AIReviewCardModel &m_model;
    Ui::IconButton *m_toggle = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QStringList m_shownIds;
};

} // namespace Insights
