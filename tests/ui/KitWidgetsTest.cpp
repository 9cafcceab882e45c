// The kit's building blocks for section screens: spinner, hover button,
// empty state, segmented control and the section bar.
#include "ui/Buttons.h"
#include "Await.h"
#include "ui/EmptyState.h"
#include "ui/HoverButton.h"
#include "ui/SectionBar.h"
#include "ui/SegmentedControl.h"
#include "ui/SmallParts.h"
#include "ui/Spinner.h"
#include "ui/StatBox.h"
#include "ui/StyledLooks.h"
#include "ui/Theme.h"
#include "window/SectionBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <type_traits>

using namespace Ui;

namespace {
// The window's old names are the kit's classes.
static_assert(std::is_same_v<Window::SectionBar, Ui::SectionBar>);
// This holds when both names are one class and when the window's is a subclass, so the window may
// add to these two types. The assertion above demands full identity.
static_assert(std::is_base_of_v<Ui::CountPill, Window::CountPill>);
static_assert(std::is_base_of_v<Ui::CapsuleSwitch, Window::CapsuleSwitch>);

// Pixels the widget itself paints (no window background).
int inkPixels(QWidget &w)
{
    QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    // The empty flags leave out both the window background and the children, which the default
    // flags would draw, so only what the widget's own paint handler puts down reaches the
    // transparent image.
    w.render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
    int ink = 0;
    // Alpha must exceed 40 to count, so the faint fringe of antialiasing is left out: a pixel at
    // 40 adds nothing, one at 41 adds 1.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ink += qAlpha(img.pixel(x, y)) > 40 ? 1 : 0;
    return ink;
}

void saveShot(QWidget &w, const char *name)
{
    const QDir dir(QStringLiteral(LUMERA_SCREENSHOT_DIR));
    // mkpath on "." creates the directory itself with its parents and succeeds when it already
    // exists. A failure here returns from this helper only; the calling test runs on, marked as
    // failed.
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    const QString path = dir.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    EXPECT_TRUE(w.grab().save(path)) << path.toStdString();
}

// Counts paint events and draws nothing, so a test can zero the counter, cause a state change, let
// events run and see whether a repaint was requested.
class CountingButton : public HoverButton {
public:
    using HoverButton::HoverButton;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

void settle()
{
    // One round may not be enough, because handling an event can post another, such as a layout
    // change that then asks for a repaint.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}
} // namespace

// The spinner animates only while two conditions hold together: it was told to run, and it is
// visible on screen. The test switches each of them in turn while the other one stays on.
TEST(Spinner, AnimatesOnlyWhileRunningAndShown)
{
    QWidget host;
    auto *spinner = new Spinner(24, &host);
    EXPECT_EQ(spinner->sizeHint(), QSize(24, 24));
    EXPECT_FALSE(spinner->isAnimating());

    // Asked to run before the window is up. The request has to be remembered, since nothing
    // repeats it after the host is shown.
    spinner->setRunning(true);
    EXPECT_FALSE(spinner->isAnimating()); // not shown yet
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, TestSupport::deadlineMs()));
    EXPECT_TRUE(spinner->isAnimating());

    spinner->hide();
    EXPECT_FALSE(spinner->isAnimating());
    spinner->show();
    EXPECT_TRUE(spinner->isAnimating());
    // Hiding the host hides the spinner without a call to the spinner itself, so it has to react
    // to its own hide and show events. The run request outlives the hiding, and the animation
    // resumes with the host.
    host.hide();
    EXPECT_FALSE(spinner->isAnimating());
    host.show();
    EXPECT_TRUE(spinner->isAnimating());
    spinner->setRunning(false);
    EXPECT_FALSE(spinner->isAnimating());
}

TEST(Spinner, SizesAndDrawing)
{
    struct Row {
        int asked;
        int diameter;
    };
    // The expected diameters are 16, 24 and 32 only. Other requests land on one of them: 10 goes
    // up to 16, 80 comes down to 32, and 27 becomes 24, which is 3 away where 32 is 5 away.
    for (const Row row : {Row{16, 16}, Row{24, 24}, Row{32, 32}, Row{10, 16}, Row{27, 24}, Row{80, 32}}) {
        Spinner s(row.asked);
        EXPECT_EQ(s.diameter(), row.diameter) << row.asked;
    }
    Spinner spinner(32);
    spinner.resize(spinner.sizeHint());
    EXPECT_EQ(inkPixels(spinner), 0); // stopped: keeps its place, draws nothing
    // This spinner is never shown. Drawing therefore depends on the run request alone, unlike the
    // animation, which also needs visibility.
    spinner.setRunning(true);
    EXPECT_GT(inkPixels(spinner), 20);
}

