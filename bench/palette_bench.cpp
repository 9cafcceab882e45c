// The command palette's local search per keystroke over a large school:
// 5,000 clients, 4,000 payments, 500 unpaid items and 10,000 dialogs, beside
// a plain lower-case substring scan over the same texts.
//
//   PaletteSearch            the palette's scoring and grouping (texts folded once per data change)
//   PlainScanLowerEachTime   toLower() of every text and contains(), per keystroke
//   PlainScanPreLowered      contains() on texts lower-cased once
//   PaletteRefold            folding everything again after a data change
//
// Each iteration types the same ten keystrokes; "per_keystroke" is the time of one.
#include "window/PaletteModel.h"

#include <QList>
#include <QString>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

// Kept in UTF-16, so pick() turns an entry into a QString without decoding UTF-8. Both name lists
// hold 18 entries, and the repeat of the generated names depends on that length.
const char16_t *const kFirst[] = {u"Анна",  u"Мария",    u"Екатерина", u"Ольга",   u"Алёна",   u"Ирина",
                                  u"Юлия",  u"Светлана", u"Дарья",     u"Наталья", u"Ксения",  u"Полина",
                                  u"Вера",  u"Софья",    u"Татьяна",   u"Елена",   u"Марина",  u"Виктория"};
const char16_t *const kLast[] = {u"Петрова",   u"Соколова", u"Смирнова", u"Новикова",  u"Морозова", u"Кузнецова",
                                 u"Лебедева",  u"Белова",   u"Зайцева",  u"Павлова",   u"Семёнова", u"Голубева",
                                 u"Виноградова", u"Богданова", u"Воробьёва", u"Фёдорова", u"Михайлова", u"Никитина"};
const char16_t *const kCourses[] = {u"Курс «Спокойные роды»", u"Марафон «Мама в ресурсе»", u"Йога для беременных",
                                    u"Грудное вскармливание", u"Сон малыша"};
const char16_t *const kSnippets[] = {u"Спасибо, урок получила!", u"А когда следующий поток?",
                                     u"Здравствуйте, не могу войти в кабинет", u"Оплатила, пришлите доступ",
                                     u"Добрый день! Подскажите по рассрочке"};

// Wraps i around the list, so callers can pass any non-negative index: with the 5 courses, i = 7
// gives entry 2. A negative i would turn into a huge size_t first, and n must not be 0. With no
// length given, fromUtf16 reads up to the terminating zero.
QString pick(const char16_t *const *list, size_t n, int i)
{
    return QString::fromUtf16(list[size_t(i) % n]);
}

// The four lists draw names and phones from the same index formulas, so one person turns up in
// several of them. Payment 10 uses index 30 and so has the name and phone of client 30: Вера
// Морозова, +7 (940) 130-40-20.
struct School {
    QList<Models::AdminClient> clients;
    QList<Models::AdminPayment> payments;
    QList<Models::AdminUnpaidItem> unpaid;
    QList<Models::AdminChatThread> threads;

    School()
    {
        const size_t nf = std::size(kFirst);
        const size_t nl = std::size(kLast);
        // The first name changes with each i and the last name with every seventh: i = 20 gives
        // entries 2 and 2, Екатерина Смирнова. The pair repeats after 18 × 7 = 126 indexes, so a
        // full name that is searched for has many matches: "анна пет" fits indexes divisible by
        // 126, which is 80 of the 10,000 dialogs.
        auto name = [&](int i) { return pick(kFirst, nf, i) + QLatin1Char(' ') + pick(kLast, nl, i / 7); };
        // Each arg() fills the lowest marker left, so the order of the calls matters. The added 10
        // and 100 keep each group at a fixed width without padding. For i = 6 the result is +7
        // (916) 106-16-12, which the query "916" finds.
        auto phone = [](int i) { return QStringLiteral("+7 (9%1) %2-%3-%4").arg(10 + i % 89).arg(100 + i % 900).arg(10 + i % 89).arg(10 + (i / 3) % 89); };
        for (int i = 0; i < 5000; ++i) {
            Models::AdminClient c;
            c.id = QString::number(i);
            c.firstName = pick(kFirst, nf, i);
            c.lastName = pick(kLast, nl, i / 7);
            c.phone = phone(i);
            c.email = QStringLiteral("client%1@mail.ru").arg(i);
            clients << c;
        }
        for (int i = 0; i < 4000; ++i) {
            Models::AdminPayment p;
            p.id = QString::number(i);
            p.clientName = name(i * 3);
            p.courseTitle = pick(kCourses, std::size(kCourses), i);
            p.clientPhone = phone(i * 3);
            p.amount = 4900;
            p.currency = QStringLiteral("RUB");
            payments << p;
        }
        for (int i = 0; i < 500; ++i) {
            Models::AdminUnpaidItem u;
            u.id = QString::number(i);
            u.clientName = name(i * 11);
            // The shift by 2 gives item i another course than payment i has.
            u.product = pick(kCourses, std::size(kCourses), i + 2);
            u.phone = phone(i * 11);
            u.source = QStringLiteral("lead");
            unpaid << u;
        }
        for (int i = 0; i < 10000; ++i) {
            Models::AdminChatThread t;
            t.id = QString::number(i);
            t.clientName = name(i * 5);
            t.lastSnippet = pick(kSnippets, std::size(kSnippets), i);
            threads << t;
        }
    }

