/*
 * Creates the session and the main window that works on it, and gives Notifier a prompt that asks
 * for a reply in a dialog. The prompt is a shared hook tied to this object's life: set in the
 * constructor, cleared in the destructor.
 */
#include "shell/LumeraApp.h"

#include "shell/Notifier.h"
#include "shell/RootView.h"
#include "shell/Session.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>

LumeraApp::LumeraApp() : m_session(std::make_unique<Session>()), m_window(std::make_unique<RootView>(m_session.get()))
{
    m_window->resize(1180, 760);
    // Notification servers without an inline reply field: ask in a small dialog.
    Notifier::replyPrompt = [window = QPointer<RootView>(m_window.get())](const Notifier::ReplyPrompt &prompt,
                                                                           std::function<void(const QString &)> done) {
        auto *dialog = new QInputDialog(window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(prompt.title);
        dialog->setLabelText(prompt.notification.title + QStringLiteral("\n") + prompt.notification.body);
        dialog->setOkButtonText(prompt.submitTitle);
        dialog->setCancelButtonText(QStringLiteral("Отмена"));
        dialog->setInputMode(QInputDialog::TextInput);
        dialog->setTextValue(QString());
        if (auto *edit = dialog->findChild<QLineEdit *>())
            edit->setPlaceholderText(prompt.placeholder);
        // `done` runs only when the dialog is accepted; after a cancel it is not called at all.
        QObject::connect(dialog, &QInputDialog::textValueSelected, dialog, [done](const QString &text) { done(text); });
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    };
}

LumeraApp::~LumeraApp()
{
    Notifier::replyPrompt = nullptr;
    // The window goes before the session because it was given a raw pointer to it.
    m_window.reset();
}

void LumeraApp::show()
{
    m_window->show();
}
