// The kit's fills, text colours and slim scroll bars draw what the style
// sheets they replace drew, pixel for pixel, without sheets on the widgets
// inside.
#include "ui/Looks.h"

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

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
        host.setAutoFillBackground(true);
        child->setParent(&host);
        child->move(10, 10);
        child->resize(size);
    }
};

TEST(Looks, RoundedAndSquareFillsMatchTheSheets)
{
    struct Case {
        QSize size;
        int radius;
    };
    // Radii that fit, one that fits exactly, ones too large (the sheet draws
    // those square) and none.
    const Case cases[] = {{{97, 30}, 7}, {{230, 61}, 14}, {{34, 34}, 17}, {{40, 17}, 10}, {{97, 17}, 14}, {{120, 1}, 0}};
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
    Ui::paintFill(kit, QColor(34, 165, 91, 36), 8);
    Ui::setTextColor(kit, QColor(0x22, 0xa5, 0x5b));
    Host b(kit, kit->sizeHint());
    EXPECT_EQ(sheet->sizeHint(), kit->sizeHint());
    EXPECT_EQ(shot(a.host), shot(b.host));
}

TEST(Looks, SlimAreaGivesItsBarsAndInnerBarsTheSheetButNotItsWidgets)
{
    QScrollArea area;
    area.resize(300, 200);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *label = new QLabel(QStringLiteral("текст"));
    column->addWidget(label);
    area.setWidget(page);
    Ui::slimScrollBars(&area);
    // A list made later, outside, then placed in the area.
    auto *list = new QListView;
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    column->addWidget(list);
    area.show();
    QApplication::processEvents();

    EXPECT_FALSE(area.verticalScrollBar()->styleSheet().isEmpty());
    EXPECT_FALSE(area.horizontalScrollBar()->styleSheet().isEmpty());
    EXPECT_FALSE(list->verticalScrollBar()->styleSheet().isEmpty());
    EXPECT_TRUE(area.styleSheet().isEmpty());
    EXPECT_FALSE(label->testAttribute(Qt::WA_StyleSheet));
    EXPECT_FALSE(page->testAttribute(Qt::WA_StyleSheet));
    EXPECT_EQ(area.verticalScrollBar()->sizeHint().width(), 8);
    EXPECT_EQ(list->verticalScrollBar()->sizeHint().width(), 8);
}

TEST(Looks, SeeThroughWidgetsMatchTheirTransparentSheets)
{
    struct Case {
        const char *name;
        QString sheet;
        std::function<QWidget *()> make;
    };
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
    };
    for (const Case &c : cases) {
        QWidget *sheet = c.make();
        sheet->setStyleSheet(c.sheet);
        sheet->ensurePolished();
        QWidget *kit = c.make();
        Ui::seeThrough(kit);
        if (auto *scroll = qobject_cast<QScrollArea *>(kit)) {
            // A page placed after the look was given.
            scroll->setWidget(scroll->takeWidget());
        }
        kit->ensurePolished();
        EXPECT_EQ(sheet->sizeHint(), kit->sizeHint()) << c.name;
        EXPECT_EQ(sheet->minimumSizeHint(), kit->minimumSizeHint()) << c.name;
        const QSize size = sheet->sizeHint().expandedTo(QSize(120, 60));
        Host a(sheet, size);
        Host b(kit, size);
        for (QWidget *host : {&a.host, &b.host}) {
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
    for (const Case &c : cases) {
        auto make = [&c] {
            auto *bar = new QProgressBar;
            bar->setRange(0, c.maximum);
            bar->setValue(c.value);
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

} // namespace
