// The kit's fills, text colours, fields, buttons and slim scroll bars draw
// what the style sheets they replace drew, pixel for pixel, without sheets on
// the widgets inside; text boxes, combo and check boxes, tables and the focus
// ring after Tab are the kit's own.
#include "Await.h"
#include "ui/StyledLooks.h"
#include "ui/Looks.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QPainter>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QListView>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTableWidget>
#include <QTest>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Shows the widget, lets pending layout and painting run, then grabs it. Both sides of a
// comparison are converted to one pixel format, so that unequal formats cannot make equal pictures
// differ.
QImage shot(QWidget &w)
{
    w.show();
    QApplication::processEvents();
    return w.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// A host with a background, the widget placed at (10, 10).
struct Host {
    QWidget host;
    explicit Host(QWidget *child, QSize size)
    {
        host.resize(size + QSize(20, 20));
        // Translucent fills need something to blend with, so the host paints its own background.
        // The margin of 10 pixels on each side also brings the corners' surroundings into the
        // comparison.
        host.setAutoFillBackground(true);
        // The host becomes the owner, so the child must be allocated on the heap. It is adopted
        // before the host is shown and therefore appears along with it.
        child->setParent(&host);
        child->move(10, 10);
        child->resize(size);
    }
};

// The same widget twice: one under `sheet`, one given the kit's look, both
// polished and with the same size hints.
template <typename Widget, typename Make, typename Give>
std::pair<Widget *, Widget *> sheetAndKit(const Make &make, const QString &sheet, const Give &give, const char *name)
{
    // Neither widget has a parent yet. The caller owns both and is expected to place each in a
    // Host.
    Widget *old = make();
    old->setStyleSheet(sheet);
    old->ensurePolished();
    Widget *kit = make();
    give(kit);
    kit->ensurePolished();
    // Hints are read only after both were polished, because a style sheet's padding and borders
    // take effect at that point.
    EXPECT_EQ(old->sizeHint(), kit->sizeHint()) << name;
    EXPECT_EQ(old->minimumSizeHint(), kit->minimumSizeHint()) << name;
    return {old, kit};
}

TEST(Looks, RoundedAndSquareFillsMatchTheSheets)
{
    struct Case {
        QSize size;
        int radius;
    };
    // Radii that fit, one that fits exactly, ones too large (the sheet draws
    // those square) and none.
    const Case cases[] = {{{97, 30}, 7}, {{230, 61}, 14}, {{34, 34}, 17}, {{40, 17}, 10}, {{97, 17}, 14}, {{120, 1}, 0}};
    // A radius fits while twice its value is no more than the shorter side. At 34 × 34 a radius of
    // 17 just fits; at 40 × 17 a radius of 10 would need 20, so the sheet draws square corners and
    // the kit has to as well.
    for (const Case &c : cases) {
        auto *sheet = new QFrame;
        sheet->setObjectName(QStringLiteral("bubble"));
        sheet->setStyleSheet(QStringLiteral("#bubble { background: rgba(61,0,139,18); border-radius: %1px; }").arg(c.radius));
        Host a(sheet, c.size);
        auto *kit = new QFrame;
        Ui::paintFill(kit, QColor(61, 0, 139, 18), c.radius);
        Host b(kit, c.size);
        EXPECT_EQ(shot(a.host), shot(b.host)) << c.size.width() << "x" << c.size.height() << " r" << c.radius;
    }
}

TEST(Looks, LabelFillAndTextColourMatchTheSheet)
{
    auto *sheet = new QLabel(QStringLiteral("Оплачен · 7 900 ₽"));
    sheet->setContentsMargins(7, 2, 7, 2);
    sheet->setStyleSheet(QStringLiteral("QLabel { background: rgba(34,165,91,36); border-radius: 8px; color: #22a55b; }"));
    Host a(sheet, sheet->sizeHint());
    auto *kit = new QLabel(QStringLiteral("Оплачен · 7 900 ₽"));
    kit->setContentsMargins(7, 2, 7, 2);
    // The kit's label gets its fill and text colour separately and keeps the same contents margins
    // as the other label, so equal pictures also mean the text sits at the same place.
    Ui::paintFill(kit, QColor(34, 165, 91, 36), 8);
    Ui::setTextColor(kit, QColor(0x22, 0xa5, 0x5b));
    Host b(kit, kit->sizeHint());
    // Each host was sized from its own label's hint, so a difference here would also make the
    // pictures differ in size.
    EXPECT_EQ(sheet->sizeHint(), kit->sizeHint());
    EXPECT_EQ(shot(a.host), shot(b.host));
}

TEST(Looks, SlimAreaGivesItsBarsAndInnerBarsTheSlimLookButNotItsWidgets)
{
    QScrollArea area;
    area.resize(300, 200);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *label = new QLabel(QStringLiteral("текст"));
    column->addWidget(label);
    area.setWidget(page);
    // The look is given before the list exists. The area has to notice children added later, since
    // nothing calls it again for the new bars.
    Ui::slimScrollBars(&area);
    // A list made later, outside, then placed in the area.
    auto *list = new QListView;
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    column->addWidget(list);
    area.show();
    QApplication::processEvents();

    // Covers the area's own two bars and the bar of a view nested inside. The attribute tested
    // below marks widgets that a style sheet reaches, so its absence shows that the look came
    // without one.
    for (QScrollBar *bar : {area.verticalScrollBar(), area.horizontalScrollBar(), list->verticalScrollBar()}) {
        EXPECT_TRUE(Ui::hasSlimLook(bar));
        EXPECT_FALSE(bar->testAttribute(Qt::WA_StyleSheet));
    }
    EXPECT_TRUE(area.styleSheet().isEmpty());
    EXPECT_FALSE(label->testAttribute(Qt::WA_StyleSheet));
    EXPECT_FALSE(page->testAttribute(Qt::WA_StyleSheet));
    // The temporary view lives until the end of this statement, so its bar is still valid when
    // asked. A view outside the area must not pick up the look.
    EXPECT_FALSE(Ui::hasSlimLook(QListView().verticalScrollBar()));
    EXPECT_EQ(area.verticalScrollBar()->sizeHint().width(), 8);
    EXPECT_EQ(list->verticalScrollBar()->sizeHint().width(), 8);
    // The list laid out again around its narrower bar.
    EXPECT_EQ(list->verticalScrollBar()->width(), 8);
}

// Puts a scroll bar into a state the way the pointer or the program would.
void setBarState(QScrollBar *bar, const QString &state)
{
    // The option is filled in by hand because the bar's own method for it is protected. It must
    // describe the current range and position, or the handle rectangle asked for below would be
    // wrong.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.pageStep = bar->pageStep();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    if (bar->orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    // Each bar is asked through its own style, so the pointer is placed by that bar's own idea of
    // where its handle is.
    const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    // A disabled bar takes no pointer, so this state is complete before any hover is simulated.
    if (state == QLatin1String("disabled")) {
        bar->setEnabled(false);
        return;
    }
    if (state == QLatin1String("normal"))
        return;
    // The attribute makes the style see the pointer over the bar, and the event sent later tells
    // the bar which part it is over. For "hover beside", a handle in the upper half of a 200-pixel
    // bar puts the point at y = 196, otherwise at 3.
    bar->setAttribute(Qt::WA_UnderMouse, true);
    // Off the handle: the far corner of the bar from it.
    const QPoint point = state == QLatin1String("hover beside") ? QPoint(handle.center().x() > bar->width() / 2 ? 3 : bar->width() - 4,
                                                                           handle.center().y() > bar->height() / 2 ? 3 : bar->height() - 4)
                                                                : handle.center();
    QHoverEvent hover(QEvent::HoverMove, point, bar->mapToGlobal(QPointF(point)), QPointF(-1, -1));
    QApplication::sendEvent(bar, &hover);
    if (state == QLatin1String("pressed"))
        QTest::mousePress(bar, Qt::LeftButton, {}, point);
}

TEST(Looks, SlimScrollBarsMatchTheSheetInEveryState)
{
    // The sheet every slim bar carried before.
    const QString sheet = Ui::Theme::scrollBarStyleSheet();
    struct Case {
        const char *name;
        int length;
        int maximum;
        int page;
        int value;
    };
    // In the proportional case a page of 400 out of 500 + 400 takes 4/9 of 317 pixels, about 141.
    // In the first case 10 out of 110 would give only 18 of 200, so the least handle length
    // decides instead.
    const Case cases[] = {
        {"handle at its least length", 200, 100, 10, 30},
        {"handle in proportion", 317, 500, 400, 250},
        {"at the end", 240, 900, 300, 900},
        {"at the start", 120, 60, 50, 0},
        {"nothing to scroll", 150, 0, 20, 0},
        {"bar shorter than the least handle", 30, 100, 10, 40},
        {"handle too thin to round", 5, 100, 10, 40},
    };
    const QStringList states = {QStringLiteral("normal"), QStringLiteral("hover"), QStringLiteral("hover beside"),
                                QStringLiteral("pressed"), QStringLiteral("disabled")};
    // Two orientations, seven geometries and five states make 70 comparisons. New bars are built
    // for each, so no pressed or disabled state leaks into the next.
    for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
        for (const Case &c : cases) {
            for (const QString &state : states) {
                auto make = [&] {
                    auto *bar = new QScrollBar(orientation);
                    bar->setRange(0, c.maximum);
                    bar->setPageStep(c.page);
                    bar->setValue(c.value);
                    return bar;
                };
                QScrollBar *old = make();
                old->setStyleSheet(sheet);
                old->ensurePolished();
                QScrollBar *kit = make();
                Ui::setSlimLook(kit);
                kit->ensurePolished();
                const std::string name = std::string(orientation == Qt::Vertical ? "vertical, " : "horizontal, ") + c.name + ", "
                    + state.toStdString();
                EXPECT_EQ(old->sizeHint(), kit->sizeHint()) << name;
                EXPECT_EQ(old->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, old),
                          kit->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, kit))
                    << name;
                const QSize hint = old->sizeHint();
                // The thickness comes from the style's own hint and only the length from the case,
                // so the bars are compared at the width they would really have.
                const QSize size = orientation == Qt::Vertical ? QSize(hint.width(), c.length) : QSize(c.length, hint.height());
                Host a(old, size);
                Host b(kit, size);
                // Both must be shown and laid out before a state is set, because the position of
                // the handle depends on the bar's final size.
                a.host.show();
                b.host.show();
                QApplication::processEvents();
                setBarState(old, state);
                setBarState(kit, state);
                // Pressing the handle must not move it. A changed value would explain a differing
                // picture, so the values are compared first.
                EXPECT_EQ(old->value(), kit->value()) << name;
                EXPECT_EQ(shot(a.host), shot(b.host)) << name;
                EXPECT_FALSE(kit->testAttribute(Qt::WA_StyleSheet));
            }
        }
    }
}

