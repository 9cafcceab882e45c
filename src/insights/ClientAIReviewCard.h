#pragma once

// The "РАЗБОР ИИ" card of the client card: the key setup, the model choice,
// the run with its stages, the preview of the material that would be sent,
// the error line, the review on show with its actions, and the history.
// It stands alone: a client and the Session are all it needs.

#include "insights/AIReviewRecords.h"
#include "records/Client.h"

#include <QFrame>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class Session;

namespace Ui {
class IconButton;
class SegmentedControl;
class Spinner;
class UnconfirmedLine;
}

namespace Insights {

class AIReviewCardModel;
class AIReviewHistoryView;

class ClientAIReviewCard : public QFrame {
    Q_OBJECT
public:
    ClientAIReviewCard(Models::AdminClient client, Session &session, QWidget *parent = nullptr);

    // Called after the review was posted as a comment (the client card reloads).
    void setOnSavedComment(std::function<void()> callback);

    AIReviewCardModel &model() const { return *m_model; }
    // The answer reader of the run.
    static AIReviewResult parse(const QString &answer);

    void run();
    void preparePreview();
    void saveToCard();
    void copyToClipboard();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildHeader(QVBoxLayout *col);
    void buildKeySetup(QVBoxLayout *col);
    void buildControls(QVBoxLayout *col);
    void buildPreview(QVBoxLayout *col);
    void buildResultArea(QVBoxLayout *col);
    void sync();

    AIReviewCardModel *m_model = nullptr;
    bool m_started = false;
    quint64 m_renderedGeneration = 0;

    QWidget *m_keyBadge = nullptr;
    QLabel *m_meta = nullptr;
    QWidget *m_keySetup = nullptr;
    QLineEdit *m_keyField = nullptr;
    QPushButton *m_saveKey = nullptr;
    Ui::SegmentedControl *m_picker = nullptr;
    QPushButton *m_run = nullptr;
    QPushButton *m_preview = nullptr;
    QWidget *m_previewBox = nullptr;
    Ui::IconButton *m_previewToggle = nullptr;
    QPlainTextEdit *m_previewText = nullptr;
    QWidget *m_progress = nullptr;
    Ui::Spinner *m_spinner = nullptr;
    QLabel *m_stage = nullptr;
    QWidget *m_errorRow = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_resultArea = nullptr;
    QVBoxLayout *m_resultSlot = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_copy = nullptr;
    QLabel *m_commentState = nullptr;
    Ui::UnconfirmedLine *m_saveChecking = nullptr;
    AIReviewHistoryView *m_history = nullptr;
};

} // namespace Insights
