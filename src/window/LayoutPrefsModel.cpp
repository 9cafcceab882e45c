/*
 * Converts the sidebar order and header buttons between lists, comma-joined text and JSON, and
 * keeps one window's copy of them in step with user defaults and the server. Input from either
 * source passes the same filters: unknown names are dropped, missing sections are appended and a
 * search token is ensured. Loading runs as a coroutine that replaces the lists only after a
 * successful answer. Saving writes user defaults first and sends to the server from a later event
 * loop turn, so a failed request leaves the local copy in place.
 */
#include "window/LayoutPrefsModel.h"

#include <QJsonArray>
#include <QPointer>
#include <QTimer>
#include <exception>

namespace Window {

namespace LayoutPrefs {

QStringList defaultHeaderLayout()
{
    return {sectionTitle(Section::payments), sectionTitle(Section::comments), sectionTitle(Section::clients),
            sectionTitle(Section::pulse), kSearchToken};
}

bool isHeaderToken(const QString &token)
{
    return token == kGapToken || token == kSearchToken || sectionFromTitle(token).has_value();
}

QList<Section> completeOrder(const QList<Section> &known)
{
    QList<Section> out = known;
    for (Section s : allSections) {
        if (!out.contains(s))
            out << s;
    }
    return out;
}

namespace {
// Titles that match no section are dropped; the others keep their relative order.
QList<Section> knownSections(const QStringList &titles)
{
    QList<Section> out;
    for (const QString &title : titles) {
        if (const auto s = sectionFromTitle(title))
            out << *s;
    }
    return out;
}

QStringList knownTokens(const QStringList &tokens)
{
    QStringList out;
    for (const QString &token : tokens) {
        if (isHeaderToken(token))
            out << token;
    }
    return out;
}

// Takes the list by value and appends the search token only when it is absent, so [gap] becomes
// [gap, search] while a list that already has it keeps its position.
QStringList withSearch(QStringList tokens)
{
    if (!tokens.contains(kSearchToken))
        tokens << kSearchToken;
    return tokens;
}

// Every element must be a text; anything else makes the whole value unusable.
std::optional<QStringList> textArray(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue &v : value.toArray()) {
        if (!v.isString())
            return std::nullopt;
        out << v.toString();
    }
    return out;
}
} // namespace

std::optional<QList<Section>> orderFromStored(const QString &raw)
{
    if (raw.isEmpty())
        return std::nullopt;
    // Only empty text counts as absent here. Text with no known title, such as "x", still gives a
    // result: the filter yields an empty list and completeOrder fills it with all sections in
    // their default enumeration order.
    return completeOrder(knownSections(raw.split(QLatin1Char(','), Qt::SkipEmptyParts)));
}

std::optional<QStringList> headerFromStored(const QString &raw)
{
    if (raw.isEmpty())
        return std::nullopt;
    // Text with only unknown tokens gives a list holding just the search token, unlike fromServer,
    // which then reports the list as absent.
    return withSearch(knownTokens(raw.split(QLatin1Char(','), Qt::SkipEmptyParts)));
}

QString joinOrder(const QList<Section> &order)
{
    return sectionTitles(order).join(QLatin1Char(','));
}

QString joinHeader(const QStringList &header)
{
    return header.join(QLatin1Char(','));
}

ServerLists fromServer(const QJsonObject &answer)
{
    ServerLists out;
    const QJsonValue mac = answer.value(QStringLiteral("mac"));
    if (!mac.isObject())
        return out;
    const QJsonObject macObject = mac.toObject();
    if (const auto titles = textArray(macObject.value(QStringLiteral("sidebarOrder")))) {
        const QList<Section> known = knownSections(*titles);
        // Checked before completing, because completeOrder and withSearch would turn an empty list
        // into a usable-looking one and replace the window's own. The two lists are judged
        // separately, so one may be present without the other.
        if (!known.isEmpty())
            out.order = completeOrder(known);
    }
    if (const auto tokens = textArray(macObject.value(QStringLiteral("headerButtons")))) {
        const QStringList known = knownTokens(*tokens);
        if (!known.isEmpty())
            out.header = withSearch(known);
    }
    return out;
}

QJsonObject macBody(const QList<Section> &order, const QStringList &header)
{
    QJsonObject mac;
    mac.insert(QStringLiteral("sidebarOrder"), QJsonArray::fromStringList(sectionTitles(order)));
    mac.insert(QStringLiteral("headerButtons"), QJsonArray::fromStringList(header));
    QJsonObject body;
    body.insert(QStringLiteral("mac"), mac);
    return body;
}

} // namespace LayoutPrefs