TEST(Looks, SeeThroughWidgetsMatchTheirTransparentSheets)
{
    struct Case {
        const char *name;
        QString sheet;
        std::function<QWidget *()> make;
        // What more is given besides the see-through look: for a sheet that
        // reaches every widget inside, the area's page is made see-through too.
        std::function<void(QWidget *)> more = {};
    };
    // Returns a factory and not a widget: every case needs two equal, separate fields, one for the
    // sheet and one for the kit.
    const auto field = [](bool frame) {
        return [frame]() -> QWidget * {
            auto *edit = new QLineEdit(QStringLiteral("поиск"));
            edit->setFrame(frame);
            return edit;
        };
    };
    const auto area = []() -> QWidget * {
        auto *scroll = new QScrollArea;
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->addWidget(new QLabel(QStringLiteral("карточка")));
        column->addWidget(new QPushButton(QStringLiteral("Открыть")));
        scroll->setWidget(page);
        scroll->setFrameShape(QFrame::NoFrame);
        return scroll;
    };
    // A strip of pictures and captions that paint themselves.
    const auto strip = []() -> QWidget * {
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *row = new QWidget(scroll);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *picture = new QFrame;
        picture->setFixedSize(40, 40);
        Ui::paintFill(picture, QColor(200, 40, 40), 8);
        layout->addWidget(picture);
        layout->addWidget(new QLabel(QStringLiteral("фото")));
        layout->addStretch(1);
        scroll->setWidget(row);
        scroll->setWidgetResizable(true);
        return scroll;
    };
    // Thirty items give the list enough rows to need scrolling, and the current row shows whether
    // the selection is still painted the same way.
    const auto longList = []() -> QWidget * {
        auto *view = new QListWidget;
        view->setFrameShape(QFrame::NoFrame);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        for (int i = 0; i < 30; ++i)
            view->addItem(QStringLiteral("раздел %1").arg(i));
        view->setCurrentRow(2);
        return view;
    };
    const auto list = []() -> QWidget * {
        auto *view = new QListView;
        view->setFrameShape(QFrame::NoFrame);
        return view;
    };
    const Case cases[] = {
        {"bare field", QStringLiteral("QLineEdit{background:transparent;border:none;padding:0;}"), field(false)},
        {"bare field, no padding given", QStringLiteral("QLineEdit{background:transparent;border:none;}"), field(false)},
        {"frameless field", QStringLiteral("QLineEdit { background: transparent; }"), field(false)},
        {"scroll area", QStringLiteral("QScrollArea { background: transparent; }"), area},
        {"list view", QStringLiteral("QListView { background: transparent; }"), list},
        {"strip, everything in it", QStringLiteral("background: transparent;"), strip,
         [](QWidget *w) { Ui::seeThrough(static_cast<QScrollArea *>(w)->widget()); }},
        {"padded list with slim bars", QStringLiteral("QListView { background: transparent; padding-top: 4px; }") + Ui::Theme::scrollBarStyleSheet(),
         longList, [](QWidget *w) {
             auto *view = static_cast<QListView *>(w);
             // QMargins runs left, top, right, bottom, so the sheet's padding-top of 4px is the
             // second number here.
             Ui::setFramePadding(view, {0, 4, 0, 0});
             Ui::setSlimLook(view->verticalScrollBar());
             Ui::setSlimLook(view->horizontalScrollBar());
         }},
    };
    for (const Case &c : cases) {
        QWidget *sheet = c.make();
        sheet->setStyleSheet(c.sheet);
        sheet->ensurePolished();
        // The look is given at once, before the page is placed again below, so that it has to hold
        // for a page that arrives later.
        QWidget *kit = c.make();
        Ui::seeThrough(kit);
        if (auto *scroll = qobject_cast<QScrollArea *>(kit)) {
            // A page placed after the look was given.
            scroll->setWidget(scroll->takeWidget());
        }
        // This runs after the page was put back, because the strip's extra step reaches for that
        // page through the scroll area.
        if (c.more)
            c.more(kit);
        kit->ensurePolished();
        EXPECT_EQ(sheet->sizeHint(), kit->sizeHint()) << c.name;
        EXPECT_EQ(sheet->minimumSizeHint(), kit->minimumSizeHint()) << c.name;
        // At least 120 × 60, so that views with a small hint still show a stretch of background to
        // compare.
        const QSize size = sheet->sizeHint().expandedTo(QSize(120, 60));
        Host a(sheet, size);
        Host b(kit, size);
        for (QWidget *host : {&a.host, &b.host}) {
            // The tint is unlike the usual window colour, so a fill painted in the default colour
            // stands out. Both hosts get it, and children inherit it through the palette in the
            // same way on both sides.
            QPalette tinted = host->palette();
            tinted.setColor(QPalette::Window, QColor(200, 120, 40));
            host->setPalette(tinted);
        }
        EXPECT_EQ(shot(a.host), shot(b.host)) << c.name;
        EXPECT_FALSE(kit->testAttribute(Qt::WA_StyleSheet)) << c.name;
    }
}

