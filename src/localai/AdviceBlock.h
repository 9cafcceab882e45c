#pragma once

// "ВЕЛОРИКС": the local AI advice of one client, shown from the long-lived
// AdviceRunner; its button starts an exchange there.

#include <QColor>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace Ui {
class Spinner;
}

namespace LocalAI {

class AdviceRunner;

class AdviceBlock : public QWidget {
    Q_OBJECT
public:
    AdviceBlock(AdviceRunner &runner, QString clientId, QString token, QColor accent, QWidget *parent = nullptr);

    QPushButton *runButton() const { return m_button; }
    // Copies the advice's message text to the clipboard.
    void copyMessage();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void render();

    AdviceRunner &m_runner;
    QString m_clientId;
    QString m_token;
    QColor m_accent;
    QPushButton *m_button;
    Ui::Spinner *m_spinner;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_column;
    QString m_messageText;
};

} // namespace LocalAI
