/*
 * Turns a query and the collections held in memory into the palette's titled groups of rows. The
 * setters store a collection and mark it dirty; the next sections() or threadFold() call refolds
 * it, so each folded vector lines up by position with its source list. sections() scores the
 * folded texts, keeps the best positions of each local source and only then builds rows from the
 * full records there. Server hits come ready from the caller and are filtered, not scored.
 * flatHits() and rowIndex() map the groups to row positions.
 */
#include "window/PaletteModel.h"

#include "base/TextFold.h"

#include <QSet>
#include <algorithm>

namespace Window {

namespace PaletteScoring {

QString normalize(const QString &text)
{
    return Lumera::foldForSearch(text);
}

// The first occurrence settles the equal, prefix and no-match cases; only the word-start case
// looks at later ones. With t "anna ivanova", q "anna" gives 600, "iva" gives 500 because a space
// stands before position 5, and "nov" gives 300.
double scoreNormalized(QStringView t, const QString &q)
{
    // indexOf() finds an empty string at position 0, so without this an empty query would score
    // 600 on every non-empty text.
    if (q.isEmpty())
        return 0;
    qsizetype pos = t.indexOf(q);
    if (pos < 0)
        return 0;
    if (pos == 0)
        return t.size() == q.size() ? 1000 : 600;
    // A word of t split at single spaces begins with q: q holds no space and
    // stands right after one.
    if (!q.contains(QLatin1Char(' '))) {
        // Later occurrences matter: for "an" in "ivan anna" the one at 2 is inside a word, and the
        // one at 5 gives 500.
        for (; pos > 0; pos = t.indexOf(q, pos + 1)) {
            if (t.at(pos - 1) == QLatin1Char(' '))
                return 500;
        }
    }
    return 300;
}

double score(const QString &text, const QString &query)
{
    return scoreNormalized(normalize(text), normalize(query));
}

// Everything but numbers is dropped, so "+7 (912) 34" becomes "791234", and a query that mixes
// words with numbers still yields digits to match phones by.
QString digits(const QString &text)
{
    QString out;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // A character outside the basic plane takes two QChars, so the pair is tested as one code
        // point and kept or skipped whole.
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            if (QChar::isNumber(QChar::surrogateToUcs4(c, text.at(i + 1)))) {
                out.append(c);
                out.append(text.at(i + 1));
            }
            ++i;
        } else if (c.isNumber()) {
            out.append(c);
        }
    }
    return out;
}

namespace {

qsizetype characterCount(const QString &text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()))
            ++n;
    }
    return n;
}

} // namespace

// Takes digits already extracted, so a search prepares the query's digits once for all records.
// 550 ranks a phone match above a word start (500) and below a prefix (600). `enough` also keeps
// out empty queryDigits, which contains() would find in any phone.
double phoneDigitsScore(const std::optional<QString> &phoneDigits, const QString &queryDigits, bool enough)
{
    if (!phoneDigits || !enough || phoneDigits->isEmpty())
        return 0;
    return phoneDigits->contains(queryDigits) ? 550 : 0;
}

double phoneScore(const std::optional<QString> &phone, const QString &query)
{
    if (!phone)
        return 0;
    const QString d = digits(query);
    return phoneDigitsScore(digits(*phone), d, characterCount(d) >= 3);
}

QString iconForServer(const QString &type)
{
    if (type == QLatin1String("deal"))
        return QStringLiteral("briefcase.fill");
    if (type == QLatin1String("lead") || type == QLatin1String("rawLead"))
        return QStringLiteral("person.crop.circle.badge.plus");
    if (type == QLatin1String("payment"))
        return QStringLiteral("creditcard.fill");
    if (type == QLatin1String("message"))
        return QStringLiteral("bubble.left.fill");
    // Any other type lands here, including "client", which sections() can pass on.
    return QStringLiteral("magnifyingglass");
}

bool enoughDigits(const QString &queryDigits)
{
    return characterCount(queryDigits) >= 3;
}

} // namespace PaletteScoring

using namespace PaletteScoring;

// Groups are joined end to end: after a first group of 6 rows, the second group starts at index 6.
QList<PaletteHit> flatHits(const QList<PaletteGroup> &groups)
{
    QList<PaletteHit> out;
    for (const PaletteGroup &g : groups)
        out.append(g.hits);
    return out;
}

qsizetype rowIndex(const QList<PaletteHit> &flat, const QString &hitId)
{
    for (qsizetype i = 0; i < flat.size(); ++i) {
        if (flat.at(i).id == hitId)
            return i;
    }
    // An empty list also gives 0, so check that there are rows before using the result as an
    // index.
    return 0;
}