TEST(Looks, RoundedProgressMatchesTheSheetAtEveryValue)
{
    struct Case {
        int value;
        int maximum;
        QSize size;
        Qt::LayoutDirection direction;
    };
    // Empty, a sliver narrower than the rounding, partly and fully done, a
    // value past the end, and a right-to-left bar.
    const Case cases[] = {{0, 100, {120, 5}, Qt::LeftToRight},   {3, 100, {120, 5}, Qt::LeftToRight},
                          {437, 1000, {233, 5}, Qt::LeftToRight}, {100, 100, {90, 5}, Qt::LeftToRight},
                          {1000, 1000, {90, 8}, Qt::LeftToRight}, {40, 100, {120, 5}, Qt::RightToLeft}};
    const QColor track(0, 0, 0, 20);
    const QColor chunk(130, 90, 170);
    // A value of 3 out of 100 on a 120-pixel bar gives 3.6 pixels of progress, less than the 4
    // that two roundings of radius 2 need. That is where a rounded chunk is hardest to match.
    for (const Case &c : cases) {
        auto make = [&c] {
            auto *bar = new QProgressBar;
            // The range has to come first: the bar ignores a value outside its current range, and
            // 437 would be dropped under the default 0 to 100.
            bar->setRange(0, c.maximum);
            bar->setValue(c.value);
            // Without the percentage text the picture consists of track and chunk alone.
            bar->setTextVisible(false);
            bar->setLayoutDirection(c.direction);
            return bar;
        };
        QProgressBar *sheet = make();
        sheet->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 2px; }"
                                            "QProgressBar::chunk { background: %2; border-radius: 2px; }")
                                 .arg(track.name(QColor::HexArgb), chunk.name()));
        QProgressBar *kit = make();
        Ui::roundedProgress(kit, track, chunk, 2);
        Host a(sheet, c.size);
        Host b(kit, c.size);
        EXPECT_EQ(shot(a.host), shot(b.host)) << c.value << "/" << c.maximum;
    }
}