TEST(HoverButton, TracksHoverAndPressAndRepaints)
{
    CountingButton button;
    button.resize(80, 30);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button, TestSupport::deadlineMs()));
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    // The offscreen pointer may start over the new window: begin outside.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.isHovered());

    // Paints still queued from showing the window and from the leave event must be delivered
    // before the counter is zeroed, or they would pass for the repaint caused by hovering.
    settle();
    button.paints = 0;
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    // sendEvent delivers at once, so the hover flag can be read on the next line. The repaint is
    // only queued by then, which is why the paint count is read after settle().
    QApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.isHovered());
    settle();
    EXPECT_GT(button.paints, 0);

    button.paints = 0;
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(button.isPressedDown());
    settle();
    EXPECT_GT(button.paints, 0);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(button.isPressedDown());

    button.paints = 0;
    QApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.isHovered());
    settle();
    EXPECT_GT(button.paints, 0);

    // Hidden under the pointer: no leave event comes, the hover still ends.
    QApplication::sendEvent(&button, &enter);
    // Fatal on purpose: if the hover did not start, the check after hide() would pass without
    // proving anything.
    ASSERT_TRUE(button.isHovered());
    button.hide();
    EXPECT_FALSE(button.isHovered());

    // A disabled button is never hovered.
    button.show();
    button.setEnabled(false);
    QApplication::sendEvent(&button, &enter);
    EXPECT_FALSE(button.isHovered());
}

// The kit's painted buttons keep their hover as the hover button does: a
// button hidden under the pointer shows no hover when it comes back, and a
// disabled one shows none.
TEST(HoverButton, KitButtonsDropAStaleOrDisabledHover)
{
    IconButton icon(QStringLiteral("arrow.clockwise"));
    CapsuleChip chip(QStringLiteral("Неделя"));
    CapsuleSwitch capsule(QStringLiteral("Скрытые"), QStringLiteral("eye.slash"), QStringLiteral("eye"),
                          Theme::brand());
    // The list type is spelled out because the three pointers have different types, from which a
    // bare braced list could not deduce one element type.
    for (HoverButton *button : std::initializer_list<HoverButton *>{&icon, &chip, &capsule}) {
        const QString name = QString::fromLatin1(button->metaObject()->className());
        button->resize(button->sizeHint());
        button->show();
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(button, &enter);
        EXPECT_TRUE(button->isHovered()) << name.toStdString();
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor) << name.toStdString();
        // No leave event is sent between hiding and showing, so the hover can end only through the
        // button's own handling of being hidden.
        button->hide();
        button->show();
        EXPECT_FALSE(button->isHovered()) << name.toStdString();
        button->setEnabled(false);
        QApplication::sendEvent(button, &enter);
        EXPECT_FALSE(button->isHovered()) << name.toStdString();
    }
}

TEST(EmptyState, TextsActionAndPlainText)
{
    // The title carries markup on purpose: as plain text the tags stay visible characters, and
    // title() has to return them unchanged.
    EmptyState empty(QStringLiteral("tray"), QStringLiteral("<b>Нет диалогов</b>"));
    empty.resize(480, 360);
    empty.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&empty, TestSupport::deadlineMs()));

    auto *title = empty.findChild<QLabel *>(QStringLiteral("emptyStateTitle"));
    auto *message = empty.findChild<QLabel *>(QStringLiteral("emptyStateMessage"));
    ASSERT_TRUE(title && message);
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_EQ(empty.title(), QStringLiteral("<b>Нет диалогов</b>"));
    // isVisible() is false for any child of a hidden window, so these checks mean something only
    // because the window was shown first.
    EXPECT_FALSE(message->isVisible());
    EXPECT_FALSE(empty.actionButton()->isVisible());

    empty.setMessage(QStringLiteral("Новые сообщения появятся здесь"));
    EXPECT_TRUE(message->isVisible());
    // An empty message hides its label again, so the panel does not keep a blank line for it.
    empty.setMessage(QString());
    EXPECT_FALSE(message->isVisible());

    int runs = 0;
    empty.setAction(QStringLiteral("Обновить"), [&] { ++runs; });
    EXPECT_TRUE(empty.actionButton()->isVisible());
    EXPECT_EQ(empty.actionButton()->text(), QStringLiteral("Обновить"));
    QTest::mouseClick(empty.actionButton(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);

    // An action that clears itself while it runs.
    empty.setAction(QStringLiteral("Скрыть"), [&] {
        // The callback removes itself in the middle of its own call, so whatever holds it must
        // stay alive until it returns. The count goes from 1 to 2 and the button disappears.
        ++runs;
        empty.clearAction();
    });
    QTest::mouseClick(empty.actionButton(), Qt::LeftButton);
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(empty.actionButton()->isVisible());

    // A caption with an empty callback counts as no action: the button stays hidden, since a click
    // on it could do nothing.
    empty.setAction(QStringLiteral("Без действия"), {});
    EXPECT_FALSE(empty.actionButton()->isVisible());
}

