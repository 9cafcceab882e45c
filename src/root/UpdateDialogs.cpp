/*
 * Shows the outcome of an update check in a message box that does not block the caller: present()
 * takes title and text from the result's kind and adds the buttons that fit it.
 */
#include "root/UpdateDialogs.h"

#include <QMessageBox>
#include <QPushButton>

using Kind = UpdateCheckResult::Kind;

QString UpdateMessageBoxes::title(const UpdateCheckResult &result)
{
    switch (result.kind) {
    case Kind::NotConfigured:
        return QStringLiteral("Обновления не настроены");
    case Kind::UpToDate:
        return QStringLiteral("Установлена последняя версия");
    case Kind::Available:
        return QStringLiteral("Доступна новая версия");
    case Kind::Failed:
        break;
    }
    // Failed breaks out of the switch to this line, and so would a value outside the enum.
    return QStringLiteral("Не удалось проверить обновления");
}

QString UpdateMessageBoxes::text(const UpdateCheckResult &result)
{
    switch (result.kind) {
    case Kind::NotConfigured:
        return QStringLiteral("Адрес ленты обновлений не задан в настройках.");
    case Kind::UpToDate:
        return QStringLiteral("Версия %1 — последняя.").arg(result.currentVersion);
    case Kind::Available:
        return QStringLiteral("Доступна версия %1, установлена %2.").arg(result.latestVersion, result.currentVersion);
    case Kind::Failed:
        break;
    }
    return result.error;
}

void UpdateMessageBoxes::present(const UpdateCheckResult &result, std::function<void()> openPage)
{
    const QMessageBox::Icon icon = result.kind == Kind::Failed ? QMessageBox::Warning : QMessageBox::Information;
    auto *box = new QMessageBox(icon, title(result), text(result), QMessageBox::NoButton, m_window);
    // show() returns at once, so nothing here waits for the box; closing it deletes it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Error and version strings appear as they are, with no markup in them rendered.
    box->setTextFormat(Qt::PlainText);
    box->setObjectName(QStringLiteral("updateMessage"));
    if (result.kind == Kind::Available && openPage) {
        QPushButton *open = box->addButton(QStringLiteral("Открыть страницу загрузки"), QMessageBox::AcceptRole);
        open->setObjectName(QStringLiteral("openDownloadPage"));
        box->addButton(QStringLiteral("Позже"), QMessageBox::RejectRole);
        // The lambda holds its own copy of openPage, as the box outlives this call.
        QObject::connect(open, &QPushButton::clicked, box, [openPage] { openPage(); });
    } else {
        box->addButton(QMessageBox::Ok);
    }
    box->show();
    box->raise();
    box->activateWindow();
}