TEST(Looks, FramesWithBordersMatchTheirSheets)
{
    struct Case {
        const char *name;
        QString sheet;
        QMargins margins;       // the widget's own, under the sheet
        QMargins kitMargins;    // the widget's own without the sheet
        // Given as left, top, right, bottom, while a sheet's two-value form is vertical then
        // horizontal: "padding: 8px 12px" becomes {12, 8, 12, 8}.
        QMargins padding;
        QColor fill;
        QColor border;
        // Whole pixels only. The sheets that ask for a border of 0.5px are matched with a width of
        // 1.
        int borderWidth;
        int radius;
        enum Kind { label, boldLabel, centredLabel, frame, plain } kind;
    };
    // Eight-digit colours in the sheets put the alpha first: #141d1d1f is alpha 0x14 = 20 over 29,
    // 29, 31, which is why the matching QColor ends in 20. An invalid QColor stands for a part the
    // sheet does not draw.
    const Case cases[] = {
        {"outlined label", QStringLiteral("QLabel { border: 1px solid rgba(61,37,137,128); border-radius: 10px; }"), {12, 4, 12, 4},
         {12, 4, 12, 4}, {}, QColor(), QColor(61, 37, 137, 128), 1, 10, Case::label},
        {"outlined label in a bold caption", QStringLiteral("QLabel { border: 1px solid rgba(61,37,137,128); border-radius: 10px; }"),
         {12, 4, 12, 4}, {12, 4, 12, 4}, {}, QColor(), QColor(61, 37, 137, 128), 1, 10, Case::boldLabel},
        {"padded capsule label", QStringLiteral("background: #3d008b; border-radius: 9px; padding: 0px 6px;"), {}, {}, {6, 0, 6, 0},
         QColor(61, 0, 139), QColor(), 0, 9, Case::label},
        {"padded centred label", QStringLiteral("background: #3d008b; border-radius: 9px; padding: 0px 6px;"), {}, {}, {6, 0, 6, 0},
         QColor(61, 0, 139), QColor(), 0, 9, Case::centredLabel},
        {"padded bubble label", QStringLiteral("background: #ffffff; border: 1px solid #141d1d1f; border-radius: 14px; padding: 8px 12px;"), {},
         {}, {12, 8, 12, 8}, QColor(255, 255, 255), QColor(29, 29, 31, 20), 1, 14, Case::label},
        {"filled and outlined frame", QStringLiteral("#box { background: #ffffff; border: 1px solid #1f1d1926; border-radius: 22px; }"), {},
         {}, {}, QColor(255, 255, 255), QColor(29, 25, 38, 31), 1, 22, Case::frame},
        {"half-pixel outline on a label", QStringLiteral("QLabel { background: white; border: 0.5px solid rgba(29,25,38,45); border-radius: 5px; }"),
         {6, 3, 6, 3}, {6, 3, 6, 3}, {}, QColor(255, 255, 255), QColor(29, 25, 38, 45), 1, 5, Case::label},
        {"half-pixel outline on a plain widget",
         QStringLiteral("#box { background: rgba(34,165,91,13); border: 0.5px solid rgba(34,165,91,77); border-radius: 6px; }"), {}, {}, {},
         QColor(34, 165, 91, 13), QColor(34, 165, 91, 77), 1, 6, Case::plain},
    };
    for (const Case &c : cases) {
        auto make = [&c](const QMargins &margins) -> QWidget * {
            QWidget *w;
            if (c.kind == Case::label || c.kind == Case::boldLabel || c.kind == Case::centredLabel) {
                w = new QLabel(QStringLiteral("Клиент · активен"));
                if (c.kind == Case::centredLabel)
                    static_cast<QLabel *>(w)->setAlignment(Qt::AlignCenter);
                if (c.kind == Case::boldLabel) {
                    QFont bold = w->font();
                    bold.setPixelSize(13);
                    bold.setWeight(QFont::DemiBold);
                    w->setFont(bold);
                }
            } else {
                w = c.kind == Case::frame ? new QFrame : new QWidget;
                auto *column = new QVBoxLayout(w);
                column->setContentsMargins(0, 0, 0, 0);
                auto *inner = new QWidget;
                // The inner widget fills the whole content area, so a border or padding that
                // pushes the layout differently shows up in the picture and not only in the size
                // hint.
                inner->setAutoFillBackground(true);
                inner->setMinimumSize(30, 12);
                column->addWidget(inner);
            }
            // The name is what the "#box" selectors match, so those rules reach the outer widget
            // and leave the inner one alone.
            w->setObjectName(QStringLiteral("box"));
            w->setContentsMargins(margins);
            return w;
        };
        QWidget *sheet = make(c.margins);
        sheet->setStyleSheet(c.sheet);
        sheet->ensurePolished();
        QWidget *kit = make(c.kitMargins);
        Ui::paintFrame(kit, c.fill, c.border, c.borderWidth, c.radius, c.padding);
        kit->ensurePolished();
        EXPECT_EQ(sheet->sizeHint(), kit->sizeHint()) << c.name;
        // At least 48 pixels high, so the largest radius, 22, fits with its 44 and the corners are
        // truly rounded in each case.
        const QSize size = sheet->sizeHint().expandedTo(QSize(60, 48));
        Host a(sheet, size);
        Host b(kit, size);
        EXPECT_EQ(shot(a.host), shot(b.host)) << c.name;
    }
}

TEST(Looks, FieldLooksMatchTheirSheetsWithAndWithoutFocus)
{
    struct Case {
        const char *name;
        QString sheet;
        Ui::FieldLook look;
        QString text;
    };
    // Fills in what the field looks share, a white fill and a one-colour border for each focus
    // state. The text, selection and password settings keep their defaults unless set afterwards.
    const auto field = [](QColor border, QColor focus, int radius, QMargins padding) {
        Ui::FieldLook look;
        look.fill = QColor(255, 255, 255);
        look.border = border;
        look.focusBorder = focus;
        look.radius = radius;
        look.padding = padding;
        return look;
    };
    const Ui::FieldLook search = field(QColor(60, 60, 67, 31), QColor(61, 0, 139, 128), 6, {8, 4, 8, 4});
    Ui::FieldLook roomy = field(QColor(0xd8, 0xd4, 0xe2), QColor(61, 0, 139), 10, {12, 8, 12, 8});
    Ui::FieldLook masked = roomy;
    masked.text = QColor(0x1d, 0x1d, 0x1f);
    masked.selection = QColor(61, 0, 139, 64);
    // The bullet is code point 0x2022, which is 8226 in the sheet's decimal notation.
    masked.passwordCharacter = u'\u2022';
    const Case cases[] = {
        {"search field", QStringLiteral("QLineEdit{background:#ffffff;border:1px solid #1f3c3c43;border-radius:6px;padding:4px 8px;}"
                                        "QLineEdit:focus{border:1px solid #803d008b;}"),
         search, QString()},
        {"roomy field with text", QStringLiteral("QLineEdit { background: #ffffff; border: 1px solid #d8d4e2; border-radius: 10px; padding: 8px 12px; }"
                                                 "QLineEdit:focus { border: 1px solid rgb(61,0,139); }"),
         roomy, QStringLiteral("anna@school.ru")},
        {"masked field", QStringLiteral("QLineEdit { background: #ffffff; color: #1d1d1f; border: 1px solid #d8d4e2; border-radius: 10px;"
                                        " padding: 8px 12px; selection-background-color: rgba(61,0,139,0.25);"
                                        " lineedit-password-character: 8226; }"
                                        "QLineEdit:focus { border: 1px solid rgb(61,0,139); }"),
         masked, QStringLiteral("secret12")},
        {"masked field showing its hint", QStringLiteral("QLineEdit { background: #ffffff; color: #1d1d1f; border: 1px solid #d8d4e2; border-radius: 10px;"
                                                         " padding: 8px 12px; lineedit-password-character: 8226; }"
                                                         "QLineEdit:focus { border: 1px solid rgb(61,0,139); }"),
         masked, QString()},
    };
    for (const Case &c : cases) {
        for (const bool focus : {false, true}) {
            auto make = [&c] {
                auto *edit = new QLineEdit(c.text);
                edit->setPlaceholderText(QStringLiteral("Поиск раздела…"));
                // A non-zero character marks the masked cases. Both fields then go into password
                // mode, and the sheet and the look each supply the character to draw.
                if (c.look.passwordCharacter)
                    edit->setEchoMode(QLineEdit::Password);
                return edit;
            };
            const auto [sheet, kit] =
                sheetAndKit<QLineEdit>(make, c.sheet, [&c](QLineEdit *edit) { Ui::setFieldLook(edit, c.look); }, c.name);
            const QSize size = sheet->sizeHint() + QSize(40, 0);
            Host a(sheet, size);
            Host b(kit, size);
            QImage images[2];
            int i = 0;
            // The two windows are shown one after the other, because only one can be active and
            // hold the focus at a time. Each is hidden again once its picture is taken.
            for (auto [host, edit] : {std::pair{&a.host, sheet}, std::pair{&b.host, kit}}) {
                // An activated window may hand the focus to its only field, so refusing focus
                // keeps the unfocused picture reliable.
                if (!focus)
                    edit->setFocusPolicy(Qt::NoFocus);
                host->show();
                if (focus) {
                    host->activateWindow();
                    EXPECT_TRUE(QTest::qWaitForWindowActive(host, TestSupport::deadlineMs()));
                    edit->setFocus();
                    // Puts the text cursor at the same place in both fields, so it cannot cause a
                    // difference.
                    edit->setCursorPosition(0);
                }
                QApplication::processEvents();
                // Checked before the picture counts: if the focus had not arrived, both fields
                // would show the plain border and match for the wrong reason.
                EXPECT_EQ(edit->hasFocus(), focus);
                images[i++] = shot(*host);
                host->hide();
            }
            EXPECT_EQ(images[0], images[1]) << c.name << (focus ? " focused" : "");
        }
    }
}

