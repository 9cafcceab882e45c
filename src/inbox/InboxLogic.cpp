/*
 * Works out what the inbox shows and sends, as free functions that take lists, texts and the
 * current time and return new values; the only lasting data is a constant table of chip keys. For
 * the list, chips() collects keys and chipsInOrder() ranks them, while filtered() applies the chip
 * test and then the folded text test to each dialog. For an open dialog, dayGroups() sorts
 * messages into Moscow days and takes each heading from dayLabel(). Callers pass `now` in, so day
 * headings follow from the arguments alone.
 */
#include "inbox/InboxLogic.h"

#include "base/MoscowTime.h"
#include "base/TextFold.h"

#include <QLocale>
#include <QTextBoundaryFinder>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <limits>

namespace Inbox {

using Models::AdminChatChannel;
using Models::AdminChatThread;
using Models::ThreadMessage;

namespace {

// The index in this list is the rank chipRank() returns, so moving an entry moves its chip in the
// bar.
const QStringList &chipOrder()
{
    static const QStringList order{QStringLiteral("w1"), QStringLiteral("w2"), QStringLiteral("w3"),
                                   QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("m1"),
                                   QStringLiteral("e1"), QStringLiteral("ms"), QStringLiteral("n1"),
                                   QStringLiteral("live"), QStringLiteral("ig")};
    return order;
}

// Counts characters as a reader sees them, not UTF-16 units: "Да👍" is 3 here, though its size() is
// 4. The end of the text is itself a boundary, so each step of the finder closes one character.
int graphemeCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

bool isSpaceOrBreak(QChar c)
{
    return c.isSpace(); // spaces, tabs and line breaks (also U+2028, U+0085)
}

QString minutesSeconds(int64_t whole)
{
    return QString::asprintf("%lld:%02lld", static_cast<long long>(whole / 60), static_cast<long long>(whole % 60));
}

} // namespace

// "w1" gives 0 and "ig" 10; an unlisted key gets 99 and sorts after them. The table must stay
// shorter than 99 entries for that to hold.
int chipRank(const QString &key)
{
    const int i = chipOrder().indexOf(key);
    return i < 0 ? 99 : i;
}

// The set only answers whether a key was met; the list keeps the order of first appearance, which
// decides how keys of equal rank end up.
QStringList chips(const QList<AdminChatThread> &threads)
{
    QStringList found;
    QSet<QString> seen;
    for (const AdminChatThread &t : threads) {
        const QString key = t.chipKey();
        if (!seen.contains(key)) {
            seen.insert(key);
            found.append(key);
        }
    }
    return chipsInOrder(found);
}

QStringList chipsInOrder(const QStringList &found)
{
    // The four permanent chips go in first, so the bar has them even with no dialogs. Found {"zz",
    // "ig", "w1"} becomes w1, w2, t1, t2, ig, zz: w1 is not doubled, and the unknown zz goes last.
    QStringList keys{QStringLiteral("w1"), QStringLiteral("w2"), QStringLiteral("t1"), QStringLiteral("t2")};
    for (const QString &key : found)
        if (!keys.contains(key))
            keys.append(key);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const QString &a, const QString &b) { return chipRank(a) < chipRank(b); });
    return keys;
}

int chipCount(const QList<AdminChatThread> &threads, const QString &key)
{
    if (key == QLatin1String("all"))
        return int(threads.size());
    return int(std::count_if(threads.begin(), threads.end(),
                             [&](const AdminChatThread &t) { return t.chipKey() == key; }));
}

QString normalizedQuery(const QString &query)
{
    return Lumera::foldForSearch(query);
}

QString searchText(const AdminChatThread &thread)
{
    return Lumera::foldForSearch(QString(thread.clientName + QLatin1Char(' ') + thread.lastSnippet));
}

bool matchesChip(const AdminChatThread &thread, const QString &chipFilter)
{
    return chipFilter == QLatin1String("all") || thread.chipKey() == chipFilter;
}

// The query is folded once, the dialog texts in the same way for each dialog, so both sides
// compare alike. An empty needle lets every dialog of the chip through.
QList<AdminChatThread> filtered(const QList<AdminChatThread> &threads, const QString &chipFilter, const QString &query)
{
    const QString needle = normalizedQuery(query);
    QList<AdminChatThread> out;
    for (const AdminChatThread &t : threads) {
        if (!matchesChip(t, chipFilter))
            continue;
        if (!needle.isEmpty() && !searchText(t).contains(needle))
            continue;
        out.append(t);
    }
    return out;
}

bool searchHidesThread(const QList<AdminChatThread> &threads, const QString &threadId, const QString &query)
{
    if (query.isEmpty())
        return false;
    const auto it =
        std::find_if(threads.cbegin(), threads.cend(), [&](const AdminChatThread &t) { return t.id == threadId; });
    // The missing dialog is tested first, so the end iterator is never dereferenced. The chip is
    // passed as "all" to let the text alone decide.
    return it == threads.cend() || filtered({*it}, QStringLiteral("all"), query).isEmpty();
}

std::optional<AdminChatThread> current(const QList<AdminChatThread> &threads, const std::optional<QString> &selectedId)
{
    if (!selectedId)
        return std::nullopt;
    for (const AdminChatThread &t : threads)
        if (t.id == *selectedId)
            return t;
    return std::nullopt;
}

// With `now` on 6 March in Moscow, 5 March gives "Вчера" and 4 March "4 марта". The year is not
// shown, and a day after today also gets the plain date.
QString dayLabel(const QDate &mskDay, const QDateTime &now)
{
    const QDate today = Lumera::Msk::date(now);
    if (mskDay == today)
        return QStringLiteral("Сегодня");
    if (mskDay == today.addDays(-1))
        return QStringLiteral("Вчера");
    // Genitive month ("5 марта"), as a day and month read in Russian.
    return QLocale(QLocale::Russian, QLocale::Russia).toString(mskDay, QStringLiteral("d MMMM"));
}