TEST(EmptyState, Screenshot)
{
    QWidget host;
    host.setAutoFillBackground(true);
    Theme::applyTo(&host);
    auto *row = new QHBoxLayout(&host);
    auto *a = new EmptyState(QStringLiteral("bubble.left.and.bubble.right"), QStringLiteral("Нет диалогов"), &host);
    a->setMessage(QStringLiteral("Когда клиент напишет в любой канал, диалог появится здесь"));
    a->setAction(QStringLiteral("Обновить"), [] {});
    auto *b = new EmptyState(QStringLiteral("magnifyingglass"), QStringLiteral("Ничего не найдено"), &host);
    row->addWidget(a);
    row->addWidget(b);
    host.resize(760, 360);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, TestSupport::deadlineMs()));
    settle();
    // Centred: the title sits in the middle of its panel.
    auto *title = b->findChild<QLabel *>(QStringLiteral("emptyStateTitle"));
    // Both centres are whole pixels, so an odd width can shift each by a half. The tolerance of 2
    // absorbs that rounding. mapTo brings the label's centre into the panel's coordinates.
    EXPECT_NEAR(title->mapTo(b, title->rect().center()).x(), b->width() / 2, 2);
    EXPECT_EQ(title->text(), QStringLiteral("Ничего не найдено"));
    EXPECT_GE(title->width(), title->fontMetrics().horizontalAdvance(title->text())); // one line, not wrapped
    saveShot(host, "kit_empty_state");
}

TEST(SegmentedControl, SegmentsIndexAndSignal)
{
    SegmentedControl seg;
    // An index of -1 stands for having no segments. The first non-empty set moves it to 0, and
    // that move is announced like any other change.
    EXPECT_EQ(seg.currentIndex(), -1);
    QSignalSpy spy(&seg, &SegmentedControl::currentChanged);

    seg.setSegments({QStringLiteral("День"), QStringLiteral("Неделя"), QStringLiteral("Месяц")});
    EXPECT_EQ(seg.currentIndex(), 0);
    ASSERT_EQ(spy.count(), 1);
    // takeFirst also empties the spy, so the next count starts again from zero.
    EXPECT_EQ(spy.takeFirst().at(0).toInt(), 0);

    seg.setCurrentIndex(2);
    EXPECT_EQ(seg.currentIndex(), 2);
    seg.setCurrentIndex(2);  // no change, no signal
    seg.setCurrentIndex(3);  // out of range: ignored
    seg.setCurrentIndex(-1);
    EXPECT_EQ(seg.currentIndex(), 2);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).toInt(), 2);

    // Still in range after new segments: kept, no signal.
    seg.setSegments({QStringLiteral("А"), QStringLiteral("Б"), QStringLiteral("В"), QStringLiteral("Г")});
    // Index 2 still exists among four segments, so the selection stays although every caption
    // changed. With two segments, valid indexes end at 1 and the selection falls back to 0 with
    // one signal.
    EXPECT_EQ(seg.currentIndex(), 2);
    EXPECT_EQ(spy.count(), 0);
    // Out of range: back to the first.
    seg.setSegments({QStringLiteral("А"), QStringLiteral("Б")});
    EXPECT_EQ(seg.currentIndex(), 0);
    ASSERT_EQ(spy.count(), 1);
    spy.clear();
    seg.setSegments({});
    EXPECT_EQ(seg.currentIndex(), -1);
    EXPECT_EQ(spy.count(), 1);
}