// Puts a button into a state the way the pointer or the program would.
void setState(QPushButton *button, const QString &state)
{
    // Sets the flag that the style reads and sends no events, so nothing is clicked. "normal"
    // matches no branch and leaves the button as built.
    if (state == QLatin1String("hover"))
        button->setAttribute(Qt::WA_UnderMouse, true);
    else if (state == QLatin1String("pressed"))
        button->setDown(true);
    else if (state == QLatin1String("disabled"))
        button->setEnabled(false);
}

// Draws a small antialiased disc in memory, so the tests need no icon file and its soft edges
// reveal an icon placed or scaled differently.
QIcon dotIcon()
{
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(200, 40, 40));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(0, 0, 8, 8);
    return QIcon(pixmap);
}

// Each look is compared in four states. The pressed and disabled states are set on both buttons,
// while hover is built differently on each side: an extra plain rule for the sheet, the hover flag
// for the kit.
TEST(Looks, ButtonLooksMatchTheirSheetsInEveryState)
{
    struct Case {
        const char *name;
        QString sheet;
        Ui::ButtonLook look;
        bool icon = false;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        // Room beyond the size hint. At the exact hint the text fills its space, and left or right
        // alignment would look the same as centred.
        int extraWidth = 0;
        // What the sheet's :hover rule adds (the pointer cannot be put over a
        // widget offscreen, so the sheet is shown with it as a plain rule).
        QString hover = {};
        // False gives a button with an icon only, where the text's share of the size hint has to
        // vanish.
        bool text = true;
    };
    const QColor brand(61, 0, 139);
    Ui::ButtonLook filled;
    filled.fill = brand;
    filled.disabledFill = QColor(61, 0, 139, 110);
    filled.text = Qt::white;
    filled.radius = 13;
    filled.padding = {14, 5, 14, 5};
    Ui::ButtonLook bordered;
    bordered.fill = QColor(255, 255, 255);
    bordered.border = QColor(29, 25, 38, 56);
    bordered.borderWidth = 1;
    bordered.radius = 13;
    bordered.padding = {12, 4, 12, 4};
    bordered.disabledText = QColor(60, 60, 67, 76);
    Ui::ButtonLook soft;
    soft.fill = QColor(34, 165, 91, 10);
    soft.hoverFill = QColor(34, 165, 91, 26);
    // Transparent is set explicitly because the disabled rule in the sheet drops the fill, while
    // the normal state has one.
    soft.disabledFill = QColor(Qt::transparent);
    soft.text = QColor(34, 165, 91);
    soft.disabledText = QColor(128, 128, 128, 160);
    soft.border = QColor(34, 165, 91, 70);
    soft.disabledBorder = QColor(128, 128, 128, 60);
    soft.borderWidth = 1;
    soft.radius = 7;
    soft.padding = {11, 4, 11, 4};
    Ui::ButtonLook gradient;
    QLinearGradient ramp(0, 0, 1, 1);
    // In this mode 0 to 1 spans the whole button, as the sheet's x1:0 to x2:1 does, so one brush
    // suits a button of any size.
    ramp.setCoordinateMode(QGradient::ObjectBoundingMode);
    ramp.setColorAt(0, QColor(0x6D, 0x28, 0xD9));
    ramp.setColorAt(1, QColor(0x3D, 0x00, 0x8B));
    gradient.fill = QBrush(ramp);
    gradient.hoverFill = QColor(0x4B, 0x0F, 0xA3);
    gradient.pressedFill = QColor(0x2E, 0x00, 0x69);
    gradient.text = Qt::white;
    gradient.radius = 14;
    gradient.padding = {18, 6, 18, 6};
    Ui::ButtonLook underlined = Ui::flatTextLook(Qt::white, {}, {6, 0, 0, 0});
    underlined.underline = true;
    Ui::ButtonLook link;
    link.text = brand;
    link.padding = {4, 2, 4, 2};
    link.hoverUnderline = true;
    // Starts as a copy of the filled look, so later changes to that one's colours above this line
    // carry over. Only padding, radius and least height differ.
    Ui::ButtonLook tall = filled;
    tall.padding = {22, 0, 22, 0};
    tall.radius = 20;
    tall.minimumHeight = 40;

    Ui::ButtonLook capsule = Ui::filledLook(brand, Qt::white, 20, {22, 0, 22, 0});
    capsule.pressedFill = QColor(45, 0, 104);
    // The sheet's alpha of 0.32 is 81.6 out of 255 and 0.9 is 229.5. The look carries 81 and 229,
    // the values with the fraction cut off, not rounded up.
    capsule.disabledFill = QColor(61, 0, 139, 81);
    capsule.disabledText = QColor(255, 255, 255, 229);
    capsule.minimumHeight = 40;
    const Case cases[] = {
        {"capsule with fractional alphas",
         QStringLiteral("QPushButton { background: rgb(61,0,139); color: #ffffff; border: none; border-radius: 20px; padding: 0 22px;"
                        " min-height: 40px; } QPushButton:pressed { background: rgb(45,0,104); }"
                        "QPushButton:disabled { background: rgba(61,0,139,0.32); color: rgba(255,255,255,0.9); }"),
         capsule},
        {"flat text at the left", QStringLiteral("QPushButton { border: none; padding: 0; color: #3d008b; text-align: left; }"),
         Ui::flatTextLook(brand, Qt::AlignLeft), false, Qt::LeftToRight, 30},
        {"flat text and icon at the right, right to left",
         QStringLiteral("QPushButton { border: none; padding: 0; color: #8a8a8e; text-align: right; }"),
         Ui::flatTextLook(QColor(0x8a, 0x8a, 0x8e), Qt::AlignRight), true, Qt::RightToLeft, 30},
        {"flat underlined text", QStringLiteral("QPushButton { color: white; border: none; padding: 0 0 0 6px; text-decoration: underline; }"),
         underlined},
        {"flat icon", QStringLiteral("QPushButton { border: none; padding: 2px; }"), Ui::flatTextLook(QColor(), {}, {2, 2, 2, 2}), true,
         Qt::LeftToRight, 0, {}, false},
        {"link underlined on hover",
         QStringLiteral("QPushButton { background: transparent; color: rgb(61,0,139); border: none; padding: 2px 4px; }"),
         link, false, Qt::LeftToRight, 0, QStringLiteral("QPushButton { text-decoration: underline; }")},
        {"filled", QStringLiteral("QPushButton { background: rgb(61,0,139); color: white; border-radius: 13px; padding: 5px 14px; }"
                                  "QPushButton:disabled { background: rgba(61,0,139,110); }"),
         filled, true},
        {"filled with a least height",
         QStringLiteral("QPushButton { background: rgb(61,0,139); color: white; border: none; border-radius: 20px; padding: 0 22px;"
                        " min-height: 40px; } QPushButton:disabled { background: rgba(61,0,139,110); }"),
         tall},
        {"bordered", QStringLiteral("QPushButton { border: 1px solid #381d1926; border-radius: 13px; padding: 4px 12px; background: #ffffff; }"
                                    " QPushButton:disabled { color: #4c3c3c43; }"),
         bordered},
        {"soft with hover", QStringLiteral("QPushButton { background: rgba(34,165,91,10); color: rgb(34,165,91); border: 1px solid rgba(34,165,91,70);"
                                           " border-radius: 7px; padding: 4px 11px; }"
                                           "QPushButton:disabled { color: rgba(128,128,128,160); border-color: rgba(128,128,128,60);"
                                           " background: transparent; }"),
         soft, true, Qt::LeftToRight, 0, QStringLiteral("QPushButton { background: rgba(34,165,91,26); }")},
        {"gradient", QStringLiteral("QPushButton{color:white;border:none;border-radius:14px;padding:6px 18px;"
                                    "background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 #6D28D9,stop:1 #3D008B);}"
                                    "QPushButton:pressed{background:#2E0069;}"),
         gradient, false, Qt::LeftToRight, 0, QStringLiteral("QPushButton{background:#4B0FA3;}")},
    };
    const QStringList states = {QStringLiteral("normal"), QStringLiteral("hover"), QStringLiteral("pressed"),
                                QStringLiteral("disabled")};
    for (const Case &c : cases) {
        for (const QString &state : states) {
            auto make = [&c] {
                auto *button = new QPushButton(c.text ? QStringLiteral("Открыть ссылку") : QString());
                if (c.icon)
                    button->setIcon(dotIcon());
                button->setLayoutDirection(c.direction);
                return button;
            };
            QPushButton *sheet = make();
            // The hover rule follows the normal ones with the same selector, so it wins over them.
            // When a case has no such rule, the sheet looks normal and the kit's button must not
            // change under the pointer either.
            sheet->setStyleSheet(state == QLatin1String("hover") ? c.sheet + c.hover : c.sheet);
            sheet->ensurePolished();
            QPushButton *kit = make();
            Ui::setButtonLook(kit, c.look);
            kit->ensurePolished();
            EXPECT_EQ(sheet->sizeHint(), kit->sizeHint()) << c.name;
            // A least height in the sheet becomes the widget's minimum size, not just part of its
            // hint, so the kit has to set that too for layouts to treat both alike.
            EXPECT_EQ(sheet->minimumSize(), kit->minimumSize()) << c.name;
            const QSize size = sheet->sizeHint().expandedTo(sheet->minimumSize()) + QSize(c.extraWidth, 0);
            Host a(sheet, size);
            Host b(kit, size);
            // The sheet's button already shows its hover through the appended rule and is left
            // alone here. Only the kit's button is given the flag.
            if (state != QLatin1String("hover"))
                setState(sheet, state);
            setState(kit, state);
            EXPECT_EQ(shot(a.host), shot(b.host)) << c.name << " " << state.toStdString();
            EXPECT_FALSE(kit->testAttribute(Qt::WA_StyleSheet));
        }
    }
}

