#pragma once

// The answer form of a homework sheet: one card per question (free text, a
// number inside its template sentence, checkboxes or photos), the hint for a
// returned report, the error line and the send button. Edits go straight to
// the sheet's model.

#include "records/Assignment.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace Ui {
class UnconfirmedLine;
}

namespace Student {

class AssignmentSheetModel;

// A row of 88-point thumbnails of report files (no click).
QWidget *photoStrip(const QList<Models::AssignmentAttachment> &attachments, QWidget *parent);

class AnswerForm : public QWidget {
    Q_OBJECT
public:
    AnswerForm(AssignmentSheetModel *model, QWidget *parent = nullptr);

    QPushButton *sendButton() const { return m_send; }

signals:
    // A file question asks for the image picker.
    void pickRequested(const QString &questionId);

private:
    QWidget *questionCard(const Models::AssignmentMaskQuestion &question, int number);
    QWidget *textControl(const Models::AssignmentMaskQuestion &question);
    QWidget *numberControl(const Models::AssignmentMaskQuestion &question);
    QWidget *checkboxControl(const Models::AssignmentMaskQuestion &question);
    QWidget *fileControl(const Models::AssignmentMaskQuestion &question);
    void renderFiles();
    void renderState();

    AssignmentSheetModel *m_model;
    QLabel *m_error;
    Ui::UnconfirmedLine *m_unconfirmed = nullptr;
    QPushButton *m_send;
    struct FileBlock {
        QString questionId;
        Models::AssignmentMaskQuestion question;
        QVBoxLayout *rows;
        QPushButton *add;
    };
    QList<FileBlock> m_fileBlocks;
};

} // namespace Student
