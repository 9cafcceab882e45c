// The kit's focus ring shows after Tab and only then, on every control that
// takes the focus (kit buttons, chips and segmented controls that paint it
// themselves, a list with a focus mark, a deal's name link and a control
// that paints no ring of its own); a combo box in the kit's look shows its
// whole text before the chevron.
#include "FocusRingShown.h"
#include "deals/NameLinkButton.h"
#include "ui/PeriodChips.h"
#include "ui/SegmentedControl.h"
#include "ui/StyledLooks.h"
#include "ui/Theme.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A control that takes the focus and paints nothing for it.
class PlainControl : public QWidget {
public:
    explicit PlainControl(QWidget *parent) : QWidget(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(160, 32);
    }
};

using TestSupport::showsRing;

struct Control {
    const char *name;
    std::function<QWidget *(QWidget *)> make;
};

} // namespace

TEST(FocusRing, ShowsAfterTabAndNotAfterAClickOnEveryControl)
{
    const Control controls[] = {
        {"kit button",
         [](QWidget *p) {
             auto *b = new QPushButton(QStringLiteral("Закрыть"), p);
             Ui::setButtonRole(b, Ui::ButtonRole::bordered);
             return b;
         }},
        {"period chip", [](QWidget *p) { return new Ui::PeriodChip(QStringLiteral("7 дней"), p); }},
        {"segmented control",
         [](QWidget *p) { return new Ui::SegmentedControl({QStringLiteral("Сегодня"), QStringLiteral("Вчера")}, p); }},
        {"list with a focus mark",
         [](QWidget *p) {
             auto *list = new QListWidget(p);
             list->addItems({QStringLiteral("Первая"), QStringLiteral("Вторая")});
             list->setFixedHeight(80);
             Ui::setItemViewLook(list);
             Ui::markKeyboardFocus(list, 8);
             return list;
         }},
        {"deal's client name",
         [](QWidget *p) {
             auto *b = new Deals::NameLinkButton(p);
             b->setText(QStringLiteral("Евгения Волкова"));
             b->setFocusPolicy(Qt::StrongFocus);
             return b;
         }},
        {"control without a ring of its own", [](QWidget *p) { return new PlainControl(p); }},
        {"control without a ring that holds widgets",
         [](QWidget *p) {
             auto *c = new PlainControl(p);
             new QWidget(c); // a menu, a viewport: any widget of its own
             return c;
         }},
    };
    for (const Control &c : controls) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *first = new QPushButton(QStringLiteral("Первая"), &window);
        Ui::setButtonRole(first, Ui::ButtonRole::bordered);
        column->addWidget(first);
        QWidget *control = c.make(&window);
        column->addWidget(control);
        auto *last = new QPushButton(QStringLiteral("Последняя"), &window);
        Ui::setButtonRole(last, Ui::ButtonRole::bordered);
        column->addWidget(last);
        window.resize(320, 260);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        first->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        ASSERT_FALSE(showsRing(&window, control));

        // Tab from the first control reaches it: the ring shows.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), control);
        EXPECT_TRUE(Ui::showsKeyboardFocus(control));
        EXPECT_TRUE(showsRing(&window, control));

        // Tab on, then a click on it (the focus comes back by the mouse, or
        // stays where it was for a control taking the focus by Tab only): no
        // ring anywhere, though the keyboard moved the focus before.
        QTest::keyClick(control, Qt::Key_Tab);
        QCoreApplication::processEvents();
        ASSERT_NE(QApplication::focusWidget(), control);
        // (Below a list's items: a chosen row is not the ring.)
        QWidget *target = control;
        if (auto *area = qobject_cast<QAbstractScrollArea *>(control))
            target = area->viewport();
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(target->width() / 2, target->height() - 4));
        QCoreApplication::processEvents();
        QWidget *focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        if (control->focusPolicy() & Qt::ClickFocus) {
            EXPECT_EQ(focused, control);
        }
        EXPECT_FALSE(Ui::showsKeyboardFocus(focused));
        EXPECT_FALSE(showsRing(&window, focused));
        EXPECT_FALSE(showsRing(&window, control));

        // Back to the first control with Shift+Tab, then Tab: the ring again.
        for (int i = 0; i < 3 && QApplication::focusWidget() != first; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        ASSERT_EQ(QApplication::focusWidget(), first);
        QTest::keyClick(first, Qt::Key_Tab);
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), control);
        EXPECT_TRUE(showsRing(&window, control));
    }
}

TEST(ComboLook, TheWholeTextOfEveryItemShowsBeforeTheChevron)
{
    const QStringList items[] = {
        {QStringLiteral("Наличные"), QStringLiteral("Карта"), QStringLiteral("Перевод")},
        {QStringLiteral("Наличные")},
        {QStringLiteral("Рассрочка от банка"), QStringLiteral("СБП")},
    };
    for (const QStringList &texts : items) {
        SCOPED_TRACE(texts.join(QLatin1Char('|')).toStdString());
        QComboBox combo;
        combo.addItems(texts);
        combo.setSizeAdjustPolicy(QComboBox::AdjustToContents);
        Ui::setComboLook(&combo);
        combo.resize(combo.sizeHint());
        for (int i = 0; i < texts.size(); ++i) {
            combo.setCurrentIndex(i);
            QStyleOptionComboBox option;
            option.initFrom(&combo);
            option.currentText = combo.currentText();
            const QRect field = combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
            // The label is drawn a pixel inside the field on each side.
            EXPECT_GE(field.width() - 2, combo.fontMetrics().horizontalAdvance(texts[i])) << texts[i].toStdString();
            const QRect chevron = combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, &combo);
            EXPECT_LE(field.right(), chevron.left());
        }
    }
}