TEST(Looks, PlainTextEditorsMatchTheirSheets)
{
    struct Case {
        const char *name;
        QString sheet;
        std::function<void(QPlainTextEdit *)> give;
    };
    // Sheets list padding as top, right, bottom, left and QMargins as left, top, right, bottom:
    // "9px 4px 2px 6px" becomes {6, 9, 4, 2}. The uneven numbers in that case would expose two
    // sides being swapped.
    const Case cases[] = {
        {"rounded, padded, base fill", QStringLiteral("QPlainTextEdit { background: palette(base); border-radius: 8px; padding: 4px; }"),
         [](QPlainTextEdit *edit) { Ui::roundedArea(edit, QPalette::Base, 8, {4, 4, 4, 4}); }},
        {"a tall one", QStringLiteral("QPlainTextEdit { background: palette(base); border-radius: 14px; padding: 9px 4px 2px 6px; }"),
         [](QPlainTextEdit *edit) { Ui::roundedArea(edit, QPalette::Base, 14, {6, 9, 4, 2}); }},
        {"bordered, no fill", QStringLiteral("QPlainTextEdit { border: 1px solid rgba(230,126,0,128); border-radius: 8px; padding: 6px; }"),
         [](QPlainTextEdit *edit) { Ui::roundedArea(edit, QPalette::NoRole, 8, {6, 6, 6, 6}, QColor(230, 126, 0, 128), 1); }},
    };
    for (const Case &c : cases) {
        // The empty text brings out the placeholder and the other fills two lines, so both the
        // hint's position and the line placement are compared.
        for (const QString &text : {QString(), QStringLiteral("Ответ ученице\nвторая строка")}) {
            auto make = [&text] {
                auto *edit = new QPlainTextEdit(text);
                edit->setPlaceholderText(QStringLiteral("Ответ ученице…"));
                // Without focus there is no text cursor in either picture.
                edit->setFocusPolicy(Qt::NoFocus);
                return edit;
            };
            const auto [sheet, kit] = sheetAndKit<QPlainTextEdit>(make, c.sheet, c.give, c.name);
            const QSize size(220, 70);
            Host a(sheet, size);
            Host b(kit, size);
            EXPECT_EQ(shot(a.host), shot(b.host)) << c.name;
            EXPECT_FALSE(kit->testAttribute(Qt::WA_StyleSheet));
        }
    }
}

} // namespace

namespace {

// The colour `color` gives over white.
QColor overWhite(const QColor &color)
{
    // Weighs each channel by the alpha and white by the rest. For (61, 0, 139) at alpha 128 the
    // result is (158, 127, 197), which is what a grab of that colour on a white surface shows.
    const double a = color.alphaF();
    return QColor(qRound(color.red() * a + 255 * (1 - a)), qRound(color.green() * a + 255 * (1 - a)),
                  qRound(color.blue() * a + 255 * (1 - a)));
}

// Each channel may be off by the tolerance, inclusive, to allow for rounding in blending. Alpha is
// not compared, so translucent colours have to go through overWhite() first.
bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// A white window holding `child` at (10, 10), shown and active.
struct ActiveHost {
    QWidget host;
    explicit ActiveHost(QWidget *child, QSize size)
    {
        host.resize(size + QSize(20, 20));
        // White is set explicitly, so expected colours can be worked out with overWhite() whatever
        // the system palette says.
        QPalette white = host.palette();
        white.setColor(QPalette::Window, Qt::white);
        host.setPalette(white);
        host.setAutoFillBackground(true);
        child->setParent(&host);
        child->move(10, 10);
        child->resize(size);
        host.show();
        host.activateWindow();
        // Not a fatal check, because the fatal macros return from the function and cannot be used
        // in a constructor. The test continues even if the window never became active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&host, TestSupport::deadlineMs()));
    }
    QImage image()
    {
        // Focus and state changes only queue a repaint, so events run first and the picture shows
        // the state just set.
        QApplication::processEvents();
        return host.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }
};

} // namespace

