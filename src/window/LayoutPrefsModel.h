#pragma once

// The window's two layout preferences, the sidebar order and the header
// buttons: how they are read from user defaults, merged from the server's
// copy and saved to both.

#include "window/PreferencesBackend.h"
#include "window/NavNames.h"
#include "window/NavNames.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace Window {

namespace LayoutPrefs {

inline const QString kSidebarOrderKey = QStringLiteral("macSidebarOrder");
inline const QString kHeaderButtonsKey = QStringLiteral("macHeaderButtons");
inline const QString kSidebarCompactPrefKey = QStringLiteral("macSidebarCompactPref");

inline const QString kGapToken = QStringLiteral("gap");
inline const QString kSearchToken = QStringLiteral("search");

// "Оплаты", "Комментарии", "Клиенты", "Пульс", "search".
QStringList defaultHeaderLayout();
// "gap", "search" or a section title.
bool isHeaderToken(const QString &token);

// `known` first in their order, then every missing section in case order.
QList<Section> completeOrder(const QList<Section> &known);

// The stored comma-joined forms. Absent when the stored text is empty.
std::optional<QList<Section>> orderFromStored(const QString &raw);
std::optional<QStringList> headerFromStored(const QString &raw);
QString joinOrder(const QList<Section> &order);
QString joinHeader(const QStringList &header);

// The usable lists of a server answer (the member "mac"); each absent when
// the server's copy of that list is missing, not an array of texts, or holds
// nothing known.
struct ServerLists {
    std::optional<QList<Section>> order;
    std::optional<QStringList> header;
};
ServerLists fromServer(const QJsonObject &answer);

// {"mac": {"sidebarOrder": [...titles], "headerButtons": [...tokens]}}
QJsonObject macBody(const QList<Section> &order, const QStringList &header);

} // namespace LayoutPrefs

// Holds the two lists for one window.
class LayoutPrefsStore : public QObject {
    Q_OBJECT
public:
    using TokenSource = std::function<std::optional<QString>()>;

    LayoutPrefsStore(UserDefaults &defaults, std::shared_ptr<PreferencesBackend> backend, TokenSource token,
                     QObject *parent = nullptr);

    const QList<Section> &sectionOrder() const { return m_sectionOrder; }
    const QStringList &headerLayout() const { return m_headerLayout; }
    // Replace a list in the window (saving is a separate step: saveMacPrefs()).
    void setSectionOrder(const QList<Section> &order);
    void setHeaderLayout(const QStringList &layout);

    // Applies the lists kept in user defaults (an empty stored value leaves its list alone).
    void applyCachedPrefs();
    // Merges the server's copy: each usable list replaces the window's and is
    // written to user defaults. Any failure is swallowed. Never writes to the server.
    QCoro::Task<void> loadPrefsFromServer();
    // Writes both lists to user defaults and, with a token, sends them to the
    // server from a task that reads the lists when it runs; a failure is ignored.
    void saveMacPrefs();

signals:
    void sectionOrderChanged();
    void headerLayoutChanged();
    // A save to the server has ended (successfully or not).
    void serverSaveFinished();

private:
    void sendToServer(QString token);

    UserDefaults &m_defaults;
    std::shared_ptr<PreferencesBackend> m_backend;
    TokenSource m_token;
    QList<Section> m_sectionOrder = defaultSectionOrder();
    QStringList m_headerLayout = LayoutPrefs::defaultHeaderLayout();
};

} // namespace Window