namespace {

const QString kDash = QStringLiteral("—");
const QString kDot = QStringLiteral(" · ");

// Holds a position instead of a record, so ranking moves only two numbers and one index reaches
// both the source list and its folded vector.
struct Scored {
    double score;
    qsizetype index;
};

// The best `cap` entries, highest score first, equal scores in list order.
void keepBest(std::vector<Scored> &scored, int cap)
{
    // partial_sort is not stable, so the index breaks ties; without it equal scores could come out
    // in any order.
    auto better = [](const Scored &a, const Scored &b) {
        return a.score > b.score || (a.score == b.score && a.index < b.index);
    };
    const auto keep = std::min<size_t>(size_t(cap), scored.size());
    std::partial_sort(scored.begin(), scored.begin() + qsizetype(keep), scored.end(), better);
    scored.resize(keep);
}

// A missing phone stays missing and one without digits becomes an empty string; phoneDigitsScore()
// gives 0 for both.
std::optional<QString> foldedDigits(const std::optional<QString> &phone)
{
    if (!phone)
        return std::nullopt;
    return digits(*phone);
}

} // namespace

// Section titles are folded once, in allSections order, because sections() reads both by the same
// position.
PaletteIndex::PaletteIndex()
{
    for (Section s : allSections)
        m_foldedSections.push_back(normalize(sectionTitle(s)));
}

// Only stores and marks: several replacements between two searches cost one refold. Changing
// m_clients without the flag could leave m_foldedClients pointing at the wrong records.
void PaletteIndex::setClients(QList<Models::AdminClient> clients)
{
    m_clients = std::move(clients);
    m_clientsDirty = true;
}

void PaletteIndex::setThreads(QList<Models::AdminChatThread> threads)
{
    m_threads = std::move(threads);
    m_threadsDirty = true;
}

void PaletteIndex::setPayments(QList<Models::AdminPayment> payments)
{
    m_payments = std::move(payments);
    m_paymentsDirty = true;
}

void PaletteIndex::setUnpaid(QList<Models::AdminUnpaidItem> unpaid)
{
    m_unpaid = std::move(unpaid);
    m_unpaidDirty = true;
}

// Rebuilds only the dirty collections, and must run before a folded vector is read. Every record
// gets a row, even when its texts are empty, because position is the only link back to the record.
void PaletteIndex::refold()
{
    if (m_clientsDirty) {
        m_foldedClients.clear();
        m_foldedClients.reserve(size_t(m_clients.size()));
        for (const Models::AdminClient &c : std::as_const(m_clients))
            m_foldedClients.push_back(
                {normalize(c.displayName()), normalize(c.email.value_or(QString())), foldedDigits(c.phone)});
        m_clientsDirty = false;
    }
    if (m_threadsDirty) {
        m_foldedThreads.clear();
        m_foldedThreads.reserve(size_t(m_threads.size()));
        for (const Models::AdminChatThread &t : std::as_const(m_threads))
            m_foldedThreads.push_back(Lumera::DialogFolds::shared().fold(t.id, t.clientName, t.lastSnippet));
        m_threadsDirty = false;
    }
    if (m_paymentsDirty) {
        m_foldedPayments.clear();
        m_foldedPayments.reserve(size_t(m_payments.size()));
        for (const Models::AdminPayment &p : std::as_const(m_payments))
            m_foldedPayments.push_back({normalize(p.clientName), normalize(p.courseTitle.value_or(QString())),
                                        foldedDigits(p.clientPhone)});
        m_paymentsDirty = false;
    }
    if (m_unpaidDirty) {
        m_foldedUnpaid.clear();
        m_foldedUnpaid.reserve(size_t(m_unpaid.size()));
        for (const Models::AdminUnpaidItem &u : std::as_const(m_unpaid))
            m_foldedUnpaid.push_back(
                {normalize(u.clientName), normalize(u.product.value_or(QString())), foldedDigits(u.phone)});
        m_unpaidDirty = false;
    }
}

// Refolds first so that the index refers to the current dialogs. An index out of range, negative
// included, makes at() throw. The reference points into m_foldedThreads, so it must not be kept
// across a later refold of changed dialogs.
const Lumera::DialogFold &PaletteIndex::threadFold(qsizetype index)
{
    refold();
    return m_foldedThreads.at(size_t(index));
}