LayoutPrefsStore::LayoutPrefsStore(UserDefaults &defaults, std::shared_ptr<PreferencesBackend> backend,
                                   TokenSource token, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_backend(std::move(backend)), m_token(std::move(token))
{
}

void LayoutPrefsStore::setSectionOrder(const QList<Section> &order)
{
    if (order == m_sectionOrder)
        return;
    // Stored before the signal, so a slot that reads sectionOrder() sees the new list. An equal
    // list has already returned above and emits nothing.
    m_sectionOrder = order;
    emit sectionOrderChanged();
}

void LayoutPrefsStore::setHeaderLayout(const QStringList &layout)
{
    if (layout == m_headerLayout)
        return;
    m_headerLayout = layout;
    emit headerLayoutChanged();
}

void LayoutPrefsStore::applyCachedPrefs()
{
    if (const auto order = LayoutPrefs::orderFromStored(m_defaults.string(LayoutPrefs::kSidebarOrderKey)))
        setSectionOrder(*order);
    if (const auto header = LayoutPrefs::headerFromStored(m_defaults.string(LayoutPrefs::kHeaderButtonsKey)))
        setHeaderLayout(*header);
}

QCoro::Task<void> LayoutPrefsStore::loadPrefsFromServer()
{
    // The token source may be an empty std::function, and calling one would throw, so it is tested
    // first.
    const std::optional<QString> token = m_token ? m_token() : std::nullopt;
    if (!token || !m_backend)
        co_return;
    // The store can be destroyed while the request is pending. The guarded pointer detects that,
    // and the local shared_ptr keeps the backend alive across the suspension without going through
    // `this`.
    QPointer<LayoutPrefsStore> self(this);
    const std::shared_ptr<PreferencesBackend> backend = m_backend;
    QJsonObject answer;
    try {
        answer = co_await backend->getPreferences(*token);
    } catch (...) {
        co_return; // the local lists stay; nothing is shown or logged
    }
    if (!self)
        co_return;
    const LayoutPrefs::ServerLists lists = LayoutPrefs::fromServer(answer);
    if (lists.order) {
        setSectionOrder(*lists.order);
        // Written even when the setter saw no change, so user defaults end up holding the filtered
        // and completed form.
        m_defaults.setValue(LayoutPrefs::kSidebarOrderKey, LayoutPrefs::joinOrder(m_sectionOrder));
    }
    if (lists.header) {
        setHeaderLayout(*lists.header);
        m_defaults.setValue(LayoutPrefs::kHeaderButtonsKey, LayoutPrefs::joinHeader(m_headerLayout));
    }
}

void LayoutPrefsStore::saveMacPrefs()
{
    m_defaults.setValue(LayoutPrefs::kSidebarOrderKey, LayoutPrefs::joinOrder(m_sectionOrder));
    m_defaults.setValue(LayoutPrefs::kHeaderButtonsKey, LayoutPrefs::joinHeader(m_headerLayout));
    const std::optional<QString> token = m_token ? m_token() : std::nullopt;
    if (!token || !m_backend)
        return;
    // The body is built when the task runs, from the lists as they are then.
    QTimer::singleShot(0, this, [this, t = *token] { sendToServer(t); });
}

namespace {
// A free function with parameters taken by value: they live in the coroutine frame, so the request
// does not depend on the store surviving. The store is reached only through the QPointer, after
// the wait.
QCoro::Task<void> patchQuietly(std::shared_ptr<PreferencesBackend> backend, QJsonObject body, QString token,
                               QPointer<LayoutPrefsStore> store, std::function<void(LayoutPrefsStore *)> done)
{
    try {
        co_await backend->patchPreferences(std::move(body), std::move(token));
    } catch (...) {
        // user defaults already hold the lists; the next save sends them again
    }
    // Reached after success and after a caught failure alike, so `done` reports the end of the
    // attempt and not its result.
    if (store)
        done(store.data());
}
} // namespace

void LayoutPrefsStore::sendToServer(QString token)
{
    [[maybe_unused]] auto task =
        patchQuietly(m_backend, LayoutPrefs::macBody(m_sectionOrder, m_headerLayout), std::move(token),
                     QPointer<LayoutPrefsStore>(this), [](LayoutPrefsStore *s) { emit s->serverSaveFinished(); });
}

} // namespace Window
