#pragma once

// The bottom strip of an open dialog: the message field with the attach and
// send/record buttons, the recording row, the upload and error lines, or, for
// channels answered elsewhere, a one-line note.

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QWidget>
#include <functional>

class QLabel;
class QTimer;
class QStackedWidget;

namespace Ui {
class IconButton;
class Spinner;
}

namespace Ui {
class UnconfirmedLine;
}

namespace Inbox {

class ChatPaneModel;

// The message field: Return sends (never a line break), Shift-Return breaks
// the line; grows from one to eight lines.
class DraftEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DraftEdit(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    // As tall as its lines, and narrower than it prefers down to a few
    // words: the full inbox then fits a section of 640.
    QSize minimumSizeHint() const override;
    int visibleLines() const;

signals:
    void returnPressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The round brand button: send, record, or busy.
class RoundButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit RoundButton(QWidget *parent = nullptr);
    void setSymbol(const QString &symbol);
    QString symbol() const { return m_symbol; }
    void setBusy(bool busy);
    QSize sizeHint() const override { return {46, 46}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    bool m_busy = false;
    Ui::Spinner *m_spinner;
};

class Composer : public QWidget {
    Q_OBJECT
public:
    explicit Composer(ChatPaneModel &model, QWidget *parent = nullptr);

    DraftEdit *field() const { return m_field; }
    RoundButton *roundButton() const { return m_round; }
    Ui::IconButton *attachButton() const { return m_attach; }
    QLabel *errorLabel() const { return m_error; }
    // The line of a send whose answer never came, while it is checked.
    Ui::UnconfirmedLine *unconfirmedLine() const { return m_unconfirmed; }
    QWidget *recordingRow() const { return m_recordingRow; }
    QAbstractButton *recordingSend() const { return m_recordSend; }

    // The round button's action: send the text, or start a recording.
    void roundPressed();
    // The file picker (replaced in tests).
    void setFilePicker(std::function<QString(QWidget *)> picker) { m_picker = std::move(picker); }

private:
    void refresh();
    void pickAndSendFile();

    ChatPaneModel &m_model;
    DraftEdit *m_field = nullptr;
    RoundButton *m_round = nullptr;
    Ui::IconButton *m_attach = nullptr;
    QWidget *m_uploading = nullptr;
    QLabel *m_error = nullptr;
    Ui::UnconfirmedLine *m_unconfirmed = nullptr;
    QStackedWidget *m_rows = nullptr;
    QWidget *m_inputRow = nullptr;
    QWidget *m_recordingRow = nullptr;
    QLabel *m_elapsed = nullptr;
    QAbstractButton *m_recordSend = nullptr;
    std::function<QString(QWidget *)> m_picker;
};

} // namespace Inbox