TEST(Looks, TextBoxesTakeTheFieldLookAndItsFocusBorder)
{
    const Ui::FieldLook look = Ui::textBoxLook();
    auto *box = new QPlainTextEdit(QStringLiteral("Ответ ученице"));
    Ui::setFieldLook(box, look);
    // A second field gives the focus somewhere else to go, so the box can be pictured without it
    // in a window that stays active.
    auto *other = new QLineEdit;
    ActiveHost host(box, {220, 70});
    other->setParent(&host.host);
    // The box covers y from 10 to 79, so the other field starts clear of it. The window is 90 high
    // and shows just its top strip, which is enough for it to take the focus.
    other->move(10, 85);
    other->show();
    EXPECT_TRUE(Ui::drawnByKit(box));
    EXPECT_FALSE(box->testAttribute(Qt::WA_StyleSheet));
    // The text stands 8 inside the box's edges, as in a line field.
    EXPECT_EQ(box->viewport()->geometry().topLeft() + QPoint(4, 4), QPoint(8, 8));
    EXPECT_TRUE(Ui::drawnByKit(box->verticalScrollBar()));

    other->setFocus();
    const QImage unfocused = host.image();
    box->setFocus();
    const QImage focused = host.image();
    // The border in the middle of the top edge; the fill just inside it.
    const QPoint edge(10 + 110, 10);
    EXPECT_TRUE(near(unfocused.pixelColor(edge), look.border)) << unfocused.pixelColor(edge).name().toStdString();
    // The focus colour may be translucent, so it is blended over white before comparing. The plain
    // border is compared as it is.
    EXPECT_TRUE(near(focused.pixelColor(edge), overWhite(look.focusBorder))) << focused.pixelColor(edge).name().toStdString();
    EXPECT_TRUE(near(unfocused.pixelColor(edge + QPoint(0, 2)), look.fill));
}

TEST(Looks, ComboAndCheckBoxesAreDrawnByTheKit)
{
    auto *combo = new QComboBox;
    combo->addItems({QStringLiteral("Курсов: больше"), QStringLiteral("По имени")});
    Ui::setComboLook(combo);
    auto *check = new QCheckBox(QStringLiteral("Только на проверке"));
    Ui::setCheckLook(check);
    check->setChecked(true);
    EXPECT_TRUE(Ui::drawnByKit(combo));
    EXPECT_TRUE(Ui::drawnByKit(check));
    // Untouched boxes of the same kinds serve as the counter-check that drawnByKit() does not
    // simply answer yes to everything.
    QComboBox plainCombo;
    QCheckBox plainCheck;
    EXPECT_FALSE(Ui::drawnByKit(&plainCombo));
    EXPECT_FALSE(Ui::drawnByKit(&plainCheck));

    const Ui::FieldLook field = Ui::fieldLook();
    const QSize comboSize = combo->sizeHint();
    ActiveHost a(combo, comboSize);
    // As the only field in an active window it may have taken the focus, and the border would then
    // have the focus colour instead of the plain one.
    combo->clearFocus();
    const QImage comboImage = a.image();
    // The field's border and fill; the chevron in its column at the end.
    EXPECT_TRUE(near(comboImage.pixelColor(10 + comboSize.width() / 2, 10), field.border));
    EXPECT_TRUE(near(comboImage.pixelColor(10 + 4, 10 + comboSize.height() / 2), field.fill));
    // Searches the last 22 columns over the full height for a pixel darker than lightness 200. Its
    // exact place is left open, so small changes to the arrow's shape do not break the test.
    bool chevron = false;
    for (int x = comboSize.width() - 22; x < comboSize.width(); ++x)
        for (int y = 0; y < comboSize.height(); ++y)
            chevron |= comboImage.pixelColor(10 + x, 10 + y).lightness() < 200;
    EXPECT_TRUE(chevron);

    ActiveHost b(check, check->sizeHint());
    check->clearFocus();
    // The box at the left, filled with the brand colour when checked, white
    // when not.
    const QPoint inBox(10 + 3, 10 + check->height() / 2 - 5);
    EXPECT_TRUE(near(b.image().pixelColor(inBox), Ui::Theme::brand())) << b.image().pixelColor(inBox).name().toStdString();
    // The same spot is pictured again through image(), which lets the repaint run first, so the
    // colour read belongs to the unchecked state.
    check->setChecked(false);
    EXPECT_TRUE(near(b.image().pixelColor(inBox), Qt::white));
}

TEST(Looks, TablesShowQuietHeadersAndTheBrandSelection)
{
    auto *table = new QTableWidget(4, 2);
    table->setHorizontalHeaderLabels({QStringLiteral("Продукт"), QStringLiteral("Сумма")});
    // Only the first column gets items. The second stays empty, so the selection colour can be
    // sampled there without hitting text.
    for (int r = 0; r < 4; ++r)
        table->setItem(r, 0, new QTableWidgetItem(QStringLiteral("курс %1").arg(r)));
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setAlternatingRowColors(true);
    Ui::setItemViewLook(table);
    table->selectRow(1);
    EXPECT_TRUE(Ui::drawnByKit(table));
    EXPECT_TRUE(Ui::drawnByKit(table->horizontalHeader()));
    ActiveHost host(table, {300, 200});
    // Leaves the selection without the keyboard focus, so no mark for the focused cell can fall on
    // the sampled pixels.
    table->clearFocus();
    const QImage image = host.image();
    const QHeaderView *header = table->horizontalHeader();
    // The header: the base fill, no bevel, a hairline at its foot.
    const int headerBottom = 10 + 1 + header->height() - 1;
    // The 10 is the table's place in the host and the 1 its frame, so y = 13 is the third pixel
    // row of the header, inside its fill and away from its edges.
    EXPECT_TRUE(near(image.pixelColor(10 + 280, 10 + 1 + 2), Qt::white)) << image.pixelColor(10 + 280, 13).name().toStdString();
    EXPECT_TRUE(near(image.pixelColor(10 + 280, headerBottom), overWhite(Ui::Theme::separator())))
        << image.pixelColor(10 + 280, headerBottom).name().toStdString();
    // The selected row in the brand colour at a low alpha, never the system blue.
    const QRect row = table->visualRect(table->model()->index(1, 1));
    // visualRect() is relative to the viewport, so the point is mapped into the host, whose
    // picture is being read.
    const QPoint inRow = table->viewport()->mapTo(&host.host, row.center());
    EXPECT_TRUE(near(image.pixelColor(inRow), overWhite(Ui::Theme::withAlpha(Ui::Theme::brand(), Ui::Alpha::tint))))
        << image.pixelColor(inRow).name().toStdString();
}