QList<DayGroup> dayGroups(const QList<ThreadMessage> &messages, const QDateTime &now)
{
    QList<DayGroup> groups;
    // Maps a day to its position in `groups`. The positions hold only until the groups are sorted
    // below, so the map must not be used after that.
    QHash<QDate, qsizetype> index;
    for (const ThreadMessage &m : messages) {
        const QDate day = Lumera::Msk::date(m.createdAt);
        auto it = index.constFind(day);
        if (it == index.constEnd()) {
            it = index.insert(day, groups.size());
            groups.append(DayGroup{day, QString(), {}});
        }
        groups[it.value()].messages.append(m);
    }
    std::sort(groups.begin(), groups.end(), [](const DayGroup &a, const DayGroup &b) { return a.day < b.day; });
    for (DayGroup &g : groups) {
        g.label = dayLabel(g.day, now);
        // Stable, so that messages with the same time stay in the order they came in instead of
        // swapping places between reloads.
        std::stable_sort(g.messages.begin(), g.messages.end(),
                         [](const ThreadMessage &a, const ThreadMessage &b) { return a.createdAt < b.createdAt; });
    }
    return groups;
}

// Entries follow the list's order, so a reordered list differs too. A message "a7" without
// attachments and with the text "Да" gives "a7|0|2".
QStringList fingerprint(const QList<ThreadMessage> &messages)
{
    QStringList out;
    out.reserve(messages.size());
    for (const ThreadMessage &m : messages)
        out.append(m.id + QLatin1Char('|') + QString::number(m.attachments.size()) + QLatin1Char('|')
                   + QString::number(graphemeCount(m.text)));
    return out;
}

QString sizeText(int64_t n)
{
    if (n <= 1024)
        return QString::number(n) + QStringLiteral(" Б");
    // Integer division drops the remainder: 2047 gives "1 КБ", and 1048576, still in this branch,
    // "1024 КБ". Above it 1572864 gives "1.5 МБ".
    if (n <= 1048576)
        return QString::number(n / 1024) + QStringLiteral(" КБ");
    return QString::asprintf("%.1f", double(n) / 1048576.0) + QStringLiteral(" МБ");
}

QString durationText(const std::optional<double> &seconds)
{
    // The comparison is written as !(x > 0), and the upper limit keeps the value well inside
    // int64_t, where the cast below is defined. Fractions are cut off: 125.9 gives "2:05", and 0.4
    // gives "0:00".
    if (!seconds || !std::isfinite(*seconds) || !(*seconds > 0) || *seconds >= 9.0e15)
        return QStringLiteral("голосовое");
    return minutesSeconds(static_cast<int64_t>(*seconds));
}

// Unlike durationText() this has no word to fall back on: a negative or non-finite time counts as
// 0 and a huge one is capped, so the result is always a time.
QString elapsedText(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    seconds = std::min(seconds, 9.0e15);
    return minutesSeconds(static_cast<int64_t>(seconds));
}

AttachmentKind attachmentKind(const Models::ThreadAttachment &a)
{
    if (a.type == QLatin1String("image"))
        return AttachmentKind::image;
    if (a.type == QLatin1String("audio") || a.type == QLatin1String("voice"))
        return AttachmentKind::audio;
    if (a.type == QLatin1String("video"))
        return AttachmentKind::video;
    // An unknown type is treated as a plain file rather than rejected.
    return AttachmentKind::file;
}

// Both ends move inward and stop when they meet, so a draft of blanks alone gives an empty text.
// For " да \n" `from` stops at 1 and `to` at 3, leaving "да".
QString replyText(const QString &draft)
{
    qsizetype from = 0;
    qsizetype to = draft.size();
    while (from < to && isSpaceOrBreak(draft.at(from)))
        ++from;
    while (to > from && isSpaceOrBreak(draft.at(to - 1)))
        --to;
    return draft.mid(from, to - from);
}

QString captionText(const QString &draft)
{
    return Lumera::trimSpacesAndTabs(draft);
}

bool canAnswer(AdminChatChannel channel)
{
    return channel == AdminChatChannel::wa || channel == AdminChatChannel::tg || channel == AdminChatChannel::app
        || channel == AdminChatChannel::max;
}

// The channels without a note must be the same four that canAnswer() accepts. The switch has no
// default, so a compiler that checks enum switches can point out a new channel; `all` is no
// channel of its own and takes the general note.
std::optional<QString> channelNote(AdminChatChannel channel)
{
    switch (channel) {
    case AdminChatChannel::wa:
    case AdminChatChannel::tg:
    case AdminChatChannel::app:
    case AdminChatChannel::max:
        return std::nullopt;
    case AdminChatChannel::email:
        return QStringLiteral("Ответ по email — только в родной вкладке");
    case AdminChatChannel::instagram:
        return QStringLiteral("Ответ в Instagram — только в родной вкладке");
    case AdminChatChannel::all:
        break;
    }
    return QStringLiteral("Канал не поддерживает ответ");
}

// The random id keeps two replies with the same text apart while both are being sent.
ThreadMessage optimisticMessage(const QString &text, const QDateTime &now)
{
    ThreadMessage m;
    m.id = QStringLiteral("temp-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m.direction = QStringLiteral("outbound");
    m.text = text;
    m.messageType = QStringLiteral("text");
    m.createdAt = now;
    m.status = ThreadMessage::Status::sending;
    return m;
}

} // namespace Inbox
