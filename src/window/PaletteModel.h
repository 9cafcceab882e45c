#pragma once

// The command palette's search over what the Session holds in memory: each
// client, dialog, payment and unpaid item is scored against the query, the
// best few of each source are kept, the server's global-search hits are
// added, and the result is a list of titled groups in a fixed order. An empty
// query lists every section of the window.
//
// The texts searched are folded once when a collection changes, not on every
// keystroke; the scores are the same as folding both sides on each search.

#include "api/Preferences.h"
#include "base/DialogFolds.h"
#include "records/ChatThread.h"
#include "records/Client.h"
#include "records/Payment.h"
#include "records/Unpaid.h"
#include "window/NavNames.h"

#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace Window {

// How a hit's disc is tinted; the widget turns it into a colour.
struct HitTint {
    enum class Role { brand, channel, payment, unpaidSource, secondary };
    Role role = Role::brand;
    Models::AdminChatChannel channel = Models::AdminChatChannel::all; // for channel
    QString source;                                                   // for unpaidSource
    bool operator==(const HitTint &) const = default;
};

// One row of the palette.
struct PaletteHit {
    enum class Kind { client, dialog, payment, unpaid, section, server };

    QString id; // source prefix ("c:", "d:", "p:", "u:", "s:", "srv:") and the source's id
    Kind kind = Kind::section;
    QString title;
    QString subtitle; // not shown when empty
    double score = 0;
    QString icon;
    HitTint tint;
    std::optional<Models::AdminClient> client;
    std::optional<Models::AdminPayment> payment;
    std::optional<Models::AdminUnpaidItem> unpaid;
    std::optional<QString> threadId;
    std::optional<Section> section;
    std::optional<QString> serverHref;
};

struct PaletteGroup {
    QString title;
    QList<PaletteHit> hits;
};

namespace PaletteScoring {

inline constexpr int kMaxClients = 6;
inline constexpr int kMaxDialogs = 4;
inline constexpr int kMaxPayments = 3;
inline constexpr int kMaxUnpaid = 3;
inline constexpr int kMaxServer = 12;
inline constexpr double kServerScore = 200;

// The search form of a text: folded (case, diacritics, "ё" as "е").
QString normalize(const QString &text);
// 1000 equal, 600 begins with, 500 a word (split at single spaces) begins
// with, 300 contains, else 0 — on the normalised texts.
double score(const QString &text, const QString &query);
// The same on texts already normalised; an empty query scores 0.
double scoreNormalized(QStringView text, const QString &query);
// The characters of `text` that are numbers (Unicode numeric), in order.
QString digits(const QString &text);
// 550 when the query has at least 3 digits and they stand in the phone's
// digits; else 0. A missing phone scores 0.
double phoneScore(const std::optional<QString> &phone, const QString &query);
// The symbol of a server hit's type.
QString iconForServer(const QString &type);

} // namespace PaletteScoring

// The rows of all groups in group order: the index space of the selection.
QList<PaletteHit> flatHits(const QList<PaletteGroup> &groups);
// The row index of `hit`: the position of the first flat hit with its id (0 when none).
qsizetype rowIndex(const QList<PaletteHit> &flat, const QString &hitId);

class PaletteIndex {
public:
    PaletteIndex();

    // The searched collections; each is folded again on the next search after it changes.
    void setClients(QList<Models::AdminClient> clients);
    void setThreads(QList<Models::AdminChatThread> threads);
    void setPayments(QList<Models::AdminPayment> payments);
    void setUnpaid(QList<Models::AdminUnpaidItem> unpaid);

    // The groups for `query` (trimmed of spaces and tabs here) and the last server answer.
    QList<PaletteGroup> sections(const QString &query, const QList<Api::SearchHitServer> &serverHits);
    // The single group "Разделы" with every section in case order.
    static QList<PaletteGroup> emptyState();

    // The folded texts dialog `index` is searched by.
    const Lumera::DialogFold &threadFold(qsizetype index);

    static PaletteHit clientHit(const Models::AdminClient &client, double score);
    static PaletteHit threadHit(const Models::AdminChatThread &thread, double score);
    static PaletteHit paymentHit(const Models::AdminPayment &payment, double score);
    static PaletteHit unpaidHit(const Models::AdminUnpaidItem &item, double score);
    static PaletteHit sectionHit(Section section, double score);
    static PaletteHit serverHit(const Api::SearchHitServer &hit);

private:
    struct FoldedClient {
        QString name;
        QString email;
        std::optional<QString> phoneDigits;
    };
    // The dialog's fold, the same string the inbox searches.
    using FoldedThread = Lumera::DialogFold;
    struct FoldedPayment {
        QString name;
        QString course;
        std::optional<QString> phoneDigits;
    };
    struct FoldedUnpaid {
        QString name;
        QString product;
        std::optional<QString> phoneDigits;
    };

    void refold();

    QList<Models::AdminClient> m_clients;
    QList<Models::AdminChatThread> m_threads;
    QList<Models::AdminPayment> m_payments;
    QList<Models::AdminUnpaidItem> m_unpaid;
    std::vector<FoldedClient> m_foldedClients;
    std::vector<FoldedThread> m_foldedThreads;
    std::vector<FoldedPayment> m_foldedPayments;
    std::vector<FoldedUnpaid> m_foldedUnpaid;
    std::vector<QString> m_foldedSections;
    bool m_clientsDirty = false;
    bool m_threadsDirty = false;
    bool m_paymentsDirty = false;
    bool m_unpaidDirty = false;
};

} // namespace Window
