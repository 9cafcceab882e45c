// The payments section with 4,000 payments: its first show, one keystroke of
// the feed search with its repaint, and a plain scan of the same list for comparison; then one
// painted keystroke and its filtering part at 4,000 and 20,000 payments, each
// beside a plain scan of texts lowered beforehand.
#include "AppStart.h"
#include "../tests/support/FakeNavigator.h"
#include "nav/UserDefaults.h"
#include "nav/ViewState.h"
#include "payments/FeedRules.h"
#include "payments/HeaderParts.h"
#include "payments/PaymentsView.h"
#include "shell/Session.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <benchmark/benchmark.h>

namespace {

const char *const kNames[] = {"Анна Иванова", "Мария Петрова", "Ольга Смирнова", "Елена Кузнецова", "Ирина Попова",
                              "Наталья Соколова", "Татьяна Лебедева", "Светлана Козлова"};
const char *const kCourses[] = {"Курс рисования", "Акварель с нуля", "Скетчинг", "Портрет маслом"};

QList<Models::AdminPayment> makePayments(int count)
{
    QList<Models::AdminPayment> out;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < count; ++i) {
        Models::AdminPayment p;
        p.id = QStringLiteral("pay-%1").arg(i);
        p.clientName = QString::fromUtf8(kNames[i % 8]) + QString::number(i);
        p.clientPhone = QStringLiteral("+7 (9%1) %2-%3-%4").arg(i % 100, 2, 10, QLatin1Char('0')).arg(i % 1000, 3, 10, QLatin1Char('0'))
                            .arg(i % 97, 2, 10, QLatin1Char('0')).arg(i % 89, 2, 10, QLatin1Char('0'));
        p.clientEmail = QStringLiteral("client%1@mail.ru").arg(i);
        p.courseTitle = QString::fromUtf8(kCourses[i % 4]);
        p.status = QStringLiteral("paid");
        p.currency = QStringLiteral("RUB");
        p.amount = 1000 + i;
        p.createdAt = now.addSecs(-qint64(i) * 1800);
        p.clientId = QStringLiteral("c%1").arg(i % 700);
        out.append(p);
    }
    return out;
}

// The floor: a plain scan over the four texts lowered once beforehand.
struct LoweredTexts {
    explicit LoweredTexts(const QList<Models::AdminPayment> &payments)
    {
        texts.reserve(payments.size() * 4);
        for (const auto &p : payments) {
            texts << p.clientName.toLower() << p.clientPhone.value_or(QString())
                  << p.clientEmail.value_or(QString()).toLower() << p.courseTitle.value_or(QString()).toLower();
        }
    }
    QList<int> scan(const QString &q) const
    {
        QList<int> hits;
        for (qsizetype i = 0; i < texts.size() / 4; ++i)
            for (int f = 0; f < 4; ++f)
                if (texts.at(i * 4 + f).contains(q)) {
                    hits.append(int(i));
                    break;
                }
        return hits;
    }
    QStringList texts;
};

struct Fixture {
    Fixture()
    {
        session.setPayments(makePayments(4000));
    }
    Session session;
    TestSupport::FakeNavigator nav;
    Nav::MemoryDefaults defaults;
    Nav::ViewStates states{defaults};
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_FirstShow(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        Payments::PaymentsView view(f.session, f.nav, f.states.payments);
        view.resize(1440, 900);
        view.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(view.feed());
    }
}
BENCHMARK(BM_FirstShow)->Unit(benchmark::kMillisecond);