    // The texts the palette scores, as they are stored.
    std::vector<QString> haystacks() const
    {
        // Comes to 15,000 + 20,000 + 12,000 + 1,500 = 48,500 texts. An absent optional field
        // becomes an empty string, which none of the typed queries can match, so it costs the
        // scans a look but adds no hit.
        std::vector<QString> out;
        for (const auto &c : clients) {
            out.push_back(c.displayName());
            out.push_back(c.email.value_or(QString()));
            out.push_back(c.phone.value_or(QString()));
        }
        for (const auto &t : threads) {
            out.push_back(t.clientName);
            out.push_back(t.lastSnippet);
        }
        for (const auto &p : payments) {
            out.push_back(p.clientName);
            out.push_back(p.courseTitle.value_or(QString()));
            out.push_back(p.clientPhone.value_or(QString()));
        }
        for (const auto &u : unpaid) {
            out.push_back(u.clientName);
            out.push_back(u.product.value_or(QString()));
            out.push_back(u.phone.value_or(QString()));
        }
        return out;
    }
};

const School &school()
{
    // Built on the first call and then shared by the benchmarks, which call this before their
    // timed loops, so the generating is not measured. It must stay const, or one benchmark could
    // change the data of the next.
    static const School s;
    return s;
}

// Typing "анна пет", then a phone and a course.
const QStringList &keystrokes()
{
    // The plain scans need the exact characters, so two queries find nothing there: a stored phone
    // has a bracket before the space in "916 12", and "Семёнова" is stored with ё. They still cost
    // a full pass over the texts.
    static const QStringList k{QStringLiteral("а"),       QStringLiteral("ан"),       QStringLiteral("анн"),
                               QStringLiteral("анна"),    QStringLiteral("анна п"),   QStringLiteral("анна пет"),
                               QStringLiteral("916"),     QStringLiteral("916 12"),   QStringLiteral("марафон"),
                               QStringLiteral("Семенова")};
    return k;
}

// The rate counter multiplies the ten keystrokes by the iterations and divides by the time;
// kInvert turns that into time per keystroke. An iteration of 5 ms is reported as 0.5 ms.
void perKeystroke(benchmark::State &state)
{
    state.counters["per_keystroke"] = benchmark::Counter(double(keystrokes().size()),
                                                         benchmark::Counter::kIsIterationInvariantRate
                                                             | benchmark::Counter::kInvert);
}

void BM_PaletteSearch(benchmark::State &state)
{
    const School &s = school();
    Window::PaletteIndex index;
    index.setClients(s.clients);
    index.setThreads(s.threads);
    index.setPayments(s.payments);
    index.setUnpaid(s.unpaid);
    index.sections(QStringLiteral("x"), {}); // fold once, as the first keystroke after a data change does
    for (auto _ : state) {
        // Passing the result to DoNotOptimize keeps the compiler from dropping a search whose
        // answer is not used.
        for (const QString &q : keystrokes())
            benchmark::DoNotOptimize(index.sections(q, {}));
    }
    perKeystroke(state);
}
BENCHMARK(BM_PaletteSearch)->Unit(benchmark::kMillisecond);

void BM_PlainScanLowerEachTime(benchmark::State &state)
{
    const std::vector<QString> texts = school().haystacks();
    for (auto _ : state) {
        for (const QString &q : keystrokes()) {
            const QString needle = q.toLower();
            int found = 0;
            // Every text is lowered again for every query, 485,000 toLower() calls an iteration.
            // The count is of texts, not records, and the scan doesn't stop at a hit, so its
            // length is the same for each query.
            for (const QString &t : texts)
                found += t.toLower().contains(needle) ? 1 : 0;
            benchmark::DoNotOptimize(found);
        }
    }
    perKeystroke(state);
}
BENCHMARK(BM_PlainScanLowerEachTime)->Unit(benchmark::kMillisecond);

void BM_PlainScanPreLowered(benchmark::State &state)
{
    std::vector<QString> texts = school().haystacks();
    // Done before the timed loop, so only contains() and the lowering of the query are measured.
    for (QString &t : texts)
        t = t.toLower();
    for (auto _ : state) {
        for (const QString &q : keystrokes()) {
            const QString needle = q.toLower();
            int found = 0;
            for (const QString &t : texts)
                found += t.contains(needle) ? 1 : 0;
            benchmark::DoNotOptimize(found);
        }
    }
    perKeystroke(state);
}
BENCHMARK(BM_PlainScanPreLowered)->Unit(benchmark::kMillisecond);

void BM_PaletteRefold(benchmark::State &state)
{
    const School &s = school();
    Window::PaletteIndex index;
    for (auto _ : state) {
        // The setters alone would not show the cost, since folding waits for the next search. That
        // is why sections() is called inside the loop, and the figure includes one search for "x"
        // as well.
        index.setClients(s.clients);
        index.setThreads(s.threads);
        index.setPayments(s.payments);
        index.setUnpaid(s.unpaid);
        benchmark::DoNotOptimize(index.sections(QStringLiteral("x"), {}));
    }
}
BENCHMARK(BM_PaletteRefold)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