// The order of the blocks fixes the group order: clients, dialogs, payments, unpaid items, server
// hits, sections. A group without rows is left out, so the result can be empty.
QList<PaletteGroup> PaletteIndex::sections(const QString &query, const QList<Api::SearchHitServer> &serverHits)
{
    const QString trimmed = Lumera::trimSpacesAndTabs(query);
    if (trimmed.isEmpty())
        return emptyState();
    refold();

    const QString q = normalize(trimmed);
    const QString d = digits(trimmed);
    const bool byPhone = enoughDigits(d);
    std::vector<Scored> scored;
    QList<PaletteGroup> groups;

    // Clients: the best of name, phone and e-mail.
    QList<PaletteHit> clientHits;
    // Holds the folded names of clients that survived the cap, so a server hit for a client cut
    // off here can still appear.
    QSet<QString> listedClientTitles;
    scored.clear();
    for (size_t i = 0; i < m_foldedClients.size(); ++i) {
        const FoldedClient &f = m_foldedClients[i];
        // The best field wins and scores are not added: a name that begins with the query (600)
        // and a matching phone (550) give 600.
        const double s = std::max({scoreNormalized(f.name, q), phoneDigitsScore(f.phoneDigits, d, byPhone),
                                   scoreNormalized(f.email, q)});
        if (s > 0)
            scored.push_back({s, qsizetype(i)});
    }
    keepBest(scored, kMaxClients);
    for (const Scored &s : scored) {
        clientHits.append(clientHit(m_clients.at(s.index), s.score));
        listedClientTitles.insert(m_foldedClients[size_t(s.index)].name);
    }
    if (!clientHits.isEmpty())
        groups.append({QStringLiteral("Клиенты"), clientHits});

    // Dialogs: name or last message.
    scored.clear();
    for (size_t i = 0; i < m_foldedThreads.size(); ++i) {
        const FoldedThread &f = m_foldedThreads[i];
        // Dialogs have no phone criterion, so a query of digits finds them only through the name
        // or last message.
        const double s = std::max(scoreNormalized(f.foldedName(), q), scoreNormalized(f.foldedSnippet(), q));
        if (s > 0)
            scored.push_back({s, qsizetype(i)});
    }
    keepBest(scored, kMaxDialogs);
    if (!scored.empty()) {
        PaletteGroup g{QStringLiteral("Диалоги"), {}};
        for (const Scored &s : scored)
            g.hits.append(threadHit(m_threads.at(s.index), s.score));
        groups.append(g);
    }

    // Payments: name, course or phone.
    scored.clear();
    for (size_t i = 0; i < m_foldedPayments.size(); ++i) {
        const FoldedPayment &f = m_foldedPayments[i];
        const double s = std::max({scoreNormalized(f.name, q), scoreNormalized(f.course, q),
                                   phoneDigitsScore(f.phoneDigits, d, byPhone)});
        if (s > 0)
            scored.push_back({s, qsizetype(i)});
    }
    keepBest(scored, kMaxPayments);
    if (!scored.empty()) {
        PaletteGroup g{QStringLiteral("Оплаты"), {}};
        for (const Scored &s : scored)
            g.hits.append(paymentHit(m_payments.at(s.index), s.score));
        groups.append(g);
    }

    // Unpaid items: name, product or phone.
    scored.clear();
    for (size_t i = 0; i < m_foldedUnpaid.size(); ++i) {
        const FoldedUnpaid &f = m_foldedUnpaid[i];
        const double s = std::max({scoreNormalized(f.name, q), scoreNormalized(f.product, q),
                                   phoneDigitsScore(f.phoneDigits, d, byPhone)});
        if (s > 0)
            scored.push_back({s, qsizetype(i)});
    }
    keepBest(scored, kMaxUnpaid);
    if (!scored.empty()) {
        PaletteGroup g{QStringLiteral("Не оплачено"), {}};
        for (const Scored &s : scored)
            g.hits.append(unpaidHit(m_unpaid.at(s.index), s.score));
        groups.append(g);
    }

    // The server's hits: the first 12, without clients already listed above.
    QList<PaletteHit> server;
    // The cap counts hits before filtering: if 2 of the first 12 are skipped, 10 rows remain and
    // the 13th hit is not pulled in.
    for (qsizetype i = 0; i < serverHits.size() && i < kMaxServer; ++i) {
        const Api::SearchHitServer &h = serverHits.at(i);
        // Clients are compared by folded title, not by id; a deal or payment with the same title
        // stays.
        if (h.type == QLatin1String("client") && listedClientTitles.contains(normalize(h.title)))
            continue;
        server.append(serverHit(h));
    }
    if (!server.isEmpty())
        groups.append({QStringLiteral("Ещё (сервер)"), server});

    // Sections keep their case order and come last whatever their scores.
    QList<PaletteHit> sectionHits;
    // There is no cap here; the score only drops sections that do not match.
    for (size_t i = 0; i < allSections.size(); ++i) {
        const double s = scoreNormalized(m_foldedSections[i], q);
        if (s > 0)
            sectionHits.append(sectionHit(allSections[i], s));
    }
    if (!sectionHits.isEmpty())
        groups.append({QStringLiteral("Разделы"), sectionHits});
    return groups;
}

