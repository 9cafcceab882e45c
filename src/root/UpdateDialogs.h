#pragma once

// The update check's outcome in a message box over the main window.

#include "shell/UpdateController.h"

#include <QPointer>
#include <QWidget>

class UpdateMessageBoxes final : public UpdatePresenter {
public:
    explicit UpdateMessageBoxes(QWidget *window) : m_window(window) {}
    void present(const UpdateCheckResult &result, std::function<void()> openPage) override;

    // The title and text shown for an outcome.
    static QString title(const UpdateCheckResult &result);
    static QString text(const UpdateCheckResult &result);

private:
    QPointer<QWidget> m_window;
};