// One keystroke of the feed search at 4,000 payments as the user waits for
// it: the filter, the rows and the repainted frame. "ан" and "анн" keep
// different payments, so the cards on screen change with each keystroke.
void BM_Keystroke(benchmark::State &state)
{
    Fixture &f = fixture();
    Payments::PaymentsView view(f.session, f.nav, f.states.payments);
    view.resize(1440, 900);
    view.show();
    QApplication::processEvents();
    bool flip = false;
    for (auto _ : state) {
        // One more letter, then one letter less: each is one keystroke.
        view.setQuery(flip ? QStringLiteral("ан") : QStringLiteral("анн"));
        flip = !flip;
        view.repaint();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    view.setQuery(QString());
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond);

void BM_PlainScan(benchmark::State &state)
{
    const auto &payments = fixture().session.payments();
    bool flip = false;
    for (auto _ : state) {
        const QString q = flip ? QStringLiteral("анн") : QStringLiteral("анна");
        flip = !flip;
        int hits = 0;
        for (const auto &p : payments)
            if (p.clientName.contains(q, Qt::CaseInsensitive) || p.clientPhone->contains(q)
                || p.clientEmail->contains(q, Qt::CaseInsensitive) || p.courseTitle->contains(q, Qt::CaseInsensitive))
                ++hits;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond);

// A session per list size, each with its own payments view shown.
struct Sized {
    explicit Sized(int count)
    {
        session.setPayments(makePayments(count));
        view = std::make_unique<Payments::PaymentsView>(session, nav, states.payments);
        view->resize(1440, 900);
        view->show();
        QApplication::processEvents();
    }
    Session session;
    TestSupport::FakeNavigator nav;
    Nav::MemoryDefaults defaults;
    Nav::ViewStates states{defaults};
    std::unique_ptr<Payments::PaymentsView> view;
};

// The views go before the application object does (main clears this).
std::map<int, std::unique_ptr<Sized>> &allSized()
{
    static std::map<int, std::unique_ptr<Sized>> all;
    return all;
}

Sized &sized(int count)
{
    auto &slot = allSized()[count];
    if (!slot)
        slot = std::make_unique<Sized>(count);
    return *slot;
}

// The floor beside each keystroke, untimed: the plain scan of the same list
// for the same text (BM_PlainScanLowered), reported as `floor_ms`.
struct FloorBeside {
    void scan(benchmark::State &state, const LoweredTexts &lowered, const QString &q)
    {
        state.PauseTiming();
        const auto started = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(lowered.scan(q));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.ResumeTiming();
    }
    // Clears the search again and reports the floor.
    void finish(benchmark::State &state, Payments::PaymentsView &view) const
    {
        view.setQuery(QString());
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.counters["floor_ms"] = seconds * 1000 / std::max<double>(1, double(state.iterations()));
    }
    double seconds = 0;
};

// One keystroke in the feed search with its repaint: the filter, the rows and
// the painted frame, as the user sees it. A letter typed and taken back again:
// "ан" and "анн" keep different payments, so the cards on screen change (their
// numbers too), as they do when typing. The widgets the feed let go are
// deleted inside the timing, as the event loop does after a real keystroke.
void BM_KeystrokePainted(benchmark::State &state)
{
    Sized &f = sized(int(state.range(0)));
    const LoweredTexts lowered(f.session.payments());
    bool flip = false;
    FloorBeside floor;
    for (auto _ : state) {
        const QString q = flip ? QStringLiteral("ан") : QStringLiteral("анн");
        f.view->setQuery(q);
        flip = !flip;
        f.view->repaint();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        floor.scan(state, lowered, q);
    }
    floor.finish(state, *f.view);
}
BENCHMARK(BM_KeystrokePainted)->Arg(4000)->Arg(20000)->Unit(benchmark::kMillisecond);

// One keystroke as the user types it: "н" pressed in the search field after
// "ан", then Backspace, each followed by the event loop until it is idle, as
// the app runs it: the field's edit, the filter, the rows, then the one paint
// of what changed and its flush. BM_KeystrokePainted forces a repaint of the
// whole view first, so the cards it showed are painted once more by the loop.
void BM_KeystrokeTyped(benchmark::State &state)
{
    Sized &f = sized(int(state.range(0)));
    const LoweredTexts lowered(f.session.payments());
    QLineEdit *edit = f.view->searchField()->edit();
    f.view->setQuery(QStringLiteral("ан"));
    edit->setFocus();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bool flip = false;
    FloorBeside floor;
    for (auto _ : state) {
        const bool adding = !flip;
        flip = !flip;
        const int key = adding ? int(u'Н') : Qt::Key_Backspace;
        const QString text = adding ? QStringLiteral("н") : QStringLiteral("\b");
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &press);
        QApplication::sendEvent(edit, &release);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (edit->text() != (adding ? QStringLiteral("анн") : QStringLiteral("ан")))
            state.SkipWithError("the search field did not take the key");
        floor.scan(state, lowered, edit->text());
    }
    floor.finish(state, *f.view);
}
BENCHMARK(BM_KeystrokeTyped)->Arg(4000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The same view repainted with nothing changed: what one frame of the
// section costs to paint at all, the least a painted keystroke can cost.
void BM_RepaintUnchanged(benchmark::State &state)
{
    Sized &f = sized(int(state.range(0)));
    f.view->setQuery(QStringLiteral("ан"));
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (auto _ : state) {
        f.view->repaint();
        QApplication::processEvents();
    }
    f.view->setQuery(QString());
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_RepaintUnchanged)->Arg(4000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The least any frame of the section costs, whatever it shows: a window of
// the same size that only fills itself with the window's colour, updated and
// painted by the event loop and flushed, as a keystroke's frame is. What a
// keystroke costs beyond its filter and this is the drawing of the cards.
void BM_FrameFloor(benchmark::State &state)
{
    struct Filled : QWidget {
        void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Ui::Theme::windowBackground()); }
    } window;
    window.resize(1440, 900);
    window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        window.update();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_FrameFloor)->Unit(benchmark::kMillisecond);

// The keystroke's own filtering part: the row numbers that the search keeps,
// over the index the view prepares once per list (as BM_KeystrokePainted types).
void BM_KeystrokeFilter(benchmark::State &state)
{
    const auto payments = makePayments(int(state.range(0)));
    const Payments::SearchIndex index(payments);
    bool flip = false;
    for (auto _ : state) {
        const QList<qsizetype> hits = Payments::matchingPayments(payments, index, flip ? QStringLiteral("ан") : QStringLiteral("анн"), false);
        flip = !flip;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_KeystrokeFilter)->Arg(4000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_PlainScanLowered(benchmark::State &state)
{
    const LoweredTexts lowered(makePayments(int(state.range(0))));
    bool flip = false;
    for (auto _ : state) {
        const QString q = flip ? QStringLiteral("ан") : QStringLiteral("анн");
        flip = !flip;
        benchmark::DoNotOptimize(lowered.scan(q));
    }
}
BENCHMARK(BM_PlainScanLowered)->Arg(4000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    Bench::tuneAsTheApp(); // as the app starts
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    allSized().clear();
    return 0;
}