// A list of rows (a sidebar, a list of chats) in the kit's look: each row as
// tall as under the sheet it replaces with the same padding, nothing painted
// behind the rows, the chosen row a rounded fill of the selection colour under
// the text's own colour.
TEST(Looks, ListsRoundTheChosenRowAndPadTheRows)
{
    const QColor selection = Ui::Theme::withAlpha(Ui::Theme::brand(), Ui::Alpha::tint);
    const auto make = [] {
        auto *list = new QListWidget;
        for (const char *title : {"Главная", "Курсы", "Сообщения"})
            list->addItem(QString::fromUtf8(title));
        return list;
    };
    QListWidget *sheet = make();
    // This list serves only as a measure of row height; its pixels are never compared. Its "5px
    // 8px" is vertical then horizontal, which as left, top, right, bottom gives the {8, 5, 8, 5}
    // below.
    sheet->setStyleSheet(QStringLiteral("QListWidget { background: transparent; outline: 0; }"
                                        " QListWidget::item { padding: 5px 8px; border-radius: 6px; }"));
    sheet->ensurePolished();
    QListWidget *list = make();
    Ui::ListLook look = Ui::listLook();
    look.rowPadding = {8, 5, 8, 5};
    Ui::setListLook(list, look);
    EXPECT_TRUE(Ui::drawnByKit(list));
    EXPECT_TRUE(list->styleSheet().isEmpty());
    EXPECT_TRUE(Ui::hasSlimLook(list->verticalScrollBar()));
    ActiveHost host(list, {200, 160});
    Host old(sheet, {200, 160});
    // Shown so that the items are laid out. Before that, their rectangles would not be dependable
    // to measure.
    old.host.show();
    QApplication::processEvents();
    EXPECT_EQ(list->visualItemRect(list->item(0)).height(), sheet->visualItemRect(sheet->item(0)).height())
        << "rows as tall as under the sheet";

    list->setCurrentRow(1);
    list->clearFocus();
    const QImage image = host.image();
    const QRect row = list->visualItemRect(list->item(1));
    // Four pixels in from the right edge, where the short titles do not reach, so the selection
    // fill is read without any text in it.
    const QPoint middle = list->viewport()->mapTo(&host.host, QPoint(row.right() - 4, row.center().y()));
    const QPoint corner = list->viewport()->mapTo(&host.host, row.topLeft());
    const QPoint free = list->viewport()->mapTo(&host.host, QPoint(row.right() - 4, list->visualItemRect(list->item(2)).bottom() + 20));
    EXPECT_TRUE(near(image.pixelColor(middle), overWhite(selection))) << image.pixelColor(middle).name().toStdString();
    // The outermost corner of the chosen row must be white, since the rounding cuts it off. A
    // square selection would put its colour there.
    EXPECT_TRUE(near(image.pixelColor(corner), Qt::white)) << "rounded: " << image.pixelColor(corner).name().toStdString();
    EXPECT_TRUE(near(image.pixelColor(free), Qt::white)) << "nothing behind the rows";
    // Item views draw chosen text in the highlighted-text colour, so making it equal to the normal
    // one keeps the text unchanged on the pale fill.
    EXPECT_EQ(list->palette().color(QPalette::HighlightedText), list->palette().color(QPalette::Text))
        << "the chosen row's text keeps its colour";
}

TEST(Looks, TheFocusRingShowsAfterTabOnly)
{
    // A kit button, and a frame that paints itself marked by the kit.
    const auto make = [](int which) -> QWidget * {
        if (which == 0) {
            auto *button = new QPushButton(QStringLiteral("Сохранить"));
            Ui::setButtonRole(button, Ui::ButtonRole::bordered);
            return button;
        }
        auto *marked = new QFrame;
        marked->setFixedSize(120, 40);
        // A plain frame refuses focus by default. This policy accepts it from both a click and
        // Tab, the two ways compared below.
        marked->setFocusPolicy(Qt::StrongFocus);
        Ui::markKeyboardFocus(marked, 10);
        return marked;
    };
    for (int which : {0, 1}) {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *first = new QLineEdit;
        QWidget *w = make(which);
        column->addWidget(first);
        column->addWidget(w);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, TestSupport::deadlineMs()));
        // Grabs the tested widget alone, so the text cursor and border of the line edit beside it
        // cannot affect the comparison.
        const auto image = [w] {
            QApplication::processEvents();
            return w->grab().toImage();
        };
        first->setFocus();
        // The reference picture without focus: after a click the widget must look exactly like it,
        // after Tab it must not.
        const QImage before = image();
        // A click gives the focus: no ring.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(w->hasFocus());
        EXPECT_FALSE(Ui::showsKeyboardFocus(w));
        EXPECT_EQ(image(), before) << w->metaObject()->className();
        // Tab gives it: the ring.
        first->setFocus();
        // The key goes to the field that has the focus, and the tested widget is next in the tab
        // order. Moving through a real key press gives the focus its Tab reason, which a direct
        // setFocus() would not.
        QTest::keyClick(first, Qt::Key_Tab);
        ASSERT_TRUE(w->hasFocus());
        EXPECT_TRUE(Ui::showsKeyboardFocus(w));
        EXPECT_NE(image(), before) << w->metaObject()->className();
    }
}

// The look is requested once for the whole window and has to reach bars in three situations:
// present before the call, created afterwards inside the window, and built elsewhere and moved in.
TEST(Looks, EveryBarInsideASlimWindowIsSlim)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *early = new QPlainTextEdit;
    column->addWidget(early);
    Ui::slimScrollBarsWithin(&window);
    // Made later, and made outside then moved in.
    auto *late = new QListWidget(&window);
    column->addWidget(late);
    auto *outside = new QWidget;
    auto *inner = new QScrollArea(outside);
    // The scroll area is a grandchild of the window and gets no event of its own saying it joined,
    // so the whole subtree of an arriving widget has to be searched for bars.
    outside->setParent(&window);
    column->addWidget(outside);
    window.show();
    QApplication::processEvents();
    // The element type is given because the three pointers differ, and their common base is enough
    // to reach both bars of each.
    for (QAbstractScrollArea *area : std::initializer_list<QAbstractScrollArea *>{early, late, inner}) {
        EXPECT_TRUE(Ui::hasSlimLook(area->verticalScrollBar()));
        EXPECT_TRUE(Ui::hasSlimLook(area->horizontalScrollBar()));
    }
    // Nothing but the bars changes.
    EXPECT_FALSE(Ui::drawnByKit(late));
}