TEST(SegmentedControl, MouseAndKeyboard)
{
    SegmentedControl seg({QStringLiteral("Все"), QStringLiteral("Открытые"), QStringLiteral("Закрытые")});
    seg.resize(seg.sizeHint());
    seg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&seg, TestSupport::deadlineMs()));
    EXPECT_TRUE(seg.focusPolicy() & Qt::TabFocus);
    QSignalSpy spy(&seg, &SegmentedControl::currentChanged);

    // The control starts on segment 0. Clicking from the far end makes each of the three clicks a
    // real change, which gives exactly three signals.
    for (int i : {2, 1, 0}) {
        QTest::mouseClick(&seg, Qt::LeftButton, {}, seg.segmentRect(i).center());
        EXPECT_EQ(seg.currentIndex(), i);
    }
    EXPECT_EQ(spy.count(), 3);
    QTest::mouseClick(&seg, Qt::LeftButton, {}, seg.segmentRect(0).center());
    EXPECT_EQ(spy.count(), 3); // a click on the current segment changes nothing
    EXPECT_EQ(seg.segmentAt(QPoint(-5, -5)), -1);

    struct Step {
        Qt::Key key;
        int expected;
    };
    // The steps start from index 0, left by the last click. The arrows stop at the ends and do not
    // wrap: a second Right on 2 stays on 2, and Left on 0 stays on 0.
    const Step steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Right, 2}, {Qt::Key_Left, 1},
                          {Qt::Key_Home, 0},  {Qt::Key_Left, 0},  {Qt::Key_End, 2}};
    for (const Step &s : steps) {
        QTest::keyClick(&seg, s.key);
        EXPECT_EQ(seg.currentIndex(), s.expected) << s.key;
    }

    // Segments share the width evenly and never overlap.
    for (int i = 1; i < seg.count(); ++i) {
        // QRect::right() is left plus width minus 1, so the next segment starts one past it. A
        // width that does not divide evenly leaves spare pixels: 100 over three gives 34, 33 and
        // 33, hence the allowed difference of 1.
        EXPECT_EQ(seg.segmentRect(i - 1).right() + 1, seg.segmentRect(i).left());
        EXPECT_LE(std::abs(seg.segmentRect(i).width() - seg.segmentRect(0).width()), 1);
    }
}

TEST(SegmentedControl, Screenshot)
{
    QWidget host;
    host.setAutoFillBackground(true);
    Theme::applyTo(&host);
    auto *row = new QHBoxLayout(&host);
    auto *seg = new SegmentedControl({QStringLiteral("День"), QStringLiteral("Неделя"), QStringLiteral("Месяц"),
                                      QStringLiteral("Год")},
                                     &host);
    seg->setCurrentIndex(1);
    row->addWidget(seg);
    auto *spinner = new Spinner(24, &host);
    spinner->setRunning(true);
    row->addWidget(spinner);
    auto *bar = new SectionBar(QStringLiteral("Платежи"), &host);
    bar->trailing()->addWidget(new CountPill(QStringLiteral("128"), bar));
    row->addWidget(bar, 1);
    host.resize(640, 90);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, TestSupport::deadlineMs()));
    // The focus arrives with the Tab reason, so the picture shows the control as a keyboard user
    // would see it.
    seg->setFocus(Qt::TabFocusReason);
    settle();
    saveShot(host, "kit_segmented");
}

// The failed-load line's "Повторить" is drawn in the kit's look and retries.
TEST(FailedText, RetryInTheKitsLook)
{
    int retried = 0;
    // The line is built without a parent, so the test owns it and the smart pointer frees it.
    std::unique_ptr<QWidget> row(Ui::failedText([&retried] { ++retried; }));
    auto *again = row->findChild<QPushButton *>();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text(), QStringLiteral("Повторить"));
    EXPECT_TRUE(Ui::hasButtonLook(again));
    again->click();
    EXPECT_EQ(retried, 1);
}

// A summary box grows with its value: a figure that arrives after the box was
// first laid out keeps its full size where there is room, and shrinks only in
// a box narrower than it needs.
TEST(StatBox, TheValueKeepsItsFullSizeWhereThereIsRoom)
{
    QWidget host;
    auto *row = new QHBoxLayout(&host);
    auto *box = new StatBox(QStringLiteral("Продажи"), Qt::darkYellow, 20, &host);
    row->addWidget(box);
    // The stretch takes the spare width of the 800-pixel row, so the box is as wide as it asks to
    // be and has to ask for more when its value changes.
    row->addStretch();
    host.resize(800, 100);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, TestSupport::deadlineMs()));
    settle();
    // The value is set only after a full layout pass. If the box did not announce its new size
    // hint, it would keep the narrow width it got while empty.
    box->setValue(QStringLiteral("337 620 ₽"));
    settle();
    // The second label found is the value. value(1) yields null when there are fewer labels, which
    // the next line catches.
    auto *value = box->findChildren<QLabel *>().value(1);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->text(), QStringLiteral("337 620 ₽"));
    EXPECT_EQ(value->font().pixelSize(), 20);
    EXPECT_GE(value->width(), QFontMetrics(value->font()).horizontalAdvance(value->text()));
    // Squeezed, it shrinks, never below 0.6 of its size.
    delete row->takeAt(1); // the stretch
    // takeAt hands the layout item to the caller, hence the delete above. Pinning the box to its
    // least width forces the text to shrink; the floor checked below is 0.6 × 20 = 12 pixels.
    box->setFixedWidth(box->minimumSizeHint().width());
    settle();
    EXPECT_LT(value->font().pixelSize(), 20);
    EXPECT_GE(value->font().pixelSize(), 12);
    EXPECT_GE(value->width(), QFontMetrics(value->font()).horizontalAdvance(value->text()));
}
