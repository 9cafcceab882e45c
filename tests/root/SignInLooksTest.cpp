// The sign-in screen and the reset sheet in the kit's one look: no style
// sheet of their own, every control drawn by the kit, the kit's card, and the
// kit's spinner turning while a request runs.
#include "Await.h"
#include "HangingWrite.h"
#include "KitFaults.h"
#include "TestSession.h"

#include "root/LoginView.h"
#include "root/PasswordResetView.h"
#include "shell/LoginModel.h"
#include "shell/Session.h"
#include "ui/CardFrame.h"
#include "ui/Spinner.h"
#include "window/Overlays.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// The one spinner showing in `w`: the kit's, and turning.
bool showsKitSpinner(QWidget *w)
{
    int turning = 0;
    for (const Ui::Spinner *spinner : w->findChildren<Ui::Spinner *>())
        turning += spinner->isVisible() && spinner->isAnimating() ? 1 : 0;
    return turning == 1;
}

} // namespace

TEST(SignInLooks, TheSignInScreenAndTheResetSheetTakeTheKitsLook)
{
    ShortTimeouts shortTimeouts;
    TestSession ts;
    // Neither the sign-in nor the reset code is answered: the screens stay
    // busy until the short time-out ends the call.
    ts.stub().onRaw("POST", "/api/auth/login", [](const Httpd::Request &, Httpd::Responder *) {});
    ts.stub().onRaw("POST", "/api/auth/request-password-reset-code", [](const Httpd::Request &, Httpd::Responder *) {});

    LoginView view(&ts.session());
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, deadlineMs()));
    EXPECT_EQ(kitFaults(&view).join(QLatin1Char('\n')), QString());
    EXPECT_NE(view.findChild<Ui::CardFrame *>(), nullptr) << "the kit's card";

    auto *button = view.findChild<QPushButton *>(QStringLiteral("signInButton"));
    ASSERT_NE(button, nullptr);
    QTest::keyClicks(view.findChild<QLineEdit *>(QStringLiteral("emailField")), QStringLiteral("a@b.c"));
    QTest::keyClicks(view.findChild<QLineEdit *>(QStringLiteral("passwordField")), QStringLiteral("pw"));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(ts.session().loading());
    EXPECT_TRUE(button->text().isEmpty()) << "busy: the spinner alone";
    EXPECT_TRUE(showsKitSpinner(button)) << "the kit's spinner in the busy button";
    EXPECT_EQ(kitFaults(&view).join(QLatin1Char('\n')), QString());
    ASSERT_TRUE(spinUntil([&] { return !ts.session().loading(); }));
    EXPECT_FALSE(showsKitSpinner(button));

    view.openReset();
    PasswordResetView *sheet = view.resetSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, deadlineMs()));
    EXPECT_EQ(kitFaults(sheet).join(QLatin1Char('\n')), QString());
    auto *send = sheet->findChild<QPushButton *>(QStringLiteral("sendButton"));
    ASSERT_NE(send, nullptr);
    ASSERT_TRUE(send->isEnabled());
    send->click();
    EXPECT_TRUE(showsKitSpinner(sheet)) << "the kit's spinner over the buttons";
    EXPECT_EQ(kitFaults(sheet).join(QLatin1Char('\n')), QString());
    ASSERT_TRUE(spinUntil([&] { return !showsKitSpinner(sheet); }));
    sheet->reject();
}

// The reset sheet at the sign-in window's own size: one sheet look (the kit's
// rounded card on the screen's sheet host, over the sign-in card, not a box of
// its own), and every button of both steps whole inside the sheet.
TEST(SignInLooks, TheResetSheetLiesInTheKitsCardWithItsButtonsWhole)
{
    TestSession ts;
    ts.stub().on("POST", "/api/auth/request-password-reset-code", StubReply::json("{}"));

    LoginView view(&ts.session());
    view.resize(1180, 760);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, deadlineMs()));
    view.openReset();
    PasswordResetView *sheet = view.resetSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->isWindow()) << "a window of its own, square over the rounded sign-in card";
    EXPECT_EQ(sheet->window(), &view);
    Ui::CardFrame *card = nullptr;
    for (QWidget *p = sheet->parentWidget(); p && !card; p = p->parentWidget())
        card = qobject_cast<Ui::CardFrame *>(p);
    EXPECT_NE(card, nullptr) << "the sheet lies in the kit's card";
    if (!card) // a box of its own: measured against itself
        card = view.findChild<Ui::CardFrame *>();
    EXPECT_FALSE(sheet->autoFillBackground()) << "the card's rounded face shows, not a square fill";

    const auto buttonsWhole = [&](const char *step) {
        QApplication::processEvents();
        const QRect cardFace(card->mapTo(&view, QPoint()), card->size());
        // Inside the sheet's inset of 24 on every side.
        const QRect inset = QRect(QPoint(), sheet->size()).marginsRemoved(QMargins(24, 24, 24, 24));
        int shown = 0;
        for (QPushButton *b : sheet->findChildren<QPushButton *>()) {
            if (!b->isVisibleTo(sheet))
                continue;
            ++shown;
            const QRect at(b->mapTo(sheet, QPoint()), b->size());
            EXPECT_TRUE(inset.contains(at)) << step << ": «" << b->text().toStdString() << "» runs to x " << at.right()
                                            << " in a sheet " << sheet->width() << " wide";
            EXPECT_GE(b->width(), b->sizeHint().width()) << step << ": «" << b->text().toStdString() << "» cut";
            const QRect onScreen(b->mapTo(&view, QPoint()), b->size());
            EXPECT_TRUE(cardFace.contains(onScreen)) << step << ": «" << b->text().toStdString() << "» outside the card";
        }
        EXPECT_GE(shown, 2) << step;
    };
    buttonsWhole("step 1");
    auto *email = sheet->findChild<QLineEdit *>(QStringLiteral("resetEmailField"));
    QTest::keyClicks(email, QStringLiteral("a@b.c"));
    sheet->findChild<QPushButton *>(QStringLiteral("sendButton"))->click();
    ASSERT_TRUE(spinUntil([&] { return sheet->model()->sent() && !sheet->model()->busy(); }));
    buttonsWhole("step 2");

    // Escape closes it, as "Отмена" does.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet, Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return !view.resetSheet(); }));
    auto *host = view.findChild<Window::SheetHost *>();
    ASSERT_NE(host, nullptr) << "the screen's sheet host";
    EXPECT_FALSE(host->isVisible());
}
