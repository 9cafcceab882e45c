#pragma once

// The inline chat of the dialogs card: title with the way to the inbox and a
// close button, the dialog's messages, and the reply row.

#include <QPointer>
#include <QWidget>
#include <functional>

class QScrollArea;
class QVBoxLayout;
class QLabel;
class QVariantAnimation;

namespace Ui {
class IconButton;
}

namespace Ui {
class UnconfirmedLine;
}

namespace ClientCard {

class ClientCardStore;
class GrowingTextEdit;

class InlineChat : public QWidget {
    Q_OBJECT
public:
    InlineChat(ClientCardStore &store, std::function<void(QString)> onOpenThread, QWidget *parent = nullptr);

    GrowingTextEdit *replyField() const { return m_reply; }
    Ui::IconButton *sendButton() const { return m_send; }
    // The bubble of a message, when it is shown.
    QWidget *bubbleFor(const QString &messageId) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void syncHeader();
    void rebuildMessages();
    void scrollIntoPlace();
    void startHighlight();
    void syncSendButton();

    ClientCardStore &m_store;
    QLabel *m_note = nullptr; // a reply being checked
    Ui::UnconfirmedLine *m_unconfirmed = nullptr;
    std::function<void(QString)> m_onOpenThread;
    QLabel *m_title = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    GrowingTextEdit *m_reply = nullptr;
    Ui::IconButton *m_send = nullptr;
    qsizetype m_shownCount = -1;
    double m_highlightAlpha = 0.22;
    QPointer<QVariantAnimation> m_fade;
};

} // namespace ClientCard
