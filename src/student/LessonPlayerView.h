#pragma once

// The lesson screen: the title, the video (or its error box with
// "Повторить"), the content blocks, or the note that the lesson has no
// content yet. It loads each time it appears and pauses the video when it
// goes away.

#include "records/Student.h"
#include "student/LessonPlayerModel.h"
#include "student/StudentWidgets.h"

class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace Ui {
class Spinner;
}

namespace Student {

class AssignmentsSection;
class Outbox;
class CommentsSection;
class PictureLender;
class VideoPane;

class LessonPlayerView : public GradientPage {
    Q_OBJECT
public:
    // `outbox`: where her comments on their way live (the student window's);
    // the video shows in the picture borrowed from `pictures` when given.
    LessonPlayerView(const Models::ClientLesson &lesson, const QString &token, const QString &userId,
                     Outbox *outbox = nullptr, QWidget *parent = nullptr, PictureLender *pictures = nullptr);
    ~LessonPlayerView() override;

    LessonPlayerModel *model() const { return m_model; }
    QString headerText() const { return m_header->text(); }
    bool showsSpinner() const;
    // The spinner in the video's place while the video is being decided.
    bool showsVideoSpinner() const;
    VideoPane *videoPane() const { return m_videoPane; }
    QWidget *errorBox() const { return m_errorBox; }
    QString errorText() const;
    QPushButton *retryButton() const { return m_retry; }
    QLabel *emptyNote() const { return m_emptyNote; }
    // The views of the blocks in order (blocks that show nothing have none).
    QList<QWidget *> blockViews() const { return m_blockViews; }
    // Where later parts of the screen (homework, comments) go, below the blocks.
    QVBoxLayout *extrasLayout() const { return m_extras; }
    AssignmentsSection *assignments() const { return m_assignments; }
    CommentsSection *comments() const { return m_comments; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void renderContent();
    void renderVideo();
    void layOut();

    LessonPlayerModel *m_model;
    QLabel *m_header;
    Ui::Spinner *m_spinner;
    QWidget *m_spinnerBox;
    QWidget *m_body;
    QWidget *m_videoArea;
    QStackedLayout *m_videoLayout;
    QWidget *m_videoWait; // the place kept while the video is being decided
    Ui::Spinner *m_videoSpinner;
    bool m_focusToVideo = false; // "Повторить" had the focus: the player takes it
    QWidget *m_paneHolder;
    VideoPane *m_videoPane;
    QWidget *m_errorBox;
    QLabel *m_errorText;
    QPushButton *m_retry;
    QWidget *m_blocksHost;
    QVBoxLayout *m_blocksLayout;
    QList<QWidget *> m_blockViews;
    QLabel *m_emptyNote;
    QVBoxLayout *m_extras;
    AssignmentsSection *m_assignments;
    CommentsSection *m_comments;
};

} // namespace Student
