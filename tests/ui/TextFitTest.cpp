// The cut-text finder the window walks use, on small screens built to show
// each kind of fault: a one-line label narrower than its text, a label that
// reaches past its parent, a delegate that paints a name without eliding it,
// an elided label set through QLabel's own setText; and their mended forms,
// which it lets pass.
#include "TextFit.h"

#include "ui/ElidedLabel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTest>
#include <gtest/gtest.h>

using TestSupport::cutTexts;

namespace {

const QString kLong = QStringLiteral("Индивидуальное сопровождение беременности и родов 90");

// Paints each row's text at its rect as it is, cut at the row's edge.
class PlainDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        p->drawText(option.rect.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
    }
};

// The same rows through the kit's elided text.
class ElidingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        Ui::drawElidedText(*p, option.rect.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                           index.data().toString());
    }
};

struct Shown {
    explicit Shown(QSize size)
    {
        window.resize(size);
    }
    void show()
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
    }
    QWidget window;
};

QString joined(const QStringList &faults)
{
    return faults.join(QLatin1Char('\n'));
}

} // namespace

TEST(TextFit, FindsALabelNarrowerThanItsText)
{
    Shown s({160, 60});
    auto *label = new QLabel(kLong, &s.window);
    label->setObjectName(QStringLiteral("subtitle"));
    label->setGeometry(10, 10, 140, 20);
    s.show();
    const QStringList faults = cutTexts(&s.window);
    ASSERT_EQ(faults.size(), 1) << joined(faults).toStdString();
    EXPECT_TRUE(faults.first().contains(QStringLiteral("QLabel#subtitle"))) << faults.first().toStdString();
    EXPECT_TRUE(faults.first().contains(kLong)) << faults.first().toStdString();
}

TEST(TextFit, FindsALabelReachingPastItsParent)
{
    Shown s({200, 60});
    auto *box = new QWidget(&s.window);
    box->setGeometry(0, 0, 120, 60);
    auto *label = new QLabel(QStringLiteral("Счастливая беременность"), box);
    label->resize(label->sizeHint());
    label->move(10, 10);
    ASSERT_GT(label->geometry().right(), box->width());
    s.show();
    EXPECT_EQ(cutTexts(&s.window).size(), 1) << joined(cutTexts(&s.window)).toStdString();
}

TEST(TextFit, FindsALineSqueezedBelowItsHeight)
{
    Shown s({300, 60});
    auto *label = new QLabel(QStringLiteral("Ответ по email\nтолько в родной вкладке"), &s.window);
    label->setGeometry(10, 10, 280, label->fontMetrics().height());
    s.show();
    EXPECT_FALSE(cutTexts(&s.window).isEmpty());
}

TEST(TextFit, LetsWholeAndElidedTextsPass)
{
    Shown s({400, 120});
    auto *layout = new QVBoxLayout(&s.window);
    auto *elided = new Ui::ElidedLabel(kLong, &s.window);
    elided->setMinimumTextWidth(40);
    layout->addWidget(elided);
    layout->addWidget(new QLabel(QStringLiteral("Короткий"), &s.window));
    auto *wrapped = new QLabel(kLong + QLatin1Char(' ') + kLong, &s.window);
    wrapped->setWordWrap(true);
    layout->addWidget(wrapped);
    s.window.setMaximumWidth(400);
    s.show();
    s.window.resize(120, 220);
    QApplication::processEvents();
    ASSERT_LT(elided->width(), elided->sizeHint().width());
    EXPECT_TRUE(cutTexts(&s.window).isEmpty()) << joined(cutTexts(&s.window)).toStdString();
    EXPECT_EQ(elided->toolTip(), kLong);
    EXPECT_TRUE(elided->text().endsWith(QChar(0x2026)));
}

// An elided label written through QLabel::setText (through a QLabel pointer)
// takes that text as its whole text: shown elided, and still there after a
// resize (it once showed the text cut, and nothing after a resize).
TEST(TextFit, FindsAnElidedLabelSetAsAPlainLabel)
{
    Shown s({400, 60});
    auto *elided = new Ui::ElidedLabel(QString(), &s.window);
    elided->setGeometry(10, 10, 120, 20);
    static_cast<QLabel *>(elided)->setText(kLong);
    s.show();
    elided->resize(110, 20);
    QApplication::processEvents();
    EXPECT_EQ(elided->fullText(), kLong) << "the text set through QLabel is the label's whole text";
    EXPECT_TRUE(cutTexts(&s.window).isEmpty()) << joined(cutTexts(&s.window)).toStdString();
}

TEST(TextFit, FindsADelegateTextPaintedPastItsRow)
{
    for (const bool eliding : {false, true}) {
        SCOPED_TRACE(eliding ? "eliding" : "plain");
        Shown s({180, 120});
        auto *list = new QListWidget(&s.window);
        list->setGeometry(0, 0, 180, 120);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->addItem(kLong);
        list->addItem(QStringLiteral("Йога"));
        if (eliding)
            list->setItemDelegate(new ElidingDelegate(list));
        else
            list->setItemDelegate(new PlainDelegate(list));
        s.show();
        const QStringList faults = cutTexts(&s.window);
        if (eliding) {
            EXPECT_TRUE(faults.isEmpty()) << joined(faults).toStdString();
        } else {
            ASSERT_EQ(faults.size(), 1) << joined(faults).toStdString();
            EXPECT_TRUE(faults.first().contains(kLong));
        }
    }
}

TEST(TextFit, FindsAButtonNarrowerThanItsName)
{
    Shown s({200, 60});
    auto *button = new QPushButton(kLong, &s.window);
    button->setGeometry(10, 10, 150, 30);
    s.show();
    EXPECT_EQ(cutTexts(&s.window).size(), 1) << joined(cutTexts(&s.window)).toStdString();
}