QList<PaletteGroup> PaletteIndex::emptyState()
{
    PaletteGroup g{QStringLiteral("Разделы"), {}};
    for (Section s : allSections)
        g.hits.append(sectionHit(s, 0));
    return {g};
}

PaletteHit PaletteIndex::clientHit(const Models::AdminClient &client, double score)
{
    PaletteHit h;
    // The prefix keeps equal ids from different sources apart, which rowIndex() relies on when it
    // searches the joined rows.
    h.id = QStringLiteral("c:") + client.id;
    h.kind = PaletteHit::Kind::client;
    h.title = client.displayName();
    // Joining only the parts that exist avoids a stray separator: with no subtitle the row reads
    // just "LTV " and the amount.
    QStringList parts;
    const QString sub = client.subtitle();
    if (!sub.isEmpty())
        parts << sub;
    if (const auto ltv = client.ltvFormatted())
        parts << QStringLiteral("LTV ") + *ltv;
    h.subtitle = parts.join(kDot);
    h.score = score;
    h.icon = QStringLiteral("person.fill");
    h.tint = {HitTint::Role::brand, {}, {}};
    h.client = client;
    return h;
}

// Carries only the dialog's id, while client, payment and unpaid rows hold a copy of the whole
// record.
PaletteHit PaletteIndex::threadHit(const Models::AdminChatThread &thread, double score)
{
    PaletteHit h;
    h.id = QStringLiteral("d:") + thread.id;
    h.kind = PaletteHit::Kind::dialog;
    h.title = thread.clientName;
    h.subtitle = Models::label(thread.channel) + kDot + thread.lastSnippet;
    h.score = score;
    h.icon = QStringLiteral("bubble.left.fill");
    h.tint = {HitTint::Role::channel, thread.channel, {}};
    h.threadId = thread.id;
    return h;
}

PaletteHit PaletteIndex::paymentHit(const Models::AdminPayment &payment, double score)
{
    PaletteHit h;
    h.id = QStringLiteral("p:") + payment.id;
    h.kind = PaletteHit::Kind::payment;
    h.title = payment.clientName;
    // A missing course shows as a dash so the amount keeps its place; a title that is present but
    // empty is not replaced.
    h.subtitle = payment.courseTitle.value_or(kDash) + kDot + payment.amountFormatted();
    h.score = score;
    h.icon = QStringLiteral("creditcard.fill");
    h.tint = {HitTint::Role::payment, {}, {}};
    h.payment = payment;
    return h;
}

PaletteHit PaletteIndex::unpaidHit(const Models::AdminUnpaidItem &item, double score)
{
    PaletteHit h;
    h.id = QStringLiteral("u:") + item.id;
    h.kind = PaletteHit::Kind::unpaid;
    h.title = item.clientName;
    h.subtitle = item.sourceLabel() + kDot + item.product.value_or(kDash);
    h.score = score;
    h.icon = QStringLiteral("exclamationmark.bubble.fill");
    h.tint = {HitTint::Role::unpaidSource, {}, item.source};
    h.unpaid = item;
    return h;
}

PaletteHit PaletteIndex::sectionHit(Section section, double score)
{
    PaletteHit h;
    // The title serves as the id, so rowIndex() can tell sections apart only while their titles
    // differ.
    h.id = QStringLiteral("s:") + sectionTitle(section);
    h.kind = PaletteHit::Kind::section;
    h.title = sectionTitle(section);
    h.subtitle = QStringLiteral("Раздел");
    h.score = score;
    h.icon = sectionIcon(section);
    h.tint = {HitTint::Role::brand, {}, {}};
    h.section = section;
    return h;
}

PaletteHit PaletteIndex::serverHit(const Api::SearchHitServer &hit)
{
    PaletteHit h;
    h.id = QStringLiteral("srv:") + hit.id;
    h.kind = PaletteHit::Kind::server;
    h.title = hit.title;
    h.subtitle = hit.subtitle;
    // Lies below 300, the lowest score of a local text match, but does not place the row:
    // sections() keeps server hits in the order received.
    h.score = kServerScore;
    h.icon = iconForServer(hit.type);
    h.tint = {HitTint::Role::secondary, {}, {}};
    h.serverHref = hit.href;
    return h;
}

} // namespace Window
